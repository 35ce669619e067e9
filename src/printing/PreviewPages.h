#pragma once

// The pages of the print preview one under the other, each drawn once per
// zoom and kept.

#include "printing/PagedDocument.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QWidget>

class TPreviewPages : public QWidget
{
public:
    static constexpr int Gap = 16; // pixels around and between the pages

    TPreviewPages(const PagedDocument& document, QWidget* parent);

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    double pixelsPerMm() const { return m_zoom * logicalDpiX() / 25.4; }
    QRect pageRect(int page) const { return m_rects.value(page); }
    int pageCount() const { return int(m_rects.size()); }
    // The page under the line y, or the nearest one.
    int pageAt(int y) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();

    const PagedDocument& m_document;
    double m_zoom = 1.0;
    QList<QRect> m_rects;
    QHash<int, QImage> m_cache;
};
