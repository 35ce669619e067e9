/*
 * Draws one compiled report object on a QPainter in millimetres. DrawItem picks a drawer by the
 * style's kind, and each drawer paints the fill, then the content, then the frame. Text goes
 * through placeText from the text layout, which breaks and positions lines in Units. drawText sets
 * the world transform to a frame turned by TurnedFrame and scaled down by Units, and drawLaidText
 * emits glyph runs grouped by font and format. Where it can, the code restores transforms and pen
 * colour by hand rather than saving painter state, so PDF output carries fewer state changes.
 */
#include "printing/report/ReportRenderer.h"

#include "printing/report/ReportBarcode.h"

#include "printing/report/ReportTextLayout.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

// An invalid frame colour falls back to black, and the width never drops below 0.01, so a zero
// width never becomes Qt's zero-width cosmetic pen. Square caps and miter joins make separately
// drawn sides meet cleanly at the corners.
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
    // Nothing is drawn when no side bit is set or the width is not positive; the bits are 1 left,
    // 2 right, 4 top, 8 bottom.
    if (!s.frameSides || s.frameWidthMm <= 0)
        return;
    // One pen and one call for all sides: every change of state costs in a PDF.
    p.setPen(framePen(s, s.frameWidthMm));
    p.setBrush(Qt::NoBrush);
    // With all four bits set (15) and a single frame, one rectangle replaces four lines.
    if (s.frameSides == 15 && !s.frameDouble) {
        p.drawRect(r);
        return;
    }
    // Eight entries fit every case on the stack: four sides, two lines each when doubled.
    QVarLengthArray<QLineF, 8> lines;
    // Each side adds one line along its edge, or for a double frame two lines offset by the frame
    // width to either side of the edge along `inward`; e.g. a 0.3 mm double left side gives lines
    // at x − 0.3 and x + 0.3.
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
    // All sides go out in one drawLines call with the pen set above.
    p.drawLines(lines.constData(), int(lines.size()));
}

// Builds a glyph run whose positions are relative to `at`, taking underline and strike-out from
// the format bits. Italic is made by shearing: the painter moves to `at` and shears by −0.2, so
// points above the baseline (negative y) shift right by a fifth of their height. Only this italic
// case uses save and restore.
void drawRun(QPainter& p, const QRawFont& font, const QList<quint32>& indexes,
             const QList<QPointF>& positions, const QPointF& at, int fontStyle)
{
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    run.setUnderline(fontStyle & FontSpec::Underline);
    run.setStrikeOut(fontStyle & FontSpec::StrikeOut);
    if (fontStyle & FontSpec::Italic) {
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
    // placeText breaks the text and gives the top, scale, em, cell height and step of the lines,
    // all in Units of the frame.
    const Placement placed = placeText(s, w, h, text);
    const QList<TextFormat>& formats = placed.laid.formats;
    // The glyphs of one run share a font and a format.
    const auto rawFont = [&](const Glyph& g) -> const QRawFont& {
        const bool bold = formats.at(g.format).fontStyle & FontSpec::Bold;
        return placed.weights[bold]->fonts.at(g.font);
    };
    const auto sameRun = [](const Glyph& a, const Glyph& b) {
        return a.font == b.font && a.format == b.format;
    };
    // penColour mirrors the pen's colour, so useFormat changes the pen only when a run's colour
    // differs. A format without a valid colour of its own uses the memo's text colour.
    QColor penColour = s.textColor;
    // Returns the format's font style bits for drawRun.
    const auto useFormat = [&](int format) {
        const QColor& wanted = formats.at(format).color.isValid() ? formats.at(format).color : s.textColor;
        if (wanted != penColour) {
            QPen pen = p.pen();
            pen.setColor(wanted);
            p.setPen(pen);
            penColour = wanted;
        }
        return formats.at(format).fontStyle;
    };
    const double em = placed.em;
    const double cell = placed.cell;
    const double step = placed.step;
    const double scale = placed.scale;
    // The frame size in Units, the unit the layout works in.
    const double frameWidth = w * Units, frameHeight = h * Units;

    // Text that stays inside its frame needs no clipping (which costs every
    // PDF page). Clipped text leaves out what lies wholly outside, so that a
    // PDF's text holds what the paper shows.
    const bool clip = s.clipped && placed.cut;
    // The clip needs save; the matching restore comes at the end of this function.
    if (clip) {
        p.save();
        p.setClipRect(QRectF(0, 0, frameWidth, frameHeight), Qt::IntersectClip);
    }
    // A span counts as outside only when clipping is on and it lies wholly before 0 or at or past
    // `limit`. Lines and glyphs that are partly visible are still drawn and cut by the clip.
    const auto outside = [&](double from, double to, double limit) {
        return clip && (to <= 0 || from >= limit);
    };

    // Only the colour matters to text; keeping the rest of the pen saves the
    // PDF a change of line state between a text and its frame.
    QPen pen = p.pen();
    pen.setColor(s.textColor);
    p.setPen(pen);
    // Lines are numbered across all paragraphs. Each entry pairs a paragraph index with a glyph
    // range [from, to) of that paragraph.
    const qsizetype n = placed.laid.lines.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QList<Glyph>& g = placed.laid.paragraphs.at(placed.laid.lines.at(i).first);
        const TextLine& line = placed.laid.lines.at(i).second;
        // Lines are one step apart: the cell height plus the line spacing.
        const double lineTop = placed.top + i * step;
        if (outside(lineTop, lineTop + cell, frameHeight))
            continue;
        // The baseline sits the font's ascent below the line top.
        const double baseline = lineTop + s.font.ascentFactor * em;
        double x = 0;
        double extra = 0;
        // A justified line spreads its free width over the gaps between its glyphs. The last line
        // of a paragraph, a single-glyph line and a line wider than the inner width are aligned
        // the usual way instead. E.g. 100 Units free over 5 glyphs adds 25 after each glyph.
        if (s.justify && !line.lastOfParagraph && line.to - line.from > 1 &&
            line.width * scale <= placed.innerWidth) {
            x = placed.innerLeft;
            extra = (placed.innerWidth - line.width * scale) / double(line.to - line.from - 1);
        } else {
            x = lineLeft(s, placed, line.width * scale, frameWidth);
        }
        qsizetype k = line.from;
        while (k < line.to) {
            const Glyph& first = g.at(k);
            QList<quint32> indexes;
            QList<QPointF> positions;
            // Positions are written for the −90° turn applied below, which sends (px, py) to (py,
            // −px). So −px carries the glyph's place down the line (the line middle plus half the
            // advance), and py carries its place across (the centre less half a cell, plus the
            // ascent).
            if (s.font.vertical && first.wide) {
                // East Asian characters stand upright, each turned back in its
                // own cell: in a frame turned a quarter back, the cells of
                // one run follow each other downwards.
                while (k < line.to && g.at(k).wide && sameRun(g.at(k), first)) {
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
                // A run that was wholly clipped away draws nothing; k has already moved past it.
                if (indexes.isEmpty())
                    continue;
                // The transform is put back by hand instead of through save and restore.
                const QTransform inLine = p.worldTransform();
                p.setWorldTransform(QTransform().rotate(-90) * inLine);
                drawRun(p, rawFont(first), indexes, positions, QPointF(0, 0), useFormat(first.format));
                p.setWorldTransform(inLine);
                continue;
            }
            // runStart is the x of the first glyph kept. Positions are relative to it, and the run
            // is drawn at (runStart, baseline).
            double runStart = 0;
            // A horizontal run ends at a change of font or format, or at a wide character in a
            // vertical memo, which the branch above draws upright.
            while (k < line.to && sameRun(g.at(k), first) && !(s.font.vertical && g.at(k).wide)) {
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
                drawRun(p, rawFont(first), indexes, positions, QPointF(runStart, baseline),
                        useFormat(first.format));
        }
    }

    // Ruled lines start half the spacing below the first line's cell and repeat every step down to
    // the frame's bottom (with 0.01 leeway), so they fill the frame even below the last text line.
    // Their pen is one pixel wide (Units / PxPerMm) but never thinner than 1 Unit.
    if (s.underlines) {
        QPen pen(s.textColor);
        pen.setWidthF(std::max(1.0, Units / PxPerMm));
        p.setPen(pen);
        for (double y = placed.top + cell + s.lineSpacingMm * Units / 2; y <= frameHeight + 0.01; y += step)
            p.drawLine(QPointF(0, y), QPointF(frameWidth, y));
    }
    // Ends the save begun for clipping.
    if (clip)
        p.restore();
}

// The order is fill, then text, then frame, so the frame stays on top of the text.
void drawText(QPainter& p, const ObjectStyle& s, const QRectF& r, const QString& text)
{
    if (s.fill.isValid())
        p.fillRect(r, s.fill);
    // An empty memo with ruled underlines still needs the layout to place its rules.
    if (!text.isEmpty() || s.underlines) {
        // The transform is set and put back by hand: a saved and restored
        // state costs every PDF page an extra state change per object.
        const QTransform outer = p.worldTransform();
        // Text is laid out in an upright frame. For 90 and 270 the frame's width and height swap.
        // The transform puts the upright origin on the turned corner of `r`, then scales so that
        // the layout's Units come out as millimetres.
        QTransform local = TurnedFrame(r, s.rotation);
        double w = r.width(), h = r.height();
        if (s.rotation == 90 || s.rotation == 270)
            std::swap(w, h);
        local.scale(1 / Units, 1 / Units);
        p.setWorldTransform(local * outer);
        drawLaidText(p, s, w, h, text);
        p.setWorldTransform(outer);
    }
    drawFrame(p, s, r);
}

// Unstretched, the image keeps its pixel size converted to millimetres. Stretched, it fills r, or
// with keepAspect takes the largest size of its own proportions that fits in r. E.g. a 200×100
// image in a 40×40 mm frame becomes 40×20 mm, and when centred it sits 10 mm down.
void drawPicture(QPainter& p, const ObjectStyle& s, const QRectF& r)
{
    if (s.fill.isValid())
        p.fillRect(r, s.fill);
    // An empty image or a frame with no area skips the image but still gets its frame.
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
        // The image is clipped to r, because an unstretched or centred image may be larger than
        // its frame.
        p.save();
        p.setClipRect(r, Qt::IntersectClip);
        p.drawImage(QRectF(at, size), s.image);
        p.restore();
    }
    drawFrame(p, s, r);
}

// The line runs from the rect's top-left by its signed width and height, so a negative size draws
// up or to the left. Flat caps end it exactly at both points. Unlike a frame, it is drawn even at
// width zero, because framePen keeps the width at 0.01 or more.
void drawLine(QPainter& p, const ObjectStyle& s, const QRectF& r)
{
    p.save();
    QPen pen = framePen(s, s.frameWidthMm);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(r.topLeft(), QPointF(r.x() + r.width(), r.y() + r.height()));
    p.restore();
}

// The frame pen is used only when its width is positive, and the fill only when it is a valid
// colour.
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
        // curveMm serves as both corner radii, in the painter's millimetres.
        p.drawRoundedRect(r, s.curveMm, s.curveMm);
        break;
    case ShapeKind::Ellipse:
        p.drawEllipse(r);
        break;
    case ShapeKind::Triangle:
        // The triangle has its apex at the top middle and its base along the bottom edge.
        p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()}));
        break;
    case ShapeKind::Diamond:
        p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                                 QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())}));
        break;
    // Diagonal1 rises from bottom-left to top-right; Diagonal2 falls from top-left to
    // bottom-right.
    case ShapeKind::Diagonal1:
        p.drawLine(r.bottomLeft(), r.topRight());
        break;
    case ShapeKind::Diagonal2:
        p.drawLine(r.topLeft(), r.bottomRight());
        break;
    }
    p.restore();
}

} // namespace

// Moves the origin to the corner where turned content begins, then rotates. E.g. at 90 the origin
// is bottom-left and rotate(−90) makes the upright x axis run up the page and the y axis run
// right. At 270 the origin is top-right, with x running down and y running left.
QTransform TurnedFrame(const QRectF& r, int rotation)
{
    QTransform t;
    switch (rotation) {
    case 90:
        t.translate(r.left(), r.bottom());
        t.rotate(-90);
        break;
    case 180:
        t.translate(r.right(), r.bottom());
        t.rotate(180);
        break;
    case 270:
        t.translate(r.right(), r.top());
        t.rotate(90);
        break;
    // Any other value, including an angle that is not a quarter turn, draws unturned.
    default:
        t.translate(r.left(), r.top());
        break;
    }
    return t;
}

// Dispatches on the compiled kind; only text and barcodes use `text`.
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
    case ItemKind::Barcode:
        // The bars are drawn first and the frame after, on top of them.
        DrawBarcode(painter, style, rectMm, text);
        drawFrame(painter, style, rectMm);
        break;
    }
}

} // namespace report
