#include "printing/ufrmDesigner.h"

#include "core/ADOHelper.h"
#include "core/GridLook.h"
#include "core/Icons.h"
#include "core/NameBoxes.h"
#include "core/UiSeam.h"
#include "printing/ReceiptPrintJob.h"
#include "printing/designer/DataContract.h"
#include "printing/designer/DesignCanvas.h"
#include "printing/designer/DesignIcons.h"
#include "printing/designer/DesignProperties.h"
#include "printing/designer/DesignRuler.h"
#include "printing/ufrmMemoEditor.h"
#include "printing/ufrmPictureEditor.h"
#include "printing/ufrmPreview.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using designer::Align;
using designer::DesignCanvas;
using designer::NewObject;
using report::ObjectKind;
using report::ObjectRef;

namespace {

const QList<double> ZoomSteps = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
const QString FitWidthText = QStringLiteral("适合宽度");

QString zoomText(double zoom)
{
    return QStringLiteral("%1%").arg(std::lround(zoom * 100));
}

} // namespace

TfrmDesigner::TfrmDesigner(designer::DesignDocument* document, QWidget* parent)
    : QDialog(parent), m_doc(document)
{
    setObjectName(QStringLiteral("frmDesigner"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setFont(GridLook::UiFont(14));
    setStyleSheet(GridLook::DialogStyleSheet());
    BuildActions();
    BuildWindow();

    QSize size(1280, 820);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.96);
    resize(size);

    connect(m_doc, &designer::DesignDocument::modifiedChanged, this, &TfrmDesigner::UpdateTitle);
    connect(m_doc, &designer::DesignDocument::selectionChanged, this, [this] {
        m_message.clear();
        UpdateActions();
        UpdateStatus();
    });
    connect(m_doc, &designer::DesignDocument::changed, this, [this] {
        UpdateActions();
        UpdateStatus();
    });
    connect(m_doc->undoStack(), &QUndoStack::indexChanged, this, &TfrmDesigner::UpdateActions);
    UpdateTitle();
    UpdateActions();
    UpdateStatus();
    canvas->setFocus();
}

void TfrmDesigner::BuildActions()
{
    const auto make = [this](const QString& text, const QIcon& icon, const QKeySequence& key,
                             const QString& tip = QString()) {
        auto* action = new QAction(icon, text, this);
        if (!key.isEmpty())
            action->setShortcut(key);
        QString toolTip = tip.isEmpty() ? text : tip;
        if (!key.isEmpty())
            toolTip += QStringLiteral("（%1）").arg(key.toString(QKeySequence::NativeText));
        action->setToolTip(toolTip);
        addAction(action);
        return action;
    };
    using DK = DesignIcons::Kind;
    actSave = make(QStringLiteral("保存"), Icons::Make(Icons::Kind::Save),
                   QKeySequence(QStringLiteral("Ctrl+S")), QStringLiteral("保存模板"));
    actPreview = make(QStringLiteral("预览"), Icons::Make(Icons::Kind::Preview),
                      QKeySequence(QStringLiteral("F5")), QStringLiteral("用最新的收据预览"));
    actClose = make(QStringLiteral("关闭"), QIcon(), QKeySequence());
    actUndo =
        make(QStringLiteral("撤销"), DesignIcons::Make(DK::Undo), QKeySequence(QStringLiteral("Ctrl+Z")));
    actRedo =
        make(QStringLiteral("重做"), DesignIcons::Make(DK::Redo), QKeySequence(QStringLiteral("Ctrl+Y")));
    actRedo->setShortcuts(
        {QKeySequence(QStringLiteral("Ctrl+Y")), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))});
    actCopy =
        make(QStringLiteral("复制"), DesignIcons::Make(DK::Copy), QKeySequence(QStringLiteral("Ctrl+C")));
    actPaste =
        make(QStringLiteral("粘贴"), DesignIcons::Make(DK::Paste), QKeySequence(QStringLiteral("Ctrl+V")));
    actDelete = make(QStringLiteral("删除"), Icons::Make(Icons::Kind::Delete, QColor(0xc0, 0x39, 0x2b)),
                     QKeySequence(QKeySequence::Delete));
    actSelectAll = make(QStringLiteral("全选"), QIcon(), QKeySequence(QStringLiteral("Ctrl+A")));
    actEdit = make(QStringLiteral("编辑对象…"), Icons::Make(Icons::Kind::Edit), QKeySequence(),
                   QStringLiteral("编辑选中的文本或图片（双击对象、回车）"));
    actInsertText = make(QStringLiteral("文本"), DesignIcons::Make(DK::Text), QKeySequence(),
                         QStringLiteral("插入文本：再单击要放置的位置"));
    actInsertPicture = make(QStringLiteral("图片"), DesignIcons::Make(DK::Picture), QKeySequence(),
                            QStringLiteral("插入图片：再单击要放置的位置"));
    actInsertLine = make(QStringLiteral("线条"), DesignIcons::Make(DK::Line), QKeySequence(),
                         QStringLiteral("插入线条：再单击要放置的位置"));
    actInsertRectangle = make(QStringLiteral("矩形"), DesignIcons::Make(DK::Rectangle), QKeySequence(),
                              QStringLiteral("插入矩形：再单击要放置的位置"));
    actInsertBarcode = make(QStringLiteral("条码"), QIcon(), QKeySequence(),
                            QStringLiteral("插入条码（默认为收据编号）：再单击要放置的位置"));
    actAlignLeft = make(QStringLiteral("左对齐"), DesignIcons::Make(DK::AlignLeft), QKeySequence(),
                        QStringLiteral("左边对齐到第一个选中的对象"));
    actAlignRight = make(QStringLiteral("右对齐"), DesignIcons::Make(DK::AlignRight), QKeySequence(),
                         QStringLiteral("右边对齐到第一个选中的对象"));
    actAlignTop = make(QStringLiteral("顶端对齐"), DesignIcons::Make(DK::AlignTop), QKeySequence(),
                       QStringLiteral("上边对齐到第一个选中的对象"));
    actAlignBottom = make(QStringLiteral("底端对齐"), DesignIcons::Make(DK::AlignBottom), QKeySequence(),
                          QStringLiteral("下边对齐到第一个选中的对象"));
    actSameWidth = make(QStringLiteral("同宽"), DesignIcons::Make(DK::SameWidth), QKeySequence(),
                        QStringLiteral("与第一个选中的对象同宽"));
    actSameHeight = make(QStringLiteral("同高"), DesignIcons::Make(DK::SameHeight), QKeySequence(),
                         QStringLiteral("与第一个选中的对象同高"));
    actShowGrid = make(QStringLiteral("显示网格"), DesignIcons::Make(DK::Grid), QKeySequence(),
                       QStringLiteral("显示 0.5 mm 网格"));
    actSnap = make(QStringLiteral("对齐网格"), DesignIcons::Make(DK::Snap), QKeySequence(),
                   QStringLiteral("用鼠标移动或改变大小时对齐到 0.5 mm 网格"));
    actShowGrid->setCheckable(true);
    actShowGrid->setChecked(true);
    actSnap->setCheckable(true);
    actSnap->setChecked(true);
    actZoomIn = make(QStringLiteral("放大"), DesignIcons::Make(DK::ZoomIn),
                     QKeySequence(QStringLiteral("Ctrl+=")), QStringLiteral("放大（Ctrl + 滚轮）"));
    actZoomOut = make(QStringLiteral("缩小"), DesignIcons::Make(DK::ZoomOut),
                      QKeySequence(QStringLiteral("Ctrl+-")), QStringLiteral("缩小（Ctrl + 滚轮）"));
    actFitWidth = make(FitWidthText, DesignIcons::Make(DK::FitWidth), QKeySequence());
    actZoom100 = make(QStringLiteral("实际大小 100%"), QIcon(), QKeySequence(QStringLiteral("Ctrl+0")));

    connect(actSave, &QAction::triggered, this, &TfrmDesigner::Save);
    connect(actPreview, &QAction::triggered, this, &TfrmDesigner::Preview);
    connect(actClose, &QAction::triggered, this, &TfrmDesigner::reject);
    connect(actUndo, &QAction::triggered, this, [this] { m_doc->undoStack()->undo(); });
    connect(actRedo, &QAction::triggered, this, [this] { m_doc->undoStack()->redo(); });
    connect(actCopy, &QAction::triggered, this, [this] {
        if (m_doc->copySelection()) {
            m_message = QStringLiteral("已复制 %1 个对象").arg(m_doc->selection().size());
            UpdateActions();
            UpdateStatus();
        }
    });
    connect(actPaste, &QAction::triggered, this, [this] { m_doc->paste(); });
    connect(actDelete, &QAction::triggered, this, [this] { m_doc->deleteSelection(); });
    connect(actSelectAll, &QAction::triggered, this, [this] { m_doc->selectAll(); });
    connect(actEdit, &QAction::triggered, this, [this] {
        if (!m_doc->selection().isEmpty())
            EditObject(m_doc->selection().first());
    });
    connect(actInsertText, &QAction::triggered, this, [this] { InsertTool(NewObject::Text); });
    connect(actInsertPicture, &QAction::triggered, this, [this] { InsertTool(NewObject::Picture); });
    connect(actInsertLine, &QAction::triggered, this, [this] { InsertTool(NewObject::Line); });
    connect(actInsertRectangle, &QAction::triggered, this, [this] { InsertTool(NewObject::Rectangle); });
    connect(actInsertBarcode, &QAction::triggered, this, [this] { InsertTool(NewObject::Barcode); });
    const auto align = [this](QAction* action, Align how) {
        connect(action, &QAction::triggered, this, [this, how] { m_doc->align(how); });
    };
    align(actAlignLeft, Align::Left);
    align(actAlignRight, Align::Right);
    align(actAlignTop, Align::Top);
    align(actAlignBottom, Align::Bottom);
    align(actSameWidth, Align::SameWidth);
    align(actSameHeight, Align::SameHeight);
    connect(actZoomIn, &QAction::triggered, this, [this] { ZoomStep(1, QPoint(-1, -1)); });
    connect(actZoomOut, &QAction::triggered, this, [this] { ZoomStep(-1, QPoint(-1, -1)); });
    connect(actFitWidth, &QAction::triggered, this, &TfrmDesigner::FitWidth);
    connect(actZoom100, &QAction::triggered, this, [this] { SetZoom(1.0); });
}

void TfrmDesigner::BuildWindow()
{
    // ---- menus
    mnuMain = new QMenuBar(this);
    QMenu* file = mnuMain->addMenu(QStringLiteral("文件(&F)"));
    file->addAction(actSave);
    file->addAction(actPreview);
    file->addSeparator();
    file->addAction(actClose);
    QMenu* edit = mnuMain->addMenu(QStringLiteral("编辑(&E)"));
    edit->addAction(actUndo);
    edit->addAction(actRedo);
    edit->addSeparator();
    edit->addAction(actCopy);
    edit->addAction(actPaste);
    edit->addAction(actDelete);
    edit->addAction(actSelectAll);
    edit->addSeparator();
    edit->addAction(actEdit);
    QMenu* insert = mnuMain->addMenu(QStringLiteral("插入(&I)"));
    insert->addAction(actInsertText);
    insert->addAction(actInsertPicture);
    insert->addAction(actInsertLine);
    insert->addAction(actInsertRectangle);
    insert->addAction(actInsertBarcode);
    insert->addSeparator();
    mnInsertBand = insert->addMenu(QStringLiteral("区域"));
    const std::pair<report::BandKind, QString> bands[] = {
        {report::BandKind::ReportTitle, QStringLiteral("报表标题（每联开头一次）")},
        {report::BandKind::PageHeader, QStringLiteral("页眉（每页）")},
        {report::BandKind::Header, QStringLiteral("明细表头")},
        {report::BandKind::MasterData, QStringLiteral("明细行（frxDsDetail 每行一次）")},
        {report::BandKind::Footer, QStringLiteral("明细页脚（最后一行之后）")},
        {report::BandKind::GroupHeader, QStringLiteral("分组头（条件的值变化时）")},
        {report::BandKind::GroupFooter, QStringLiteral("分组尾（每组之后）")},
        {report::BandKind::DetailData, QStringLiteral("从明细行（主数据每行之下）")},
        {report::BandKind::ReportSummary, QStringLiteral("报表合计")},
        {report::BandKind::PageFooter, QStringLiteral("页脚（每页）")},
    };
    for (const auto& [kind, caption] : bands) {
        const report::BandKind k = kind;
        connect(mnInsertBand->addAction(caption), &QAction::triggered, this,
                [this, k] { m_doc->addBand(k); });
    }
    QMenu* arrange = mnuMain->addMenu(QStringLiteral("排列(&A)"));
    for (QAction* a : {actAlignLeft, actAlignRight, actAlignTop, actAlignBottom})
        arrange->addAction(a);
    arrange->addSeparator();
    arrange->addAction(actSameWidth);
    arrange->addAction(actSameHeight);
    QMenu* view = mnuMain->addMenu(QStringLiteral("视图(&V)"));
    view->addAction(actShowGrid);
    view->addAction(actSnap);
    view->addSeparator();
    view->addAction(actZoomIn);
    view->addAction(actZoomOut);
    view->addAction(actFitWidth);
    view->addAction(actZoom100);

    // ---- tool bar
    tbMain = new QToolBar(this);
    tbMain->setIconSize(QSize(22, 22));
    tbMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbMain->addAction(actSave);
    tbMain->addAction(actPreview);
    tbMain->addSeparator();
    tbMain->addAction(actUndo);
    tbMain->addAction(actRedo);
    tbMain->addSeparator();
    for (QAction* a : {actInsertText, actInsertPicture, actInsertLine, actInsertRectangle})
        tbMain->addAction(a);
    tbMain->addSeparator();
    tbMain->addAction(actCopy);
    tbMain->addAction(actPaste);
    tbMain->addAction(actDelete);
    tbMain->addSeparator();
    // Alignment and the view: pictures only, their names in the tool tips.
    const auto iconOnly = [this](QAction* a) {
        tbMain->addAction(a);
        if (auto* b = tbMain->widgetForAction(a))
            static_cast<QToolButton*>(b)->setToolButtonStyle(Qt::ToolButtonIconOnly);
    };
    for (QAction* a : {actAlignLeft, actAlignRight, actAlignTop, actAlignBottom, actSameWidth, actSameHeight})
        iconOnly(a);
    tbMain->addSeparator();
    iconOnly(actShowGrid);
    iconOnly(actSnap);
    iconOnly(actZoomOut);
    cbZoom = new QComboBox(tbMain);
    cbZoom->setEditable(true);
    cbZoom->setInsertPolicy(QComboBox::NoInsert);
    cbZoom->addItem(FitWidthText);
    for (double step : ZoomSteps)
        cbZoom->addItem(zoomText(step), step);
    cbZoom->setMinimumWidth(110);
    cbZoom->setToolTip(QStringLiteral("缩放（Ctrl + 滚轮）"));
    tbMain->addWidget(cbZoom);
    iconOnly(actZoomIn);
    cbPage = new QComboBox(tbMain);
    // Page names come from the template file.
    cbPage->setMinimumWidth(120);
    cbPage->setMaximumWidth(240);
    NameBoxes::KeepWidth(cbPage, QStringLiteral("模板的页面"));
    m_pageAction = tbMain->addWidget(cbPage);
    FillPages();

    // ---- design view with rulers
    auto* area = new QWidget(this);
    canvas = new DesignCanvas(m_doc);
    scrDesign = new QScrollArea(area);
    scrDesign->setWidget(canvas);
    scrDesign->setWidgetResizable(false);
    scrDesign->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scrDesign->setFrameShape(QFrame::NoFrame);
    scrDesign->setBackgroundRole(QPalette::Dark);
    scrDesign->setStyleSheet(QStringLiteral("QScrollArea { background: #8a96a3; }"));
    scrDesign->viewport()->setStyleSheet(QStringLiteral("background: #8a96a3;"));
    scrDesign->viewport()->installEventFilter(this);
    rulerTop = new designer::DesignRuler(Qt::Horizontal, canvas, m_doc, area);
    rulerLeft = new designer::DesignRuler(Qt::Vertical, canvas, m_doc, area);
    auto* corner = new QWidget(area);
    corner->setFixedSize(designer::DesignRuler::Thickness, designer::DesignRuler::Thickness);
    corner->setStyleSheet(QStringLiteral("background: #e2e8ee;"));
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(corner, 0, 0);
    grid->addWidget(rulerTop, 0, 1);
    grid->addWidget(rulerLeft, 1, 0);
    grid->addWidget(scrDesign, 1, 1);

    auto* propertiesScroll = new QScrollArea(this);
    properties = new designer::DesignProperties(m_doc);
    propertiesScroll->setWidget(properties);
    propertiesScroll->setWidgetResizable(true);
    propertiesScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    propertiesScroll->setMinimumWidth(300);
    propertiesScroll->setFrameShape(QFrame::NoFrame);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(area);
    splitter->addWidget(propertiesScroll);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setCollapsible(0, false);
    splitter->setSizes({960, 310});

    // ---- status line
    auto* status = new QWidget(this);
    status->setObjectName(QStringLiteral("pnlStatus"));
    status->setStyleSheet(
        QStringLiteral("#pnlStatus { background: #eef2f6; border-top: 1px solid #cfd8df; }"));
    lblStatus = new QLabel(status);
    lblStatus->setTextFormat(Qt::PlainText);
    lblPosition = new QLabel(status);
    lblPosition->setTextFormat(Qt::PlainText);
    lblPosition->setMinimumWidth(260);
    lblPosition->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(10, 4, 10, 4);
    statusLayout->addWidget(lblStatus, 1);
    statusLayout->addWidget(lblPosition);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->setMenuBar(mnuMain);
    outer->addWidget(tbMain);
    outer->addWidget(splitter, 1);
    outer->addWidget(status);

    // ---- wiring
    connect(canvas, &DesignCanvas::objectActivated, this, &TfrmDesigner::EditObject);
    connect(canvas, &DesignCanvas::objectPlaced, this, [this](const ObjectRef& ref) {
        const report::TemplateObject* o = m_doc->object(ref);
        if (o && (o->kind() == ObjectKind::Memo || o->kind() == ObjectKind::Picture))
            EditObject(ref);
    });
    connect(canvas, &DesignCanvas::insertToolChanged, this, &TfrmDesigner::UpdateStatus);
    connect(canvas, &DesignCanvas::zoomStepRequested, this, &TfrmDesigner::ZoomStep);
    connect(canvas, &DesignCanvas::contextMenuWanted, this, &TfrmDesigner::ShowContextMenu);
    connect(canvas, &DesignCanvas::zoomChanged, this, [this](double zoom) {
        const QSignalBlocker block(cbZoom);
        cbZoom->setEditText(zoomText(zoom));
    });
    connect(canvas, &DesignCanvas::mouseMovedTo, this, [this](const QPointF& at) {
        rulerTop->setMouse(at);
        rulerLeft->setMouse(at);
        const int band = std::isnan(at.x()) ? -1 : m_doc->bandAt(at);
        if (band < 0) {
            lblPosition->clear();
            return;
        }
        const QPointF in = at - m_doc->bandRectMm(band).topLeft();
        lblPosition->setText(QStringLiteral("%1：左 %2  上 %3 mm")
                                 .arg(m_doc->page().bands.at(band).name())
                                 .arg(in.x(), 0, 'f', 1)
                                 .arg(std::max(0.0, in.y()), 0, 'f', 1));
    });
    connect(properties, &designer::DesignProperties::editRequested, actEdit, &QAction::trigger);
    connect(actShowGrid, &QAction::toggled, canvas, &DesignCanvas::setShowGrid);
    connect(actSnap, &QAction::toggled, canvas, &DesignCanvas::setSnapToGrid);
    connect(cbZoom, &QComboBox::activated, this, [this](int index) {
        if (index == 0)
            FitWidth();
        else
            SetZoom(cbZoom->itemData(index).toDouble());
    });
    connect(cbZoom->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        QString text = cbZoom->currentText().trimmed();
        text.remove(QLatin1Char('%'));
        bool ok = false;
        const double percent = text.toDouble(&ok);
        if (ok && percent > 0)
            SetZoom(percent / 100);
        else
            cbZoom->setEditText(zoomText(canvas->zoom()));
        canvas->setFocus();
    });
    connect(cbPage, &QComboBox::activated, m_doc, &designer::DesignDocument::setPageIndex);
    for (QScrollBar* bar : {scrDesign->horizontalScrollBar(), scrDesign->verticalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, rulerTop, qOverload<>(&QWidget::update));
        connect(bar, &QScrollBar::valueChanged, rulerLeft, qOverload<>(&QWidget::update));
    }
    cbZoom->setEditText(zoomText(canvas->zoom()));
}

bool TfrmDesigner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scrDesign->viewport() && event->type() == QEvent::Resize)
        canvas->setViewportSize(scrDesign->viewport()->size());
    return QDialog::eventFilter(watched, event);
}

void TfrmDesigner::Refocus()
{
    activateWindow();
    canvas->setFocus();
}

void TfrmDesigner::FillPages()
{
    const QSignalBlocker block(cbPage);
    cbPage->clear();
    for (const report::TemplatePage& page : m_doc->report().pages)
        cbPage->addItem(page.name());
    cbPage->setCurrentIndex(m_doc->pageIndex());
    m_pageAction->setVisible(m_doc->report().pages.size() > 1);
}

void TfrmDesigner::keyPressEvent(QKeyEvent* event)
{
    // Esc in a field of the panel or the tool bar gives up what was typed
    // there and goes back to the design view; only there does it close the designer.
    QWidget* focus = focusWidget();
    if (event->matches(QKeySequence::Cancel) && focus && focus != canvas && focus != this) {
        properties->cancelEdit();
        cbZoom->setEditText(zoomText(canvas->zoom()));
        Refocus();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmDesigner::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_fitPending && !event->spontaneous()) {
        m_fitPending = false;
        // Once the window has its size.
        QTimer::singleShot(0, this, &TfrmDesigner::FitWidth);
    }
}

// ---------------------------------------------------------------------------

void TfrmDesigner::UpdateTitle()
{
    setWindowTitle(Caption + QStringLiteral(" - ") + m_doc->templateName() +
                   (m_doc->isModified() ? QStringLiteral(" *") : QString()));
}

void TfrmDesigner::UpdateActions()
{
    const QList<ObjectRef>& selection = m_doc->selection();
    QUndoStack* undo = m_doc->undoStack();
    actUndo->setEnabled(undo->canUndo());
    actUndo->setToolTip(undo->canUndo() ? QStringLiteral("撤销：%1（Ctrl+Z）").arg(undo->undoText())
                                        : QStringLiteral("撤销（Ctrl+Z）"));
    actRedo->setEnabled(undo->canRedo());
    actRedo->setToolTip(undo->canRedo() ? QStringLiteral("重做：%1（Ctrl+Y）").arg(undo->redoText())
                                        : QStringLiteral("重做（Ctrl+Y）"));
    actCopy->setEnabled(!selection.isEmpty());
    actDelete->setEnabled(!selection.isEmpty() || m_doc->selectedBand() >= 0);
    actDelete->setText(selection.isEmpty() && m_doc->selectedBand() >= 0 ? QStringLiteral("删除区域")
                                                                         : QStringLiteral("删除"));
    actPaste->setEnabled(m_doc->canPaste());
    bool editable = false;
    if (!selection.isEmpty()) {
        const report::TemplateObject* o = m_doc->object(selection.first());
        editable = o && (o->kind() == ObjectKind::Memo || o->kind() == ObjectKind::Picture);
    }
    actEdit->setEnabled(editable);
    for (QAction* a : {actAlignLeft, actAlignRight, actAlignTop, actAlignBottom, actSameWidth, actSameHeight})
        a->setEnabled(selection.size() > 1);
    const bool hasBands = !m_doc->page().bands.isEmpty();
    for (QAction* a : {actInsertText, actInsertPicture, actInsertLine, actInsertRectangle, actInsertBarcode})
        a->setEnabled(hasBands);
    if (cbPage->currentIndex() != m_doc->pageIndex())
        cbPage->setCurrentIndex(m_doc->pageIndex());
}

void TfrmDesigner::UpdateStatus()
{
    if (canvas->insertTool()) {
        lblStatus->setText(QStringLiteral("单击区域中要放置新对象的位置；Esc 取消。"));
        return;
    }
    if (!m_message.isEmpty()) {
        lblStatus->setText(m_message);
        return;
    }
    const QList<ObjectRef>& selection = m_doc->selection();
    if (selection.size() == 1) {
        const report::TemplateObject* o = m_doc->object(selection.first());
        const QRectF r = o->rectMm();
        lblStatus->setText(
            QStringLiteral("%1  左 %2  上 %3  宽 %4  高 %5 mm    "
                           "Ctrl+方向键 移动 0.5 mm（Ctrl+Shift 0.1 mm），Shift+方向键 改变大小")
                .arg(o->name())
                .arg(r.left(), 0, 'f', 1)
                .arg(r.top(), 0, 'f', 1)
                .arg(r.width(), 0, 'f', 1)
                .arg(r.height(), 0, 'f', 1));
    } else if (selection.size() > 1) {
        lblStatus->setText(
            QStringLiteral("选中 %1 个对象；对齐以第一个选中的对象为准。").arg(selection.size()));
    } else if (m_doc->selectedBand() >= 0) {
        lblStatus->setText(QStringLiteral("区域 %1：拖动下边缘或在右边改变高度。")
                               .arg(m_doc->page().bands.at(m_doc->selectedBand()).name()));
    } else if (m_doc->page().bands.isEmpty()) {
        lblStatus->setText(QStringLiteral("这一页还没有区域：先从“插入 → 区域”加入报表标题、明细行等。"));
    } else {
        lblStatus->setText(
            QStringLiteral("单击选择对象；Ctrl+方向键 移动，Shift+方向键 改变大小；双击对象编辑。"));
    }
}

// ---------------------------------------------------------------------------
// Zoom

void TfrmDesigner::SetZoom(double zoom)
{
    ZoomAround(zoom, QPoint(-1, -1));
}

void TfrmDesigner::FitWidth()
{
    const double pageWidth = m_doc->layout().pageMm.width();
    const double atOne = pageWidth * canvas->logicalDpiX() / 25.4;
    const int room = scrDesign->viewport()->width() - 2 * DesignCanvas::Gap - 4;
    if (atOne > 0 && room > 50)
        SetZoom(room / atOne);
    const QSignalBlocker block(cbZoom);
    cbZoom->setEditText(zoomText(canvas->zoom()));
}

void TfrmDesigner::ZoomStep(int direction, const QPoint& at)
{
    const double now = canvas->zoom();
    double next = now;
    if (direction > 0) {
        next = ZoomSteps.last();
        for (double step : ZoomSteps) {
            if (step > now + 1e-3) {
                next = step;
                break;
            }
        }
    } else {
        next = ZoomSteps.first();
        for (auto it = ZoomSteps.crbegin(); it != ZoomSteps.crend(); ++it) {
            if (*it < now - 1e-3) {
                next = *it;
                break;
            }
        }
    }
    ZoomAround(next, at.x() < 0 ? at : canvas->mapTo(scrDesign->viewport(), at));
}

void TfrmDesigner::ZoomAround(double zoom, const QPoint& anchor)
{
    QWidget* viewport = scrDesign->viewport();
    const QPoint fixed = anchor.x() < 0 ? viewport->rect().center() : anchor;
    const QPointF pageAt = canvas->toPage(canvas->mapFrom(viewport, fixed));
    canvas->setZoom(zoom);
    // The point under the mouse (or the middle) stays where it was.
    const QPointF now = canvas->toWidget(pageAt);
    scrDesign->horizontalScrollBar()->setValue(int(std::lround(now.x() - fixed.x())));
    scrDesign->verticalScrollBar()->setValue(int(std::lround(now.y() - fixed.y())));
}

// ---------------------------------------------------------------------------

void TfrmDesigner::InsertTool(NewObject kind)
{
    canvas->setInsertTool(kind);
    canvas->setFocus();
}

void TfrmDesigner::ShowContextMenu(const QPoint& globalPos)
{
    QMenu menu(this);
    menu.addAction(actEdit);
    menu.addSeparator();
    menu.addAction(actCopy);
    menu.addAction(actPaste);
    menu.addAction(actDelete);
    if (m_doc->selection().size() > 1) {
        QMenu* align = menu.addMenu(QStringLiteral("对齐"));
        for (QAction* a :
             {actAlignLeft, actAlignRight, actAlignTop, actAlignBottom, actSameWidth, actSameHeight})
            align->addAction(a);
    }
    menu.exec(globalPos);
}

void TfrmDesigner::EditObject(const ObjectRef& ref)
{
    const report::TemplateObject* o = m_doc->object(ref);
    if (!o)
        return;
    if (o->kind() == ObjectKind::Memo) {
        TfrmMemoEditor editor(*o, this);
        if (Ui().execDialog(&editor) == QDialog::Accepted)
            m_doc->changeObjects(
                {ref}, [&](const ObjectRef&, report::TemplateObject& t) { editor.ApplyTo(t); },
                QStringLiteral("编辑文本"));
    } else if (o->kind() == ObjectKind::Picture) {
        TfrmPictureEditor editor(*o, this);
        if (Ui().execDialog(&editor) == QDialog::Accepted)
            m_doc->changeObjects(
                {ref}, [&](const ObjectRef&, report::TemplateObject& t) { editor.ApplyTo(t); },
                QStringLiteral("编辑图片"));
    }
    Refocus();
}

void TfrmDesigner::ReloadFromDisk()
{
    QString error;
    if (m_doc->open(m_doc->filePath(), &error) == report::TemplateLoad::Status::Broken) {
        ADOHelper::ShowErrorBox(QStringLiteral("模板无法重新载入：\r") + error);
        return;
    }
    FillPages();
    m_message = QStringLiteral("已重新载入 %1").arg(QDir::toNativeSeparators(m_doc->filePath()));
    UpdateTitle();
    UpdateActions();
    UpdateStatus();
}

bool TfrmDesigner::Save()
{
    const QString shown = QDir::toNativeSeparators(QFileInfo(m_doc->filePath()).absoluteFilePath());
    switch (m_doc->diskState()) {
    case designer::DesignDocument::DiskState::Unchanged:
        break;
    case designer::DesignDocument::DiskState::Changed:
        switch (Ui().askYesNoCancel(QStringLiteral("确认"), ChangedOnDiskQuestion.arg(shown))) {
        case UiSeam::Answer::Yes:
            break;
        case UiSeam::Answer::No:
            ReloadFromDisk();
            return false;
        case UiSeam::Answer::Cancel:
            return false;
        }
        break;
    case designer::DesignDocument::DiskState::Deleted:
        if (!Ui().askYesNo(QStringLiteral("确认"), DeletedQuestion.arg(shown)))
            return false;
        break;
    }
    QString error;
    if (!m_doc->save(&error)) {
        ADOHelper::ShowErrorBox(QStringLiteral("模板保存失败：\r") + error);
        return false;
    }
    m_message = QStringLiteral("已保存到 %1").arg(QDir::toNativeSeparators(m_doc->filePath()));
    UpdateTitle();
    UpdateStatus();
    return true;
}

void TfrmDesigner::Preview()
{
    const designer::PreviewData data = designer::ReadPreviewData();
    if (data.failed)
        return;
    ReceiptDocument built;
    ReceiptPrintJob::Prepare(m_doc->report(), data.datasets, ReceiptPrintSettings::Read(), built);
    if (built.templateState == ReceiptDocument::TemplateState::Broken) {
        ADOHelper::ShowErrorBox(built.templateMessage);
        Refocus();
        return;
    }
    const QString name = data.sample ? QStringLiteral("示例收据") : QStringLiteral("收据 ") + data.receiptNO;
    TfrmPreview window(built.document, built.printOptions, name, this);
    window.setNote(data.sample ? QStringLiteral("还没有保存过收据，预览用的是示例数据。")
                               : QStringLiteral("预览用的是最新保存的收据 %1。").arg(data.receiptNO));
    Ui().execDialog(&window);
    Refocus();
}

bool TfrmDesigner::MaybeSave()
{
    if (!m_doc->isModified())
        return true;
    switch (Ui().askYesNoCancel(QStringLiteral("确认"), SaveQuestion)) {
    case UiSeam::Answer::Yes:
        return Save();
    case UiSeam::Answer::No:
        return true;
    case UiSeam::Answer::Cancel:
        break;
    }
    return false;
}

void TfrmDesigner::reject()
{
    if (m_doc->isDragging())
        m_doc->endDrag(false);
    if (MaybeSave())
        QDialog::reject();
}
