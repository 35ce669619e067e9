#pragma once

#include "printing/designer/DesignDocument.h"

#include <QPointF>
#include <QWidget>

namespace designer {

class DesignCanvas;

// A ruler in millimetres beside the design view: the horizontal one counts
// from the band's left edge, the vertical one from each band's top, as the
// property panel does.
class DesignRuler : public QWidget
{
    Q_OBJECT
public:
    DesignRuler(Qt::Orientation orientation, DesignCanvas* canvas, DesignDocument* document,
                QWidget* parent = nullptr);
    static constexpr int Thickness = 22;
    QSize sizeHint() const override;
    void setMouse(const QPointF& pageMm);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Qt::Orientation m_orientation;
    DesignCanvas* m_canvas;
    DesignDocument* m_doc;
    QPointF m_mouse;
};

} // namespace designer
