#pragma once

// Barcodes of templates, encoded by libzint: Code 128, Code 39, EAN-8,
// EAN-13, UPC-A, Interleaved 2 of 5 and QR code. The bars are drawn as
// rectangles, so they stay sharp in a PDF and on any printer.
//
// A linear code is as wide as its modules at the object's Zoom (a module a
// pixel at 96 dpi at Zoom 1), narrowed to the object's width when it would
// not fit, placed by the object's horizontal alignment, with its data
// printed under the bars when ShowText; a QR code is the largest square the
// object holds. Rotation turns the whole by quarter turns.

#include "printing/report/ReportStyle.h"

#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

namespace report {

// The symbology of a BarType ("bcCode128", "bcCodeEAN13", "bcCodeQR" …); 0
// when this engine cannot draw it.
int BarcodeSymbology(const QString& barType);

// The longest data a barcode takes; QR codes hold up to about 7,000 digits.
inline constexpr int MaxBarcodeData = 4000;

struct BarcodeSymbol
{
    QList<QRectF> modules; // the dark parts, in module units from the top-left corner
    QSizeF size;           // in module units
    QString text;          // as printed under the bars (with a computed check digit)
    bool twoDimensional = false;
    QString error; // why the data cannot be encoded (in Chinese); the symbol is then empty
};

BarcodeSymbol EncodeBarcode(int symbology, const QString& data, bool checksum);

// Why `data` cannot be drawn as the object's barcode; empty when it can.
QString BarcodeProblem(const ObjectStyle& style, const QString& data);

void DrawBarcode(QPainter& painter, const ObjectStyle& style, const QRectF& rectMm, const QString& data);

} // namespace report
