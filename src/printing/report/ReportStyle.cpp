/*
 * Turns a template object's string attributes into an ObjectStyle in one pass. The object kind
 * picks the item kind. The font is the inherited one overridden by the object's own attributes,
 * then mapped to a font the engine draws with, and pixel sizes become millimetres. Enumerated
 * values are compared trimmed and lowercased, and a value that is not recognised leaves the
 * struct's default. An uneven rotation, an unreadable picture or an unsupported barcode adds a
 * line to the optional warnings list instead of stopping compilation.
 */
#include "printing/report/ReportStyle.h"

#include "printing/report/ReportBarcode.h"
#include "printing/report/ReportPicture.h"

#include <algorithm>

namespace report {

namespace {

// Anything not recognised draws solid, fsDouble included. fsDouble also sets *isDouble, which
// drawFrame turns into two parallel lines; isDouble must not be null.
Qt::PenStyle penStyle(const QString& style, bool* isDouble)
{
    *isDouble = false;
    const QString t = style.trimmed().toLower();
    if (t == QLatin1String("fsdash"))
        return Qt::DashLine;
    if (t == QLatin1String("fsdot"))
        return Qt::DotLine;
    if (t == QLatin1String("fsdashdot"))
        return Qt::DashDotLine;
    if (t == QLatin1String("fsdashdotdot"))
        return Qt::DashDotDotLine;
    if (t == QLatin1String("fsdouble"))
        *isDouble = true;
    return Qt::SolidLine;
}

// A number keeps its low four bits: e.g. "13" gives left, top and bottom. Otherwise each of
// ftLeft, ftRight, ftTop and ftBottom found anywhere in the text adds its bit, so "[ftLeft,ftTop]"
// gives 5.
int frameSides(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const int n = t.toInt(&ok);
    if (ok)
        return n & 15;
    int sides = 0;
    if (t.contains(QLatin1String("ftLeft"), Qt::CaseInsensitive))
        sides |= 1;
    if (t.contains(QLatin1String("ftRight"), Qt::CaseInsensitive))
        sides |= 2;
    if (t.contains(QLatin1String("ftTop"), Qt::CaseInsensitive))
        sides |= 4;
    if (t.contains(QLatin1String("ftBottom"), Qt::CaseInsensitive))
        sides |= 8;
    return sides;
}

} // namespace

FontSpec BandFont(const TemplatePage& page, const TemplateBand& band)
{
    return page.font().overriddenBy(band.attributes);
}

ObjectStyle CompileStyle(const TemplateObject& object, const FontSpec& inherited, QStringList* warnings)
{
    const Attributes& a = object.attributes;
    ObjectStyle s;
    s.name = object.name();
    s.className = object.className;
    switch (object.kind()) {
    case ObjectKind::Memo:
        s.kind = ItemKind::Text;
        break;
    case ObjectKind::Picture:
        s.kind = ItemKind::Picture;
        break;
    case ObjectKind::Line:
        s.kind = ItemKind::Line;
        break;
    case ObjectKind::Shape:
        s.kind = ItemKind::Shape;
        break;
    case ObjectKind::Barcode:
        s.kind = ItemKind::Barcode;
        break;
    case ObjectKind::Unknown:
        break;
    }

    // A negative height is the character height itself. A positive one is the cell height, so it
    // is divided by the font's cell factor to get the em. Zero keeps the default em.
    const FontSpec font = inherited.overriddenBy(a);
    s.font = MapFont(font.name);
    if (font.height < 0) {
        s.emMm = pxToMm(-font.height);
    } else if (font.height > 0) {
        s.emMm = pxToMm(font.height) / s.font.cellFactor;
    }
    s.fontStyle = font.style;
    s.textColor = font.color.isValid() ? font.color : QColor(Qt::black);

    // hablock sets justify and leaves hAlign at left, which is what lines that are not justified,
    // such as a paragraph's last, then use.
    const QString h = a.value(u"HAlign").trimmed().toLower();
    if (h == QLatin1String("haright"))
        s.hAlign = Qt::AlignRight;
    else if (h == QLatin1String("hacenter"))
        s.hAlign = Qt::AlignHCenter;
    else if (h == QLatin1String("hablock"))
        s.justify = true;
    const QString v = a.value(u"VAlign").trimmed().toLower();
    if (v == QLatin1String("vacenter"))
        s.vAlign = Qt::AlignVCenter;
    else if (v == QLatin1String("vabottom"))
        s.vAlign = Qt::AlignBottom;
    s.wordWrap = a.boolean(u"WordWrap", true);
    // The double modulo brings any integer into 0..359, e.g. −90 becomes 270.
    const int rotation = ((a.integer(u"Rotation", 0) % 360) + 360) % 360;
    s.rotation = rotation;
    // Other angles round to the nearest quarter turn, with a half rounding up, and a warning names
    // both angles: 30 → 0, 45 → 90, and 330 → 360 % 360 = 0.
    if (rotation % 90 != 0) {
        s.rotation = (rotation + 45) / 90 * 90 % 360;
        if (warnings)
            warnings->append(QStringLiteral("对象 %1：文字旋转 %2° 按 %3° 打印")
                                 .arg(s.name)
                                 .arg(rotation)
                                 .arg(s.rotation));
    }
    // Gaps, spacing and frame width are pixels in the file and become millimetres through pxToMm.
    // Their defaults of 2, 1, 2 and 1 px match ObjectStyle's own.
    s.gapXMm = pxToMm(a.number(u"GapX", 2));
    s.gapYMm = pxToMm(a.number(u"GapY", 1));
    s.lineSpacingMm = pxToMm(a.number(u"LineSpacing", 2));
    s.underlines = a.boolean(u"Underlines", false);
    s.clipped = a.boolean(u"Clipped", true);
    s.shrinkToFit = a.boolean(ShrinkToFitAttribute, false);
    s.textTags = a.boolean(u"AllowHTMLTags", false);
    const QString stretch = a.value(u"StretchMode").trimmed().toLower();
    if (stretch == QLatin1String("smactualheight"))
        s.stretch = StretchMode::ActualHeight;
    else if (stretch == QLatin1String("smmaxheight"))
        s.stretch = StretchMode::MaxHeight;
    // Color wins; Fill.BackColor is read only when Color gives no valid colour.
    s.fill = parseDelphiColor(a.value(u"Color"), QColor());
    if (!s.fill.isValid())
        s.fill = parseDelphiColor(a.value(u"Fill.BackColor"), QColor());

    // A shape always takes all four sides and ignores Frame.Typ.
    s.frameSides = s.kind == ItemKind::Shape ? 15 : frameSides(a.value(u"Frame.Typ"));
    s.frameWidthMm = pxToMm(a.number(u"Frame.Width", 1));
    s.frameColor = parseDelphiColor(a.value(u"Frame.Color"), QColor(Qt::black));
    s.frameStyle = penStyle(a.value(u"Frame.Style"), &s.frameDouble);

    if (s.kind == ItemKind::Picture) {
        s.image = DecodePictureData(object.pictureData());
        s.stretched = a.boolean(u"Stretched", true);
        s.keepAspect = a.boolean(u"KeepAspectRatio", true);
        s.center = a.boolean(u"Center", false);
        // It warns only when there was picture data to decode and decoding it failed. Having no
        // data is not a problem.
        if (!object.pictureData().isEmpty() && s.image.isNull() && warnings)
            warnings->append(QStringLiteral("图片 %1：嵌入的图片无法读取").arg(s.name));
    }
    if (s.kind == ItemKind::Barcode) {
        const QString type = a.value(u"BarType", QStringLiteral("bcCode39"));
        s.symbology = BarcodeSymbology(type);
        // Zoom stays within 0.1 to 20, so a 0 in the file becomes 0.1 and a 50 becomes 20.
        s.zoom = std::clamp(a.number(u"Zoom", 1), 0.1, 20.0);
        s.showText = a.boolean(u"ShowText", true);
        s.checksum = a.boolean(u"CalcCheckSum", true);
        // A zero symbology is the struct's mark for a kind this engine cannot draw; the object
        // still compiles as a barcode.
        if (!s.symbology && warnings)
            warnings->append(QStringLiteral("条码 %1：条码类型 %2 不支持，未打印").arg(s.name, type));
    }
    if (s.kind == ItemKind::Shape) {
        const QString shape = a.value(u"Shape").trimmed().toLower();
        if (shape == QLatin1String("skroundrectangle"))
            s.shape = ShapeKind::RoundRectangle;
        else if (shape == QLatin1String("skellipse"))
            s.shape = ShapeKind::Ellipse;
        else if (shape == QLatin1String("sktriangle"))
            s.shape = ShapeKind::Triangle;
        else if (shape == QLatin1String("skdiamond"))
            s.shape = ShapeKind::Diamond;
        else if (shape == QLatin1String("skdiagonal1"))
            s.shape = ShapeKind::Diagonal1;
        else if (shape == QLatin1String("skdiagonal2"))
            s.shape = ShapeKind::Diagonal2;
        // E.g. Curve 3 gives a 6 mm corner radius, and Curve 0 or less gives 2 mm.
        const double curve = a.number(u"Curve", 0);
        s.curveMm =
            curve > 0 ? curve * 2 : 2; // the format counts tenths of the shape's size; a few mm look alike
    }
    return s;
}

} // namespace report
