/*
 * Stores report templates as ordered name/value attributes and derives everything else from that
 * text: typed readers parse values leniently, and setters write them back as strings. Objects,
 * bands, pages and the whole report read geometry, text, picture bytes, kinds and paper layout
 * from their attributes, and their edits go back into the same list. Colours are read from decimal
 * or hex numbers in blue-green-red order, from system colour codes, or from colour names.
 * ObjectRef indices (page, band, object) connect findObject to object(). The report's script text
 * is searched and edited for a PageMaxRow declaration.
 */
#include "printing/report/ReportModel.h"

#include <QRegularExpression>

#include <cmath>

namespace report {

double parseNumber(const QString& text, double fallback, bool* ok)
{
    QString t = text.trimmed();
    if (t.contains(QLatin1Char(',')) && !t.contains(QLatin1Char('.')))
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool good = false;
    const double value = t.toDouble(&good);
    if (ok)
        *ok = good;
    return good && std::isfinite(value) ? value : fallback;
}

// Writes at most five decimals and strips trailing zeros and a bare point: 12.5 gives "12.50000"
// and then "12.5"; 3 gives "3." and then "3". A tiny negative such as -0.000001 rounds to
// "-0.00000", which is reduced to "-0" and then turned into "0".
QString formatNumber(double value)
{
    QString t = QString::number(value, 'f', 5);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    if (t == QLatin1String("-0"))
        t = QStringLiteral("0");
    return t;
}

// ---------------------------------------------------------------------------
// Attributes

namespace {

// A linear search that ignores case; the first match wins, so of two names differing only in case
// only the earlier is ever seen. Returns -1 when the name is absent.
qsizetype indexOf(const QList<Attribute>& items, QStringView name)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (QStringView(items.at(i).name).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

bool Attributes::contains(QStringView name) const
{
    return indexOf(m_items, name) >= 0;
}

QString Attributes::value(QStringView name, const QString& fallback) const
{
    const qsizetype i = indexOf(m_items, name);
    return i >= 0 ? m_items.at(i).value : fallback;
}

// An existing entry keeps its original spelling and position and only its value changes. A new
// name is appended, so the list keeps insertion order.
void Attributes::set(const QString& name, const QString& value)
{
    const qsizetype i = indexOf(m_items, name);
    if (i >= 0)
        m_items[i].value = value;
    else
        m_items.append({name, value});
}

bool Attributes::remove(QStringView name)
{
    const qsizetype i = indexOf(m_items, name);
    if (i < 0)
        return false;
    m_items.removeAt(i);
    return true;
}

double Attributes::number(QStringView name, double fallback) const
{
    const qsizetype i = indexOf(m_items, name);
    return i >= 0 ? parseNumber(m_items.at(i).value, fallback) : fallback;
}

// Tries a plain integer first, then any number, rounded half away from zero: "12.5" gives 13 and
// "-2.5" gives -3. Text that is neither keeps `fallback`.
int Attributes::integer(QStringView name, int fallback) const
{
    const qsizetype i = indexOf(m_items, name);
    if (i < 0)
        return fallback;
    bool ok = false;
    const int value = m_items.at(i).value.trimmed().toInt(&ok);
    if (ok)
        return value;
    const double d = parseNumber(m_items.at(i).value, fallback, &ok);
    return ok ? int(std::lround(d)) : fallback;
}

// Accepts True or False in any case, otherwise any integer, where non-zero means true. Other text
// such as "yes" returns `fallback`.
bool Attributes::boolean(QStringView name, bool fallback) const
{
    const qsizetype i = indexOf(m_items, name);
    if (i < 0)
        return fallback;
    const QString v = m_items.at(i).value.trimmed();
    if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n != 0 : fallback;
}

// ---------------------------------------------------------------------------
// Equality: the same elements with the same attributes in the same order.

bool XmlNode::operator==(const XmlNode& o) const
{
    // Compares every stored field, including the nested children lists element by element.
    return kind == o.kind && name == o.name && attributes == o.attributes && children == o.children &&
           text == o.text && after == o.after;
}

bool TemplateObject::operator==(const TemplateObject& o) const
{
    return className == o.className && attributes == o.attributes && children == o.children;
}

bool TemplateBand::operator==(const TemplateBand& o) const
{
    return className == o.className && attributes == o.attributes && objects == o.objects &&
           otherChildren == o.otherChildren;
}

bool TemplatePage::operator==(const TemplatePage& o) const
{
    return className == o.className && attributes == o.attributes && bands == o.bands &&
           otherChildren == o.otherChildren;
}

bool ReportTemplate::operator==(const ReportTemplate& o) const
{
    return attributes == o.attributes && nodesBeforePages == o.nodesBeforePages && pages == o.pages &&
           nodesAfterPages == o.nodesAfterPages && outsideRoot == o.outsideRoot;
}

// ---------------------------------------------------------------------------
// Colours and fonts

namespace {

// The codes colour text uses for "no colour" and "default colour"; parseDelphiColor treats both
// specially.
constexpr qint64 ClNone = 0x1FFFFFFF;
constexpr qint64 ClDefault = 0x20000000;

// The low byte is red, then green, then blue. So 0x0000FF (clRed in the table) gives QColor(255,
// 0, 0).
QColor fromBgr(qint64 n)
{
    return QColor(int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF));
}

// Windows system colours by index, as a plain desktop shows them.
QColor systemColor(int index)
{
    switch (index) {
    case 0: // scroll bar
        return QColor(0xC8, 0xC8, 0xC8);
    case 5:  // window
    case 14: // highlight text
        return Qt::white;
    case 13: // highlight
        return QColor(0x00, 0x78, 0xD7);
    case 15: // button face
        return QColor(0xF0, 0xF0, 0xF0);
    case 16: // button shadow
        return QColor(0xA0, 0xA0, 0xA0);
    case 17: // grey text
        return QColor(0x6D, 0x6D, 0x6D);
    case 24: // tooltip background
        return QColor(0xFF, 0xFF, 0xE1);
    default: // window text, button text, captions …
        return Qt::black;
    }
}

struct NamedColour
{
    const char* name;
    qint64 value;
};

const NamedColour NamedColours[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clLtGray", 0xC0C0C0},
    {"clDkGray", 0x808080},
    {"clNone", ClNone},
    {"clDefault", ClDefault},
    {"clWindowText", -16777208},
    {"clWindow", -16777211},
    {"clBtnFace", -16777201},
    {"clBtnText", -16777198},
    {"clGrayText", -16777199},
    {"clHighlight", -16777203},
    {"clHighlightText", -16777202},
};

} // namespace

// Reads "$" hex, "0x" hex or decimal first, and only when none of these parse does it look up a
// colour name, ignoring case. Empty or unknown text returns `fallback`.
QColor parseDelphiColor(const QString& text, const QColor& fallback)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return fallback;
    qint64 n = 0;
    bool ok = false;
    if (t.startsWith(QLatin1Char('$')))
        n = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        n = t.mid(2).toLongLong(&ok, 16);
    else
        n = t.toLongLong(&ok);
    if (!ok) {
        for (const NamedColour& c : NamedColours) {
            if (t.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
                n = c.value;
                ok = true;
                break;
            }
        }
    }
    if (!ok)
        return fallback;
    // ClNone yields an invalid QColor, which delphiColorText turns back into ClNone; ClDefault
    // defers to the caller's fallback.
    if (n == ClNone)
        return QColor();
    if (n == ClDefault)
        return fallback;
    // A negative value, or one whose top byte is 0xFF, is a system colour indexed by its low byte.
    // clWindow, -16777211, is 0xFF000005 and so index 5, white; "$FF00000D" gives index 13, the
    // highlight colour.
    if (n < 0 || (n & 0xFF000000) == 0xFF000000)
        return systemColor(int(n & 0xFF));
    return fromBgr(n);
}

// The inverse of fromBgr in decimal, with alpha dropped: (255, 0, 0) gives "255", and an invalid
// colour gives "536870911", the value of ClNone.
QString delphiColorText(const QColor& colour)
{
    if (!colour.isValid())
        return QString::number(ClNone);
    return QString::number(qint64(colour.red()) | (qint64(colour.green()) << 8) |
                           (qint64(colour.blue()) << 16));
}

namespace {

// An integer is taken as the style bitmask as it is. A set such as "[fsBold,fsItalic]" is read by
// looking for each name anywhere in the text, so "[]" gives 0. Any other text keeps `fallback`.
int parseFontStyle(const QString& text, int fallback)
{
    const QString t = text.trimmed();
    bool ok = false;
    const int n = t.toInt(&ok);
    if (ok)
        return n;
    if (!t.startsWith(QLatin1Char('[')))
        return fallback;
    int style = 0;
    if (t.contains(QLatin1String("fsBold"), Qt::CaseInsensitive))
        style |= FontSpec::Bold;
    if (t.contains(QLatin1String("fsItalic"), Qt::CaseInsensitive))
        style |= FontSpec::Italic;
    if (t.contains(QLatin1String("fsUnderline"), Qt::CaseInsensitive))
        style |= FontSpec::Underline;
    if (t.contains(QLatin1String("fsStrikeOut"), Qt::CaseInsensitive))
        style |= FontSpec::StrikeOut;
    return style;
}

} // namespace

// Only attributes present in `a` replace inherited values. The integer ones use the inherited
// value as their fallback, so an unreadable Font.Height keeps the parent's height.
FontSpec FontSpec::overriddenBy(const Attributes& a) const
{
    FontSpec f = *this;
    if (a.contains(u"Font.Name"))
        f.name = a.value(u"Font.Name");
    f.height = a.integer(u"Font.Height", f.height);
    if (a.contains(u"Font.Style"))
        f.style = parseFontStyle(a.value(u"Font.Style"), f.style);
    if (a.contains(u"Font.Color"))
        f.color = parseDelphiColor(a.value(u"Font.Color"), f.color);
    f.charset = a.integer(u"Font.Charset", f.charset);
    return f;
}

void FontSpec::writeTo(Attributes& a) const
{
    a.setInteger(QStringLiteral("Font.Charset"), charset);
    // An invalid font colour is written as black, so the font colour is never stored as ClNone.
    a.set(QStringLiteral("Font.Color"), delphiColorText(color.isValid() ? color : QColor(Qt::black)));
    a.setInteger(QStringLiteral("Font.Height"), height);
    a.set(QStringLiteral("Font.Name"), name);
    a.setInteger(QStringLiteral("Font.Style"), style);
}

// ---------------------------------------------------------------------------
// Objects

ObjectKind TemplateObject::kind() const
{
    // Exact, case-sensitive class names; any other class is Unknown.
    if (className == QLatin1String("TfrxMemoView") || className == QLatin1String("TfrxSysMemoView") ||
        className == QLatin1String("TfrxDMPMemoView"))
        return ObjectKind::Memo;
    if (className == QLatin1String("TfrxPictureView"))
        return ObjectKind::Picture;
    if (className == QLatin1String("TfrxLineView") || className == QLatin1String("TfrxDMPLineView"))
        return ObjectKind::Line;
    if (className == QLatin1String("TfrxShapeView"))
        return ObjectKind::Shape;
    if (className == QLatin1String("TfrxBarCodeView") || className == QLatin1String("TfrxBarcode2DView"))
        return ObjectKind::Barcode;
    return ObjectKind::Unknown;
}

// Missing or unreadable coordinates count as 0.
QRectF TemplateObject::rectPx() const
{
    return QRectF(attributes.number(u"Left", 0), attributes.number(u"Top", 0), attributes.number(u"Width", 0),
                  attributes.number(u"Height", 0));
}

QRectF TemplateObject::rectMm() const
{
    const QRectF r = rectPx();
    return QRectF(pxToMm(r.x()), pxToMm(r.y()), pxToMm(r.width()), pxToMm(r.height()));
}

// The inverse of rectMm: each millimetre value goes back through mmToPx and is stored as text.
void TemplateObject::setRectMm(const QRectF& rect)
{
    attributes.setNumber(QStringLiteral("Left"), mmToPx(rect.x()));
    attributes.setNumber(QStringLiteral("Top"), mmToPx(rect.y()));
    attributes.setNumber(QStringLiteral("Width"), mmToPx(rect.width()));
    attributes.setNumber(QStringLiteral("Height"), mmToPx(rect.height()));
}

namespace {
// Priority order of the attributes that can hold an object's text. text() reads the first one
// present, and setText writes to that same one.
const char16_t* const TextAttributes[] = {u"Text", u"Memo.UTF8W", u"Memo.UTF8", u"Memo.Text"};
}

QString TemplateObject::text() const
{
    for (const char16_t* name : TextAttributes) {
        if (attributes.contains(name))
            return attributes.value(name);
    }
    return QString();
}

// Writing into the attribute that is already present keeps a Memo.UTF8W or Memo.Text value from
// being shadowed by a new Text attribute. Only when none is present is "Text" created.
void TemplateObject::setText(const QString& text)
{
    for (const char16_t* name : TextAttributes) {
        if (attributes.contains(name)) {
            attributes.set(QString::fromUtf16(name), text);
            return;
        }
    }
    attributes.set(QStringLiteral("Text"), text);
}

// The picture is stored as hex text in Picture.PropData; an absent or blank value gives empty
// bytes.
QByteArray TemplateObject::pictureData() const
{
    const QString hex = attributes.value(u"Picture.PropData").trimmed();
    if (hex.isEmpty())
        return QByteArray();
    return QByteArray::fromHex(hex.toLatin1());
}

// Empty data removes the attribute instead of storing an empty string. Other data is written as
// uppercase hex.
void TemplateObject::setPictureData(const QByteArray& data)
{
    if (data.isEmpty())
        attributes.remove(u"Picture.PropData");
    else
        attributes.set(QStringLiteral("Picture.PropData"), QString::fromLatin1(data.toHex().toUpper()));
}

// ---------------------------------------------------------------------------
// Bands and pages

const QString TemplateBand::RowsPerPageAttribute = QStringLiteral("RowsPerPage");

// Several data band classes collapse into DetailData, and dataLevel tells them apart. Unlisted
// classes, matched case-sensitively, are Unsupported.
BandKind TemplateBand::kind() const
{
    static const QList<std::pair<QLatin1String, BandKind>> kinds = {
        {QLatin1String("TfrxReportTitle"), BandKind::ReportTitle},
        {QLatin1String("TfrxReportSummary"), BandKind::ReportSummary},
        {QLatin1String("TfrxPageHeader"), BandKind::PageHeader},
        {QLatin1String("TfrxPageFooter"), BandKind::PageFooter},
        {QLatin1String("TfrxHeader"), BandKind::Header},
        {QLatin1String("TfrxFooter"), BandKind::Footer},
        {QLatin1String("TfrxMasterData"), BandKind::MasterData},
        {QLatin1String("TfrxDetailData"), BandKind::DetailData},
        {QLatin1String("TfrxSubdetailData"), BandKind::DetailData},
        {QLatin1String("TfrxDataBand4"), BandKind::DetailData},
        {QLatin1String("TfrxDataBand5"), BandKind::DetailData},
        {QLatin1String("TfrxDataBand6"), BandKind::DetailData},
        {QLatin1String("TfrxGroupHeader"), BandKind::GroupHeader},
        {QLatin1String("TfrxGroupFooter"), BandKind::GroupFooter},
        {QLatin1String("TfrxColumnHeader"), BandKind::ColumnHeader},
        {QLatin1String("TfrxColumnFooter"), BandKind::ColumnFooter},
        {QLatin1String("TfrxOverlay"), BandKind::Overlay},
        {QLatin1String("TfrxChild"), BandKind::Child},
    };
    for (const auto& [name, kind] : kinds) {
        if (className == name)
            return kind;
    }
    return BandKind::Unsupported;
}

// MasterData is level 1 and DataBand6 is level 6; any class that is not a data band gives 0.
int TemplateBand::dataLevel() const
{
    static const QLatin1String levels[] = {
        QLatin1String("TfrxMasterData"), QLatin1String("TfrxDetailData"), QLatin1String("TfrxSubdetailData"),
        QLatin1String("TfrxDataBand4"),  QLatin1String("TfrxDataBand5"),  QLatin1String("TfrxDataBand6"),
    };
    for (int i = 0; i < int(std::size(levels)); ++i) {
        if (className == levels[i])
            return i + 1;
    }
    return 0;
}

// Keeps only the part after the last dot, so "Page1.Child1" gives "Child1".
QString TemplateBand::childName() const
{
    const QString child = attributes.value(u"Child").trimmed();
    const qsizetype dot = child.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? child.mid(dot + 1) : child;
}

// DataSetName wins; otherwise DataSet is used with any qualifying prefix stripped, so
// "Report.Orders" gives "Orders".
QString TemplateBand::dataSetName() const
{
    QString name = attributes.value(u"DataSetName").trimmed();
    if (name.isEmpty()) {
        name = attributes.value(u"DataSet").trimmed();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            name = name.mid(dot + 1);
    }
    return name;
}

// Zero or a negative count removes the attribute rather than storing it.
void TemplateBand::setRowsPerPage(int rows)
{
    if (rows > 0)
        attributes.setInteger(RowsPerPageAttribute, rows);
    else
        attributes.remove(RowsPerPageAttribute);
}

namespace {

// Sheets named by the printer's paper number alone (portrait), as files that
// give no PaperWidth or PaperHeight have them; 256 is a custom size.
QSizeF paperOfCode(int code)
{
    // Portrait sizes in millimetres keyed by paper code. An unknown code returns the default
    // QSizeF, which is invalid, and paperSizeMm tests that with isValid.
    static const std::pair<int, QSizeF> sizes[] = {
        {1, {215.9, 279.4}}, // Letter
        {3, {279.4, 431.8}}, // Tabloid
        {5, {215.9, 355.6}}, // Legal
        {8, {297, 420}},     // A3
        {9, {210, 297}},     // A4
        {11, {148, 210}},    // A5
        {12, {250, 354}},    // B4
        {13, {182, 257}},    // B5
        {70, {105, 148}},    // A6
    };
    for (const auto& [number, size] : sizes) {
        if (number == code)
            return size;
    }
    return QSizeF();
}

} // namespace

// PaperWidth and PaperHeight, when both are present, decide the size. Otherwise the PaperSize
// code, turned for landscape, supplies the defaults; with no usable code it is A4 portrait.
// Example: PaperSize 9 in landscape with no widths gives 297 × 210. With only PaperWidth present,
// the width comes from the attribute and the height from the code.
QSizeF TemplatePage::paperSizeMm() const
{
    QSizeF fallback(210, 297);
    if (!attributes.contains(u"PaperWidth") || !attributes.contains(u"PaperHeight")) {
        const QSizeF coded = paperOfCode(attributes.integer(u"PaperSize", 0));
        if (coded.isValid())
            fallback = landscape() ? coded.transposed() : coded;
    }
    return QSizeF(attributes.number(u"PaperWidth", fallback.width()),
                  attributes.number(u"PaperHeight", fallback.height()));
}

PageMargins TemplatePage::marginsMm() const
{
    return PageMargins{attributes.number(u"LeftMargin", 10), attributes.number(u"TopMargin", 10),
                       attributes.number(u"RightMargin", 10), attributes.number(u"BottomMargin", 10)};
}

// Returns a message in Chinese naming the first problem found, or an empty string. Width and
// height must lie in [1, MaxPaperMm], each margin in [0, its paper dimension], and opposite
// margins must leave room. A missing attribute is not a problem: it takes the paper size from
// paperSizeMm or a 10 mm margin.
QString TemplatePage::paperProblem() const
{
    // A value as the file has it, checked against [low, high]; "" when it is sound.
    const auto check = [this](QStringView attribute, const QString& what, double fallback, double low,
                              double high, double* value) {
        const QString text = attributes.value(attribute);
        if (text.isNull()) {
            *value = fallback;
            return QString();
        }
        bool ok = false;
        *value = parseNumber(text, fallback, &ok);
        if (!ok)
            return QStringLiteral("%1“%2”不是数字").arg(what, text);
        if (*value < low || *value > high)
            return QStringLiteral("%1“%2”不在 %3 到 %4 毫米之间").arg(what, text).arg(low).arg(high);
        return QString();
    };
    // Both paper checks run before the margin checks because the margin bounds are the width and
    // height they compute.
    double width = 0, height = 0, left = 0, top = 0, right = 0, bottom = 0;
    const QSizeF paper = paperSizeMm();
    for (const QString& problem :
         {check(u"PaperWidth", QStringLiteral("纸张宽度"), paper.width(), 1, MaxPaperMm, &width),
          check(u"PaperHeight", QStringLiteral("纸张高度"), paper.height(), 1, MaxPaperMm, &height)}) {
        if (!problem.isEmpty())
            return problem;
    }
    for (const QString& problem :
         {check(u"LeftMargin", QStringLiteral("左边距"), 10, 0, width, &left),
          check(u"TopMargin", QStringLiteral("上边距"), 10, 0, height, &top),
          check(u"RightMargin", QStringLiteral("右边距"), 10, 0, width, &right),
          check(u"BottomMargin", QStringLiteral("下边距"), 10, 0, height, &bottom)}) {
        if (!problem.isEmpty())
            return problem;
    }
    // Margins that exactly fill the sheet also count as a problem: 100 + 110 on 210 mm wide paper
    // is reported.
    if (left + right >= width)
        return QStringLiteral("左边距“%1”与右边距“%2”占满了 %3 毫米宽的纸张")
            .arg(formatNumber(left), formatNumber(right), formatNumber(width));
    if (top + bottom >= height)
        return QStringLiteral("上边距“%1”与下边距“%2”占满了 %3 毫米高的纸张")
            .arg(formatNumber(top), formatNumber(bottom), formatNumber(height));
    return QString();
}

// Only "poLandscape", in any case, means landscape; anything else, including no attribute, is
// portrait.
bool TemplatePage::landscape() const
{
    return attributes.value(u"Orientation")
               .trimmed()
               .compare(QLatin1String("poLandscape"), Qt::CaseInsensitive) == 0;
}

// Does nothing when the orientation already matches. Otherwise it writes explicit PaperWidth and
// PaperHeight swapped from the effective size, even when that size came from the PaperSize code,
// and turns the margins. Portrait margins left 10, top 20, right 30, bottom 40 become left 20, top
// 30, right 40, bottom 10 in landscape, and turning back restores them.
void TemplatePage::setLandscape(bool toLandscape)
{
    if (landscape() == toLandscape)
        return;
    const QSizeF size = paperSizeMm();
    const PageMargins m = marginsMm();
    attributes.setNumber(QStringLiteral("PaperWidth"), size.height());
    attributes.setNumber(QStringLiteral("PaperHeight"), size.width());
    // The sheet turns a quarter: going to landscape the top edge becomes the left one.
    const PageMargins turned = toLandscape ? PageMargins{m.top, m.right, m.bottom, m.left}
                                           : PageMargins{m.bottom, m.left, m.top, m.right};
    attributes.setNumber(QStringLiteral("LeftMargin"), turned.left);
    attributes.setNumber(QStringLiteral("TopMargin"), turned.top);
    attributes.setNumber(QStringLiteral("RightMargin"), turned.right);
    attributes.setNumber(QStringLiteral("BottomMargin"), turned.bottom);
    attributes.set(QStringLiteral("Orientation"),
                   toLandscape ? QStringLiteral("poLandscape") : QStringLiteral("poPortrait"));
}

// Returns the first band whose name matches, ignoring case. The pointer goes into `bands` and is
// only good until that list changes.
TemplateBand* TemplatePage::findBand(QStringView name)
{
    for (TemplateBand& band : bands) {
        if (QStringView(band.name()).compare(name, Qt::CaseInsensitive) == 0)
            return &band;
    }
    return nullptr;
}

const TemplateBand* TemplatePage::findBand(QStringView name) const
{
    return const_cast<TemplatePage*>(this)->findBand(name);
}

// ---------------------------------------------------------------------------
// The report

ObjectRef ReportTemplate::findObject(QStringView name) const
{
    // Searches pages, bands and objects in order and returns the indices of the first name match,
    // ignoring case. Without a match it returns a default ObjectRef.
    for (int p = 0; p < pages.size(); ++p) {
        const TemplatePage& page = pages.at(p);
        for (int b = 0; b < page.bands.size(); ++b) {
            const QList<TemplateObject>& objects = page.bands.at(b).objects;
            for (int o = 0; o < objects.size(); ++o) {
                if (QStringView(objects.at(o).name()).compare(name, Qt::CaseInsensitive) == 0)
                    return ObjectRef{p, b, o};
            }
        }
    }
    return ObjectRef{};
}

// Each index is checked against its list, and any index out of range gives nullptr. The result,
// like findBand's, points into the lists.
TemplateObject* ReportTemplate::object(const ObjectRef& ref)
{
    if (ref.page < 0 || ref.page >= pages.size())
        return nullptr;
    TemplatePage& page = pages[ref.page];
    if (ref.band < 0 || ref.band >= page.bands.size())
        return nullptr;
    TemplateBand& band = page.bands[ref.band];
    if (ref.object < 0 || ref.object >= band.objects.size())
        return nullptr;
    return &band.objects[ref.object];
}

const TemplateObject* ReportTemplate::object(const ObjectRef& ref) const
{
    return const_cast<ReportTemplate*>(this)->object(ref);
}

namespace {
// Matches a whole-word PageMaxRow, in any case, with an optional ": Type", then "=" or ":=" and
// digits, e.g. "PageMaxRow: Integer = 20". Group 1 is the number.
const QRegularExpression& pageMaxRowDeclaration()
{
    static const QRegularExpression declared(
        QStringLiteral("\\bPageMaxRow\\s*(?::\\s*\\w+\\s*)?(?::=|=)\\s*(\\d+)"),
        QRegularExpression::CaseInsensitiveOption);
    return declared;
}
} // namespace

// Only the first declaration counts; no declaration gives 0.
int ReportTemplate::scriptPageMaxRow() const
{
    const QRegularExpressionMatch m = pageMaxRowDeclaration().match(script());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Rewrites only the digits of the first declaration and stores the script back in ScriptText.Text.
// It never adds a declaration, refuses a count of 0 or less, and returns false when nothing
// changed.
bool ReportTemplate::setScriptPageMaxRow(int rows)
{
    QString text = script();
    const QRegularExpressionMatch m = pageMaxRowDeclaration().match(text);
    if (!m.hasMatch() || rows <= 0)
        return false;
    text.replace(m.capturedStart(1), m.capturedLength(1), QString::number(rows));
    attributes.set(QStringLiteral("ScriptText.Text"), text);
    return true;
}

// Builds a minimal report: an empty PascalScript block, Datasets, Variables and Style nodes and a
// data page before one page named Page1.
ReportTemplate ReportTemplate::makeEmpty()
{
    ReportTemplate r;
    r.attributes.set(QStringLiteral("ScriptLanguage"), QStringLiteral("PascalScript"));
    r.attributes.set(QStringLiteral("ScriptText.Text"), QStringLiteral("begin\r\n\r\nend."));
    r.nodesBeforePages << XmlNode{QStringLiteral("Datasets"), {}, {}, {}}
                       << XmlNode{QStringLiteral("Variables"), {}, {}, {}}
                       << XmlNode{QStringLiteral("Style"), {}, {}, {}};
    XmlNode data{QStringLiteral("TfrxDataPage"), {}, {}, {}};
    data.attributes.set(QStringLiteral("Name"), QStringLiteral("Data"));
    data.attributes.set(QStringLiteral("Height"), QStringLiteral("1000"));
    data.attributes.set(QStringLiteral("Left"), QStringLiteral("0"));
    data.attributes.set(QStringLiteral("Top"), QStringLiteral("0"));
    data.attributes.set(QStringLiteral("Width"), QStringLiteral("1000"));
    r.nodesBeforePages << data;

    TemplatePage page;
    Attributes& a = page.attributes;
    a.set(QStringLiteral("Name"), QStringLiteral("Page1"));
    // Writes out the default font's attributes explicitly on the new page.
    FontSpec().writeTo(a);
    a.set(QStringLiteral("PaperWidth"), QStringLiteral("210"));
    a.set(QStringLiteral("PaperHeight"), QStringLiteral("297"));
    // Code 9 is A4 in paperOfCode, consistent with the 210 × 297 size written beside it.
    a.set(QStringLiteral("PaperSize"), QStringLiteral("9"));
    for (const char* margin : {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin"})
        a.set(QString::fromLatin1(margin), QStringLiteral("10"));
    r.pages << page;
    return r;
}

} // namespace report
