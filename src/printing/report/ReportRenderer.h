#pragma once

// Draws report objects on any QPainter whose units are millimetres: the
// prepared pages (preview, printer, PDF, the tests' images) and the design
// view of a template (bands stacked, objects in them) through the same code,
// so what a designer shows is what prints. What an object looks like comes
// compiled (ReportStyle); where its text goes, from the text layout
// (ReportTextLayout); this draws them.

#include "printing/report/ReportStyle.h"

#include <QRectF>
#include <QTransform>
#include <QString>

class QPainter;

namespace report {

// Draws one item: `rectMm` on the page (a line runs from its top-left by its
// signed width and height), `text` already evaluated.
void DrawItem(QPainter& painter, const ObjectStyle& style, const QRectF& rectMm, const QString& text);

// From the frame of an object turned by `rotation` (0, 90, 180, 270,
// counter-clockwise) to the page: the origin at the frame's corner where the
// turned content begins.
QTransform TurnedFrame(const QRectF& rectMm, int rotation);

} // namespace report
