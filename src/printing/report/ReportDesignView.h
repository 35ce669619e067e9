#pragma once

// The design view of a template page: its bands stacked in print order, each
// under a caption strip naming it, and the objects drawn as the template
// holds them, through the same renderer as the prepared pages.

#include "printing/report/ReportModel.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>

class QPainter;

namespace report {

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
