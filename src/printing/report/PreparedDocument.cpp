/*
 * Answers questions about prepared pages from the bands and items preparation stored, and draws a
 * page by passing each item with its style to DrawItem in stored order. Warnings are kept once
 * each, and fail keeps the first reason while dropping every page.
 */
#include "printing/report/PreparedDocument.h"

#include "printing/report/ReportRenderer.h"

#include <QPainter>

namespace report {

QList<int> PreparedPage::dataRows() const
{
    QList<int> rows;
    for (const PreparedBand& band : bands) {
        if (band.role == BandRole::Data)
            rows << band.row;
    }
    return rows;
}

int PreparedPage::count(BandRole role) const
{
    int n = 0;
    for (const PreparedBand& band : bands)
        n += band.role == role ? 1 : 0;
    return n;
}

QStringList PreparedPage::texts() const
{
    QStringList list;
    for (const PreparedItem& item : items) {
        if (!item.text.isEmpty())
            list << item.text;
    }
    return list;
}

QSizeF PreparedDocument::pageSizeMm(int page) const
{
    // An index outside the pages gives A4 portrait, 210 by 297 mm.
    return page >= 0 && page < pages.size() ? pages.at(page).sizeMm : QSizeF(210, 297);
}

void PreparedDocument::drawPage(QPainter& painter, int page) const
{
    if (page < 0 || page >= pages.size())
        return;
    for (const PreparedItem& item : pages.at(page).items)
        DrawItem(painter, styles.at(item.style), item.rectMm, item.text);
}

void PreparedDocument::addWarning(const QString& warning)
{
    if (!m_warnings.contains(warning))
        m_warnings << warning;
}

void PreparedDocument::fail(const QString& reason)
{
    if (m_failure.isEmpty())
        m_failure = reason;
    // The pages are cleared on every call, even when an earlier reason is kept.
    pages.clear();
}

} // namespace report
