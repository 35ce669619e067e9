#include "printing/PagedDocument.h"

#include "core/ErrorText.h"
#include "printing/PdfTextRepair.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

namespace {

QPageSize ExactPageSize(const QSizeF& sizeMm)
{
    // Qt stores page sizes in portrait form; a landscape page keeps its
    // orientation through the layout instead.
    const bool landscape = sizeMm.width() > sizeMm.height();
    const QSizeF portrait = landscape ? sizeMm.transposed() : sizeMm;
    return QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

QPageLayout ExactLayout(const QSizeF& sizeMm)
{
    const bool landscape = sizeMm.width() > sizeMm.height();
    return QPageLayout(ExactPageSize(sizeMm), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Rewrites a PDF file with its text maps repaired; the file stays as it was
// when it cannot be read or replaced.
void RepairPdfFile(const QString& path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return;
    const QByteArray pdf = in.readAll();
    in.close();
    int changed = 0;
    const QByteArray repaired = PdfTextRepair::RepairToUnicode(pdf, &changed);
    if (changed == 0)
        return;
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly) && out.write(repaired) == repaired.size())
        out.commit();
}

} // namespace

namespace DocumentOutput {

void BeginPageTransform(QPainter& painter, double dotsPerMm, double offsetXMm, double offsetYMm)
{
    painter.resetTransform();
    painter.scale(dotsPerMm, dotsPerMm);
    painter.translate(offsetXMm, offsetYMm);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

void PreparePrinter(QPrinter& printer, const PagedDocument& document)
{
    printer.setFullPage(true);
    if (document.pageCount() > 0)
        printer.setPageLayout(ExactLayout(document.pageSizeMm(0)));
}

bool Print(const PagedDocument& document, QPrinter& printer, const PrintOptions& options, QString* error)
{
    const int pages = document.pageCount();
    if (pages <= 0)
        return true;
    printer.setFullPage(true);
    // Copies are drawn here, collated, so that every printer driver (and
    // the PDF printer) gives the whole document the same number of times.
    const int copies = qMax(1, options.copies) * qMax(1, printer.copyCount());
    printer.setCopyCount(1);
    printer.setPageLayout(ExactLayout(document.pageSizeMm(0)));

    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = QStringLiteral("无法启动打印机“%1”。").arg(printer.printerName());
        return false;
    }
    const double dotsPerMm = printer.resolution() / 25.4;
    bool first = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (int page = 0; page < pages; ++page) {
            if (!first) {
                printer.setPageLayout(ExactLayout(document.pageSizeMm(page)));
                if (!printer.newPage()) {
                    painter.end();
                    if (error)
                        *error = QStringLiteral("打印机拒绝了新的一页。");
                    return false;
                }
            }
            first = false;
            painter.save();
            BeginPageTransform(painter, dotsPerMm, options.offsetXMm, options.offsetYMm);
            document.drawPage(painter, page);
            painter.restore();
        }
    }
    if (!painter.end())
        return false;
    // "Print to file" writes Qt's PDF: its text gets the same repair as WritePdf's.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        RepairPdfFile(printer.outputFileName());
    return true;
}

bool WritePdf(const PagedDocument& document, const QString& path, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("无法写入文件“%1”：%2")
                         .arg(QFileInfo(path).absoluteFilePath(), ErrorText::FileReason(file));
        return false;
    }
    // The pages are written to memory first: the text maps of the fonts are
    // repaired before anything reaches the file.
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("青川开票宝"));
        writer.setTitle(QFileInfo(path).completeBaseName());
        writer.setResolution(1200);
        const int pages = document.pageCount();
        if (pages > 0)
            writer.setPageLayout(ExactLayout(document.pageSizeMm(0)));
        else
            writer.setPageLayout(ExactLayout(QSizeF(210, 297)));
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.cancelWriting();
            if (error)
                *error = QStringLiteral("无法生成 PDF 文件“%1”。").arg(QFileInfo(path).absoluteFilePath());
            return false;
        }
        const double dotsPerMm = writer.resolution() / 25.4;
        for (int page = 0; page < pages; ++page) {
            if (page > 0) {
                writer.setPageLayout(ExactLayout(document.pageSizeMm(page)));
                writer.newPage();
            }
            painter.save();
            BeginPageTransform(painter, dotsPerMm);
            document.drawPage(painter, page);
            painter.restore();
        }
        painter.end();
    }
    const QByteArray repaired = PdfTextRepair::RepairToUnicode(pdf);
    if (file.write(repaired) != repaired.size()) {
        // The write's own reason (a full disk, say), not that of the cancelling.
        if (error)
            *error = QStringLiteral("无法写入文件“%1”：%2")
                         .arg(QFileInfo(path).absoluteFilePath(), ErrorText::FileReason(file));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("无法写入文件“%1”：%2")
                         .arg(QFileInfo(path).absoluteFilePath(), ErrorText::FileReason(file));
        return false;
    }
    return true;
}

} // namespace DocumentOutput
