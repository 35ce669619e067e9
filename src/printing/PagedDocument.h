#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;
class QPrinter;

// A document of pages as it goes to paper: the prepared receipt, the
// calibration page. Every output (preview, printer, PDF, the tests' images)
// draws it through drawPage, so the pages are the same everywhere.
class PagedDocument
{
public:
    virtual ~PagedDocument() = default;

    virtual int pageCount() const = 0;
    // The physical paper of one page, width × height in millimetres.
    virtual QSizeF pageSizeMm(int page) const = 0;
    // Draws one page. The painter is set up so that one unit is one
    // millimetre and (0, 0) is the top-left corner of the paper.
    virtual void drawPage(QPainter& painter, int page) const = 0;
    // Things the document could not do (an expression it does not know, an
    // object it cannot draw), one line each, for a status line or stderr.
    virtual QStringList warnings() const { return {}; }
};

namespace DocumentOutput {

// What printing adds to the pages: the copies of the whole document
// (collated; 0 or less means one) and the printer's calibration offset.
struct PrintOptions
{
    int copies = 1;
    double offsetXMm = 0.0; // + moves the print to the right
    double offsetYMm = 0.0; // + moves the print down
};

// Sets up the printer for the document's first page: exact paper size (a
// custom 218 × 130 mm page stays custom), full-page mode, no margins.
void PreparePrinter(QPrinter& printer, const PagedDocument& document);

// Prints every page, the whole document `copies` times, with the offset.
// Printed to a PDF file, the file's text is repaired as WritePdf's is.
// False with a reason when the printer cannot be started.
bool Print(const PagedDocument& document, QPrinter& printer, const PrintOptions& options,
           QString* error = nullptr);

// Writes the document as PDF (fonts embedded, text searchable), replacing
// `path` only when the whole file was written. No calibration offset and one
// copy: a PDF is a record of the receipt, not of a printer.
bool WritePdf(const PagedDocument& document, const QString& path, QString* error = nullptr);

// Sets up painter (already begun on a device of `dotsPerMm`) for drawPage.
void BeginPageTransform(QPainter& painter, double dotsPerMm, double offsetXMm = 0.0, double offsetYMm = 0.0);

} // namespace DocumentOutput
