#include "printing/report/ReportRenderer.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

// Text is laid out in hundredths of a millimetre: fonts get integer pixel
// sizes there (pixel sizes do not follow the device's resolution), and with
// hinting off the same text breaks into the same lines on every device.
constexpr double Units = 100.0;

const QString SerifCjk = QStringLiteral("Noto Serif CJK SC");
const QString SansCjk = QStringLiteral("Noto Sans CJK SC");
const QString MonoCjk = QStringLiteral("Noto Sans Mono CJK SC");

bool isWide(char32_t u)
{
    return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2460 && u <= 0x24FF) || (u >= 0x2E80 && u <= 0x303E) ||
           (u >= 0x3040 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
           (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6) ||
           (u >= 0x20000 && u <= 0x3FFFD);
}

QFont makeFont(const ObjectStyle& s)
{
    QFont font;
    font.setFamilies({s.font.family, SerifCjk});
    font.setPixelSize(std::max(1, int(std::lround(s.emMm * Units))));
    font.setBold(s.fontStyle & FontSpec::Bold);
    font.setItalic(s.fontStyle & FontSpec::Italic);
    font.setUnderline(s.fontStyle & FontSpec::Underline);
    font.setStrikeOut(s.fontStyle & FontSpec::StrikeOut);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferAntialias));
    font.setKerning(true);
    return font;
}

QPen framePen(const ObjectStyle& s, double width)
{
    QPen pen(s.frameColor.isValid() ? s.frameColor : QColor(Qt::black));
    pen.setWidthF(std::max(0.01, width));
    pen.setStyle(s.frameStyle);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void drawFrame(QPainter& p, const ObjectStyle& s, const QRectF& r)
{
    if (!s.frameSides || s.frameWidthMm <= 0)
        return;
    p.save();
    auto side = [&](QPointF a, QPointF b, QPointF inward) {
        if (s.frameDouble) {
            const double w = s.frameWidthMm;
            p.setPen(framePen(s, w));
            p.drawLine(a - inward * w, b - inward * w);
            p.drawLine(a + inward * w, b + inward * w);
        } else {
            p.setPen(framePen(s, s.frameWidthMm));
            p.drawLine(a, b);
        }
    };
    if (s.frameSides & 1)
        side(r.topLeft(), r.bottomLeft(), QPointF(1, 0));
    if (s.frameSides & 2)
        side(r.topRight(), r.bottomRight(), QPointF(-1, 0));
    if (s.frameSides & 4)
        side(r.topLeft(), r.topRight(), QPointF(0, 1));
    if (s.frameSides & 8)
        side(r.bottomLeft(), r.bottomRight(), QPointF(0, -1));
    p.restore();
}

struct LaidLine
{
    QTextLayout* layout;
    int index;
};

// Horizontal text in a frame of w × h millimetres whose origin is the painter's.
void drawFlowText(QPainter& p, const ObjectStyle& s, double w, double h, const QString& text)
{
    const QFont font = makeFont(s);
    const double innerLeft = s.gapXMm * Units;
    const double innerWidth = std::max(0.0, (w - 2 * s.gapXMm) * Units);
    const double em = s.emMm * Units;
    const double cell = s.font.cellFactor * em;
    const double step = cell + s.lineSpacingMm * Units;

    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(s.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setAlignment(s.justify ? Qt::AlignJustify : s.hAlign);

    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    const QStringList paragraphs = text.split(breaks);
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    QList<LaidLine> lines;
    for (const QString& paragraph : paragraphs) {
        auto layout = std::make_unique<QTextLayout>(paragraph, font);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        for (;;) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(innerWidth);
            lines.append({layout.get(), line.lineNumber()});
        }
        layout->endLayout();
        layouts.push_back(std::move(layout));
    }
    const qsizetype n = lines.size();
    const double textHeight = n * cell + std::max<qsizetype>(0, n - 1) * s.lineSpacingMm * Units;
    const double innerTop = s.gapYMm * Units;
    const double innerHeight = (h - 2 * s.gapYMm) * Units;
    double top = innerTop;
    if (s.vAlign & Qt::AlignVCenter)
        top = innerTop + (innerHeight - textHeight) / 2;
    else if (s.vAlign & Qt::AlignBottom)
        top = innerTop + innerHeight - textHeight;

    for (qsizetype i = 0; i < n; ++i) {
        QTextLine line = lines[i].layout->lineAt(lines[i].index);
        const double baseline = top + i * step + s.font.ascentFactor * em;
        line.setPosition(QPointF(0, baseline - line.ascent()));
    }
    p.setPen(s.textColor);
    for (const auto& layout : layouts)
        layout->draw(&p, QPointF(innerLeft, 0));

    if (s.underlines) {
        QPen pen(s.textColor);
        pen.setWidthF(std::max(1.0, Units / PxPerMm));
        p.setPen(pen);
        const double bottom = h * Units;
        for (double y = top + cell + s.lineSpacingMm * Units / 2; y <= bottom + 0.01; y += step)
            p.drawLine(QPointF(0, y), QPointF(w * Units, y));
    }
}

// An "@" font: East Asian characters turned back upright, one cell each.
void drawVerticalText(QPainter& p, const ObjectStyle& s, double w, double h, const QString& text)
{
    const QFont font = makeFont(s);
    const QFontMetricsF metrics(font);
    const double em = s.emMm * Units;
    const double cell = s.font.cellFactor * em;
    const double step = cell + s.lineSpacingMm * Units;
    const double innerLeft = s.gapXMm * Units;
    const double innerWidth = std::max(0.0, (w - 2 * s.gapXMm) * Units);

    struct Glyph
    {
        QString text;
        double advance;
        bool wide;
    };
    QList<QList<Glyph>> lines;
    QList<double> widths;
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    for (const QString& paragraph : text.split(breaks)) {
        QList<Glyph> line;
        double width = 0;
        for (qsizetype i = 0; i < paragraph.size();) {
            const char32_t u = paragraph.at(i).isHighSurrogate() && i + 1 < paragraph.size()
                                   ? QChar::surrogateToUcs4(paragraph.at(i), paragraph.at(i + 1))
                                   : paragraph.at(i).unicode();
            const qsizetype len = u > 0xFFFF ? 2 : 1;
            Glyph g{paragraph.mid(i, len), 0, isWide(u)};
            g.advance = g.wide ? em : metrics.horizontalAdvance(g.text);
            i += len;
            if (s.wordWrap && !line.isEmpty() && width + g.advance > innerWidth + 0.5) {
                lines.append(line);
                widths.append(width);
                line.clear();
                width = 0;
            }
            line.append(g);
            width += g.advance;
        }
        lines.append(line);
        widths.append(width);
    }
    const qsizetype n = lines.size();
    const double textHeight = n * cell + std::max<qsizetype>(0, n - 1) * s.lineSpacingMm * Units;
    const double innerTop = s.gapYMm * Units;
    const double innerHeight = (h - 2 * s.gapYMm) * Units;
    double top = innerTop;
    if (s.vAlign & Qt::AlignVCenter)
        top = innerTop + (innerHeight - textHeight) / 2;
    else if (s.vAlign & Qt::AlignBottom)
        top = innerTop + innerHeight - textHeight;

    p.setFont(font);
    p.setPen(s.textColor);
    for (qsizetype i = 0; i < n; ++i) {
        double x = innerLeft;
        if (s.hAlign & Qt::AlignHCenter)
            x += (innerWidth - widths[i]) / 2;
        else if (s.hAlign & Qt::AlignRight)
            x += innerWidth - widths[i];
        const double lineTop = top + i * step;
        for (const Glyph& g : lines[i]) {
            if (g.wide) {
                p.save();
                p.translate(x + g.advance / 2, lineTop + cell / 2);
                p.rotate(-90);
                const double gw = metrics.horizontalAdvance(g.text);
                p.drawText(QPointF(-gw / 2, -cell / 2 + s.font.ascentFactor * em), g.text);
                p.restore();
            } else {
                p.drawText(QPointF(x, lineTop + s.font.ascentFactor * em), g.text);
            }
            x += g.advance;
        }
    }
}

void drawText(QPainter& p, const ObjectStyle& s, const QRectF& r, const QString& text)
{
    if (s.fill.isValid())
        p.fillRect(r, s.fill);
    if (!text.isEmpty() || s.underlines) {
        p.save();
        double w = r.width(), h = r.height();
        switch (s.rotation) {
        case 90:
            p.translate(r.bottomLeft());
            p.rotate(-90);
            std::swap(w, h);
            break;
        case 180:
            p.translate(r.bottomRight());
            p.rotate(180);
            break;
        case 270:
            p.translate(r.topRight());
            p.rotate(90);
            std::swap(w, h);
            break;
        default:
            p.translate(r.topLeft());
            break;
        }
        if (s.clipped)
            p.setClipRect(QRectF(0, 0, w, h), Qt::IntersectClip);
        p.scale(1 / Units, 1 / Units);
        if (s.font.vertical)
            drawVerticalText(p, s, w, h, text);
        else
            drawFlowText(p, s, w, h, text);
        p.restore();
    }
    drawFrame(p, s, r);
}

void drawPicture(QPainter& p, const ObjectStyle& s, const QRectF& r)
{
    if (s.fill.isValid())
        p.fillRect(r, s.fill);
    if (!s.image.isNull() && r.width() > 0 && r.height() > 0) {
        QSizeF size(pxToMm(s.image.width()), pxToMm(s.image.height()));
        if (s.stretched) {
            size = r.size();
            if (s.keepAspect)
                size = QSizeF(s.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
        }
        QPointF at = r.topLeft();
        if (s.center)
            at += QPointF((r.width() - size.width()) / 2, (r.height() - size.height()) / 2);
        p.save();
        p.setClipRect(r, Qt::IntersectClip);
        p.drawImage(QRectF(at, size), s.image);
        p.restore();
    }
    drawFrame(p, s, r);
}

void drawLine(QPainter& p, const ObjectStyle& s, const QRectF& r)
{
    p.save();
    QPen pen = framePen(s, s.frameWidthMm);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(r.topLeft(), QPointF(r.x() + r.width(), r.y() + r.height()));
    p.restore();
}

void drawShape(QPainter& p, const ObjectStyle& s, const QRectF& r)
{
    p.save();
    p.setPen(s.frameWidthMm > 0 ? framePen(s, s.frameWidthMm) : QPen(Qt::NoPen));
    p.setBrush(s.fill.isValid() ? QBrush(s.fill) : QBrush(Qt::NoBrush));
    switch (s.shape) {
    case ShapeKind::Rectangle:
        p.drawRect(r);
        break;
    case ShapeKind::RoundRectangle:
        p.drawRoundedRect(r, s.curveMm, s.curveMm);
        break;
    case ShapeKind::Ellipse:
        p.drawEllipse(r);
        break;
    case ShapeKind::Triangle:
        p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()}));
        break;
    case ShapeKind::Diamond:
        p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                                 QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())}));
        break;
    case ShapeKind::Diagonal1:
        p.drawLine(r.bottomLeft(), r.topRight());
        break;
    case ShapeKind::Diagonal2:
        p.drawLine(r.topLeft(), r.bottomRight());
        break;
    }
    p.restore();
}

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

MappedFont MapFont(const QString& templateFamily)
{
    static QHash<QString, MappedFont> cache;
    const auto cached = cache.constFind(templateFamily);
    if (cached != cache.constEnd())
        return *cached;

    MappedFont mapped;
    QString name = templateFamily.trimmed();
    if (name.startsWith(QLatin1Char('@'))) {
        mapped.vertical = true;
        name = name.mid(1).trimmed();
    }
    const QString key = name.toLower();
    static const QStringList serif = {
        QStringLiteral("宋体"),
        QStringLiteral("新宋体"),
        QStringLiteral("simsun"),
        QStringLiteral("nsimsun"),
        QStringLiteral("仿宋"),
        QStringLiteral("仿宋_gb2312"),
        QStringLiteral("fangsong"),
        QStringLiteral("楷体"),
        QStringLiteral("楷体_gb2312"),
        QStringLiteral("kaiti"),
        QStringLiteral("mingliu"),
        QStringLiteral("pmingliu"),
        QStringLiteral("times new roman"),
        QStringLiteral("宋体-方正超大字符集"),
        QStringLiteral("华文宋体"),
        QStringLiteral("华文仿宋"),
        QStringLiteral("华文楷体"),
        QStringLiteral("stsong"),
    };
    static const QStringList sans = {
        QStringLiteral("黑体"),     QStringLiteral("simhei"),
        QStringLiteral("微软雅黑"), QStringLiteral("microsoft yahei"),
        QStringLiteral("等线"),     QStringLiteral("dengxian"),
        QStringLiteral("幼圆"),     QStringLiteral("华文细黑"),
        QStringLiteral("华文黑体"),
    };
    static const QStringList latinSans = {
        QStringLiteral("arial"),         QStringLiteral("tahoma"),
        QStringLiteral("verdana"),       QStringLiteral("helvetica"),
        QStringLiteral("ms sans serif"), QStringLiteral("segoe ui"),
        QStringLiteral("calibri"),       QStringLiteral("microsoft sans serif"),
        QStringLiteral("arial narrow"),
    };
    if (serif.contains(key)) {
        mapped.family = SerifCjk;
        if (key == QLatin1String("times new roman")) {
            mapped.cellFactor = 1.15;
            mapped.ascentFactor = 0.92;
        }
    } else if (sans.contains(key)) {
        mapped.family = SansCjk;
    } else if (latinSans.contains(key)) {
        // One family for Latin and Chinese alike: a shop's Arial memo often holds Chinese.
        mapped.family = SansCjk;
        mapped.cellFactor = 1.15;
        mapped.ascentFactor = 0.92;
    } else if (key == QLatin1String("courier new") || key == QLatin1String("courier")) {
        mapped.family = MonoCjk;
        mapped.cellFactor = 1.15;
        mapped.ascentFactor = 0.9;
    } else if (!name.isEmpty() && QFontDatabase::hasFamily(name)) {
        mapped.family = name;
        mapped.cellFactor = 1.15;
        mapped.ascentFactor = 0.92;
    } else {
        mapped.family = SerifCjk;
    }
    cache.insert(templateFamily, mapped);
    return mapped;
}

QImage DecodePictureData(const QByteArray& data)
{
    if (data.isEmpty())
        return QImage();
    QByteArray rest = data;
    // A Pascal short string with the picture's class name comes first.
    const int nameLength = quint8(data.at(0));
    if (nameLength > 0 && nameLength < 64 && data.size() > nameLength + 1 && data.at(1) == 'T')
        rest = data.mid(1 + nameLength);
    QImage image;
    // Some classes write their size before the data.
    if (rest.size() > 4) {
        const quint32 size = quint8(rest.at(0)) | (quint32(quint8(rest.at(1))) << 8) |
                             (quint32(quint8(rest.at(2))) << 16) | (quint32(quint8(rest.at(3))) << 24);
        if (size > 0 && size <= quint32(rest.size() - 4) && image.loadFromData(rest.mid(4, qsizetype(size))))
            return image;
    }
    if (image.loadFromData(rest) || image.loadFromData(data))
        return image;
    return QImage();
}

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
    case ObjectKind::Unknown:
        break;
    }

    const FontSpec font = inherited.overriddenBy(a);
    s.font = MapFont(font.name);
    if (font.height < 0) {
        s.emMm = pxToMm(-font.height);
    } else if (font.height > 0) {
        s.emMm = pxToMm(font.height) / s.font.cellFactor;
    }
    s.fontStyle = font.style;
    s.textColor = font.color.isValid() ? font.color : QColor(Qt::black);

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
    const int rotation = ((a.integer(u"Rotation", 0) % 360) + 360) % 360;
    s.rotation = rotation;
    if (rotation % 90 != 0) {
        s.rotation = (rotation + 45) / 90 * 90 % 360;
        if (warnings)
            warnings->append(QStringLiteral("对象 %1：文字旋转 %2° 按 %3° 打印")
                                 .arg(s.name)
                                 .arg(rotation)
                                 .arg(s.rotation));
    }
    s.gapXMm = pxToMm(a.number(u"GapX", 2));
    s.gapYMm = pxToMm(a.number(u"GapY", 1));
    s.lineSpacingMm = pxToMm(a.number(u"LineSpacing", 2));
    s.underlines = a.boolean(u"Underlines", false);
    s.clipped = a.boolean(u"Clipped", true);
    s.fill = parseDelphiColor(a.value(u"Color"), QColor());

    s.frameSides = s.kind == ItemKind::Shape ? 15 : frameSides(a.value(u"Frame.Typ"));
    s.frameWidthMm = pxToMm(a.number(u"Frame.Width", 1));
    s.frameColor = parseDelphiColor(a.value(u"Frame.Color"), QColor(Qt::black));
    s.frameStyle = penStyle(a.value(u"Frame.Style"), &s.frameDouble);

    if (s.kind == ItemKind::Picture) {
        s.image = DecodePictureData(object.pictureData());
        s.stretched = a.boolean(u"Stretched", true);
        s.keepAspect = a.boolean(u"KeepAspectRatio", true);
        s.center = a.boolean(u"Center", false);
        if (!object.pictureData().isEmpty() && s.image.isNull() && warnings)
            warnings->append(QStringLiteral("图片 %1：嵌入的图片无法读取").arg(s.name));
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
        const double curve = a.number(u"Curve", 0);
        s.curveMm =
            curve > 0 ? curve * 2 : 2; // the format counts tenths of the shape's size; a few mm look alike
    }
    return s;
}

void DrawItem(QPainter& painter, const ObjectStyle& style, const QRectF& rectMm, const QString& text)
{
    switch (style.kind) {
    case ItemKind::Text:
        drawText(painter, style, rectMm, text);
        break;
    case ItemKind::Picture:
        drawPicture(painter, style, rectMm);
        break;
    case ItemKind::Line:
        drawLine(painter, style, rectMm);
        break;
    case ItemKind::Shape:
        drawShape(painter, style, rectMm);
        break;
    }
}

// ---------------------------------------------------------------------------
// Design view

void DrawTemplateObject(QPainter& painter, const TemplateObject& object, const FontSpec& inherited,
                        const QPointF& bandOriginMm)
{
    const QRectF r = object.rectMm().translated(bandOriginMm);
    if (object.kind() == ObjectKind::Unknown) {
        painter.save();
        QPen pen(QColor(0x80, 0x80, 0x80));
        pen.setWidthF(0.2);
        pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(QBrush(QColor(0xC0, 0xC0, 0xC0), Qt::BDiagPattern));
        painter.drawRect(r.normalized());
        painter.restore();
        ObjectStyle label;
        label.emMm = 2.5;
        label.font = MapFont(QStringLiteral("Arial"));
        label.textColor = QColor(0x60, 0x60, 0x60);
        DrawItem(painter, label, r.normalized(), object.className);
        return;
    }
    const ObjectStyle style = CompileStyle(object, inherited);
    DrawItem(painter, style, r, object.kind() == ObjectKind::Memo ? object.text() : QString());
    if (object.kind() == ObjectKind::Picture && style.image.isNull()) {
        // An empty picture shows where it is.
        painter.save();
        QPen pen(QColor(0xA0, 0xA0, 0xA0));
        pen.setWidthF(0.2);
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(r);
        painter.drawLine(r.topLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomLeft());
        painter.restore();
    }
}

namespace {

int printOrder(BandKind kind)
{
    switch (kind) {
    case BandKind::ReportTitle:
        return 0;
    case BandKind::PageHeader:
        return 1;
    case BandKind::Header:
    case BandKind::MasterData:
    case BandKind::Child:
    case BandKind::Footer:
    case BandKind::Unsupported:
        return 2; // in the order the template places them
    case BandKind::ReportSummary:
        return 3;
    case BandKind::PageFooter:
        return 4;
    }
    return 2;
}

} // namespace

DesignLayout LayoutDesign(const TemplatePage& page, double captionMm)
{
    DesignLayout layout;
    const QSizeF paper = page.paperSizeMm();
    const PageMargins m = page.marginsMm();
    QList<int> order;
    for (int i = 0; i < page.bands.size(); ++i)
        order << i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const TemplateBand& x = page.bands.at(a);
        const TemplateBand& y = page.bands.at(b);
        const int ox = printOrder(x.kind()), oy = printOrder(y.kind());
        if (ox != oy)
            return ox < oy;
        return x.topPx() < y.topPx();
    });
    const double width = paper.width() - m.left - m.right;
    double y = m.top;
    for (int index : order) {
        DesignBand band;
        band.band = index;
        band.captionMm = QRectF(m.left, y, width, captionMm);
        y += captionMm;
        band.rectMm = QRectF(m.left, y, width, page.bands.at(index).heightMm());
        y += band.rectMm.height();
        layout.bands << band;
    }
    layout.pageMm = QSizeF(paper.width(), std::max(paper.height(), y + m.bottom));
    return layout;
}

void DrawDesignPage(QPainter& painter, const TemplatePage& page, const DesignLayout& layout)
{
    painter.save();
    painter.fillRect(QRectF(QPointF(0, 0), layout.pageMm), Qt::white);
    const QSizeF paper = page.paperSizeMm();
    const PageMargins m = page.marginsMm();
    QPen margin(QColor(0x9d, 0xb4, 0xc8));
    margin.setWidthF(0.15);
    margin.setStyle(Qt::DashLine);
    painter.setPen(margin);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(
        QRectF(m.left, m.top, paper.width() - m.left - m.right, paper.height() - m.top - m.bottom));

    ObjectStyle caption;
    caption.font = MapFont(QStringLiteral("黑体"));
    caption.emMm = 2.6;
    caption.textColor = QColor(0x1d, 0x4d, 0x4d);
    caption.vAlign = Qt::AlignVCenter;
    caption.wordWrap = false;
    for (const DesignBand& d : layout.bands) {
        const TemplateBand& band = page.bands.at(d.band);
        painter.fillRect(d.captionMm, band.kind() == BandKind::Unsupported ? QColor(0xf3, 0xe3, 0xe3)
                                                                           : QColor(0xe1, 0xee, 0xee));
        QString title =
            QStringLiteral("%1（%2）  高 %3 mm")
                .arg(band.name(), band.className.mid(4), QString::number(band.heightMm(), 'f', 1));
        if (band.kind() == BandKind::MasterData) {
            const QString data = band.dataSetName();
            if (!data.isEmpty())
                title += QStringLiteral("  数据集 ") + data;
            if (band.rowsPerPage() > 0)
                title += QStringLiteral("  每页 %1 行").arg(band.rowsPerPage());
        }
        DrawItem(painter, caption, d.captionMm, title);
        QPen outline(QColor(0x9d, 0xb4, 0xc8));
        outline.setWidthF(0.15);
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(d.rectMm);
    }
    for (const DesignBand& d : layout.bands) {
        const TemplateBand& band = page.bands.at(d.band);
        const FontSpec font = BandFont(page, band);
        for (const TemplateObject& object : band.objects) {
            if (object.visible())
                DrawTemplateObject(painter, object, font, d.rectMm.topLeft());
        }
    }
    painter.restore();
}

} // namespace report
