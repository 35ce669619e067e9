#pragma once

// The design view: the page on view drawn by the engine's renderer at its
// real size times the zoom, the grid, the selection with its handles.
// Mouse and keys become calls on the DesignDocument (DesignCanvasInput.cpp);
// the rulers beside it are DesignRuler.

#include "printing/designer/DesignDocument.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

class QScrollArea;

namespace designer {

class DesignCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit DesignCanvas(DesignDocument* document, QWidget* parent = nullptr);

    static constexpr int Gap = 24; // pixels of desk around the page

    // 1.0 shows the paper at its real size on the screen.
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    double pixelsPerMm() const;
    // Widget pixels ↔ millimetres on the design view of the page.
    QPointF toPage(const QPointF& widget) const;
    QPointF toWidget(const QPointF& pageMm) const;
    QRectF toWidget(const QRectF& pageMm) const;
    // The size the page needs at a zoom, with the desk around it.
    QSize sizeAt(double zoom) const;
    // The canvas fills at least this (the visible part of the scroll area),
    // the page centred across it, so a click beside the page still lands here.
    void setViewportSize(const QSize& size);

    bool showGrid() const { return m_showGrid; }
    void setShowGrid(bool show);
    bool snapToGrid() const { return m_snap; }
    void setSnapToGrid(bool snap) { m_snap = snap; }

    // The next click in a band places a new object there; nullopt cancels.
    void setInsertTool(std::optional<NewObject> tool);
    std::optional<NewObject> insertTool() const { return m_tool; }

signals:
    void zoomChanged(double zoom);
    // Ctrl + wheel asks for a step in or out around a point of the view.
    void zoomStepRequested(int direction, const QPoint& at);
    // Double-click or Enter on an object.
    void objectActivated(const report::ObjectRef& ref);
    // An object placed with the insert tool.
    void objectPlaced(const report::ObjectRef& ref);
    void insertToolChanged();
    // Where the mouse is, on the page; an invalid point when it left.
    void mouseMovedTo(const QPointF& pageMm);
    void contextMenuWanted(const QPoint& globalPos);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    enum class Mode
    {
        None,
        PendingMove, // pressed on an object; a drag not yet begun
        Move,
        Resize,
        BandHeight,
        Rubber,
    };
    static constexpr int HandleSize = 7;
    static constexpr int GripPixels = 4; // how near a band's lower edge the mouse must be
    static bool isLine(const report::TemplateObject* o) { return o && o->kind() == report::ObjectKind::Line; }

    // Handles of a single selected object: 0…7 clockwise from the top-left
    // corner of a box, or 0 and 1 for the two ends of a line.
    QList<QPointF> handlePoints(const report::ObjectRef& ref) const; // widget pixels
    double snap(double mm) const;
    void updateSize();

    // Drawing
    void invalidatePage();
    void renderPage();
    void drawGrid(QPainter& painter);
    void drawSelection(QPainter& painter);

    // Hit tests and gestures
    int handleAt(const QPointF& widget) const;
    int bandEdgeAt(const QPointF& widget) const;
    void updateCursor(const QPointF& widget);
    QRectF resizedRect(const QRectF& start, int handle, const QPointF& deltaMm, bool line) const;
    void cancelGesture();

    DesignDocument* m_doc;
    double m_zoom = 1.0;
    bool m_showGrid = true;
    bool m_snap = true;
    std::optional<NewObject> m_tool;

    QSize m_viewport;
    QPointF m_origin{Gap, Gap}; // the page's top-left corner
    QImage m_page;              // the design page at the current zoom, without selection
    bool m_pageValid = false;

    Mode m_mode = Mode::None;
    QPointF m_pressWidget;
    QPointF m_pressPage;
    report::ObjectRef m_pressRef;
    int m_handle = -1;
    int m_band = -1;
    double m_bandStartHeight = 0;
    QRectF m_rubber; // page mm
    bool m_pressShift = false;
    QPointF m_hoverPage;
    bool m_hover = false;
};

} // namespace designer
