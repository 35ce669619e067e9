#pragma once

// What a template object's attributes say about its looks, resolved once
// into an ObjectStyle that the renderer draws and the text layout measures.

#include "printing/report/ReportFonts.h"
#include "printing/report/ReportModel.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

namespace report {

enum class ItemKind
{
    Text,
    Picture,
    Line,
    Shape,
    Barcode,
};

enum class ShapeKind
{
    Rectangle,
    RoundRectangle,
    Ellipse,
    Triangle,
    Diamond,
    Diagonal1,
    Diagonal2,
};

// How an object grows with a band that stretches to hold its texts.
enum class StretchMode
{
    None,         // keeps its height
    ActualHeight, // as tall as its text needs, never less than drawn
    MaxHeight,    // down to the band's bottom
};

// A memo attribute of this engine's own: the font shrinks (to half its size
// at most) until the text fits its frame, wrapped when the memo wraps.
inline const QString ShrinkToFitAttribute = QStringLiteral("ShrinkToFit");

// One object of a template, ready to draw: what the attributes say, resolved
// once (fonts mapped, pixels in millimetres, the picture decoded).
struct ObjectStyle
{
    ItemKind kind = ItemKind::Text;
    QString name;
    QString className;

    // Text.
    MappedFont font;
    double emMm = 13 / PxPerMm; // character height
    int fontStyle = 0;          // FontSpec bits
    QColor textColor = Qt::black;
    Qt::Alignment hAlign = Qt::AlignLeft;
    bool justify = false;
    Qt::Alignment vAlign = Qt::AlignTop;
    bool wordWrap = true;
    int rotation = 0; // 0, 90, 180, 270, counter-clockwise
    double gapXMm = 2 / PxPerMm;
    double gapYMm = 1 / PxPerMm;
    double lineSpacingMm = 2 / PxPerMm;
    bool underlines = false;
    bool clipped = true;
    bool shrinkToFit = false;
    bool textTags = false; // AllowHTMLTags: see ReportRichText
    StretchMode stretch = StretchMode::None;
    QColor fill; // invalid: none

    // Frame of memos, pictures and shapes; pen of lines.
    int frameSides = 0; // 1 left, 2 right, 4 top, 8 bottom
    double frameWidthMm = 1 / PxPerMm;
    QColor frameColor = Qt::black;
    Qt::PenStyle frameStyle = Qt::SolidLine;
    bool frameDouble = false;

    // Picture.
    QImage image;
    bool stretched = true;
    bool keepAspect = true;
    bool center = false;

    // Shape.
    ShapeKind shape = ShapeKind::Rectangle;
    double curveMm = 2;

    // Barcode: a libzint symbology (0: a kind this engine cannot draw), the
    // width of a bar module as a multiple of a pixel, the data under the bars.
    int symbology = 0;
    double zoom = 1;
    bool showText = true;
    bool checksum = true;
};

// `inherited` is the font the object takes what it does not set itself from
// (the band's, else the page's). Problems go to `warnings`.
ObjectStyle CompileStyle(const TemplateObject& object, const FontSpec& inherited,
                         QStringList* warnings = nullptr);
// The font a band's objects inherit.
FontSpec BandFont(const TemplatePage& page, const TemplateBand& band);

} // namespace report
