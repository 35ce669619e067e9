#pragma once

// The undo steps of the designer. Every change of a DesignDocument is one of
// these on its undo stack: each puts the model forward or back, shows the
// change selected as it was made, and tells the document that the model
// changed.

#include "printing/report/ReportModel.h"

#include <QList>
#include <QUndoCommand>

namespace designer {

class DesignDocument;

// Undo steps that can merge: a run of keyboard moves, of keyboard resizes.
constexpr int MoveRunId = 1;
constexpr int ResizeRunId = 2;
// Property edits merge by a key of their own above these: one range for each
// kind of command, as only commands of one kind can merge.
constexpr int PropertyIdBase = 100;
constexpr int BandIdBase = 1000;

// File order of objects: page, band, object.
bool lessRef(const report::ObjectRef& a, const report::ObjectRef& b);

// Objects that change in place: before and after of each.
class ObjectsCommand : public QUndoCommand
{
public:
    struct Entry
    {
        report::ObjectRef ref;
        report::TemplateObject before, after;
    };
    ObjectsCommand(DesignDocument* doc, QList<Entry> entries, const QString& text, int id);
    int id() const override { return m_id; }
    void redo() override { apply(true); }
    void undo() override { apply(false); }
    bool mergeWith(const QUndoCommand* other) override;

private:
    void apply(bool forward);

    DesignDocument* m_doc;
    QList<Entry> m_entries;
    int m_id;
    int m_run;
    QList<report::ObjectRef> m_selection;
};

// A band's attributes, and the report's (the script) with them.
class BandCommand : public QUndoCommand
{
public:
    BandCommand(DesignDocument* doc, int page, int band, report::Attributes before, report::Attributes after,
                report::Attributes reportBefore, report::Attributes reportAfter, const QString& text, int id);
    int id() const override { return m_id; }
    void redo() override { apply(true); }
    void undo() override { apply(false); }
    bool mergeWith(const QUndoCommand* other) override;

private:
    void apply(bool forward);

    DesignDocument* m_doc;
    int m_page, m_band;
    report::Attributes m_before, m_after, m_reportBefore, m_reportAfter;
    int m_id;
    int m_run;
};

// Objects that come (add, paste) or go (delete). Refs are the places the
// objects have while they exist, in ascending order, all on one page.
class StructureCommand : public QUndoCommand
{
public:
    struct Entry
    {
        report::ObjectRef ref;
        report::TemplateObject object;
    };
    StructureCommand(DesignDocument* doc, QList<Entry> entries, bool adds, const QString& text);
    void redo() override { m_adds ? insert() : remove(); }
    void undo() override { m_adds ? remove() : insert(); }

private:
    void insert();
    void remove();
    void keep(const QList<QList<report::XmlNode>>& kept);

    DesignDocument* m_doc;
    QList<StructureCommand::Entry> m_entries;
    bool m_adds;
    // What each band of the page keeps between its objects, with and without these objects.
    QList<QList<report::XmlNode>> m_keptWith, m_keptWithout;
};

// A band that comes or goes with its objects.
class BandStructureCommand : public QUndoCommand
{
public:
    BandStructureCommand(DesignDocument* doc, int page, int index, report::TemplateBand band, bool adds,
                         const QString& text);
    void redo() override { m_adds ? insert() : remove(); }
    void undo() override { m_adds ? remove() : insert(); }

private:
    void insert();
    void remove();

    DesignDocument* m_doc;
    int m_page, m_index;
    report::TemplateBand m_band;
    bool m_adds;
    // What the page keeps between its bands, with and without this band.
    QList<report::XmlNode> m_keptWith, m_keptWithout;
};

} // namespace designer
