/*
 * Lays out a memo's text in Units for drawing and measuring. The text, with its tags read when the
 * memo allows them, is split into paragraphs. Each run is shaped glyph by glyph with a cached set
 * of fallback raw fonts for its weight, and each paragraph is broken greedily into lines.
 * placeText breaks at full size; when shrink-to-fit is on and the text does not fit, it searches
 * for the largest whole size that does, then places the lines vertically and reports whether any
 * is cut. FitText, NaturalWidthMm and SplitText reuse placeText to give a memo's needed height,
 * its unwrapped width, and a split of its text, rebuilt as tagged text when tags are on.
 */
#include "printing/report/ReportTextLayout.h"

#include <QFont>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>

namespace report {

namespace {

// A code point in any of the listed ranges counts as wide: a line may break on either side of it,
// and in a vertical memo it stands upright.
bool isWide(char32_t u)
{
    return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2460 && u <= 0x24FF) || (u >= 0x2E80 && u <= 0x303E) ||
           (u >= 0x3040 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
           (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6) ||
           (u >= 0x20000 && u <= 0x3FFFD);
}

struct FontSetKey
{
    QString family, fallback;
    qint64 size = 0; // hundredths of a pixel
    bool bold = false;
    bool operator==(const FontSetKey&) const = default;
};
// Hashes every field that operator== compares, so equal keys hash alike.
size_t qHash(const FontSetKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.family, key.fallback, key.size, key.bold);
}

// The key rounds the size to hundredths of a pixel, so 13.004 and 13.0 share one set. The families
// are the mapped face, its fallback, the CJK faces and DejaVu Sans, with empty names and repeats
// removed. A face that gives no valid raw font is skipped, so a set may end up with no fonts at
// all.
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
        // QFont takes a whole pixel size of at least 1; the raw font is then set to the exact
        // fractional size, so advances follow it.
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

// Each character (a surrogate pair counts as one) takes the first font in the set that has a glyph
// for it, together with that glyph's design advance; tabs become spaces. A character no font has
// is dropped unless it is a space. Every lookup, a miss included, is cached by code point in the
// set, so each character is looked up once per set.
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
            // A cached miss has neither index nor space and is skipped again.
            if (known->index || known->space)
                glyphs << *known;
            i += units;
            continue;
        }
        g.space = g.ucs == u' ' || g.ucs == 0x3000;
        g.wide = isWide(g.ucs);
        // A tab has already become a space, so a space is looked up as a real space character
        // rather than from the text.
        const QChar* chars = text.data() + i;
        QChar spaceChar(u' ');
        if (g.ucs == u' ')
            chars = &spaceChar;
        for (int f = 0; f < set.fonts.size(); ++f) {
            quint32 index = 0;
            int count = 1;
            // Index 0 counts as missing even when the call succeeds.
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
    // No line may start with one of these closing marks; only BMP characters are checked.
    static const QString closing = QStringLiteral("，。、：；！？）】》」』’”·…—,.:;!?)]}%");
    return c <= 0xFFFF && closing.contains(QChar(char16_t(c)));
}

bool noBreakAfter(char32_t c)
{
    // No line may end with one of these opening marks or currency signs.
    static const QString opening = QStringLiteral("（【《「『‘“([{￥¥$");
    return c <= 0xFFFF && opening.contains(QChar(char16_t(c)));
}

// Greedy breaking: at blanks, around East Asian characters (not before
// closing or after opening punctuation), anywhere when a word is too long.
QList<TextLine> breakLines(const QList<Glyph>& g, double maxWidth, bool wrap)
{
    QList<TextLine> lines;
    const qsizetype n = g.size();
    // Trailing spaces are left out of a line's range and width, so right and centred alignment
    // ignore them.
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
    // lastBreak is the latest position in the current line where a new line may start, or −1 when
    // there is none.
    qsizetype lastBreak = -1;
    for (qsizetype i = start; i < n; ++i) {
        if (i > start) {
            const Glyph& before = g.at(i - 1);
            const Glyph& at = g.at(i);
            // A break may come before i after a space or next to a wide glyph. It never comes
            // before a space, because spaces stay with the line before, and never before a closing
            // mark or after an opening one.
            if ((before.space || at.wide || before.wide) && !at.space && !noBreakBefore(at.ucs) &&
                !noBreakAfter(before.ucs))
                lastBreak = i;
        }
        // A glyph that would overflow starts a new line. Spaces never overflow, and every line
        // keeps at least one glyph (i > start).
        if (wrap && i > start && !g.at(i).space && width + g.at(i).advance > maxWidth + 1e-6) {
            // The cut is at the last break, or at i itself when the line has none, so an overlong
            // word is cut anywhere. E.g. maxWidth 100, glyphs 30 wide in "ab cd": c overflows at
            // 120, the break before c gives line "ab" (width 60, trailing space dropped), and c
            // starts the next line at 30.
            const qsizetype cut = lastBreak > start ? lastBreak : i;
            addLine(start, cut, false);
            start = cut;
            // Leading spaces of the new line are skipped, and its width is recounted from the new
            // start up to i.
            while (start < n && g.at(start).space)
                ++start;
            width = 0;
            for (qsizetype k = start; k < i; ++k)
                width += g.at(k).advance;
            lastBreak = -1;
            // When skipping spaces has passed i, the loop resumes at start; otherwise glyph i is
            // added to the new line's width.
            if (i < start)
                i = start - 1;
            else
                width += g.at(i).advance;
            continue;
        }
        width += g.at(i).advance;
    }
    // The last piece always becomes a line marked last, even when empty, so an empty paragraph
    // still takes one line.
    addLine(start, n, true);
    return lines;
}

// Lines of already shaped paragraphs.
void breakParagraphs(LaidText& laid, double maxWidth, bool wrap)
{
    // Lines are rebuilt from scratch, because placeText breaks the same shaped paragraphs again at
    // different widths.
    laid.lines.clear();
    for (int p = 0; p < laid.paragraphs.size(); ++p) {
        for (const TextLine& line : breakLines(laid.paragraphs.at(p), maxWidth, wrap))
            laid.lines.append({p, line});
    }
}

// Paragraphs end at CR LF, LF or CR. Each run is shaped in the weight of
// its format; `weights` are the fonts by FontSpec::Bold.
void shapeParagraphs(LaidText& laid, QStringView text, const QList<TextRun>& runs,
                     const std::array<const FontSet*, 2>& weights)
{
    // Format 0 is the memo's own format and run r is format r + 1, matching how layText fills
    // laid.formats; with no runs, everything is format 0.
    qsizetype run = 0;
    QList<Glyph> paragraph;
    const auto shape = [&](qsizetype from, qsizetype to) {
        while (from < to) {
            // run only moves forward, since pieces are shaped in text order.
            while (run + 1 < runs.size() && runs.at(run).to <= from)
                ++run;
            // A piece stops at the end of its run, so each shapeText call uses a single weight.
            const qsizetype end = runs.isEmpty() ? to : std::min(to, runs.at(run).to);
            const int format = runs.isEmpty() ? 0 : run + 1;
            const bool bold = laid.formats.at(format).fontStyle & FontSpec::Bold;
            const qsizetype first = paragraph.size();
            paragraph += shapeText(text.sliced(from, end - from), *weights[bold]);
            for (qsizetype k = first; k < paragraph.size(); ++k)
                paragraph[k].format = format;
            from = end;
        }
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        shape(start, i);
        // CR LF counts as one break, while a lone CR or LF each ends a paragraph. Text that ends
        // in a break gets a final empty paragraph.
        laid.paragraphs.append(std::exchange(paragraph, {}));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    shape(start, text.size());
    laid.paragraphs.append(std::move(paragraph));
}

// The fonts a laid text is drawn with at `pixelSize`.
std::array<const FontSet*, 2> weightsOf(const ObjectStyle& s, const LaidText& laid, double pixelSize)
{
    // Only the weights some format uses are built. The other entry stays null and is never read,
    // since no glyph has such a format.
    std::array<const FontSet*, 2> weights{};
    for (const TextFormat& f : laid.formats) {
        const bool bold = f.fontStyle & FontSpec::Bold;
        if (!weights[bold])
            weights[bold] = &fontSet(s.font, pixelSize, bold);
    }
    return weights;
}

// The memo's text shaped at the style's size: as it stands, or with its tags
// read into formats when the memo allows them.
LaidText layText(const ObjectStyle& s, const QString& text, double pixelSize)
{
    LaidText laid;
    // Format 0 is the memo's own style, with no colour of its own.
    laid.formats.append({s.fontStyle, QColor()});
    if (!s.textTags) {
        shapeParagraphs(laid, text, {}, weightsOf(s, laid, pixelSize));
        return laid;
    }
    // ParseTextTags takes the memo's style as its base, so run formats already include it.
    RichText rich = ParseTextTags(text, s.fontStyle);
    for (const TextRun& run : std::as_const(rich.runs))
        laid.formats.append(run.format);
    shapeParagraphs(laid, rich.text, rich.runs, weightsOf(s, laid, pixelSize));
    return laid;
}

// The tags that give a piece of text `f` over the memo's own `base` style,
// and those that end it again.
QString openingTags(const TextFormat& f, int base)
{
    // Only style bits beyond the base get tags, since tags cannot switch base bits off. A colour
    // is written as #rrggbb, or #aarrggbb when not opaque, which ParseTextTags reads back.
    QString tags;
    const int extra = f.fontStyle & ~base;
    if (extra & FontSpec::Bold)
        tags += u"<b>";
    if (extra & FontSpec::Italic)
        tags += u"<i>";
    if (extra & FontSpec::Underline)
        tags += u"<u>";
    if (extra & FontSpec::StrikeOut)
        tags += u"<s>";
    if (f.color.isValid())
        tags += QStringLiteral("<font color=\"%1\">")
                    .arg(f.color.name(f.color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb));
    return tags;
}

QString closingTags(const TextFormat& f, int base)
{
    // Tags close in the reverse order of openingTags, so they nest properly.
    QString tags;
    const int extra = f.fontStyle & ~base;
    if (f.color.isValid())
        tags += u"</font>";
    if (extra & FontSpec::StrikeOut)
        tags += u"</s>";
    if (extra & FontSpec::Underline)
        tags += u"</u>";
    if (extra & FontSpec::Italic)
        tags += u"</i>";
    if (extra & FontSpec::Bold)
        tags += u"</b>";
    return tags;
}

// Below this share of its size a font would no longer be read on paper.
constexpr double MinShrink = 0.5;
// What a line may stand out of its frame before it counts as cut: a hair
// sideways; above and below, the blank a font leaves over and under its
// characters.
constexpr double CutTolerance = 2;         // Units
constexpr double BlankOverAndUnder = 0.05; // of the em

// Spacing lies only between lines: 3 lines of cell 10 with spacing 2 take 34, and zero lines take
// 0.
double linesHeight(qsizetype lines, double cell, double spacing)
{
    return lines * cell + std::max<qsizetype>(0, lines - 1) * spacing;
}

} // namespace

// w and h are the frame in millimetres. Everything in the Placement is in Units, with the frame's
// top-left as origin.
Placement placeText(const ObjectStyle& s, double w, double h, const QString& text)
{
    Placement p;
    const double em0 = s.emMm * Units;
    p.innerLeft = s.gapXMm * Units;
    // A frame narrower than both gaps gets zero inner width, so wrapping puts each glyph on a line
    // of its own.
    p.innerWidth = std::max(0.0, (w - 2 * s.gapXMm) * Units);
    const double spacing = s.lineSpacingMm * Units;
    p.laid = layText(s, text, em0);
    p.weights = weightsOf(s, p.laid, em0);
    breakParagraphs(p.laid, p.innerWidth, s.wordWrap);

    // Advances grow with the size, so a smaller font is the same glyphs laid
    // against a wider measure.
    const auto fitsAt = [&](double scale) {
        // Checks the widest line and the lines' total height at `scale`. The slack is
        // CutTolerance, or the blank over and under the characters when that is larger.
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
        // When no size fits, the floor is used and the text stays cut.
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
        // For a tiny font there may be no whole size below em0, so best is not below it and the
        // scale stays 1.
        if (best > 0 && best < em0) {
            p.scale = best / em0;
            // Fonts are fetched again at the chosen pixel size. Advances and line breaks keep the
            // full-size measurements, multiplied by p.scale.
            p.weights = weightsOf(s, p.laid, best);
        }
        // A final break at the chosen scale is needed, because the lines left by the search come
        // from its last trial, which need not be the best.
        breakParagraphs(p.laid, p.innerWidth / p.scale, s.wordWrap);
    }

    p.em = em0 * p.scale;
    p.cell = s.font.cellFactor * p.em;
    p.step = p.cell + spacing;
    p.textHeight = linesHeight(p.laid.lines.size(), p.cell, spacing);
    const double innerTop = s.gapYMm * Units;
    const double innerHeight = (h - 2 * s.gapYMm) * Units;
    p.top = innerTop;
    // Centre and bottom place the block within the inner height; e.g. inner height 100 and text
    // 40, centred, starts 30 below innerTop.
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
    // The text counts as cut when its block overshoots the top or bottom by more than the slack,
    // or a line is wider than the whole frame plus CutTolerance. drawLaidText clips only then.
    p.cut = p.top < -slack || p.top + p.textHeight > h * Units + slack;
    for (const auto& [paragraph, line] : std::as_const(p.laid.lines))
        p.cut = p.cut || line.width * p.scale > w * Units + CutTolerance;
    return p;
}

double lineLeft(const ObjectStyle& s, const Placement& p, double width, double w)
{
    double x = p.innerLeft;
    if (s.hAlign & Qt::AlignHCenter)
        x += (p.innerWidth - width) / 2;
    else if (s.hAlign & Qt::AlignRight)
        x += p.innerWidth - width;
    return width <= w ? std::clamp(x, 0.0, w - width) : p.innerLeft;
}

QSizeF textFrame(const ObjectStyle& s, const QSizeF& frame)
{
    // A quarter-turned memo lays its text out in the transposed frame.
    return s.rotation == 90 || s.rotation == 270 ? frame.transposed() : frame;
}

TextFit FitText(const ObjectStyle& style, const QSizeF& frameMm, const QString& text)
{
    TextFit fit;
    // Empty text needs nothing and gets TextFit's defaults.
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
        // Unshrunk text needs its lines' height plus both gaps.
        fit.heightMm = placed.textHeight / Units + 2 * style.gapYMm;
    } else {
        // A shrunk memo reports the height its text takes at full size, from a second layout
        // without shrinking.
        ObjectStyle natural = style;
        natural.shrinkToFit = false;
        fit.heightMm =
            placeText(natural, frame.width(), frame.height(), text).textHeight / Units + 2 * style.gapYMm;
    }
    return fit;
}

double NaturalWidthMm(const ObjectStyle& style, const QString& text)
{
    ObjectStyle natural = style;
    natural.shrinkToFit = false;
    natural.wordWrap = false;
    // Laid out without wrapping in a paper-sized frame, each paragraph is one line; the widest
    // line plus both gaps gives the width.
    const Placement placed = placeText(natural, MaxPaperMm, MaxPaperMm, text);
    double widest = 0;
    for (const auto& [paragraph, line] : std::as_const(placed.laid.lines))
        widest = std::max(widest, line.width);
    return widest / Units + 2 * style.gapXMm;
}

std::pair<QString, QString> SplitText(const ObjectStyle& style, double widthMm, double heightMm,
                                      const QString& text)
{
    ObjectStyle natural = style;
    natural.shrinkToFit = false;
    // Breaks at the given width with unlimited height. It then keeps as many whole lines as fit in
    // heightMm less both gaps, plus CutTolerance.
    const Placement placed = placeText(natural, widthMm, MaxPaperMm, text);
    const auto& lines = placed.laid.lines;
    const double room = (heightMm - 2 * style.gapYMm) * Units + CutTolerance;
    qsizetype fit = 0;
    // placed.step − placed.cell gives back the line spacing.
    while (fit < lines.size() && linesHeight(fit + 1, placed.cell, placed.step - placed.cell) <= room)
        ++fit;
    if (fit == lines.size())
        return {text, QString()};
    // A memo that reads tags gets its pieces back as tagged text.
    const auto glyphText = [&](int paragraph, qsizetype from, qsizetype to) {
        QString out;
        const QList<Glyph>& glyphs = placed.laid.paragraphs.at(paragraph);
        int format = 0;
        for (qsizetype g = from; g < std::min(to, glyphs.size()); ++g) {
            if (style.textTags && glyphs.at(g).format != format) {
                out += closingTags(placed.laid.formats.at(format), style.fontStyle);
                format = glyphs.at(g).format;
                out += openingTags(placed.laid.formats.at(format), style.fontStyle);
            }
            const char32_t c = glyphs.at(g).ucs;
            if (style.textTags && (c == u'<' || c == u'>' || c == u'&'))
                out += c == u'<' ? u"&lt;" : c == u'>' ? u"&gt;" : u"&amp;";
            else
                out += QString::fromUcs4(&c, 1);
        }
        if (style.textTags)
            out += closingTags(placed.laid.formats.at(format), style.fontStyle);
        return out;
    };
    // The first line that did not fit starts the tail. The paragraphs before it, and the part of
    // its own paragraph before that line, form the head.
    const auto [splitParagraph, splitLine] = lines.at(fit);
    QStringList head, tail;
    for (int p = 0; p < splitParagraph; ++p)
        head << glyphText(p, 0, placed.laid.paragraphs.at(p).size());
    if (splitLine.from > 0)
        head << glyphText(splitParagraph, 0, splitLine.from);
    tail << glyphText(splitParagraph, splitLine.from, placed.laid.paragraphs.at(splitParagraph).size());
    for (int p = splitParagraph + 1; p < placed.laid.paragraphs.size(); ++p)
        tail << glyphText(p, 0, placed.laid.paragraphs.at(p).size());
    // When no line fits, the whole original text goes to the tail.
    if (fit == 0)
        return {QString(), text};
    // Paragraphs are joined again with LF, and the head's trailing blanks are dropped.
    QString first = head.join(u'\n');
    while (!first.isEmpty() && first.back().isSpace())
        first.chop(1);
    return {first, tail.join(u'\n')};
}

} // namespace report
