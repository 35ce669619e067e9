#pragma once

// The template being designed: the engine's model, the selection and the
// undo stack through which every change goes. The designer window only
// draws it and turns mouse and keys into the calls below, so tests drive a
// design without a window.
//
// Places are millimetres. An object's rectangle is relative to its band's
// top-left corner, as the model keeps it; "page" places are on the design
// view of the current page, where the bands are stacked under their caption
// strips (report::LayoutDesign).
//
// One class, defined by concern: the file and the page on view in
// DesignDocument.cpp, hit tests and the selection in DesignSelection.cpp,
// the changes in DesignEdits.cpp, copy and paste in DesignClipboard.cpp,
// mouse drags in DesignDrag.cpp. The undo steps are DesignCommands, the
// naming rules DesignNames.

#include "printing/report/ReportDesignView.h"
#include "printing/report/ReportModel.h"
#include "printing/report/ReportStyle.h"
#include "printing/report/ReportXml.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

class QUndoStack;

namespace designer {

enum class NewObject
{
    Text,
    Picture,
    Line,
    Rectangle,
    Barcode,
};

enum class Align
{
    Left,
    Right,
    Top,
    Bottom,
    SameWidth,
    SameHeight,
};

// A line has two ends and no box: it is hit, clamped and resized as such.
inline bool isLine(const report::TemplateObject& object)
{
    return object.kind() == report::ObjectKind::Line;
}

// The size an object of the kind is placed with; a line lies flat.
QSizeF newObjectSize(NewObject kind);

inline constexpr double GridMm = 0.5;
inline constexpr double NudgeMm = 0.5;
inline constexpr double FineNudgeMm = 0.1;
// Two lengths in millimetres closer than this are the same.
inline constexpr double EpsilonMm = 1e-6;

class DesignDocument : public QObject
{
    Q_OBJECT
public:
    explicit DesignDocument(QObject* parent = nullptr);
    ~DesignDocument() override;

    // Reads the file. A missing file gives the empty report, which saving
    // writes under that path; a broken one leaves the document as it was
    // and puts the engine's message into `error`. A file without a report
    // page is designed on an empty one, which is saved only once it holds
    // something.
    report::TemplateLoad::Status open(const QString& path, QString* error = nullptr);
    // A report that was not read from `path`: saving it there makes a new file.
    void setReport(const report::ReportTemplate& report, const QString& path);
    const report::ReportTemplate& report() const { return m_report; }
    QString filePath() const { return m_path; }
    QString templateName() const; // the file name without ".fr3"
    // Writes the file atomically; the undo stack is clean afterwards. It
    // does not look at what became of the file meanwhile: see diskState().
    bool save(QString* error = nullptr);
    bool isModified() const;

    enum class DiskState
    {
        Unchanged, // as this document last read or wrote it (or still missing, for a new one)
        Changed,   // written by someone else since, or made anew
        Deleted,
    };
    // What became of the file since it was opened or last saved here.
    DiskState diskState() const;
    QUndoStack* undoStack() const { return m_undo; }

    // ---- the page on view
    int pageIndex() const { return m_page; }
    void setPageIndex(int page);
    const report::TemplatePage& page() const;
    const report::DesignLayout& layout() const { return m_layout; }
    // The band on the design view, without its caption strip; null rectangle for no such band.
    QRectF bandRectMm(int band) const;
    QRectF bandCaptionMm(int band) const;
    // Width and height objects must stay within.
    QSizeF bandSizeMm(int band) const;
    const report::TemplateObject* object(const report::ObjectRef& ref) const;
    // Where the object stands on the design view (a line's width or height may be negative).
    QRectF objectPageRect(const report::ObjectRef& ref) const;
    // The font the object prints with.
    report::FontSpec objectFont(const report::ObjectRef& ref) const;

    // ---- hit tests on the page on view, topmost first
    report::ObjectRef objectAt(const QPointF& pageMm, double toleranceMm) const;
    // The band whose rectangle or caption holds the point; -1 for none.
    int bandAt(const QPointF& pageMm) const;
    // Objects of the page whose rectangle meets `pageMm`.
    QList<report::ObjectRef> objectsIn(const QRectF& pageMm) const;

    // ---- selection: objects of the page on view, or one band
    const QList<report::ObjectRef>& selection() const { return m_selection; }
    int selectedBand() const { return m_selectedBand; }
    void setSelection(const QList<report::ObjectRef>& objects);
    void selectBand(int band);
    void clearSelection();
    void selectAll();

    // ---- changes: each call is one undo step; false when nothing changed
    // Moves the selection, all of it within its bands. A run of keyboard
    // moves (or resizes) of the same selection is one step.
    bool moveSelection(const QPointF& deltaMm, bool keyboard = false);
    bool resizeSelection(const QSizeF& deltaMm, bool keyboard = false);
    // Sets attributes of several objects; `mergeKey` >= 0 lets a run of
    // such changes to the same objects become one step.
    using ObjectChange = std::function<void(const report::ObjectRef&, report::TemplateObject&)>;
    bool changeObjects(const QList<report::ObjectRef>& refs, const ObjectChange& change, const QString& text,
                       int mergeKey = -1);
    // One of the left, top, width, height (0 … 3) of several objects, each kept inside its band.
    bool setGeometry(const QList<report::ObjectRef>& refs, int field, double valueMm, int mergeKey = -1);
    // An object's rectangle in its band, kept inside the band.
    bool setObjectRect(const report::ObjectRef& ref, const QRectF& bandRectMm);
    // A name that is an identifier no other element of the report carries.
    bool renameObject(const report::ObjectRef& ref, const QString& name, QString* error = nullptr);
    bool setBandHeight(int band, double heightMm, int mergeKey = -1);
    // One attribute of a band (Stretched, a group's Condition …); an empty value removes it.
    bool setBandAttribute(int band, const QString& name, const QString& value, const QString& text);
    // The fixed-row rule of a line band: the band's rows per page, and the
    // script's PageMaxRow where it declares one, so both readers agree.
    bool setRowsPerPage(int band, int rows, int mergeKey = -1);
    // Rows per page the band prints with: its own, else the script's; 0 when it flows.
    int rowsPerPage(int band) const;
    // True when the script declares PageMaxRow: the rule cannot be switched off here.
    bool scriptFixesRows() const { return m_report.scriptPageMaxRow() > 0; }
    // A new object at `bandPosMm` in the band, selected; an invalid ref when there is no such band.
    report::ObjectRef addObject(NewObject kind, int band, const QPointF& bandPosMm);
    // A new band of that kind at the end of its kind's place, selected.
    int addBand(report::BandKind kind);
    // The selected objects, or the selected band with its objects.
    bool deleteSelection();
    bool copySelection();
    bool canPaste() const;
    // Into the band of the selection (else the band the copies came from), under new names.
    bool paste();
    // To the first selected object.
    bool align(Align how);

    // ---- mouse drags: the model follows the mouse, the end makes one step
    // Remembers the selection as it stands; the drags below start from there.
    void beginDrag();
    // Moves the selection by `deltaMm` from where the drag began, kept in
    // the bands; returns the move made.
    QPointF dragMove(const QPointF& deltaMm);
    // One selected object to `bandRectMm`, kept in its band.
    void dragResize(const report::ObjectRef& ref, const QRectF& bandRectMm);
    void dragBandHeight(int band, double heightMm);
    // Where a selected object stood when the drag began.
    QRectF dragStartRect(const report::ObjectRef& ref) const;
    void endDrag(bool commit);
    bool isDragging() const { return m_dragging; }

    // The next keyboard move or resize starts a new undo step.
    void endKeyboardRun() { ++m_run; }

    // ---- geometry rules
    // How far the objects may move together, each inside its band (an
    // object already beyond its band is not pulled back).
    QPointF clampMove(const QList<report::ObjectRef>& refs, const QPointF& deltaMm) const;
    QPointF clampMove(const QList<std::pair<int, QRectF>>& bandRects, const QPointF& deltaMm) const;
    // A rectangle for the object in the band: its size at least the grid,
    // its edges inside the band (or no further out than `current`).
    QRectF clampRect(const report::TemplateObject& object, const QRectF& wanted, const QRectF& current,
                     int band) const;
    // The least height the band can have without cutting off an object that fits in it now.
    double minimumBandHeight(int band) const;

    // Internal: the commands' access to the model.
    report::ReportTemplate& model() { return m_report; }
    void modelChanged();
    void setSelectionQuietly(int page, const QList<report::ObjectRef>& objects, int band = -1);
    int run() const { return m_run; }

signals:
    // The model changed (objects, bands, the page on view).
    void changed();
    void selectionChanged();
    void modifiedChanged(bool modified);

private:
    report::ReportTemplate m_report;
    QString m_path;
    // The file as last read or written here: whether there was one, and its digest.
    bool m_onDisk = false;
    QByteArray m_diskDigest;
    // Set when the file had no report page and the one on view was made for designing.
    std::optional<report::TemplatePage> m_madePage;
    QUndoStack* m_undo = nullptr;
    int m_page = 0;
    report::DesignLayout m_layout;
    QList<report::ObjectRef> m_selection;
    int m_selectedBand = -1;
    int m_run = 0;

    bool m_dragging = false;
    QList<std::pair<report::ObjectRef, report::TemplateObject>> m_dragObjects;
    int m_dragBand = -1;
    report::Attributes m_dragBandAttributes;
};

} // namespace designer
