#pragma once

// The engine's own text layout: a text broken into lines and placed in its
// frame. The renderer draws what it placed; the preparer asks it how much
// room a text needs.
//
// Text is laid out here rather than by the shaper: each character takes the
// glyph its font's character map gives it, with the font's design advance.
// So lines break alike on every device, and a PDF's text layer can name
// every glyph (shaped alternates of digits would lose theirs).

#include "printing/report/ReportRichText.h"
#include "printing/report/ReportStyle.h"

#include <QHash>
#include <QList>
#include <QRawFont>
#include <QSizeF>
#include <QString>
#include <QStringView>

#include <array>
#include <utility>

namespace report {

// How a text sits in a frame of `frameMm` (the object's, unturned).
struct TextFit
{
    double scale = 1;    // of the font, below 1 when ShrinkToFit shrank it
    double heightMm = 0; // the frame height the text needs at its full size
    bool cut = false;    // part of it lies outside the frame
};
TextFit FitText(const ObjectStyle& style, const QSizeF& frameMm, const QString& text);
// The width a text needs on lines of its own, frame gaps included (AutoWidth).
double NaturalWidthMm(const ObjectStyle& style, const QString& text);
// A text broken at the last line that fits `heightMm` of a frame
// `widthMm` wide, and the rest, which goes on in the next frame. The first
// is empty when not even one line fits; unturned text only.
std::pair<QString, QString> SplitText(const ObjectStyle& style, double widthMm, double heightMm,
                                      const QString& text);

// ---- the layout as the renderer draws it ----------------------------------

// Text is laid out in hundredths of a millimetre: fonts get integer pixel
// sizes there (pixel sizes do not follow the device's resolution), and with
// hinting off the same text breaks into the same lines on every device.
constexpr double Units = 100.0;

struct Glyph
{
    quint32 index = 0;
    double advance = 0;
    char32_t ucs = 0;
    int font = 0;
    int format = 0; // in LaidText::formats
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

struct TextLine
{
    qsizetype from = 0, to = 0; // glyphs [from, to), trailing blanks excluded
    double width = 0;
    bool lastOfParagraph = false;
};

struct LaidText
{
    QList<TextFormat> formats; // the memo's own first, then those its tags give
    QList<QList<Glyph>> paragraphs;
    QList<std::pair<int, TextLine>> lines; // paragraph, line
};

// A text laid out in its frame (in the text's own direction): the lines, the
// size they are drawn at, and where they stand, in Units.
struct Placement
{
    // The fonts at the drawn size, by FontSpec::Bold; a weight no glyph
    // needs may be missing.
    std::array<const FontSet*, 2> weights{};
    LaidText laid;                // advances at the style's own size
    double scale = 1;             // drawn size / the style's size
    double em = 0, cell = 0, step = 0;
    double innerLeft = 0, innerWidth = 0;
    double top = 0; // of the first line
    double textHeight = 0;
    bool cut = false; // some of it stands outside the frame
};

// The frame is w × h millimetres.
Placement placeText(const ObjectStyle& s, double w, double h, const QString& text);
// Where a line of `width` starts: by the alignment, inside the frame when it
// fits there, at the inner left edge when it does not, so that what is cut
// is its end.
double lineLeft(const ObjectStyle& s, const Placement& p, double width, double w);
// The frame of a text in the text's own direction: turned a quarter, its
// width and height swap.
QSizeF textFrame(const ObjectStyle& s, const QSizeF& frame);

} // namespace report
