#pragma once

// The report designer: one template on its real paper, with rulers, a grid,
// a property panel, menus and a tool bar. Modal; what it saves goes to the
// file it was opened from and is printed by the next print job.

#include "printing/designer/DesignDocument.h"

#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollArea;
class QToolBar;

namespace designer {
class DesignCanvas;
class DesignProperties;
class DesignRuler;
} // namespace designer

class TfrmDesigner : public QDialog
{
    Q_OBJECT
public:
    // The document stays the caller's.
    explicit TfrmDesigner(designer::DesignDocument* document, QWidget* parent = nullptr);

    static inline const QString Caption = QStringLiteral("收据模板设计");
    static inline const QString SaveQuestion = QStringLiteral("保存修改吗？");
    // %1: the template file.
    static inline const QString ChangedOnDiskQuestion = QStringLiteral(
        "模板文件“%1”在这里打开（或上次保存）之后已被修改，可能是另一个设计窗口或别的程序保存的。\r\r"
        "是：用这里的内容覆盖它\r否：放弃这里的修改，重新载入文件\r取消：暂不保存");
    static inline const QString DeletedQuestion =
        QStringLiteral("模板文件“%1”已被删除。要按这里的内容重新创建它吗？");

    designer::DesignDocument* document() const { return m_doc; }

    QMenuBar* mnuMain = nullptr;
    QToolBar* tbMain = nullptr;
    QComboBox* cbZoom = nullptr;
    QComboBox* cbPage = nullptr;
    QScrollArea* scrDesign = nullptr;
    designer::DesignCanvas* canvas = nullptr;
    designer::DesignRuler* rulerTop = nullptr;
    designer::DesignRuler* rulerLeft = nullptr;
    designer::DesignProperties* properties = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblPosition = nullptr;

    QAction* actSave = nullptr;
    QAction* actPreview = nullptr;
    QAction* actClose = nullptr;
    QAction* actUndo = nullptr;
    QAction* actRedo = nullptr;
    QAction* actCopy = nullptr;
    QAction* actPaste = nullptr;
    QAction* actDelete = nullptr;
    QAction* actSelectAll = nullptr;
    QAction* actEdit = nullptr;
    QAction* actInsertText = nullptr;
    QAction* actInsertPicture = nullptr;
    QAction* actInsertLine = nullptr;
    QAction* actInsertRectangle = nullptr;
    QAction* actInsertBarcode = nullptr;
    QMenu* mnInsertBand = nullptr;
    QAction* actAlignLeft = nullptr;
    QAction* actAlignRight = nullptr;
    QAction* actAlignTop = nullptr;
    QAction* actAlignBottom = nullptr;
    QAction* actSameWidth = nullptr;
    QAction* actSameHeight = nullptr;
    QAction* actShowGrid = nullptr;
    QAction* actSnap = nullptr;
    QAction* actZoomIn = nullptr;
    QAction* actZoomOut = nullptr;
    QAction* actFitWidth = nullptr;
    QAction* actZoom100 = nullptr;

    // Writes the file; a failure is reported. When the file changed or went
    // away since it was opened or last saved here, asks first. True when saved.
    bool Save();
    // The template as it stands, with the newest stored receipt (or sample data), in the print preview.
    void Preview();
    // The editor of a text or picture object.
    void EditObject(const report::ObjectRef& ref);
    void SetZoom(double zoom);
    void FitWidth();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildActions();
    void BuildWindow();
    // Asks "保存修改吗？" when there are unsaved changes; false when the window stays open.
    bool MaybeSave();
    void UpdateTitle();
    void UpdateActions();
    void UpdateStatus();
    void ZoomStep(int direction, const QPoint& at);
    void ZoomAround(double zoom, const QPoint& viewportAnchor);
    void ShowContextMenu(const QPoint& globalPos);
    void InsertTool(designer::NewObject kind);
    // Back to the design view after a dialog of its own.
    void Refocus();
    // The file as it is now on disk; what was changed here is lost.
    void ReloadFromDisk();
    void FillPages();

    designer::DesignDocument* m_doc;
    QAction* m_pageAction = nullptr;
    bool m_fitPending = true;
    QString m_message;
};
