#pragma once

#include "printing/PagedDocument.h"

#include <QString>

// The printer's calibration: how far every printed page is moved so that it
// meets pre-printed paper. Kept in Config.ini (PrintOffsetX, PrintOffsetY,
// millimetres as text); it applies to printing only, never to the preview or PDF.
namespace PrintCalibration {

inline constexpr double LimitMm = 50.0;

struct Offsets
{
    double xMm = 0.0; // + moves the print to the right
    double yMm = 0.0; // + moves the print down
};

// A number with a decimal point within ±LimitMm ("1.5", "-0.5", "0").
bool ParseOffset(const QString& text, double* mm);
// The text as stored: no trailing zeros, "0" for nothing.
QString FormatOffset(double mm);

// The stored offsets; a stored text that is no such number counts as 0.
Offsets Stored();
// Writes both offsets; false when the settings file could not be written.
bool Save(const Offsets& offsets);

} // namespace PrintCalibration

// A page to measure the printer by: millimetre rulers along the top and left
// edges, crosses at known places labelled with their coordinates, and a
// 100 mm line to check the scale. Drawn without any offset of its own: the
// printing applies the offsets stated on the page.
class CalibrationPage : public PagedDocument
{
public:
    struct Cross
    {
        double xMm;
        double yMm;
    };

    CalibrationPage(const QSizeF& paperMm, const PrintCalibration::Offsets& printedWith);

    int pageCount() const override { return 1; }
    QSizeF pageSizeMm(int) const override { return m_paper; }
    void drawPage(QPainter& painter, int page) const override;

    // Where the crosses stand, in millimetres from the paper's top-left corner.
    QList<Cross> crosses() const;

private:
    QSizeF m_paper;
    PrintCalibration::Offsets m_printedWith;
};
