#pragma once

// Draws report objects on any QPainter whose units are millimetres: the
// prepared pages (preview, printer, PDF, the tests' images) and the design
// view of a template (bands stacked, objects in them) through the same code,
// so what a designer shows is what prints.

#include "printing/report/ReportModel.h"
#include "printing/report/ReportPicture.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

class QFont;
class QPainter;

namespace report {

enum class ItemKind
{
    Text,
    Picture,
    Line,
    Shape,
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

// A font of a template on this system.
struct MappedFont
{
    QString family;             // installed family
    QString fallback;           // the family that gives it Chinese characters
    bool vertical = false;      // an "@" font: East Asian characters stand upright in a turned line
    double cellFactor = 1.0;    // line height of the original font, in ems
    double ascentFactor = 0.88; // its baseline below the top of the line, in ems
};
// 宋体/新宋体/SimSun → Noto Serif CJK SC, 黑体 → Noto Sans CJK SC; Arial,
// Times New Roman, Courier New and Arial Narrow → their metric twins
// (Liberation Sans, Serif, Mono, Sans Narrow) with Chinese from Noto CJK;
// installed families stay; "@" names are the same family, vertical.
MappedFont MapFont(const QString& templateFamily);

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
};

// `inherited` is the font the object takes what it does not set itself from
// (the band's, else the page's). Problems go to `warnings`.
ObjectStyle CompileStyle(const TemplateObject& object, const FontSpec& inherited,
                         QStringList* warnings = nullptr);
// The font a band's objects inherit.
FontSpec BandFont(const TemplatePage& page, const TemplateBand& band);

// How a text sits in a frame of `frameMm` (the object's, unturned).
struct TextFit
{
    double scale = 1;    // of the font, below 1 when ShrinkToFit shrank it
    double heightMm = 0; // the frame height the text needs at its full size
    bool cut = false;    // part of it lies outside the frame
};
TextFit FitText(const ObjectStyle& style, const QSizeF& frameMm, const QString& text);

// Draws one item: `rectMm` on the page (a line runs from its top-left by its
// signed width and height), `text` already evaluated.
void DrawItem(QPainter& painter, const ObjectStyle& style, const QRectF& rectMm, const QString& text);

// ---- the design view --------------------------------------------------------

// Draws a template object as it stands in the template (texts as written:
// [frxDsMain."PayUnit"]), at its place in a band whose top-left corner is
// `bandOriginMm`. Objects the engine cannot draw get a hatched box with
// their class name.
void DrawTemplateObject(QPainter& painter, const TemplateObject& object, const FontSpec& inherited,
                        const QPointF& bandOriginMm);

// Where the design view puts each band: bands in print order, stacked from
// the top margin, each under a caption strip naming it.
struct DesignBand
{
    int band = -1;    // index in page.bands
    QRectF captionMm; // the strip with the band's name and height
    QRectF rectMm;    // the band itself: its objects are placed from rectMm.topLeft()
};
struct DesignLayout
{
    QSizeF pageMm; // at least the paper; taller when the bands need it
    QList<DesignBand> bands;
};
DesignLayout LayoutDesign(const TemplatePage& page, double captionMm = 4.5);
// Paper, margins, band captions, band outlines and every object;
// `beneathObjects` draws what belongs under the objects (a designer's grid).
void DrawDesignPage(QPainter& painter, const TemplatePage& page, const DesignLayout& layout,
                    const std::function<void(QPainter&)>& beneathObjects = {});

} // namespace report
