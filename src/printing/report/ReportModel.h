#pragma once

// The report template as .fr3 files hold it: a report with pages, a page
// with bands, a band with objects. Every element keeps all of its attributes
// in file order, unknown ones included, as text; the typed accessors below
// read and write that text. What the engine does not know (the script, the
// dataset list, nested elements of objects it cannot draw) travels along
// untouched, so a template loaded and saved again means the same.
//
// Positions and sizes of bands and objects are screen pixels at 96 dpi in the
// file; paper sizes and margins are millimetres. The accessors named ...Mm
// convert.

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace report {

inline constexpr double PxPerMm = 96.0 / 25.4;
// The largest side of a page a PDF can hold: 200 inches.
inline constexpr double MaxPaperMm = 5080;
inline double pxToMm(double px)
{
    return px / PxPerMm;
}
inline double mmToPx(double mm)
{
    return mm * PxPerMm;
}

// Numbers as the format writes them: a dot, or a comma on some locales.
double parseNumber(const QString& text, double fallback, bool* ok = nullptr);
// The shortest text that reads back as the same number (at most 5 decimals), with a dot.
QString formatNumber(double value);

struct Attribute
{
    QString name;
    QString value;
    bool operator==(const Attribute&) const = default;
};

// Attributes in file order. Names match without regard to letter case, as
// the format's own reader does.
class Attributes
{
public:
    bool contains(QStringView name) const;
    QString value(QStringView name, const QString& fallback = QString()) const;
    // Replaces the value in place, or appends the attribute.
    void set(const QString& name, const QString& value);
    bool remove(QStringView name);

    double number(QStringView name, double fallback) const;
    int integer(QStringView name, int fallback) const;
    bool boolean(QStringView name, bool fallback) const;
    void setNumber(const QString& name, double value) { set(name, formatNumber(value)); }
    void setInteger(const QString& name, int value) { set(name, QString::number(value)); }
    void setBoolean(const QString& name, bool value)
    {
        set(name, value ? QStringLiteral("True") : QStringLiteral("False"));
    }

    const QList<Attribute>& items() const { return m_items; }
    QList<Attribute>& items() { return m_items; }
    bool operator==(const Attributes&) const = default;

private:
    QList<Attribute> m_items;
};

// Any element, comment or run of text, kept as it was read.
struct XmlNode
{
    enum class Kind
    {
        Element,
        Comment,
        Text,
    };
    QString name;
    Attributes attributes;
    // In file order, with the comments and the text between child elements.
    QList<XmlNode> children;
    // An element's text when it holds text alone (else its text is in
    // `children`); the text of a comment or a text node.
    QString text;
    Kind kind = Kind::Element;
    // For what is kept beside the parts the engine reads itself (pages of the
    // report, bands of a page, objects of a band): how many of those come
    // before it in the file; -1 puts it after all of them.
    int after = -1;
    bool operator==(const XmlNode& other) const;

    bool isElement() const { return kind == Kind::Element; }
};

// A Delphi colour number: BGR, or a negative system colour, or a name
// ("clRed"). clNone yields an invalid colour.
QColor parseDelphiColor(const QString& text, const QColor& fallback);
QString delphiColorText(const QColor& colour); // invalid → clNone's number

// Font.* attributes. height < 0 is the character height in pixels at 96 dpi
// (the usual form); height > 0 is the cell height.
struct FontSpec
{
    QString name = QStringLiteral("Arial");
    int height = -13;
    int style = 0; // 1 bold, 2 italic, 4 underline, 8 strike-out
    QColor color = Qt::black;
    int charset = 1;

    enum Style
    {
        Bold = 1,
        Italic = 2,
        Underline = 4,
        StrikeOut = 8,
    };
    // This font with whatever Font.* attributes the element sets.
    FontSpec overriddenBy(const Attributes& attributes) const;
    // Writes all Font.* attributes.
    void writeTo(Attributes& attributes) const;
    bool operator==(const FontSpec&) const = default;
};

enum class ObjectKind
{
    Memo,
    Picture,
    Line,
    Shape,
    Barcode,
    Unknown, // kept, not drawn
};

struct TemplateObject
{
    QString className; // "TfrxMemoView" …
    Attributes attributes;
    QList<XmlNode> children; // nested elements, comments and text, kept as read
    bool operator==(const TemplateObject& other) const;

    ObjectKind kind() const;
    QString name() const { return attributes.value(u"Name"); }
    void setName(const QString& name) { attributes.set(QStringLiteral("Name"), name); }
    // Relative to the band's top-left corner. A line's width or height may be 0 or negative.
    QRectF rectPx() const;
    QRectF rectMm() const;
    void setRectMm(const QRectF& rect);
    bool visible() const { return attributes.boolean(u"Visible", true); }

    // Memo text: Text, or the Memo.UTF8W / Memo.UTF8 / Memo.Text forms of older files.
    QString text() const;
    void setText(const QString& text);
    // The picture embedded in Picture.PropData; null when there is none.
    QByteArray pictureData() const;
    // Embeds picture data as Picture.PropData holds it; empty data removes the picture.
    void setPictureData(const QByteArray& data);
};

enum class BandKind
{
    ReportTitle,
    ReportSummary,
    PageHeader,
    PageFooter,
    Header, // data header above a master band
    Footer, // data footer below a master band
    MasterData,
    DetailData,   // a data band under another: TfrxDetailData, TfrxSubdetailData, TfrxDataBand4 …
    GroupHeader,  // above the data band it groups
    GroupFooter,  // below it, innermost group first
    ColumnHeader, // at the top of every page, under the page header
    ColumnFooter, // at the foot of every page, over the page footer
    Overlay,      // behind (or over) everything else on every page
    Child,
    Unsupported, // kept, skipped
};

struct TemplateBand
{
    QString className; // "TfrxMasterData" …
    Attributes attributes;
    QList<TemplateObject> objects;
    QList<XmlNode> otherChildren; // comments and text between the objects, placed by `after`
    bool operator==(const TemplateBand& other) const;

    BandKind kind() const;
    QString name() const { return attributes.value(u"Name"); }
    double heightMm() const { return pxToMm(attributes.number(u"Height", 0)); }
    void setHeightMm(double mm) { attributes.setNumber(QStringLiteral("Height"), mmToPx(mm)); }
    // The band's place in the designer; bands of one kind print in this order.
    double topPx() const { return attributes.number(u"Top", 0); }
    bool visible() const { return attributes.boolean(u"Visible", true); }
    // Name of the child band ("frxReport1.Child1" in files; the part after the last dot).
    QString childName() const;
    QString dataSetName() const;
    // 1 for a master band, 2 for a detail, 3 for a subdetail …; 0 for any band not of data.
    int dataLevel() const;
    // A group header's condition: the new group starts where its value changes.
    QString condition() const { return attributes.value(u"Condition"); }
    int rowCount() const { return attributes.integer(u"RowCount", 0); }
    // The fixed-row rule of a line band: rows per page, 0 when the band flows.
    int rowsPerPage() const { return attributes.integer(u"RowsPerPage", 0); }
    void setRowsPerPage(int rows);

    static const QString RowsPerPageAttribute;
};

struct PageMargins
{
    double left = 10, top = 10, right = 10, bottom = 10;
    bool operator==(const PageMargins&) const = default;
};

struct TemplatePage
{
    QString className = QStringLiteral("TfrxReportPage");
    Attributes attributes;
    QList<TemplateBand> bands;
    QList<XmlNode> otherChildren; // anything on the page that is not a band, placed by `after`
    bool operator==(const TemplatePage& other) const;

    QString name() const { return attributes.value(u"Name"); }
    QSizeF paperSizeMm() const;
    PageMargins marginsMm() const;
    // Why no sheet can have this paper and these margins (a size that is not
    // a number of millimetres from 1 to the largest page a PDF holds, a
    // margin that is negative or leaves no room), naming the value; empty
    // when the page can be printed.
    QString paperProblem() const;
    bool landscape() const;
    // Turns the page: width and height swap and the margins turn with them.
    // Nothing happens when the page already has that orientation.
    void setLandscape(bool landscape);
    bool printIfEmpty() const { return attributes.boolean(u"PrintIfEmpty", true); }
    bool titleBeforeHeader() const { return attributes.boolean(u"TitleBeforeHeader", true); }
    // The page's own font, from which bands and objects inherit.
    FontSpec font() const { return FontSpec().overriddenBy(attributes); }

    TemplateBand* findBand(QStringView name);
    const TemplateBand* findBand(QStringView name) const;
};

struct ObjectRef
{
    int page = -1, band = -1, object = -1;
    bool isValid() const { return page >= 0; }
    bool operator==(const ObjectRef&) const = default;
};

struct ReportTemplate
{
    Attributes attributes;           // of TfrxReport, the script (ScriptText.Text) among them
    QList<XmlNode> nodesBeforePages; // datasets list, variables, data page …
    QList<TemplatePage> pages;       // report pages, in order
    QList<XmlNode> nodesAfterPages;  // dialog pages and the like, placed among the pages by `after`
    QList<XmlNode> outsideRoot;      // comments before (`after` 0) and after (1) the root element
    bool operator==(const ReportTemplate& other) const;

    QString script() const { return attributes.value(u"ScriptText.Text"); }
    // Finds an object by name (letter case ignored) on any page, in any band.
    ObjectRef findObject(QStringView name) const;
    TemplateObject* object(const ObjectRef& ref);
    const TemplateObject* object(const ObjectRef& ref) const;
    // The initial value the script gives PageMaxRow ("PageMaxRow: Integer = 8"
    // or "PageMaxRow := 8"); 0 when it gives none.
    int scriptPageMaxRow() const;
    // Gives PageMaxRow a new initial value where the script declares one;
    // false (and the script unchanged) when it declares none.
    bool setScriptPageMaxRow(int rows);

    // A new, empty report: A4 portrait, 10 mm margins, Arial 13 px, one page
    // without bands, PascalScript with an empty main block.
    static ReportTemplate makeEmpty();
};

} // namespace report
