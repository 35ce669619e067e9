#include "desk/ufrmMain.h"

#include "core/ADOHelper.h"
#include "core/Clock.h"
#include "core/ConfigKeys.h"
#include "core/DataLocation.h"
#include "core/DateTimeBoxes.h"
#include "core/EnterKeyChain.h"
#include "core/GlobalHelper.h"
#include "core/GridLook.h"
#include "core/Icons.h"
#include "core/IniHelper.h"
#include "core/NameBoxes.h"
#include "core/PlainText.h"
#include "core/SearchFileHelper.h"
#include "core/UiSeam.h"
#include "core/WindowRegistry.h"
#include "desk/LineEntry.h"
#include "desk/LineGrid.h"
#include "desk/Money.h"
#include "desk/ProductSearchModel.h"
#include "desk/ReceiptListModel.h"
#include "desk/ReceiptNumbering.h"
#include "desk/ReceiptTotals.h"
#include "desk/ufrmReceiptNO.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/SkinManager.h"
#include "maintenance/ufrmDatabaseBackup.h"
#include "printing/ReceiptPrintJob.h"
#include "reference/NameLists.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QSqlQuery>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString CaptionReceiptNO = QStringLiteral("收据单号");
const QString CaptionOpenBackupFolder = QStringLiteral("打开备份目录");
constexpr int PickerWidth = 637;
constexpr int PickerVisibleRows = 10;
// At the window's first size (995 x 682) the list shows this many receipts and
// the line grid two lines; both grids have rows a little lower than the other
// grids of the program for it.
constexpr int ListedRowsAtStart = 10;
constexpr int DeskRowHeight = 24;
constexpr int DeskHeaderHeight = 26;

void compactRows(QTableView* grid)
{
    grid->verticalHeader()->setMinimumSectionSize(DeskRowHeight);
    grid->verticalHeader()->setDefaultSectionSize(DeskRowHeight);
    grid->horizontalHeader()->setFixedHeight(DeskHeaderHeight);
}

QString plainCaption(const QAction* action)
{
    QString text = action->text();
    return text.remove(QLatin1Char('&'));
}

QToolButton* makeRefreshImage(QWidget* parent)
{
    auto* image = new QToolButton(parent);
    image->setIcon(Icons::Make(Icons::Kind::Refresh));
    image->setIconSize(QSize(16, 16));
    image->setFixedSize(20, 20);
    image->setAutoRaise(true);
    image->setCursor(Qt::PointingHandCursor);
    image->setFocusPolicy(Qt::NoFocus);
    image->setToolTip(QStringLiteral("刷新"));
    return image;
}

QLabel* makeLabel(const QString& caption, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Keys that change a cell's text, as opposed to moving around.
bool isTypingKey(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return false;
    default:
        return !event->text().isEmpty();
    }
}

bool isEnter(const QKeyEvent* event)
{
    return EnterKeyChain::IsPlainEnter(event);
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(AppCaption);
    setFont(GridLook::UiFont(13));
    setStyleSheet(QStringLiteral(
        "QMainWindow { background: #eef2f5; }"
        "QGroupBox { border: 1px solid #c3cfd9; border-radius: 6px; margin-top: 11px; background: #fbfcfd;"
        "  font-weight: bold; color: #1d4d4d; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 12px; padding: 0 4px; }"
        "QLabel { font-weight: normal; color: #243b53; }"
        "QLineEdit, QComboBox, QDateEdit, QTimeEdit { min-height: 22px; font-weight: normal; }"
        "QLineEdit#edtTotalMoney, QLineEdit#edtTotalMoneyBig { color: #b42318; background: #fff8ec;"
        "  border: 1px solid #e3c89b; border-radius: 3px; font-weight: bold; padding-left: 4px; }"
        "QLineEdit#edtReceiptNO { color: #1d4d4d; background: #f0f7f7; font-weight: bold; }"
        "QPushButton { min-height: 24px; padding: 2px 12px; border: 1px solid #9fb3c2; border-radius: 4px;"
        "  font-weight: normal; background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #ffffff, stop:1 "
        "#e3ebf1); }"
        "QPushButton:hover { border-color: #1f8a8a; }"
        "QPushButton:default { border: 2px solid #1f8a8a; }"
        // The three commands stack in the bottom panel's three rows.
        "QWidget#pnlAddBotton QPushButton { min-height: 20px; padding: 1px 8px; }"
        "QPushButton:disabled { color: #9aa5b1; background: #f1f3f5; }"
        "QSplitter::handle { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #eef2f5, stop:0.45 "
        "#c3cfd9,"
        "  stop:0.55 #c3cfd9, stop:1 #eef2f5); }"
        "QMenuBar { background: #f7f9fb; border-bottom: 1px solid #d5dde5; }"
        "QMenuBar::item { padding: 5px 12px; }"
        "QMenuBar::item:selected { background: #d9ecec; }"));

    BuildMenus();
    auto* central = new QWidget(this);
    setCentralWidget(central);
    BuildEditor(central);
    BuildList();
    BuildPicker();
    ConnectSignals();
    InitGrids();

    edtTotalMoney->setText(QStringLiteral("0.00"));
    edtTotalMoneyBig->setText(GlobalHelper::ZeroCapitals);
    FormCreate();
}

TfrmMain::~TfrmMain() = default;

// ---------------------------------------------------------------------------
// Building the window

void TfrmMain::BuildMenus()
{
    QMenuBar* bar = menuBar();

    auto addEntry = [this](QMenu* menu, const QString& caption, void (TfrmMain::*handler)()) {
        QAction* action = menu->addAction(caption);
        connect(action, &QAction::triggered, this, handler);
        m_windowActions << action;
        return action;
    };

    mnSystem = bar->addMenu(QStringLiteral("系统功能"));
    addEntry(mnSystem, QStringLiteral("用户管理"), &TfrmMain::mniSystemClick);
    mnSystem->addSeparator();
    addEntry(mnSystem, QStringLiteral("备份数据"), &TfrmMain::mniSystemClick);
    addEntry(mnSystem, QStringLiteral("还原数据"), &TfrmMain::mniSystemClick);
    addEntry(mnSystem, CaptionOpenBackupFolder, &TfrmMain::mniSystemClick);

    mnBaseData = bar->addMenu(QStringLiteral("基础资料"));
    addEntry(mnBaseData, CaptionReceiptNO, &TfrmMain::mniBaseDataClick);
    mnBaseData->addSeparator();
    for (const QString& caption :
         {QStringLiteral("产品信息"), QStringLiteral("产品单位"), QStringLiteral("收款方式"),
          QStringLiteral("会计"), QStringLiteral("收款人"), QStringLiteral("备注信息"),
          QStringLiteral("交款单位")})
        addEntry(mnBaseData, caption, &TfrmMain::mniBaseDataClick);

    mniPrintSetting = bar->addAction(QStringLiteral("打印设置"));
    connect(mniPrintSetting, &QAction::triggered, this, &TfrmMain::mniSystemClick);
    m_windowActions << mniPrintSetting;
    mniTemplate = bar->addAction(QStringLiteral("打印模板"));
    connect(mniTemplate, &QAction::triggered, this, &TfrmMain::mniSystemClick);
    m_windowActions << mniTemplate;

    mnStat = bar->addMenu(QStringLiteral("销售统计"));
    addEntry(mnStat, QStringLiteral("收据统计"), &TfrmMain::mniStatClick);
    addEntry(mnStat, QStringLiteral("销量统计"), &TfrmMain::mniStatClick);

    mnSkin = bar->addMenu(QStringLiteral("界面样式"));
    for (QAction* item : SkinMenu::Fill(mnSkin))
        connect(item, &QAction::triggered, this, &TfrmMain::mniSkinClick);

    mnHelp = bar->addMenu(QStringLiteral("帮助"));
    addEntry(mnHelp, QStringLiteral("帮助"), &TfrmMain::mniSystemClick);

    // The title-bar items sit at the right end of the menu bar.
    auto* corner = new QWidget(bar);
    auto* cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(0, 0, 8, 0);
    cornerLayout->setSpacing(10);
    btnCalculator = new QToolButton(corner);
    btnCalculator->setObjectName(QStringLiteral("btnCalculator"));
    btnCalculator->setText(QStringLiteral("计算器"));
    btnCalculator->setToolTip(QStringLiteral("打开系统计算器"));
    btnCalculator->setAutoRaise(true);
    btnCalculator->setFixedHeight(26);
    btnCalculator->setMinimumWidth(52);
    btnCalculator->setCursor(Qt::PointingHandCursor);
    btnCalculator->setFocusPolicy(Qt::NoFocus);
    lblCurrentUser = new QLabel(QStringLiteral("当前用户："), corner);
    lblCurrentUser->setObjectName(QStringLiteral("lblCurrentUser"));
    lblCurrentUser->setAlignment(Qt::AlignCenter);
    lblCurrentUser->setMinimumWidth(76);
    // The full name is the user's own text: shown as it stands, and a long one
    // is cut rather than push the menus off the bar.
    PlainText::Show(lblCurrentUser);
    lblCurrentUser->setMaximumWidth(360);
    cornerLayout->addWidget(btnCalculator);
    cornerLayout->addWidget(lblCurrentUser);
    bar->setCornerWidget(corner, Qt::TopRightCorner);

    RefreshMenus();
}

void TfrmMain::BuildEditor(QWidget* central)
{
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(5, 5, 5, 5);
    outer->setSpacing(0);

    spltr1 = new QSplitter(Qt::Vertical, central);
    spltr1->setObjectName(QStringLiteral("spltr1"));
    spltr1->setHandleWidth(8);
    spltr1->setChildrenCollapsible(false);
    outer->addWidget(spltr1);

    gbAdd = new QGroupBox(QStringLiteral("收据编辑"), spltr1);
    gbAdd->setObjectName(QStringLiteral("gbAdd"));
    auto* addLayout = new QVBoxLayout(gbAdd);
    addLayout->setContentsMargins(5, 8, 5, 4);
    addLayout->setSpacing(4);

    // Header panel.
    pnlAddTop = new QWidget(gbAdd);
    pnlAddTop->setObjectName(QStringLiteral("pnlAddTop"));
    pnlAddTop->setFixedHeight(64);
    pnlAddTop->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* top = new QGridLayout(pnlAddTop);
    top->setContentsMargins(6, 2, 6, 2);
    top->setHorizontalSpacing(6);
    top->setVerticalSpacing(6);

    cbPayUnit = new QComboBox(pnlAddTop);
    cbPayUnit->setObjectName(QStringLiteral("cbPayUnit"));
    cbPayUnit->setEditable(true);
    cbPayUnit->setInsertPolicy(QComboBox::NoInsert);
    cbPayUnit->setMinimumWidth(255);
    NameBoxes::KeepWidth(cbPayUnit);
    imgRefreshPayUnit = makeRefreshImage(pnlAddTop);
    imgRefreshPayUnit->setObjectName(QStringLiteral("imgRefreshPayUnit"));

    edtReceiptNO = new QLineEdit(pnlAddTop);
    edtReceiptNO->setObjectName(QStringLiteral("edtReceiptNO"));
    edtReceiptNO->setReadOnly(true);
    edtReceiptNO->setFont(GridLook::UiFont(13, true));
    edtReceiptNO->setFixedWidth(180);
    edtReceiptNO->setToolTip(QStringLiteral("单击: 获取最新收据编号\n双击: 重新设置收据编号"));
    edtReceiptNO->installEventFilter(this);
    // Read-only and worked by the mouse: the keyboard passes it by.
    edtReceiptNO->setFocusPolicy(Qt::ClickFocus);
    lblReceiptNO = new QLabel(QStringLiteral("0"), pnlAddTop);
    lblReceiptNO->setObjectName(QStringLiteral("lblReceiptNO"));
    lblReceiptNO->setVisible(false);

    deReceiptDate = new TDateBox(pnlAddTop);
    deReceiptDate->setObjectName(QStringLiteral("deReceiptDate"));
    deReceiptDate->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    deReceiptDate->setCalendarPopup(true);
    deReceiptDate->setFixedWidth(110);
    tpReceiptTime = new TTimeBox(pnlAddTop);
    tpReceiptTime->setObjectName(QStringLiteral("tpReceiptTime"));
    tpReceiptTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    tpReceiptTime->setFixedWidth(100);

    edtPayUnitPhone = new QLineEdit(pnlAddTop);
    edtPayUnitPhone->setObjectName(QStringLiteral("edtPayUnitPhone"));
    edtPayUnitAddress = new QLineEdit(pnlAddTop);
    edtPayUnitAddress->setObjectName(QStringLiteral("edtPayUnitAddress"));

    top->addWidget(makeLabel(QStringLiteral("交款单位:"), pnlAddTop), 0, 0);
    top->addWidget(cbPayUnit, 0, 1);
    top->addWidget(imgRefreshPayUnit, 0, 2);
    top->addWidget(makeLabel(QStringLiteral("收据编号:"), pnlAddTop), 0, 3);
    top->addWidget(edtReceiptNO, 0, 4);
    top->addWidget(lblReceiptNO, 0, 5);
    top->addWidget(makeLabel(QStringLiteral("开单日期:"), pnlAddTop), 0, 6);
    auto* when = new QHBoxLayout();
    when->setSpacing(4);
    when->addWidget(deReceiptDate);
    when->addWidget(tpReceiptTime);
    top->addLayout(when, 0, 7);
    top->addWidget(makeLabel(QStringLiteral("联系方式:"), pnlAddTop), 1, 0);
    top->addWidget(edtPayUnitPhone, 1, 1);
    top->addWidget(makeLabel(QStringLiteral("详细地址:"), pnlAddTop), 1, 3);
    top->addWidget(edtPayUnitAddress, 1, 4, 1, 4);
    top->setColumnStretch(1, 1);
    top->setColumnMinimumWidth(5, 20);
    addLayout->addWidget(pnlAddTop);

    // Line grid.
    sgAdd = new TLineGrid(gbAdd);
    sgAdd->setObjectName(QStringLiteral("sgAdd"));
    GridLook::Apply(sgAdd, GridLook::Selection::Cell, GridLook::Colours::Teal);
    compactRows(sgAdd);
    // However low the window, the line being typed stays in sight.
    sgAdd->setMinimumHeight(DeskHeaderHeight + DeskRowHeight + 2 * sgAdd->frameWidth());
    sgAdd->setContextMenuPolicy(Qt::CustomContextMenu);
    sgAdd->unitNames = [] { return GlobalHelper::GetProductUnitNames(); };
    sgAdd->remarkNames = [] { return GlobalHelper::GetRemarkNames(); };
    sgAdd->keyDownHook = [this](QKeyEvent* event) { return sgAddKeyDown(event); };
    sgAdd->keyUpHook = [this](QKeyEvent* event) { sgAddKeyUp(event); };
    sgAdd->cellEditedHook = [this](int row, int column) { sgAddCellEdited(row, column); };
    sgAdd->textEditedHook = [this](int row, int column, const QString& text) {
        sgAddTextEdited(row, column, text);
    };
    sgAdd->cellLeftHook = [this](int row, int column) { sgAddCellLeft(row, column); };
    addLayout->addWidget(sgAdd, 1);

    pmAdd = new QMenu(this);
    mnCleanSGInput = pmAdd->addAction(QStringLiteral("清空选中行数据(&D)"));
    mnCleanSGAllInput = pmAdd->addAction(QStringLiteral("清空所有行数据(&C)"));

    // Bottom panel: totals, choices and the commands.
    pnlAddBotton = new QWidget(gbAdd);
    pnlAddBotton->setObjectName(QStringLiteral("pnlAddBotton"));
    pnlAddBotton->setFixedHeight(96);
    auto* bottom = new QGridLayout(pnlAddBotton);
    bottom->setContentsMargins(6, 4, 6, 2);
    bottom->setHorizontalSpacing(6);
    bottom->setVerticalSpacing(4);

    edtTotalMoneyBig = new QLineEdit(pnlAddBotton);
    edtTotalMoneyBig->setObjectName(QStringLiteral("edtTotalMoneyBig"));
    edtTotalMoney = new QLineEdit(pnlAddBotton);
    edtTotalMoney->setObjectName(QStringLiteral("edtTotalMoney"));
    for (QLineEdit* box : {edtTotalMoneyBig, edtTotalMoney}) {
        box->setReadOnly(true);
        box->setEnabled(false);
        box->setMinimumWidth(312);
    }
    cbRemarkMain = new QComboBox(pnlAddBotton);
    cbRemarkMain->setObjectName(QStringLiteral("cbRemarkMain"));
    cbRemarkMain->setEditable(true);
    cbRemarkMain->setInsertPolicy(QComboBox::NoInsert);
    cbRemarkMain->setMinimumWidth(312);
    NameBoxes::KeepWidth(cbRemarkMain, QStringLiteral("当收据模板不支持每个产品分别备注时使用"));
    imgRefreshRemarkMain = makeRefreshImage(pnlAddBotton);
    imgRefreshRemarkMain->setObjectName(QStringLiteral("imgRefreshRemarkMain"));

    cbPayType = new QComboBox(pnlAddBotton);
    cbPayType->setObjectName(QStringLiteral("cbPayType"));
    cbPayType->addItem(QStringLiteral("所有记录"));
    cbPayee = new QComboBox(pnlAddBotton);
    cbPayee->setObjectName(QStringLiteral("cbPayee"));
    cbAccountant = new QComboBox(pnlAddBotton);
    cbAccountant->setObjectName(QStringLiteral("cbAccountant"));
    for (QComboBox* box : {cbPayType, cbPayee, cbAccountant}) {
        box->setFixedWidth(210);
        NameBoxes::KeepWidth(box);
    }
    imgRefreshPayType = makeRefreshImage(pnlAddBotton);
    imgRefreshPayType->setObjectName(QStringLiteral("imgRefreshPayType"));
    imgRefreshPayee = makeRefreshImage(pnlAddBotton);
    imgRefreshPayee->setObjectName(QStringLiteral("imgRefreshPayee"));
    imgRefreshAccountant = makeRefreshImage(pnlAddBotton);
    imgRefreshAccountant->setObjectName(QStringLiteral("imgRefreshAccountant"));

    btnAdd = new QPushButton(Icons::Make(Icons::Kind::Add), QStringLiteral("添加收据"), pnlAddBotton);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnEdit = new QPushButton(Icons::Make(Icons::Kind::Edit), QStringLiteral("修改收据"), pnlAddBotton);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnClean = new QPushButton(Icons::Make(Icons::Kind::Clean), QStringLiteral("清空录入"), pnlAddBotton);
    btnClean->setObjectName(QStringLiteral("btnClean"));
    for (QPushButton* button : {btnAdd, btnEdit, btnClean}) {
        button->setFixedWidth(109);
        button->setAutoDefault(false);
    }
    btnAdd->setDefault(true);
    btnAdd->setToolTip(QStringLiteral("保存为新收据（Ctrl+Enter）"));
    btnEdit->setToolTip(QStringLiteral("保存对所打开收据的修改（打开收据后 Ctrl+Enter）"));
    btnEdit->setEnabled(false);
    btnClean->setEnabled(false);

    bottom->addWidget(makeLabel(QStringLiteral("收款总额:"), pnlAddBotton), 0, 0);
    bottom->addWidget(edtTotalMoneyBig, 0, 1);
    bottom->addWidget(makeLabel(QStringLiteral("收款小写:"), pnlAddBotton), 1, 0);
    bottom->addWidget(edtTotalMoney, 1, 1);
    bottom->addWidget(makeLabel(QStringLiteral("收据备注:"), pnlAddBotton), 2, 0);
    bottom->addWidget(cbRemarkMain, 2, 1);
    bottom->addWidget(imgRefreshRemarkMain, 2, 2);
    bottom->setColumnMinimumWidth(3, 40);
    bottom->addWidget(makeLabel(QStringLiteral("付款方式:"), pnlAddBotton), 0, 4);
    bottom->addWidget(cbPayType, 0, 5);
    bottom->addWidget(imgRefreshPayType, 0, 6);
    bottom->addWidget(makeLabel(QStringLiteral("收 款 人:"), pnlAddBotton), 1, 4);
    bottom->addWidget(cbPayee, 1, 5);
    bottom->addWidget(imgRefreshPayee, 1, 6);
    bottom->addWidget(makeLabel(QStringLiteral("会     计:"), pnlAddBotton), 2, 4);
    bottom->addWidget(cbAccountant, 2, 5);
    bottom->addWidget(imgRefreshAccountant, 2, 6);
    bottom->setColumnStretch(7, 1);
    bottom->addWidget(btnAdd, 0, 8);
    bottom->addWidget(btnEdit, 1, 8);
    bottom->addWidget(btnClean, 2, 8);
    addLayout->addWidget(pnlAddBotton);
}

void TfrmMain::BuildList()
{
    gbList = new QGroupBox(QStringLiteral("收据总数：0"), spltr1);
    gbList->setObjectName(QStringLiteral("gbList"));
    auto* listLayout = new QVBoxLayout(gbList);
    listLayout->setContentsMargins(5, 8, 5, 5);
    listLayout->setSpacing(5);

    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(6, 0, 6, 0);
    bar->setSpacing(6);
    cbTemplate = new QComboBox(gbList);
    cbTemplate->setObjectName(QStringLiteral("cbTemplate"));
    cbTemplate->setFixedWidth(311);
    NameBoxes::KeepWidth(cbTemplate);
    cbTemplate->addItems(StandardTemplates);
    imgRefreshTemplate = makeRefreshImage(gbList);
    btnPreviewReceipt =
        new QPushButton(Icons::Make(Icons::Kind::Preview), QStringLiteral("打印收据"), gbList);
    btnPreviewReceipt->setToolTip(QStringLiteral("预览选中的收据"));
    btnPrintReceipt = new QPushButton(Icons::Make(Icons::Kind::Print), QStringLiteral("打印收据"), gbList);
    btnPrintReceipt->setToolTip(QStringLiteral("打印选中的收据"));
    cbListFilter = new QComboBox(gbList);
    cbListFilter->setObjectName(QStringLiteral("cbListFilter"));
    cbListFilter->addItems({QStringLiteral("全部单据"), QStringLiteral("当天单据"),
                            QStringLiteral("当月单据"), QStringLiteral("最近一个月单据")});
    cbListFilter->setFixedWidth(210);
    bar->addWidget(makeLabel(QStringLiteral("收据模板:"), gbList));
    bar->addWidget(cbTemplate);
    bar->addWidget(imgRefreshTemplate);
    bar->addSpacing(34);
    bar->addWidget(makeLabel(QStringLiteral("显示范围:"), gbList));
    bar->addWidget(cbListFilter);
    bar->addStretch(1);
    bar->addWidget(btnPreviewReceipt);
    bar->addWidget(btnPrintReceipt);
    listLayout->addLayout(bar);

    sgList = new QTableView(gbList);
    sgList->setObjectName(QStringLiteral("sgList"));
    sgListModel = new ReceiptListModel(this);
    sgList->setModel(sgListModel);
    GridLook::Apply(sgList, GridLook::Selection::WholeRow, GridLook::Colours::Teal);
    compactRows(sgList);
    sgList->setToolTip(QStringLiteral("双击修改收据"));
    sgList->setContextMenuPolicy(Qt::CustomContextMenu);
    // The header sorts in the store; column 0 is the list's own order, newest
    // first (descending) unless turned to oldest first.
    QHeaderView* header = sgList->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(0, Qt::DescendingOrder);
    listLayout->addWidget(sgList, 1);

    pmList = new QMenu(this);
    mnPrintReceipt = pmList->addAction(Icons::Make(Icons::Kind::Print), QStringLiteral("打印选中收据(&P)"));
    mnPreviewReceipt =
        pmList->addAction(Icons::Make(Icons::Kind::Preview), QStringLiteral("预览选中收据(&V)"));
    pmList->addSeparator();
    mnEditReceipt = pmList->addAction(Icons::Make(Icons::Kind::Edit), QStringLiteral("修改选中收据(&E)"));
    mnDeleteReceipt = pmList->addAction(Icons::Make(Icons::Kind::Delete), QStringLiteral("删除选中收据(&D)"));
    pmList->addSeparator();
    mnDeleteAllReceipt =
        pmList->addAction(Icons::Make(Icons::Kind::Clean), QStringLiteral("删除所有收据(&C)"));

    spltr1->addWidget(gbAdd);
    spltr1->addWidget(gbList);
    // A larger window gives its room to the editor's lines; the list keeps
    // the height it was given (ShareEditorAndList) until the splitter moves.
    spltr1->setStretchFactor(0, 1);
    spltr1->setStretchFactor(1, 0);
}

void TfrmMain::BuildPicker()
{
    sgSelectProduct = new QTableView(this);
    sgSelectProduct->setObjectName(QStringLiteral("sgSelectProduct"));
    sgSelectProductModel = new ProductSearchModel(this);
    sgSelectProduct->setModel(sgSelectProductModel);
    GridLook::Apply(sgSelectProduct, GridLook::Selection::WholeRow, GridLook::Colours::Teal);
    sgSelectProduct->setToolTip(QStringLiteral("按ESC: 关闭"));
    sgSelectProduct->setFrameShape(QFrame::Box);
    sgSelectProduct->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgSelectProduct->installEventFilter(this);
    sgSelectProduct->hide();
}

void TfrmMain::ConnectSignals()
{
    connect(btnCalculator, &QToolButton::clicked, this, &TfrmMain::btnCalculatorClick);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmMain::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmMain::btnEditClick);
    connect(btnClean, &QPushButton::clicked, this, &TfrmMain::btnCleanClick);
    connect(cbPayUnit, &QComboBox::currentTextChanged, this, &TfrmMain::cbPayUnitChange);
    connect(edtTotalMoney, &QLineEdit::textChanged, this, &TfrmMain::edtTotalMoneyChange);
    connect(edtReceiptNO, &QLineEdit::textChanged, this, &TfrmMain::edtReceiptNOChange);
    connect(cbListFilter, &QComboBox::currentIndexChanged, this, &TfrmMain::cbListFilterChange);
    connect(sgList, &QTableView::doubleClicked, this, &TfrmMain::sgListDblClick);
    connect(sgList->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) {
                const QString picked = SelectedReceiptNO();
                sgListModel->sort(column, order);
                SelectListedReceipt(picked);
            });
    connect(sgList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmList->popup(sgList->viewport()->mapToGlobal(at)); });
    connect(pnlAddTop, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmList->popup(pnlAddTop->mapToGlobal(at)); });
    connect(btnPrintReceipt, &QPushButton::clicked, this, [this] { PrintReceipt(false); });
    connect(btnPreviewReceipt, &QPushButton::clicked, this, [this] { PrintReceipt(true); });
    connect(mnPrintReceipt, &QAction::triggered, this, [this] { PrintReceipt(false); });
    connect(mnPreviewReceipt, &QAction::triggered, this, [this] { PrintReceipt(true); });
    connect(imgRefreshTemplate, &QToolButton::clicked, this, &TfrmMain::imgRefreshTemplateClick);
    connect(cbTemplate, &QComboBox::activated, this, &TfrmMain::cbTemplateChange);
    connect(mnEditReceipt, &QAction::triggered, this, &TfrmMain::sgListDblClick);
    connect(mnDeleteReceipt, &QAction::triggered, this, &TfrmMain::mnDeleteReceiptClick);
    connect(mnDeleteAllReceipt, &QAction::triggered, this, &TfrmMain::mnDeleteAllReceiptClick);
    connect(sgAdd, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmAdd->popup(sgAdd->viewport()->mapToGlobal(at)); });
    connect(mnCleanSGInput, &QAction::triggered, this, &TfrmMain::mnCleanSGInputClick);
    connect(mnCleanSGAllInput, &QAction::triggered, this, &TfrmMain::mnCleanSGAllInputClick);
    connect(sgAdd, &QTableWidget::cellClicked, this, &TfrmMain::sgAddClickCell);
    connect(sgAdd, &QTableWidget::currentCellChanged, this, [this](int, int column, int, int) {
        if (column != TLineGrid::ColName)
            HidePicker();
    });
    connect(sgSelectProduct, &QTableView::clicked, this, &TfrmMain::sgSelectProductClick);
    connect(imgRefreshPayUnit, &QToolButton::clicked, this, &TfrmMain::imgRefreshPayUnitClick);
    connect(imgRefreshPayType, &QToolButton::clicked, this, &TfrmMain::imgRefreshPayTypeClick);
    connect(imgRefreshPayee, &QToolButton::clicked, this, &TfrmMain::imgRefreshPayeeClick);
    connect(imgRefreshAccountant, &QToolButton::clicked, this, &TfrmMain::imgRefreshAccountantClick);
    connect(imgRefreshRemarkMain, &QToolButton::clicked, this, &TfrmMain::imgRefreshRemarkMainClick);
    ConnectKeyboard();
}

void TfrmMain::ConnectKeyboard()
{
    // Enter walks the header boxes and then goes on to line 1's name.
    const QList<QWidget*> header = {cbPayUnit, edtPayUnitPhone, edtPayUnitAddress, deReceiptDate,
                                    tpReceiptTime};
    new EnterKeyChain(
        header, [this] { sgAdd->editCell(0, TLineGrid::ColName); }, this);
    // Tab follows the same road, then through the grid to the boxes under it.
    const QList<QWidget*> tabOrder = {
        cbPayUnit,    edtPayUnitPhone, edtPayUnitAddress, deReceiptDate, tpReceiptTime, sgAdd,
        cbRemarkMain, cbPayType,       cbPayee,           cbAccountant,  btnAdd,        btnEdit};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));

    // Ctrl+Enter anywhere in the editor stores what it holds.
    for (const QKeyCombination key : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
        auto* store = new QShortcut(QKeySequence(key), gbAdd);
        store->setContext(Qt::WidgetWithChildrenShortcut);
        connect(store, &QShortcut::activated, this, &TfrmMain::StoreFromKeyboard);
    }
}

void TfrmMain::StoreFromKeyboard()
{
    // The command of the editor's mode: a stored receipt open for change is
    // changed, anything else is stored as a new receipt.
    QPushButton* command = m_openedNO.isEmpty() ? btnAdd : btnEdit;
    if (command->isEnabled() && command->isVisible())
        command->click();
}

void TfrmMain::SetOpenedReceipt(const QString& receiptNO, qint64 version)
{
    m_openedNO = receiptNO;
    m_openedVersion = version;
    btnEdit->setEnabled(!receiptNO.isEmpty());
    btnEdit->setDefault(!receiptNO.isEmpty());
    btnAdd->setDefault(receiptNO.isEmpty());
}

void TfrmMain::InitGrids()
{
    sgAdd->InitLines();
    GridLook::SetColumnWidths(sgSelectProduct, {50, 100, 300, 70, 100, 100});
    // The date column is wide enough for its full "yyyy-MM-dd HH:mm:ss" text.
    GridLook::SetColumnWidths(sgList, {50, 130, 170, 130, 200, 200, 200, 90, 85, 85, 200});
}

// ---------------------------------------------------------------------------
// Life of the window

void TfrmMain::FormCreate()
{
    LoadSkinSettings();
    resize(995, 682);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // 0 is the normal state; anything else, a failed read included, maximizes.
    m_storedWindowState = IniHelper::Read(ConfigKeys::WindowState);
    if (m_storedWindowState != 0)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmMain::FormShow()
{
    lblCurrentUser->setText(QStringLiteral("当前用户：") + GlobalHelper::CurrentRealName +
                            QStringLiteral(" [ ") + GlobalHelper::CurrentPower + QStringLiteral(" ]"));
    lblCurrentUser->setToolTip(PlainText::ToolTip(lblCurrentUser->text())); // whole, when the item is cut
    // Setting the corner again makes the menu bar lay out the longer text.
    if (QWidget* corner = menuBar()->cornerWidget(Qt::TopRightCorner)) {
        corner->adjustSize();
        menuBar()->setCornerWidget(corner, Qt::TopRightCorner);
    }
    ShowReceiptNO(GlobalHelper::GetNextReceiptNO());
    const QDateTime now = Clock::Now();
    deReceiptDate->setDate(now.date());
    tpReceiptTime->setTime(now.time());

    BindPayUnits();
    cbPayUnitChange(); // the party shown first brings its own phone and address
    GlobalHelper::BindNameCombo(QStringLiteral("tb_PayType"), cbPayType);
    GlobalHelper::BindNameCombo(QStringLiteral("tb_Accountant"), cbAccountant);
    GlobalHelper::BindNameCombo(QStringLiteral("tb_Payee"), cbPayee);
    GlobalHelper::BindNameCombo(QStringLiteral("tb_Remark"), cbRemarkMain);

    // Restoring the filter is not a change by the user: the list loads once below.
    int filter = IniHelper::Read(ConfigKeys::ReceiptListFilter);
    if (filter < 0 || filter >= cbListFilter->count())
        filter = 0;
    {
        const QSignalBlocker quiet(cbListFilter);
        cbListFilter->setCurrentIndex(filter);
    }

    InitGrids();
    LoadReceiptList();
    BindTemplateComboBox();
    const int templateIndex = IniHelper::Read(ConfigKeys::ReceiptTemplateIndex);
    if (templateIndex >= 0 && templateIndex < cbTemplate->count())
        cbTemplate->setCurrentIndex(templateIndex);
    GlobalHelper::BackupFolder = DatabaseBackup::ConfiguredFolder().path;

    // The other windows are created after this one: look for them now.
    RefreshMenus();
    if (auto* numbers = qobject_cast<TfrmReceiptNO*>(WindowRegistry::Find(CaptionReceiptNO))) {
        connect(numbers, &TfrmReceiptNO::receiptNOSaved, this, &TfrmMain::edtReceiptNOClick,
                Qt::UniqueConnection);
        m_connectedReceiptNOWindow = numbers;
    }
    sgAdd->setCurrentCell(0, TLineGrid::ColName);
    FocusPayingParty();
    ShareEditorAndList();
}

void TfrmMain::ShareEditorAndList()
{
    // Heights are measured once pending style and layout work is done (the
    // menu bar, for one, has just grown with the user's name).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::Polish);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QLayout* pending : {layout(), centralWidget()->layout()})
        if (pending)
            pending->activate();
    // Room for the caption row and a horizontal scroll bar, which may not
    // have been laid out yet.
    const int list = gbList->height() - sgList->height() + 2 * sgList->frameWidth() +
                     sgList->horizontalHeader()->height() +
                     sgList->horizontalScrollBar()->sizeHint().height() +
                     ListedRowsAtStart * sgList->verticalHeader()->defaultSectionSize();
    const int total = spltr1->height() - spltr1->handleWidth();
    spltr1->setSizes({qMax(total - list, gbAdd->minimumSizeHint().height()), list});
}

void TfrmMain::FocusPayingParty()
{
    cbPayUnit->setFocus(Qt::OtherFocusReason);
    // The party carries over; typing a new one replaces it.
    if (QLineEdit* line = cbPayUnit->lineEdit())
        line->selectAll();
}

void TfrmMain::FormResize()
{
    const Qt::WindowStates state = windowState();
    if (state & Qt::WindowMinimized)
        return;
    const int value = (state & Qt::WindowMaximized) ? 1 : 0;
    // Resizing by dragging sends many events; the file is written only on a change.
    if (m_storedWindowState != value && IniHelper::Write(ConfigKeys::WindowState, value))
        m_storedWindowState = value;
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        FormResize();
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (isVisible())
        FormResize();
    if (sgSelectProduct && sgSelectProduct->isVisible())
        ShowPicker();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    HidePicker();
    TfrmDatabaseBackup::BackupOnClose(this);
    event->accept();
}

void TfrmMain::keyPressEvent(QKeyEvent* event)
{
    // Enter in a box that does not use the key runs the default command.
    if (isEnter(event)) {
        StoreFromKeyboard();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtReceiptNO) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            edtReceiptNODblClick();
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            edtReceiptNOClick();
    } else if (watched == sgSelectProduct && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            HidePicker();
            sgAdd->setFocus();
            return true;
        }
        if (isEnter(key)) {
            TakeProduct();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Menus and title-bar items

void TfrmMain::RefreshMenus()
{
    for (QAction* action : std::as_const(m_windowActions)) {
        const QString caption = plainCaption(action);
        // The receipt-number window can always be made on demand.
        action->setVisible(caption == CaptionReceiptNO || WindowRegistry::Find(caption) != nullptr);
    }
    for (QMenu* menu : {mnSystem, mnBaseData, mnStat, mnSkin, mnHelp}) {
        bool any = false;
        for (const QAction* action : menu->actions())
            any = any || (!action->isSeparator() && action->isVisible());
        menu->menuAction()->setVisible(any);
    }
}

void TfrmMain::DispatchMenu(QAction* action)
{
    if (!action)
        return;
    const QString caption = plainCaption(action);
    if (caption == CaptionReceiptNO) {
        ShowReceiptNOWindow();
        return;
    }
    if (caption == CaptionOpenBackupFolder) {
        DatabaseBackup::OpenBackupFolder();
        return;
    }
    WindowRegistry::Show(caption);
}

void TfrmMain::mniSystemClick()
{
    DispatchMenu(qobject_cast<QAction*>(sender()));
}
void TfrmMain::mniBaseDataClick()
{
    DispatchMenu(qobject_cast<QAction*>(sender()));
}
void TfrmMain::mniStatClick()
{
    DispatchMenu(qobject_cast<QAction*>(sender()));
}

void TfrmMain::LoadSkinSettings()
{
    SkinMenu::LoadSkinSettings(mnSkin);
}

void TfrmMain::mniSkinClick()
{
    SkinMenu::ItemClicked(mnSkin, qobject_cast<QAction*>(sender()));
}

void TfrmMain::ShowReceiptNOWindow()
{
    auto* window = qobject_cast<TfrmReceiptNO*>(WindowRegistry::Find(CaptionReceiptNO));
    if (!window) {
        if (!m_ownReceiptNOWindow)
            m_ownReceiptNOWindow = new TfrmReceiptNO(this);
        window = m_ownReceiptNOWindow;
    }
    if (m_connectedReceiptNOWindow != window) {
        connect(window, &TfrmReceiptNO::receiptNOSaved, this, &TfrmMain::edtReceiptNOClick,
                Qt::UniqueConnection);
        m_connectedReceiptNOWindow = window;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void TfrmMain::btnCalculatorClick()
{
    if (!Ui().startCalculator())
        ADOHelper::ShowHintBox(NoCalculatorMessage);
}

// ---------------------------------------------------------------------------
// Header boxes

void TfrmMain::BindPayUnits()
{
    m_quietPayUnit = true;
    GlobalHelper::BindNameCombo(QStringLiteral("tb_PayUnit"), cbPayUnit);
    m_quietPayUnit = false;
}

void TfrmMain::cbPayUnitChange()
{
    if (m_quietPayUnit)
        return;
    const QString name = cbPayUnit->currentText().trimmed();
    if (name.isEmpty())
        return;
    QSqlQuery query;
    if (!ADOHelper::GetQuery(query, QStringLiteral(" select * \n from tb_PayUnit \n where Name = ? \n"),
                             {name}))
        return;
    if (query.next()) {
        ShowPartyContact(query.value(QStringLiteral("Phone")).toString(),
                         query.value(QStringLiteral("Address")).toString());
        return;
    }
    // A party that is not stored has no phone or address yet: what came with
    // the party shown before goes, what the user typed for this one stays.
    if (edtPayUnitPhone->text() == m_partyPhone)
        edtPayUnitPhone->clear();
    if (edtPayUnitAddress->text() == m_partyAddress)
        edtPayUnitAddress->clear();
    m_partyPhone.clear();
    m_partyAddress.clear();
}

void TfrmMain::ShowPartyContact(const QString& phone, const QString& address)
{
    edtPayUnitPhone->setText(phone);
    edtPayUnitAddress->setText(address);
    m_partyPhone = phone;
    m_partyAddress = address;
}

void TfrmMain::imgRefreshPayUnitClick()
{
    BindPayUnits();
    cbPayUnitChange();
}

void TfrmMain::imgRefreshPayTypeClick()
{
    GlobalHelper::BindNameCombo(QStringLiteral("tb_PayType"), cbPayType);
}
void TfrmMain::imgRefreshPayeeClick()
{
    GlobalHelper::BindNameCombo(QStringLiteral("tb_Payee"), cbPayee);
}
void TfrmMain::imgRefreshAccountantClick()
{
    GlobalHelper::BindNameCombo(QStringLiteral("tb_Accountant"), cbAccountant);
}
void TfrmMain::imgRefreshRemarkMainClick()
{
    GlobalHelper::BindNameCombo(QStringLiteral("tb_Remark"), cbRemarkMain);
}

// ---------------------------------------------------------------------------
// Printing

void TfrmMain::BindTemplateComboBox()
{
    SearchFileHelper::SearchFileToComboBox(DataLocation::TemplateFolder(), cbTemplate, true,
                                           QStringLiteral(".fr3"));
    if (cbTemplate->count() > 0)
        cbTemplate->setCurrentIndex(0);
}

void TfrmMain::imgRefreshTemplateClick()
{
    BindTemplateComboBox();
}

void TfrmMain::cbTemplateChange()
{
    IniHelper::Write(ConfigKeys::ReceiptTemplateIndex, cbTemplate->currentIndex());
}

void TfrmMain::PrintReceipt(bool Preview)
{
    // The file the entry was listed from; before the folder is read the box
    // holds the standard names, each naming its file.
    QString file = cbTemplate->currentData(SearchFileHelper::PathRole).toString();
    if (file.isEmpty())
        file = ReceiptPrintJob::TemplatePath(cbTemplate->currentText());
    ReceiptPrintJob::Run(this, SelectedReceiptNO(), file, Preview);
}

void TfrmMain::ShowReceiptNO(const QString& number)
{
    edtReceiptNO->setText(number);
    // The working number follows the box even when the text did not change.
    edtReceiptNOChange();
}

void TfrmMain::edtReceiptNOChange()
{
    lblReceiptNO->setText(edtReceiptNO->text());
}

void TfrmMain::edtReceiptNOClick()
{
    ShowReceiptNO(GlobalHelper::GetNextReceiptNO());
}

void TfrmMain::edtReceiptNODblClick()
{
    ShowReceiptNOWindow();
}

QString TfrmMain::WorkingReceiptNO() const
{
    return lblReceiptNO->text();
}

void TfrmMain::edtTotalMoneyChange()
{
    double total = 0;
    if (!GlobalHelper::ParseNumber(edtTotalMoney->text(), &total))
        return;
    edtTotalMoneyBig->setText(GlobalHelper::MoneyToCapitals(total));
}

// A drop-down list keeps a stored value that is no longer among its names,
// so that saving the receipt again does not lose it.
void TfrmMain::SelectListedItem(QComboBox* combo, const QString& text)
{
    ADOHelper::SetComboBoxItemIndex(combo, text);
    if (combo->currentIndex() < 0 && !combo->isEditable() && !text.isEmpty()) {
        combo->addItem(text);
        combo->setCurrentIndex(combo->count() - 1);
    }
}

// ---------------------------------------------------------------------------
// Line grid and product picker

void TfrmMain::ClearReceiptInput()
{
    sgAdd->discardOpenEditor();
    HidePicker();
    const QDateTime now = Clock::Now();
    deReceiptDate->setDate(now.date());
    tpReceiptTime->setTime(now.time());
    edtTotalMoney->setText(QStringLiteral("0.00"));
    edtTotalMoneyChange();
    lblReceiptNO->setText(edtReceiptNO->text());
    cbRemarkMain->setCurrentIndex(-1);
    cbRemarkMain->setEditText(QString());
    sgAdd->clearAllLines();
    sgAdd->setCurrentCell(0, TLineGrid::ColName);
    sgAdd->scrollToTop();
    FocusPayingParty();
}

void TfrmMain::btnCleanClick()
{
    ClearReceiptInput();
}

void TfrmMain::mnCleanSGInputClick()
{
    sgAdd->discardOpenEditor();
    const int row = sgAdd->currentRow();
    if (row < 0)
        return;
    sgAdd->clearLine(row);
    GlobalHelper::CalcReceiptTotal(sgAdd, row, sgAdd->currentColumn(), edtTotalMoney);
}

void TfrmMain::mnCleanSGAllInputClick()
{
    sgAdd->discardOpenEditor();
    sgAdd->clearAllLines();
    GlobalHelper::CalcReceiptTotal(sgAdd, sgAdd->currentRow(), sgAdd->currentColumn(), edtTotalMoney);
}

bool TfrmMain::sgAddKeyDown(QKeyEvent* event)
{
    const bool pickerShown = sgSelectProduct->isVisible();
    if (isEnter(event)) {
        EnterInGrid();
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        HidePicker();
        return false;
    }
    if (pickerShown && sgAdd->currentColumn() == TLineGrid::ColName &&
        (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        const int count = sgSelectProductModel->rowCount();
        if (count == 0)
            return true;
        const QModelIndex current = sgSelectProduct->currentIndex();
        int row = current.isValid() ? current.row() : -1;
        row = event->key() == Qt::Key_Down ? qMin(row + 1, count - 1) : qMax(row - 1, 0);
        const QModelIndex next = sgSelectProductModel->index(row, 0);
        sgSelectProduct->setCurrentIndex(next);
        sgSelectProduct->scrollTo(next);
        if (row == count - 1 && sgSelectProductModel->canFetchMore(QModelIndex()))
            sgSelectProductModel->fetchMore(QModelIndex());
        return true;
    }
    return false;
}

void TfrmMain::EnterInGrid()
{
    const int row = sgAdd->currentRow();
    const int column = sgAdd->currentColumn();
    if (row < 0)
        return;
    sgAdd->commitOpenEditor();
    if (column == TLineGrid::ColName) {
        const QString shown = sgAdd->cellText(row, column);
        // The picker answers the text the cell shows now, however it came.
        if (sgSelectProduct->isVisible() && !sgSelectProductModel->answers(shown))
            SearchProducts(shown);
        const bool offered = sgSelectProduct->isVisible() && sgSelectProductModel->productCount() > 0 &&
                             sgSelectProduct->currentIndex().isValid();
        switch (LineEntry::OnNameEnter(shown, offered)) {
        case LineEntry::NameEnter::LeaveGrid:
            LeaveGridDown();
            return;
        case LineEntry::NameEnter::TakeProduct:
            if (!TakeProduct())
                return;
            break;
        case LineEntry::NameEnter::KeepTyped:
            HidePicker();
            break;
        }
    }
    sgAdd->discardOpenEditor();
    const std::optional<LineEntry::Cell> next = LineEntry::NextOnEnter(row, column);
    if (!next) {
        LeaveGridDown();
        return;
    }
    sgAdd->editCell(next->row, next->column);
}

void TfrmMain::LeaveGridDown()
{
    sgAdd->discardOpenEditor();
    HidePicker();
    cbRemarkMain->setFocus(Qt::TabFocusReason);
}

void TfrmMain::sgAddKeyUp(QKeyEvent* event)
{
    // An open editor reports its changes itself (sgAddTextEdited); this is
    // for text that reached a cell without one.
    if (!isTypingKey(event) || sgAdd->openEditor())
        return;
    const int row = sgAdd->currentRow();
    const int column = sgAdd->currentColumn();
    if (row < 0)
        return;
    if (column == TLineGrid::ColName) {
        SearchProducts(sgAdd->cellText(row, column));
        ShowPicker();
    } else if (column == TLineGrid::ColQuantity || column == TLineGrid::ColPrice) {
        GlobalHelper::CalcReceiptTotal(sgAdd, row, column, edtTotalMoney);
    }
}

void TfrmMain::sgAddTextEdited(int row, int column, const QString& text)
{
    if (column != TLineGrid::ColName && column != TLineGrid::ColQuantity && column != TLineGrid::ColPrice)
        return;
    // The cell holds what its editor shows: the amounts follow it, and Esc
    // keeps the typed name.
    sgAdd->commitOpenEditor();
    if (column == TLineGrid::ColName && row == sgAdd->currentRow()) {
        SearchProducts(text);
        ShowPicker();
    }
}

void TfrmMain::sgAddCellLeft(int row, int column)
{
    if (column != TLineGrid::ColPrice)
        return;
    // A price is kept in cents; the line's amount is that of the price shown.
    const QString typed = sgAdd->cellText(row, column);
    const QString kept = GlobalHelper::PriceInCents(typed);
    if (kept == typed)
        return;
    sgAdd->setCellText(row, column, kept);
    GlobalHelper::CalcReceiptTotal(sgAdd, row, column, edtTotalMoney);
}

void TfrmMain::sgAddCellEdited(int row, int column)
{
    // Also text that arrived without a key (pasted with the mouse) counts.
    if (column == TLineGrid::ColQuantity || column == TLineGrid::ColPrice)
        GlobalHelper::CalcReceiptTotal(sgAdd, row, column, edtTotalMoney);
}

void TfrmMain::sgAddClickCell(int row, int column)
{
    if (row < 0)
        return;
    if (column == TLineGrid::ColName) {
        SearchProducts(sgAdd->cellText(row, column));
        ShowPicker();
    } else {
        HidePicker();
    }
}

void TfrmMain::SearchProducts(const QString& text)
{
    sgSelectProductModel->search(text);
    if (sgSelectProductModel->rowCount() > 0) {
        sgSelectProduct->setCurrentIndex(sgSelectProductModel->index(0, 0));
        sgSelectProduct->scrollToTop();
    }
}

void TfrmMain::ShowPicker()
{
    const int row = qMax(sgAdd->currentRow(), 0);
    const QRect cell = sgAdd->visualRect(sgAdd->model()->index(row, TLineGrid::ColName));
    const QPoint below = sgAdd->viewport()->mapTo(this, cell.bottomLeft());
    const QPoint above = sgAdd->viewport()->mapTo(this, cell.topLeft());
    // Wide enough for all six columns; as high as its rows, at most ten rows.
    const int frame = 2 * sgSelectProduct->frameWidth();
    const int rowHeight = sgSelectProduct->verticalHeader()->defaultSectionSize();
    const int shownRows = qBound(1, sgSelectProductModel->productCount(), PickerVisibleRows - 1);
    const int height = sgSelectProduct->horizontalHeader()->height() + shownRows * rowHeight + frame;
    const int width = sgSelectProduct->horizontalHeader()->length() + frame +
                      (sgSelectProductModel->productCount() > PickerVisibleRows - 1
                           ? sgSelectProduct->verticalScrollBar()->sizeHint().width()
                           : 0);
    // Under the line being typed; above it when the window ends first.
    int top = below.y() + 1;
    if (top + height > this->height() && above.y() - height >= 0)
        top = above.y() - height;
    sgSelectProduct->setGeometry(14, top, qMax(width, PickerWidth), height);
    sgSelectProduct->show();
    sgSelectProduct->raise();
}

void TfrmMain::HidePicker()
{
    if (sgSelectProduct)
        sgSelectProduct->hide();
}

void TfrmMain::sgSelectProductClick()
{
    TakeProduct();
    sgAdd->setFocus();
}

bool TfrmMain::TakeProduct()
{
    const QModelIndex current = sgSelectProduct->currentIndex();
    if (!current.isValid() || sgSelectProductModel->productCount() == 0)
        return false;
    const ProductRow product = sgSelectProductModel->product(current.row());
    if (product.name.isEmpty() || product.name == QStringLiteral("名称及规格"))
        return false;
    const int row = sgAdd->currentRow();
    if (row < 0)
        return false;
    double price = 0;
    if (!GlobalHelper::ParseNumber(product.price, &price)) {
        ADOHelper::ShowErrorBox(GlobalHelper::NotANumberMessage(product.price));
        return false;
    }
    sgAdd->discardOpenEditor();
    const QString priceText = GlobalHelper::FormatMoney(price);
    sgAdd->setCellText(row, TLineGrid::ColName, product.name);
    sgAdd->setCellText(row, TLineGrid::ColUnit, product.unit);
    sgAdd->setCellText(row, TLineGrid::ColQuantity, QStringLiteral("1"));
    sgAdd->setCellText(row, TLineGrid::ColPrice, priceText);
    sgAdd->setCellText(row, TLineGrid::ColAmount, priceText);
    sgAdd->setCellText(row, TLineGrid::ColRemark, product.remark);
    HidePicker();
    GlobalHelper::CalcReceiptTotal(sgAdd, row, TLineGrid::ColName, edtTotalMoney);
    return true;
}

// ---------------------------------------------------------------------------
// Saving, opening and deleting receipts

bool TfrmMain::CheckReceiptInput()
{
    const QString text = edtTotalMoney->text().trimmed();
    double total = 0;
    if (!GlobalHelper::ParseNumber(text, &total)) {
        ADOHelper::ShowErrorBox(GlobalHelper::NotANumberMessage(text));
        return false;
    }
    const QString t = GlobalHelper::FormatMoney(total);
    if (t == QStringLiteral("0.00")) {
        ADOHelper::ShowErrorBox(QStringLiteral("总金额不能为: ") + t + QStringLiteral("\r\r") +
                                QStringLiteral("无收据内容可保存！"));
        return false;
    }
    return true;
}

Receipt TfrmMain::CollectReceipt(const QString& receiptNO) const
{
    Receipt receipt;
    ReceiptHeader& h = receipt.header;
    h.receiptNO = receiptNO;
    const QTime time = tpReceiptTime->time();
    h.date = QDateTime(deReceiptDate->date(), QTime(time.hour(), time.minute(), time.second()));
    h.payUnit = cbPayUnit->currentText();
    h.payUnitPhone = edtPayUnitPhone->text();
    h.payUnitAddress = edtPayUnitAddress->text();
    h.payType = cbPayType->currentText();
    h.accountant = cbAccountant->currentText();
    h.payee = cbPayee->currentText();
    double total = 0;
    GlobalHelper::ParseNumber(edtTotalMoney->text(), &total);
    h.totalMoney = GlobalHelper::FormatMoney(total);
    h.totalMoneyBig = edtTotalMoneyBig->text();
    h.remark = cbRemarkMain->currentText();
    for (int r = 0; r < sgAdd->rowCount(); ++r) {
        if (sgAdd->cellText(r, TLineGrid::ColAmount).isEmpty())
            continue;
        ReceiptLine line;
        line.product = sgAdd->cellText(r, TLineGrid::ColName).trimmed();
        line.unit = sgAdd->cellText(r, TLineGrid::ColUnit).trimmed();
        line.quantity = sgAdd->cellText(r, TLineGrid::ColQuantity).trimmed();
        line.price = sgAdd->cellText(r, TLineGrid::ColPrice).trimmed();
        line.subTotal = sgAdd->cellText(r, TLineGrid::ColAmount).trimmed();
        line.remark = sgAdd->cellText(r, TLineGrid::ColRemark).trimmed();
        receipt.lines << line;
    }
    return receipt;
}

void TfrmMain::btnAddClick()
{
    sgAdd->commitOpenEditor();
    if (!CheckReceiptInput())
        return;
    const QString wanted = WorkingReceiptNO();
    const ReceiptStore::SaveOutcome outcome = ReceiptStore::SaveNewReceipt(CollectReceipt(wanted));
    switch (outcome.result) {
    case ReceiptStore::SaveResult::Saved:
        break;
    case ReceiptStore::SaveResult::InvalidNumber:
        ADOHelper::ShowErrorBox(GlobalHelper::NotANumberMessage(outcome.badText));
        return;
    case ReceiptStore::SaveResult::AmountMismatch:
        ADOHelper::ShowErrorBox(AmountMismatchMessage(outcome.badLine));
        return;
    case ReceiptStore::SaveResult::NumberRuleBroken:
        ADOHelper::ShowErrorBox(NumberRuleBrokenMessage);
        return;
    case ReceiptStore::SaveResult::NumberTaken:
    case ReceiptStore::SaveResult::NotFound:
    case ReceiptStore::SaveResult::ChangedMeanwhile:
    case ReceiptStore::SaveResult::StoreError:
        return; // the data layer has reported it; the editor keeps its content
    }
    if (outcome.receiptNO.compare(wanted, Qt::CaseSensitive) != 0) {
        ShowReceiptNO(outcome.receiptNO);
        ADOHelper::ShowHintBox(QStringLiteral("收据编号 ") + wanted +
                               QStringLiteral(" 已被使用，本张收据已保存为: ") + outcome.receiptNO);
    }
    ShowSavedReceipt(outcome.receiptNO);
    ShowReceiptNO(GlobalHelper::GetNextReceiptNO());
    // The editor's content is stored and cleared: a receipt opened before is
    // no longer in it, so 修改收据 must not write over that receipt.
    SetOpenedReceipt(QString());
    ClearReceiptInput();
}

void TfrmMain::btnEditClick()
{
    sgAdd->commitOpenEditor();
    if (m_openedNO.isEmpty())
        return;
    if (!CheckReceiptInput())
        return;
    // A change keeps the receipt's own number, whatever the number box shows now.
    const ReceiptStore::SaveOutcome outcome =
        ReceiptStore::ReplaceReceipt(m_openedNO, m_openedVersion, CollectReceipt(m_openedNO));
    switch (outcome.result) {
    case ReceiptStore::SaveResult::Saved:
        break;
    case ReceiptStore::SaveResult::InvalidNumber:
        ADOHelper::ShowErrorBox(GlobalHelper::NotANumberMessage(outcome.badText));
        return;
    case ReceiptStore::SaveResult::AmountMismatch:
        ADOHelper::ShowErrorBox(AmountMismatchMessage(outcome.badLine));
        return;
    case ReceiptStore::SaveResult::NotFound:
        ADOHelper::ShowErrorBox(QStringLiteral("要修改的收据 ") + m_openedNO +
                                QStringLiteral(" 已不存在（可能已被删除），修改未保存。\r\r") +
                                QStringLiteral("录入的内容仍在，可用【添加收据】保存为新收据。"));
        SetOpenedReceipt(QString());
        return;
    case ReceiptStore::SaveResult::ChangedMeanwhile:
        ADOHelper::ShowErrorBox(QStringLiteral("要修改的收据 ") + m_openedNO +
                                QStringLiteral(" 在打开之后已被修改（可能是在另一台电脑上），本次修改未保存。\r\r") +
                                QStringLiteral("录入的内容仍在：可重新打开该收据查看修改后的内容，"
                                               "或用【添加收据】保存为新收据。"));
        SetOpenedReceipt(QString());
        return;
    case ReceiptStore::SaveResult::NumberTaken:
        ADOHelper::ShowErrorBox(QStringLiteral("收据编号 ") + outcome.receiptNO +
                                QStringLiteral(" 已被另一张收据使用，修改未保存。"));
        return;
    case ReceiptStore::SaveResult::NumberRuleBroken:
        ADOHelper::ShowErrorBox(NumberRuleBrokenMessage);
        return;
    case ReceiptStore::SaveResult::StoreError:
        return;
    }
    ShowSavedReceipt(outcome.receiptNO);
    ShowReceiptNO(GlobalHelper::GetNextReceiptNO());
    SetOpenedReceipt(QString());
    ClearReceiptInput();
}

QString TfrmMain::AmountMismatchMessage(int lineIndex) const
{
    // The store counts only the lines with an amount; the user counts the grid's rows.
    int row = -1;
    for (int r = 0, k = 0; r < sgAdd->rowCount() && row < 0; ++r) {
        if (!sgAdd->cellText(r, TLineGrid::ColAmount).isEmpty() && k++ == lineIndex)
            row = r;
    }
    if (row < 0)
        return QStringLiteral("收据行的金额与数量 × 单价不符，收据未保存。");
    return QStringLiteral(
               "第 %1 行的金额 %2 不等于数量 %3 × 单价 %4，收据未保存。\r\r请重新输入该行的数量或单价。")
        .arg(row + 1)
        .arg(sgAdd->cellText(row, TLineGrid::ColAmount), sgAdd->cellText(row, TLineGrid::ColQuantity),
             sgAdd->cellText(row, TLineGrid::ColPrice));
}

void TfrmMain::sgListDblClick()
{
    LoadReceiptIntoEditor();
}

bool TfrmMain::AllowedForAdminOnly() const
{
    if (GlobalHelper::CurrentPower == GlobalHelper::PowerAdmin)
        return true;
    ADOHelper::ShowHintBox(AdminOnlyMessage);
    return false;
}

QString TfrmMain::SelectedReceiptNO() const
{
    const int row = sgList->currentIndex().row();
    if (row < 0 || !sgList->selectionModel()->isRowSelected(row, QModelIndex()))
        return QString();
    return sgListModel->receiptNO(row);
}

void TfrmMain::LoadReceiptIntoEditor()
{
    if (!AllowedForAdminOnly())
        return;
    const QString number = SelectedReceiptNO();
    if (number.isEmpty())
        return;
    // Read back from the store by number rather than from the list's cells.
    const std::optional<Receipt> stored = ReceiptStore::LoadReceipt(number);
    if (!stored) {
        ADOHelper::ShowHintBox(QStringLiteral("收据 ") + number + QStringLiteral(" 已不存在。"));
        LoadReceiptList();
        return;
    }
    const ReceiptHeader& h = stored->header;

    SetOpenedReceipt(h.receiptNO, stored->version);
    ClearReceiptInput();
    ShowReceiptNO(h.receiptNO);
    deReceiptDate->setDate(h.date.date());
    tpReceiptTime->setTime(h.date.time());
    ShowPartyContact(h.payUnitPhone, h.payUnitAddress);
    // The receipt's own phone and address stay: no look-up in the paying-party list.
    m_quietPayUnit = true;
    ADOHelper::SetComboBoxItemIndex(cbPayUnit, h.payUnit);
    m_quietPayUnit = false;
    edtTotalMoney->setText(h.totalMoney);
    SelectListedItem(cbPayType, h.payType);
    SelectListedItem(cbAccountant, h.accountant);
    SelectListedItem(cbPayee, h.payee);
    ADOHelper::SetComboBoxItemIndex(cbRemarkMain, h.remark);

    const int count = qMin<int>(stored->lines.size(), TLineGrid::LineCount);
    for (int r = 0; r < count; ++r) {
        const ReceiptLine& line = stored->lines.at(r);
        sgAdd->setCellText(r, TLineGrid::ColName, line.product);
        sgAdd->setCellText(r, TLineGrid::ColUnit, line.unit);
        sgAdd->setCellText(r, TLineGrid::ColQuantity, line.quantity);
        sgAdd->setCellText(r, TLineGrid::ColPrice, line.price);
        sgAdd->setCellText(r, TLineGrid::ColAmount, line.subTotal);
        sgAdd->setCellText(r, TLineGrid::ColRemark, line.remark);
    }
}

void TfrmMain::mnDeleteReceiptClick()
{
    if (!AllowedForAdminOnly())
        return;
    const QString number = SelectedReceiptNO();
    if (number.isEmpty())
        return;
    ReceiptStore::DeleteReceipt(number);
    // Later commands work on what the number box shows, never on the deleted number.
    lblReceiptNO->setText(edtReceiptNO->text());
    LoadReceiptList();
}

void TfrmMain::mnDeleteAllReceiptClick()
{
    if (!AllowedForAdminOnly())
        return;
    if (sgListModel->receiptCount() == 0)
        return;
    if (!ADOHelper::ShowConfirmBox(DeleteAllQuestion))
        return;
    ReceiptStore::DeleteReceiptsInPeriod(sgListModel->listedPeriod());
    lblReceiptNO->setText(edtReceiptNO->text());
    LoadReceiptList();
}

// ---------------------------------------------------------------------------
// Receipt list

bool TfrmMain::LoadReceiptList()
{
    const QString picked = SelectedReceiptNO();
    sgListModel->setFilter(static_cast<ReceiptListFilter>(qBound(0, cbListFilter->currentIndex(), 3)));
    const bool ok = sgListModel->reload();
    gbList->setTitle(QStringLiteral("收据总数: ") + QString::number(sgListModel->receiptCount()));
    SelectListedReceipt(picked);
    return ok;
}

void TfrmMain::SelectListedReceipt(const QString& receiptNO)
{
    // Only a receipt the user picked (or just saved) is ever the selected one;
    // a fresh list never puts another receipt in its place.
    for (int row = 0; !receiptNO.isEmpty() && row < sgListModel->rowCount(); ++row) {
        if (sgListModel->receiptNO(row) == receiptNO) {
            sgList->setCurrentIndex(sgListModel->index(row, 1));
            return;
        }
    }
    sgList->selectionModel()->clear();
}

void TfrmMain::ShowSavedReceipt(const QString& receiptNO)
{
    // Back to the list's own order, newest first: the saved receipt is on top.
    QHeaderView* header = sgList->horizontalHeader();
    if (header->sortIndicatorSection() != 0 || header->sortIndicatorOrder() != Qt::DescendingOrder) {
        const QSignalBlocker quiet(header);
        header->setSortIndicator(0, Qt::DescendingOrder);
        sgListModel->setSortOrder(0, Qt::DescendingOrder);
    }
    LoadReceiptList();
    SelectListedReceipt(receiptNO);
}

void TfrmMain::cbListFilterChange()
{
    LoadReceiptList();
    IniHelper::Write(ConfigKeys::ReceiptListFilter, cbListFilter->currentIndex());
}
