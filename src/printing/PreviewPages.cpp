/*
 * Lays the document's pages out in a column at the current zoom and paints each visible page from
 * a per-page image cache. relayout centres every page on the widest one and fixes the widget's
 * size. setZoom clamps the zoom, empties the cache and lays out again. paintEvent renders missing
 * pages at the device pixel ratio, using DocumentOutput::BeginPageTransform and drawPage. pageAt
 * reads the same rectangles back.
 */
#include "printing/PreviewPages.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

TPreviewPages::TPreviewPages(const PagedDocument& document, QWidget* parent)
    : QWidget(parent), m_document(document)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    relayout();
}

void TPreviewPages::setZoom(double zoom)
{
    // Changes under 1e-9 return early, so the cache is not thrown away for nothing.
    zoom = std::clamp(zoom, 0.1, 8.0);
    if (std::fabs(zoom - m_zoom) < 1e-9)
        return;
    m_zoom = zoom;
    m_cache.clear();
    relayout();
    update();
}

int TPreviewPages::pageAt(int y) const
{
    for (int i = 0; i < m_rects.size(); ++i) {
        // Each page owns the area down to half the gap below it; a y below the last page gives the
        // last page, and no pages gives 0.
        if (y < m_rects.at(i).bottom() + Gap / 2)
            return i;
    }
    return std::max(0, int(m_rects.size()) - 1);
}

void TPreviewPages::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(0x8a, 0x96, 0xa3));
    const qreal ratio = devicePixelRatioF();
    for (int i = 0; i < m_rects.size(); ++i) {
        const QRect r = m_rects.at(i);
        // The margins take in the shadow drawn 3 px down and to the right.
        if (!r.adjusted(-4, -4, 6, 6).intersects(event->rect()))
            continue;
        painter.fillRect(r.translated(3, 3), QColor(0, 0, 0, 70));
        auto cached = m_cache.find(i);
        if (cached == m_cache.end()) {
            // The cache is emptied all at once when it passes 16 images, which bounds memory at
            // high zoom.
            if (m_cache.size() > 16)
                m_cache.clear();
            QImage image(r.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::white);
            QPainter pagePainter(&image);
            pagePainter.save();
            // The scale is pixels per millimetre of this page, so the page fills its rectangle.
            DocumentOutput::BeginPageTransform(pagePainter,
                                               double(r.width()) / m_document.pageSizeMm(i).width());
            m_document.drawPage(pagePainter, i);
            pagePainter.restore();
            pagePainter.end();
            cached = m_cache.insert(i, image);
        }
        painter.drawImage(r.topLeft(), *cached);
    }
}

void TPreviewPages::relayout()
{
    m_rects.clear();
    const double perMm = pixelsPerMm();
    int width = 0;
    for (int i = 0; i < m_document.pageCount(); ++i)
        width = std::max(width, int(std::lround(m_document.pageSizeMm(i).width() * perMm)));
    int y = Gap;
    const int total = width + 2 * Gap;
    for (int i = 0; i < m_document.pageCount(); ++i) {
        const QSizeF mm = m_document.pageSizeMm(i);
        const QSize size(int(std::lround(mm.width() * perMm)), int(std::lround(mm.height() * perMm)));
        m_rects << QRect(QPoint((total - size.width()) / 2, y), size);
        y += size.height() + Gap;
    }
    // The widget stays at least 200 by 200, even with no pages.
    setFixedSize(std::max(total, 200), std::max(y, 200));
}
