#pragma once

// What preparation makes of a template and its data: pages of placed items,
// each knowing the band, the data row and the kind it came from, so that a
// test can say "page 2 holds lines 9 and 10 and 6 blank rows" without
// looking at pixels. One renderer draws them for every output.

#include "printing/PagedDocument.h"
#include "printing/report/ReportStyle.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace report {

enum class BandRole
{
    ReportTitle,
    PageHeader,
    DataHeader,
    Data,     // one data row of a master band
    Detail,   // one data row of a band under another
    GroupHeader,
    GroupFooter,
    ColumnHeader,
    ColumnFooter,
    Overlay, // the page's background, and the objects placed outside any band
    Child,   // a child band printed after its parent
    BlankRow, // a ruled row with no data, filling a fixed-row page
    Footer,
    PageFooter,
    Summary,
};

struct PreparedBand
{
    QString name;
    BandRole role = BandRole::Data;
    int row = 0; // Line# of a data row, 0 otherwise
    QRectF rectMm;
};

struct PreparedItem
{
    int style = -1; // index into PreparedDocument::styles
    int band = -1;  // index into the page's bands
    QRectF rectMm;  // on the paper
    QString text;   // evaluated
};

struct PreparedPage
{
    QSizeF sizeMm;
    int part = 0;       // 0 for the first preparation, 1 for the next …
    int pageInPart = 1; // from 1
    QList<PreparedBand> bands;
    QList<PreparedItem> items;

    // Line numbers of the data rows on the page, in order.
    QList<int> dataRows() const;
    int count(BandRole role) const;
    // Texts of the page's items, in drawing order.
    QStringList texts() const;
};

class PreparedDocument : public PagedDocument
{
public:
    QList<PreparedPage> pages;
    QList<ObjectStyle> styles;

    int pageCount() const override { return int(pages.size()); }
    QSizeF pageSizeMm(int page) const override;
    void drawPage(QPainter& painter, int page) const override;
    QStringList warnings() const override { return m_warnings; }

    // Why preparation stopped (paper that cannot exist, more pages than any
    // receipt needs); empty when it did not. A stopped document has no pages.
    QString failure() const { return m_failure; }
    int partCount() const { return m_parts; }
    void addWarning(const QString& warning);
    // Stops the document: its pages go, the first reason stays.
    void fail(const QString& reason);
    // Preparation opens a part before it adds its pages.
    int beginPart() { return m_parts++; }
    const ObjectStyle& styleOf(const PreparedItem& item) const { return styles.at(item.style); }

private:
    QStringList m_warnings;
    QString m_failure;
    int m_parts = 0;
};

} // namespace report
