#pragma once

// "打印预览": the modal preview of a paged document. It zooms, pages,
// prints through the printer dialog and saves the document as PDF; its
// status line carries the page, the zoom and whatever the engine could not do.

#include "printing/PagedDocument.h"

#include <QDialog>
#include <QHash>
#include <QImage>

#include <memory>

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;

class TPreviewPages;

class TfrmPreview : public QDialog
{
    Q_OBJECT
public:
    TfrmPreview(std::shared_ptr<const PagedDocument> document,
                const DocumentOutput::PrintOptions& printOptions, const QString& documentName,
                QWidget* parent = nullptr);
    ~TfrmPreview() override;

    static inline const QString Caption = QStringLiteral("打印预览");

    // The printer dialog (copies preset), then the printer with the
    // calibration offset. False when cancelled or failed (failure is reported).
    static bool PrintDocument(QWidget* parent, const PagedDocument& document,
                              const DocumentOutput::PrintOptions& options, const QString& documentName);

    QToolButton* btnPrint = nullptr;
    QToolButton* btnSavePdf = nullptr;
    QToolButton* btnZoomOut = nullptr;
    QToolButton* btnZoomIn = nullptr;
    QComboBox* cbZoom = nullptr;
    QToolButton* btnFirst = nullptr;
    QToolButton* btnPrior = nullptr;
    QSpinBox* edtPage = nullptr;
    QLabel* lblPageCount = nullptr;
    QToolButton* btnNext = nullptr;
    QToolButton* btnLast = nullptr;
    QToolButton* btnClose = nullptr;
    QScrollArea* scrPages = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblWarnings = nullptr;

    const PagedDocument& document() const { return *m_document; }
    // A line shown before the warnings (a template that was not found).
    void setNote(const QString& note);
    // 1.0 is the paper's real size on the screen.
    double zoom() const;
    void setZoom(double zoom);
    void fitWidth();
    void fitPage();
    int currentPage() const; // from 0
    void showPage(int page);

    void btnPrintClick();
    void btnSavePdfClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildWindow();
    void updateStatus();
    void zoomBy(int direction); // one step of the zoom list up (+1) or down (-1)

    std::shared_ptr<const PagedDocument> m_document;
    DocumentOutput::PrintOptions m_printOptions;
    QString m_documentName;
    QString m_note;
    QString m_saved;
    TPreviewPages* m_pages = nullptr;
    bool m_fitWidthPending = true;
};
