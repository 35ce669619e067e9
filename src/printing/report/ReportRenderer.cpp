#include "printing/report/ReportRenderer.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QVarLengthArray>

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
    // One pen and one call for all sides: every change of state costs in a PDF.
    p.setPen(framePen(s, s.frameWidthMm));
    p.setBrush(Qt::NoBrush);
    if (s.frameSides == 15 && !s.frameDouble) {
        p.drawRect(r);
        return;
    }
    QVarLengthArray<QLineF, 8> lines;
    auto side = [&](QPointF a, QPointF b, QPointF inward) {
        if (s.frameDouble) {
            const QPointF d = inward * s.frameWidthMm;
            lines.append(QLineF(a - d, b - d));
            lines.append(QLineF(a + d, b + d));
        } else {
            lines.append(QLineF(a, b));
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
    p.drawLines(lines.constData(), int(lines.size()));
}

// ---- text ------------------------------------------------------------------
//
// Text is laid out here rather than by the shaper: each character takes the
// glyph its font's character map gives it, with the font's design advance.
// So lines break alike on every device, and a PDF's text layer can name
// every glyph (shaped alternates of digits would lose theirs).

struct Glyph
{
    quint32 index = 0;
    double advance = 0;
    char32_t ucs = 0;
    int font = 0;
    bool wide = false;
    bool space = false;
};

// The fonts of one style at one size: the mapped family first, then families
// that cover what it lacks; with the glyph of each character met so far.
struct FontSet
{
    QList<QRawFont> fonts;
    mutable QHash<char32_t, Glyph> glyphs;
};

struct FontSetKey
{
    QString family, fallback;
    qint64 size = 0; // hundredths of a pixel
    bool bold = false;
    bool operator==(const FontSetKey&) const = default;
};
size_t qHash(const FontSetKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.family, key.fallback, key.size, key.bold);
}

const FontSet& fontSet(const MappedFont& mapped, double pixelSize, bool bold)
{
    // Kept for the life of the program (raw fonts must not outlive the font
    // database), each in its own place: a caller keeps the reference.
    static auto* cache = new QHash<FontSetKey, const FontSet*>();
    const FontSetKey key{mapped.family, mapped.fallback, qRound64(pixelSize * 100), bold};
    if (const FontSet* found = cache->value(key))
        return *found;
    auto* set = new FontSet;
    QStringList families{mapped.family, mapped.fallback, SerifCjk, SansCjk, QStringLiteral("DejaVu Sans")};
    families.removeAll(QString());
    families.removeDuplicates();
    for (const QString& name : std::as_const(families)) {
        QFont font;
        font.setFamilies({name});
        font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
        font.setBold(bold);
        font.setHintingPreference(QFont::PreferNoHinting);
        QRawFont raw = QRawFont::fromFont(font);
        if (!raw.isValid())
            continue;
        raw.setPixelSize(pixelSize);
        set->fonts << raw;
    }
    cache->insert(key, set);
    return *set;
}

QList<Glyph> shapeText(QStringView text, const FontSet& set)
{
    QList<Glyph> glyphs;
    glyphs.reserve(text.size());
    if (set.fonts.isEmpty())
        return glyphs;
    for (qsizetype i = 0; i < text.size();) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const int units = pair ? 2 : 1;
        Glyph g;
        g.ucs = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        if (g.ucs == u'\t')
            g.ucs = u' ';
        const auto known = set.glyphs.constFind(g.ucs);
        if (known != set.glyphs.constEnd()) {
            if (known->index || known->space)
                glyphs << *known;
            i += units;
            continue;
        }
        g.space = g.ucs == u' ' || g.ucs == 0x3000;
        g.wide = isWide(g.ucs);
        const QChar* chars = text.data() + i;
        QChar spaceChar(u' ');
        if (g.ucs == u' ')
            chars = &spaceChar;
        for (int f = 0; f < set.fonts.size(); ++f) {
            quint32 index = 0;
            int count = 1;
            if (set.fonts.at(f).glyphIndexesForChars(chars, g.ucs == u' ' ? 1 : units, &index, &count) &&
                index) {
                g.index = index;
                g.font = f;
                break;
            }
        }
        if (g.index || g.space) {
            QPointF advance;
            if (set.fonts.at(g.font).advancesForGlyphIndexes(&g.index, &advance, 1,
                                                             QRawFont::UseDesignMetrics))
                g.advance = advance.x();
            glyphs << g;
        }
        set.glyphs.insert(g.ucs, g);
        i += units;
    }
    return glyphs;
}

bool noBreakBefore(char32_t c)
{
    static const QString closing = QStringLiteral("，。、：；！？）】》」』’”·…—,.:;!?)]}%");
    return c <= 0xFFFF && closing.contains(QChar(char16_t(c)));
}

bool noBreakAfter(char32_t c)
{
    static const QString opening = QStringLiteral("（【《「『‘“([{￥¥$");
    return c <= 0xFFFF && opening.contains(QChar(char16_t(c)));
}

struct TextLine
{
    qsizetype from = 0, to = 0; // glyphs [from, to), trailing blanks excluded
    double width = 0;
    bool lastOfParagraph = false;
};

// Greedy breaking: at blanks, around East Asian characters (not before
// closing or after opening punctuation), anywhere when a word is too long.
QList<TextLine> breakLines(const QList<Glyph>& g, double maxWidth, bool wrap)
{
    QList<TextLine> lines;
    const qsizetype n = g.size();
    auto addLine = [&](qsizetype from, qsizetype to, bool last) {
        qsizetype end = to;
        while (end > from && g.at(end - 1).space)
            --end;
        double width = 0;
        for (qsizetype k = from; k < end; ++k)
            width += g.at(k).advance;
        lines.append({from, end, width, last});
    };
    qsizetype start = 0;
    double width = 0;
    qsizetype lastBreak = -1;
    for (qsizetype i = start; i < n; ++i) {
        if (i > start) {
            const Glyph& before = g.at(i - 1);
            const Glyph& at = g.at(i);
            if ((before.space || at.wide || before.wide) && !at.space && !noBreakBefore(at.ucs) &&
                !noBreakAfter(before.ucs))
                lastBreak = i;
        }
        if (wrap && i > start && !g.at(i).space && width + g.at(i).advance > maxWidth + 1e-6) {
            const qsizetype cut = lastBreak > start ? lastBreak : i;
            addLine(start, cut, false);
            start = cut;
            while (start < n && g.at(start).space)
                ++start;
            width = 0;
            for (qsizetype k = start; k < i; ++k)
                width += g.at(k).advance;
            lastBreak = -1;
            if (i < start)
                i = start - 1;
            else
                width += g.at(i).advance;
            continue;
        }
        width += g.at(i).advance;
    }
    addLine(start, n, true);
    return lines;
}

struct LaidText
{
    QList<QList<Glyph>> paragraphs;
    QList<std::pair<int, TextLine>> lines; // paragraph, line
};

// Lines of already shaped paragraphs.
void breakParagraphs(LaidText& laid, double maxWidth, bool wrap)
{
    laid.lines.clear();
    for (int p = 0; p < laid.paragraphs.size(); ++p) {
        for (const TextLine& line : breakLines(laid.paragraphs.at(p), maxWidth, wrap))
            laid.lines.append({p, line});
    }
}

// Paragraphs end at CR LF, LF or CR.
LaidText shapeParagraphs(QStringView text, const FontSet& set)
{
    LaidText laid;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        laid.paragraphs.append(shapeText(text.mid(start, i - start), set));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    laid.paragraphs.append(shapeText(text.mid(start), set));
    return laid;
}

// Below this share of its size a font would no longer be read on paper.
constexpr double MinShrink = 0.5;
// What a line may stand out of its frame before it counts as cut: a hair
// sideways; above and below, the blank a font leaves over and under its
// characters.
constexpr double CutTolerance = 2;         // Units
constexpr double BlankOverAndUnder = 0.05; // of the em

// A text laid out in its frame (in the text's own direction): the lines, the
// size they are drawn at, and where they stand, in Units.
struct Placement
{
    const FontSet* set = nullptr; // at the drawn size
    LaidText laid;                // advances at the style's own size
    double scale = 1;             // drawn size / the style's size
    double em = 0, cell = 0, step = 0;
    double innerLeft = 0, innerWidth = 0;
    double top = 0; // of the first line
    double textHeight = 0;
    bool cut = false; // some of it stands outside the frame
};

double linesHeight(qsizetype lines, double cell, double spacing)
{
    return lines * cell + std::max<qsizetype>(0, lines - 1) * spacing;
}

// The frame is w × h millimetres.
Placement placeText(const ObjectStyle& s, double w, double h, const QString& text)
{
    Placement p;
    const double em0 = s.emMm * Units;
    const bool bold = s.fontStyle & FontSpec::Bold;
    const FontSet& base = fontSet(s.font, em0, bold);
    p.set = &base;
    p.innerLeft = s.gapXMm * Units;
    p.innerWidth = std::max(0.0, (w - 2 * s.gapXMm) * Units);
    const double spacing = s.lineSpacingMm * Units;
    p.laid = shapeParagraphs(text, base);
    breakParagraphs(p.laid, p.innerWidth, s.wordWrap);

    // Advances grow with the size, so a smaller font is the same glyphs laid
    // against a wider measure.
    const auto fitsAt = [&](double scale) {
        double widest = 0;
        for (const auto& [paragraph, line] : std::as_const(p.laid.lines))
            widest = std::max(widest, line.width);
        return widest * scale <= p.innerWidth + CutTolerance &&
               linesHeight(p.laid.lines.size(), s.font.cellFactor * em0 * scale, spacing) <=
                   h * Units + std::max(CutTolerance, BlankOverAndUnder * em0 * scale);
    };
    if (s.shrinkToFit && !fitsAt(1)) {
        // The largest whole size (in Units) at which the text fits, at least the floor.
        int low = int(std::ceil(em0 * MinShrink)), high = int(std::floor(em0)) - 1;
        int best = low;
        while (low <= high) {
            const int mid = (low + high) / 2;
            breakParagraphs(p.laid, p.innerWidth * em0 / mid, s.wordWrap);
            if (fitsAt(mid / em0)) {
                best = mid;
                low = mid + 1;
            } else {
                high = mid - 1;
            }
        }
        if (best > 0 && best < em0) {
            p.scale = best / em0;
            p.set = &fontSet(s.font, best, bold);
        }
        breakParagraphs(p.laid, p.innerWidth / p.scale, s.wordWrap);
    }

    p.em = em0 * p.scale;
    p.cell = s.font.cellFactor * p.em;
    p.step = p.cell + spacing;
    p.textHeight = linesHeight(p.laid.lines.size(), p.cell, spacing);
    const double innerTop = s.gapYMm * Units;
    const double innerHeight = (h - 2 * s.gapYMm) * Units;
    p.top = innerTop;
    if (s.vAlign & Qt::AlignVCenter)
        p.top = innerTop + (innerHeight - p.textHeight) / 2;
    else if (s.vAlign & Qt::AlignBottom)
        p.top = innerTop + innerHeight - p.textHeight;
    // Text that fits stays inside; lines too many for the frame keep the
    // first (one line too tall keeps its middle, as its alignment says).
    if (p.textHeight <= h * Units)
        p.top = std::clamp(p.top, 0.0, h * Units - p.textHeight);
    else if (p.laid.lines.size() > 1)
        p.top = std::max(p.top, 0.0);
    const double slack = std::max(CutTolerance, BlankOverAndUnder * p.em);
    p.cut = p.top < -slack || p.top + p.textHeight > h * Units + slack;
    for (const auto& [paragraph, line] : std::as_const(p.laid.lines))
        p.cut = p.cut || line.width * p.scale > w * Units + CutTolerance;
    return p;
}

// Where a line of `width` starts: by the alignment, inside the frame when it
// fits there, at the inner left edge when it does not, so that what is cut
// is its end.
double lineLeft(const ObjectStyle& s, const Placement& p, double width, double w)
{
    double x = p.innerLeft;
    if (s.hAlign & Qt::AlignHCenter)
        x += (p.innerWidth - width) / 2;
    else if (s.hAlign & Qt::AlignRight)
        x += p.innerWidth - width;
    return width <= w ? std::clamp(x, 0.0, w - width) : p.innerLeft;
}

void drawRun(QPainter& p, const FontSet& set, int font, const QList<quint32>& indexes,
             const QList<QPointF>& positions, const QPointF& at, const ObjectStyle& s)
{
    QGlyphRun run;
    run.setRawFont(set.fonts.at(font));
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    run.setUnderline(s.fontStyle & FontSpec::Underline);
    run.setStrikeOut(s.fontStyle & FontSpec::StrikeOut);
    if (s.fontStyle & FontSpec::Italic) {
        p.save();
        p.translate(at);
        p.shear(-0.2, 0);
        p.drawGlyphRun(QPointF(0, 0), run);
        p.restore();
    } else {
        p.drawGlyphRun(at, run);
    }
}

// Lays out and draws text in a frame of w × h millimetres whose origin is the
// painter's (whose units are Units per millimetre).
void drawLaidText(QPainter& p, const ObjectStyle& s, double w, double h, const QString& text)
{
    const Placement placed = placeText(s, w, h, text);
    const FontSet& set = *placed.set;
    const double em = placed.em;
    const double cell = placed.cell;
    const double step = placed.step;
    const double scale = placed.scale;
    const double frameWidth = w * Units, frameHeight = h * Units;

    // Text that stays inside its frame needs no clipping (which costs every
    // PDF page). Clipped text leaves out what lies wholly outside, so that a
    // PDF's text holds what the paper shows.
    const bool clip = s.clipped && placed.cut;
    if (clip) {
        p.save();
        p.setClipRect(QRectF(0, 0, frameWidth, frameHeight), Qt::IntersectClip);
    }
    const auto outside = [&](double from, double to, double limit) {
        return clip && (to <= 0 || from >= limit);
    };

    // Only the colour matters to text; keeping the rest of the pen saves the
    // PDF a change of line state between a text and its frame.
    QPen pen = p.pen();
    pen.setColor(s.textColor);
    p.setPen(pen);
    const qsizetype n = placed.laid.lines.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QList<Glyph>& g = placed.laid.paragraphs.at(placed.laid.lines.at(i).first);
        const TextLine& line = placed.laid.lines.at(i).second;
        const double lineTop = placed.top + i * step;
        if (outside(lineTop, lineTop + cell, frameHeight))
            continue;
        const double baseline = lineTop + s.font.ascentFactor * em;
        double x = 0;
        double extra = 0;
        if (s.justify && !line.lastOfParagraph && line.to - line.from > 1 &&
            line.width * scale <= placed.innerWidth) {
            x = placed.innerLeft;
            extra = (placed.innerWidth - line.width * scale) / double(line.to - line.from - 1);
        } else {
            x = lineLeft(s, placed, line.width * scale, frameWidth);
        }
        qsizetype k = line.from;
        while (k < line.to) {
            const int font = g.at(k).font;
            QList<quint32> indexes;
            QList<QPointF> positions;
            if (s.font.vertical && g.at(k).wide) {
                // East Asian characters stand upright, each turned back in its
                // own cell: in a frame turned a quarter back, the cells of
                // one run follow each other downwards.
                while (k < line.to && g.at(k).wide && g.at(k).font == font) {
                    const double advance = g.at(k).advance * scale;
                    if (!outside(x, x + advance, frameWidth)) {
                        const double centre = x + advance / 2;
                        indexes << g.at(k).index;
                        positions << QPointF(-(lineTop + cell / 2) - advance / 2,
                                             centre - cell / 2 + s.font.ascentFactor * em);
                    }
                    x += advance + extra;
                    ++k;
                }
                if (indexes.isEmpty())
                    continue;
                const QTransform inLine = p.worldTransform();
                p.setWorldTransform(QTransform().rotate(-90) * inLine);
                drawRun(p, set, font, indexes, positions, QPointF(0, 0), s);
                p.setWorldTransform(inLine);
                continue;
            }
            double runStart = 0;
            while (k < line.to && g.at(k).font == font && !(s.font.vertical && g.at(k).wide)) {
                const double advance = g.at(k).advance * scale;
                if (!outside(x, x + advance, frameWidth)) {
                    if (indexes.isEmpty())
                        runStart = x;
                    indexes << g.at(k).index;
                    positions << QPointF(x - runStart, 0);
                }
                x += advance + extra;
                ++k;
            }
            if (!indexes.isEmpty())
                drawRun(p, set, font, indexes, positions, QPointF(runStart, baseline), s);
        }
    }

    if (s.underlines) {
        QPen pen(s.textColor);
        pen.setWidthF(std::max(1.0, Units / PxPerMm));
        p.setPen(pen);
        for (double y = placed.top + cell + s.lineSpacingMm * Units / 2; y <= frameHeight + 0.01; y += step)
            p.drawLine(QPointF(0, y), QPointF(frameWidth, y));
    }
    if (clip)
        p.restore();
}

// The frame of a text in the text's own direction: turned a quarter, its
// width and height swap.
QSizeF textFrame(const ObjectStyle& s, const QSizeF& frame)
{
    return s.rotation == 90 || s.rotation == 270 ? frame.transposed() : frame;
}

void drawText(QPainter& p, const ObjectStyle& s, const QRectF& r, const QString& text)
{
    if (s.fill.isValid())
        p.fillRect(r, s.fill);
    if (!text.isEmpty() || s.underlines) {
        // The transform is set and put back by hand: a saved and restored
        // state costs every PDF page an extra state change per object.
        const QTransform outer = p.worldTransform();
        QTransform local;
        double w = r.width(), h = r.height();
        switch (s.rotation) {
        case 90:
            local.translate(r.left(), r.bottom());
            local.rotate(-90);
            std::swap(w, h);
            break;
        case 180:
            local.translate(r.right(), r.bottom());
            local.rotate(180);
            break;
        case 270:
            local.translate(r.right(), r.top());
            local.rotate(90);
            std::swap(w, h);
            break;
        default:
            local.translate(r.left(), r.top());
            break;
        }
        local.scale(1 / Units, 1 / Units);
        p.setWorldTransform(local * outer);
        drawLaidText(p, s, w, h, text);
        p.setWorldTransform(outer);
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

    // Latin fonts with a metric twin: the same advances, so that labels are
    // as wide as the template's author saw them; Chinese comes from Noto CJK.
    struct Twin
    {
        QLatin1String name, family;
        const QString& fallback;
    };
    static const Twin twins[] = {
        {QLatin1String("arial"), QLatin1String("Liberation Sans"), SansCjk},
        {QLatin1String("helvetica"), QLatin1String("Liberation Sans"), SansCjk},
        {QLatin1String("arial narrow"), QLatin1String("Liberation Sans Narrow"), SansCjk},
        {QLatin1String("times new roman"), QLatin1String("Liberation Serif"), SerifCjk},
        {QLatin1String("courier new"), QLatin1String("Liberation Mono"), MonoCjk},
        {QLatin1String("courier"), QLatin1String("Liberation Mono"), MonoCjk},
    };
    for (const Twin& twin : twins) {
        if (key != twin.name)
            continue;
        QFont font;
        font.setFamilies({twin.family});
        font.setPixelSize(1000);
        font.setHintingPreference(QFont::PreferNoHinting);
        const QRawFont raw = QRawFont::fromFont(font);
        if (!raw.isValid() || raw.familyName() != twin.family)
            break; // not installed: drawn as below
        mapped.family = twin.family;
        mapped.fallback = twin.fallback;
        mapped.ascentFactor = raw.ascent() / 1000;
        mapped.cellFactor = (raw.ascent() + raw.descent()) / 1000;
        cache.insert(templateFamily, mapped);
        return mapped;
    }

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
    s.shrinkToFit = a.boolean(ShrinkToFitAttribute, false);
    const QString stretch = a.value(u"StretchMode").trimmed().toLower();
    if (stretch == QLatin1String("smactualheight"))
        s.stretch = StretchMode::ActualHeight;
    else if (stretch == QLatin1String("smmaxheight"))
        s.stretch = StretchMode::MaxHeight;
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

TextFit FitText(const ObjectStyle& style, const QSizeF& frameMm, const QString& text)
{
    TextFit fit;
    if (text.isEmpty())
        return fit;
    const QSizeF frame = textFrame(style, frameMm);
    const Placement placed = placeText(style, frame.width(), frame.height(), text);
    fit.scale = placed.scale;
    fit.cut = placed.cut;
    if (frame != frameMm) {
        // Turned text runs along the height: its lines do not add to it.
        fit.heightMm = frameMm.height();
    } else if (placed.scale == 1) {
        fit.heightMm = placed.textHeight / Units + 2 * style.gapYMm;
    } else {
        ObjectStyle natural = style;
        natural.shrinkToFit = false;
        fit.heightMm =
            placeText(natural, frame.width(), frame.height(), text).textHeight / Units + 2 * style.gapYMm;
    }
    return fit;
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

QString bandCaption(const TemplateBand& band)
{
    switch (band.kind()) {
    case BandKind::ReportTitle:
        return QStringLiteral("报表标题");
    case BandKind::ReportSummary:
        return QStringLiteral("报表合计");
    case BandKind::PageHeader:
        return QStringLiteral("页眉");
    case BandKind::PageFooter:
        return QStringLiteral("页脚");
    case BandKind::Header:
        return QStringLiteral("明细表头");
    case BandKind::Footer:
        return QStringLiteral("明细页脚");
    case BandKind::MasterData:
        return QStringLiteral("明细行");
    case BandKind::Child:
        return QStringLiteral("子区域");
    case BandKind::Unsupported:
        break;
    }
    return band.className + QStringLiteral("，不打印");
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

void DrawDesignPage(QPainter& painter, const TemplatePage& page, const DesignLayout& layout,
                    const std::function<void(QPainter&)>& beneathObjects)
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
        QString title = QStringLiteral("%1  %2  高 %3 mm")
                            .arg(band.name(), bandCaption(band), QString::number(band.heightMm(), 'f', 1));
        if (!band.visible())
            title += QStringLiteral("  （平时隐藏）");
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
    if (beneathObjects) {
        painter.save();
        beneathObjects(painter);
        painter.restore();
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
