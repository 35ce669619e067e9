#include "desk/ReceiptEditor.h"

#include "core/ADOHelper.h"
#include "core/Clock.h"
#include "core/DateTimeBoxes.h"
#include "core/EnterKeyChain.h"
#include "core/GlobalHelper.h"
#include "core/GridLook.h"
#include "core/Icons.h"
#include "core/Money.h"
#include "core/NameBoxes.h"
#include "core/PinyinFilter.h"
#include "core/WindowRegistry.h"
#include "desk/DeskLook.h"
#include "desk/LineEntry.h"
#include "desk/LineGrid.h"
#include "desk/ProductSearchModel.h"
#include "desk/ReceiptNumbering.h"
#include "desk/ReceiptTotals.h"
#include "desk/ufrmReceiptNO.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSqlQuery>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int PickerWidth = 637;
constexpr int PickerVisibleRows = 10;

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

TReceiptEditor::TReceiptEditor(QWidget* parent) : QGroupBox(QStringLiteral("收据编辑"), parent)
{
    setObjectName(QStringLiteral("gbAdd"));
    auto* addLayout = new QVBoxLayout(this);
    addLayout->setContentsMargins(5, 8, 5, 4);
    addLayout->setSpacing(4);

    BuildHeader();
    addLayout->addWidget(pnlAddTop);

    sgAdd = new TLineGrid(this);
    sgAdd->setObjectName(QStringLiteral("sgAdd"));
    GridLook::Apply(sgAdd, GridLook::Selection::Cell, GridLook::Colours::Teal);
    DeskLook::CompactRows(sgAdd);
    // However low the window, the line being typed stays in sight.
    sgAdd->setMinimumHeight(DeskLook::HeaderHeight + DeskLook::RowHeight + 2 * sgAdd->frameWidth());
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

    BuildBottom();
    addLayout->addWidget(pnlAddBotton);

    BuildPicker();
    ConnectSignals();
    InitGrids();

    edtTotalMoney->setText(QStringLiteral("0.00"));
    edtTotalMoneyBig->setText(GlobalHelper::ZeroCapitals);
}

TReceiptEditor::~TReceiptEditor()
{
    // Once shown the picker is a child of the window, which may outlive the editor.
    delete m_picker.data();
    sgSelectProduct = nullptr;
}

// ---------------------------------------------------------------------------
// Building the editor

void TReceiptEditor::BuildHeader()
{
    pnlAddTop = new QWidget(this);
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
    PinyinFilter::Attach(cbPayUnit);
    imgRefreshPayUnit = DeskLook::RefreshImage(pnlAddTop, QStringLiteral("imgRefreshPayUnit"));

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

    top->addWidget(DeskLook::Caption(QStringLiteral("交款单位:"), pnlAddTop), 0, 0);
    top->addWidget(cbPayUnit, 0, 1);
    top->addWidget(imgRefreshPayUnit, 0, 2);
    top->addWidget(DeskLook::Caption(QStringLiteral("收据编号:"), pnlAddTop), 0, 3);
    top->addWidget(edtReceiptNO, 0, 4);
    top->addWidget(lblReceiptNO, 0, 5);
    top->addWidget(DeskLook::Caption(QStringLiteral("开单日期:"), pnlAddTop), 0, 6);
    auto* when = new QHBoxLayout();
    when->setSpacing(4);
    when->addWidget(deReceiptDate);
    when->addWidget(tpReceiptTime);
    top->addLayout(when, 0, 7);
    top->addWidget(DeskLook::Caption(QStringLiteral("联系方式:"), pnlAddTop), 1, 0);
    top->addWidget(edtPayUnitPhone, 1, 1);
    top->addWidget(DeskLook::Caption(QStringLiteral("详细地址:"), pnlAddTop), 1, 3);
    top->addWidget(edtPayUnitAddress, 1, 4, 1, 4);
    top->setColumnStretch(1, 1);
    top->setColumnMinimumWidth(5, 20);
}

void TReceiptEditor::BuildBottom()
{
    // Totals, choices and the commands.
    pnlAddBotton = new QWidget(this);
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
    PinyinFilter::Attach(cbRemarkMain);
    imgRefreshRemarkMain = DeskLook::RefreshImage(pnlAddBotton, QStringLiteral("imgRefreshRemarkMain"));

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
    imgRefreshPayType = DeskLook::RefreshImage(pnlAddBotton, QStringLiteral("imgRefreshPayType"));
    imgRefreshPayee = DeskLook::RefreshImage(pnlAddBotton, QStringLiteral("imgRefreshPayee"));
    imgRefreshAccountant = DeskLook::RefreshImage(pnlAddBotton, QStringLiteral("imgRefreshAccountant"));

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

    bottom->addWidget(DeskLook::Caption(QStringLiteral("收款总额:"), pnlAddBotton), 0, 0);
    bottom->addWidget(edtTotalMoneyBig, 0, 1);
    bottom->addWidget(DeskLook::Caption(QStringLiteral("收款小写:"), pnlAddBotton), 1, 0);
    bottom->addWidget(edtTotalMoney, 1, 1);
    bottom->addWidget(DeskLook::Caption(QStringLiteral("收据备注:"), pnlAddBotton), 2, 0);
    bottom->addWidget(cbRemarkMain, 2, 1);
    bottom->addWidget(imgRefreshRemarkMain, 2, 2);
    bottom->setColumnMinimumWidth(3, 40);
    bottom->addWidget(DeskLook::Caption(QStringLiteral("付款方式:"), pnlAddBotton), 0, 4);
    bottom->addWidget(cbPayType, 0, 5);
    bottom->addWidget(imgRefreshPayType, 0, 6);
    bottom->addWidget(DeskLook::Caption(QStringLiteral("收 款 人:"), pnlAddBotton), 1, 4);
    bottom->addWidget(cbPayee, 1, 5);
    bottom->addWidget(imgRefreshPayee, 1, 6);
    bottom->addWidget(DeskLook::Caption(QStringLiteral("会     计:"), pnlAddBotton), 2, 4);
    bottom->addWidget(cbAccountant, 2, 5);
    bottom->addWidget(imgRefreshAccountant, 2, 6);
    bottom->setColumnStretch(7, 1);
    bottom->addWidget(btnAdd, 0, 8);
    bottom->addWidget(btnEdit, 1, 8);
    bottom->addWidget(btnClean, 2, 8);
}

void TReceiptEditor::BuildPicker()
{
    sgSelectProduct = new QTableView(this);
    m_picker = sgSelectProduct;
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

void TReceiptEditor::ConnectSignals()
{
    connect(btnAdd, &QPushButton::clicked, this, &TReceiptEditor::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TReceiptEditor::btnEditClick);
    connect(btnClean, &QPushButton::clicked, this, &TReceiptEditor::btnCleanClick);
    connect(cbPayUnit, &QComboBox::currentTextChanged, this, &TReceiptEditor::cbPayUnitChange);
    connect(edtTotalMoney, &QLineEdit::textChanged, this, &TReceiptEditor::edtTotalMoneyChange);
    connect(edtReceiptNO, &QLineEdit::textChanged, this, &TReceiptEditor::edtReceiptNOChange);
    connect(pnlAddTop, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { emit headerMenuRequested(pnlAddTop->mapToGlobal(at)); });
    connect(sgAdd, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmAdd->popup(sgAdd->viewport()->mapToGlobal(at)); });
    connect(mnCleanSGInput, &QAction::triggered, this, &TReceiptEditor::mnCleanSGInputClick);
    connect(mnCleanSGAllInput, &QAction::triggered, this, &TReceiptEditor::mnCleanSGAllInputClick);
    connect(sgAdd, &QTableWidget::cellClicked, this, &TReceiptEditor::sgAddClickCell);
    connect(sgAdd, &QTableWidget::currentCellChanged, this, [this](int, int column, int, int) {
        if (column != TLineGrid::ColName)
            HidePicker();
    });
    connect(sgSelectProduct, &QTableView::clicked, this, &TReceiptEditor::sgSelectProductClick);
    connect(imgRefreshPayUnit, &QToolButton::clicked, this, &TReceiptEditor::imgRefreshPayUnitClick);
    connect(imgRefreshPayType, &QToolButton::clicked, this, &TReceiptEditor::imgRefreshPayTypeClick);
    connect(imgRefreshPayee, &QToolButton::clicked, this, &TReceiptEditor::imgRefreshPayeeClick);
    connect(imgRefreshAccountant, &QToolButton::clicked, this, &TReceiptEditor::imgRefreshAccountantClick);
    connect(imgRefreshRemarkMain, &QToolButton::clicked, this, &TReceiptEditor::imgRefreshRemarkMainClick);
    ConnectKeyboard();
}

void TReceiptEditor::ConnectKeyboard()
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
        auto* store = new QShortcut(QKeySequence(key), this);
        store->setContext(Qt::WidgetWithChildrenShortcut);
        connect(store, &QShortcut::activated, this, &TReceiptEditor::StoreFromKeyboard);
    }
}

void TReceiptEditor::StoreFromKeyboard()
{
    // The command of the editor's mode: a stored receipt open for change is
    // changed, anything else is stored as a new receipt.
    QPushButton* command = m_openedNO.isEmpty() ? btnAdd : btnEdit;
    if (command->isEnabled() && command->isVisible())
        command->click();
}

void TReceiptEditor::SetOpenedReceipt(const QString& receiptNO, qint64 version)
{
    m_openedNO = receiptNO;
    m_openedVersion = version;
    btnEdit->setEnabled(!receiptNO.isEmpty());
    btnEdit->setDefault(!receiptNO.isEmpty());
    btnAdd->setDefault(receiptNO.isEmpty());
}

void TReceiptEditor::InitGrids()
{
    sgAdd->InitLines();
    GridLook::SetColumnWidths(sgSelectProduct, {50, 100, 300, 70, 100, 100});
}

// ---------------------------------------------------------------------------
// Life of the editor

void TReceiptEditor::FormShow()
{
    PlacePickerInWindow();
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
    InitGrids();

    // The receipt-number window is made after the editor: look for it now.
    if (auto* numbers = qobject_cast<TfrmReceiptNO*>(WindowRegistry::Find(TfrmReceiptNO::MenuCaption))) {
        connect(numbers, &TfrmReceiptNO::receiptNOSaved, this, &TReceiptEditor::edtReceiptNOClick,
                Qt::UniqueConnection);
        m_connectedReceiptNOWindow = numbers;
    }
    sgAdd->setCurrentCell(0, TLineGrid::ColName);
    FocusPayingParty();
}

void TReceiptEditor::PlacePickerInWindow()
{
    QWidget* host = window();
    if (sgSelectProduct->parentWidget() != host)
        sgSelectProduct->setParent(host);
}

void TReceiptEditor::FocusPayingParty()
{
    cbPayUnit->setFocus(Qt::OtherFocusReason);
    // The party carries over; typing a new one replaces it.
    if (QLineEdit* line = cbPayUnit->lineEdit())
        line->selectAll();
}

void TReceiptEditor::showEvent(QShowEvent* event)
{
    QGroupBox::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TReceiptEditor::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    if (sgSelectProduct->isVisible())
        ShowPicker();
}

void TReceiptEditor::keyPressEvent(QKeyEvent* event)
{
    // Enter in a box that does not use the key runs the default command.
    if (isEnter(event)) {
        StoreFromKeyboard();
        event->accept();
        return;
    }
    QGroupBox::keyPressEvent(event);
}

bool TReceiptEditor::eventFilter(QObject* watched, QEvent* event)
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
    return QGroupBox::eventFilter(watched, event);
}

void TReceiptEditor::ShowReceiptNOWindow()
{
    auto* window = qobject_cast<TfrmReceiptNO*>(WindowRegistry::Find(TfrmReceiptNO::MenuCaption));
    if (!window) {
        if (!m_ownReceiptNOWindow)
            m_ownReceiptNOWindow = new TfrmReceiptNO(this->window());
        window = m_ownReceiptNOWindow;
    }
    if (m_connectedReceiptNOWindow != window) {
        connect(window, &TfrmReceiptNO::receiptNOSaved, this, &TReceiptEditor::edtReceiptNOClick,
                Qt::UniqueConnection);
        m_connectedReceiptNOWindow = window;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

// ---------------------------------------------------------------------------
// Header boxes

void TReceiptEditor::BindPayUnits()
{
    m_quietPayUnit = true;
    GlobalHelper::BindNameCombo(QStringLiteral("tb_PayUnit"), cbPayUnit);
    m_quietPayUnit = false;
}

void TReceiptEditor::cbPayUnitChange()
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

void TReceiptEditor::ShowPartyContact(const QString& phone, const QString& address)
{
    edtPayUnitPhone->setText(phone);
    edtPayUnitAddress->setText(address);
    m_partyPhone = phone;
    m_partyAddress = address;
}

void TReceiptEditor::imgRefreshPayUnitClick()
{
    BindPayUnits();
    cbPayUnitChange();
}

void TReceiptEditor::imgRefreshPayTypeClick()
{
    GlobalHelper::BindNameCombo(QStringLiteral("tb_PayType"), cbPayType);
}
void TReceiptEditor::imgRefreshPayeeClick()
{
    GlobalHelper::BindNameCombo(QStringLiteral("tb_Payee"), cbPayee);
}
void TReceiptEditor::imgRefreshAccountantClick()
{
    GlobalHelper::BindNameCombo(QStringLiteral("tb_Accountant"), cbAccountant);
}
void TReceiptEditor::imgRefreshRemarkMainClick()
{
    GlobalHelper::BindNameCombo(QStringLiteral("tb_Remark"), cbRemarkMain);
}

void TReceiptEditor::ShowReceiptNO(const QString& number)
{
    edtReceiptNO->setText(number);
    // The working number follows the box even when the text did not change.
    edtReceiptNOChange();
}

void TReceiptEditor::edtReceiptNOChange()
{
    lblReceiptNO->setText(edtReceiptNO->text());
}

void TReceiptEditor::edtReceiptNOClick()
{
    ShowReceiptNO(GlobalHelper::GetNextReceiptNO());
}

void TReceiptEditor::edtReceiptNODblClick()
{
    ShowReceiptNOWindow();
}

QString TReceiptEditor::WorkingReceiptNO() const
{
    return lblReceiptNO->text();
}

void TReceiptEditor::FollowNumberBox()
{
    lblReceiptNO->setText(edtReceiptNO->text());
}

void TReceiptEditor::edtTotalMoneyChange()
{
    double total = 0;
    if (!GlobalHelper::ParseNumber(edtTotalMoney->text(), &total))
        return;
    edtTotalMoneyBig->setText(GlobalHelper::MoneyToCapitals(total));
}

// A drop-down list keeps a stored value that is no longer among its names,
// so that saving the receipt again does not lose it.
void TReceiptEditor::SelectListedItem(QComboBox* combo, const QString& text)
{
    ADOHelper::SetComboBoxItemIndex(combo, text);
    if (combo->currentIndex() < 0 && !combo->isEditable() && !text.isEmpty()) {
        combo->addItem(text);
        combo->setCurrentIndex(combo->count() - 1);
    }
}

// ---------------------------------------------------------------------------
// Line grid and product picker

void TReceiptEditor::ClearReceiptInput()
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

void TReceiptEditor::btnCleanClick()
{
    ClearReceiptInput();
}

void TReceiptEditor::mnCleanSGInputClick()
{
    sgAdd->discardOpenEditor();
    const int row = sgAdd->currentRow();
    if (row < 0)
        return;
    sgAdd->clearLine(row);
    GlobalHelper::CalcReceiptTotal(sgAdd, row, sgAdd->currentColumn(), edtTotalMoney);
}

void TReceiptEditor::mnCleanSGAllInputClick()
{
    sgAdd->discardOpenEditor();
    sgAdd->clearAllLines();
    GlobalHelper::CalcReceiptTotal(sgAdd, sgAdd->currentRow(), sgAdd->currentColumn(), edtTotalMoney);
}

bool TReceiptEditor::sgAddKeyDown(QKeyEvent* event)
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

void TReceiptEditor::EnterInGrid()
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

void TReceiptEditor::LeaveGridDown()
{
    sgAdd->discardOpenEditor();
    HidePicker();
    cbRemarkMain->setFocus(Qt::TabFocusReason);
}

void TReceiptEditor::sgAddKeyUp(QKeyEvent* event)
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

void TReceiptEditor::sgAddTextEdited(int row, int column, const QString& text)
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

void TReceiptEditor::sgAddCellLeft(int row, int column)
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

void TReceiptEditor::sgAddCellEdited(int row, int column)
{
    // Also text that arrived without a key (pasted with the mouse) counts.
    if (column == TLineGrid::ColQuantity || column == TLineGrid::ColPrice)
        GlobalHelper::CalcReceiptTotal(sgAdd, row, column, edtTotalMoney);
}

void TReceiptEditor::sgAddClickCell(int row, int column)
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

void TReceiptEditor::SearchProducts(const QString& text)
{
    sgSelectProductModel->search(text);
    if (sgSelectProductModel->rowCount() > 0) {
        sgSelectProduct->setCurrentIndex(sgSelectProductModel->index(0, 0));
        sgSelectProduct->scrollToTop();
    }
}

void TReceiptEditor::ShowPicker()
{
    PlacePickerInWindow();
    QWidget* host = sgSelectProduct->parentWidget();
    const int row = qMax(sgAdd->currentRow(), 0);
    const QRect cell = sgAdd->visualRect(sgAdd->model()->index(row, TLineGrid::ColName));
    const QPoint below = sgAdd->viewport()->mapTo(host, cell.bottomLeft());
    const QPoint above = sgAdd->viewport()->mapTo(host, cell.topLeft());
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
    if (top + height > host->height() && above.y() - height >= 0)
        top = above.y() - height;
    sgSelectProduct->setGeometry(14, top, qMax(width, PickerWidth), height);
    sgSelectProduct->show();
    sgSelectProduct->raise();
}

void TReceiptEditor::HidePicker()
{
    if (sgSelectProduct)
        sgSelectProduct->hide();
}

void TReceiptEditor::sgSelectProductClick()
{
    TakeProduct();
    sgAdd->setFocus();
}

bool TReceiptEditor::TakeProduct()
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
// Storing and opening receipts

bool TReceiptEditor::CheckReceiptInput()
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

Receipt TReceiptEditor::CollectReceipt(const QString& receiptNO) const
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

void TReceiptEditor::btnAddClick()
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
    emit receiptStored(outcome.receiptNO);
    ShowReceiptNO(GlobalHelper::GetNextReceiptNO());
    // The editor's content is stored and cleared: a receipt opened before is
    // no longer in it, so 修改收据 must not write over that receipt.
    SetOpenedReceipt(QString());
    ClearReceiptInput();
}

void TReceiptEditor::btnEditClick()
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
    emit receiptStored(outcome.receiptNO);
    ShowReceiptNO(GlobalHelper::GetNextReceiptNO());
    SetOpenedReceipt(QString());
    ClearReceiptInput();
}

QString TReceiptEditor::AmountMismatchMessage(int lineIndex) const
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

void TReceiptEditor::OpenReceipt(const Receipt& stored)
{
    const ReceiptHeader& h = stored.header;
    SetOpenedReceipt(h.receiptNO, stored.version);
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

    const int count = qMin<int>(stored.lines.size(), TLineGrid::LineCount);
    for (int r = 0; r < count; ++r) {
        const ReceiptLine& line = stored.lines.at(r);
        sgAdd->setCellText(r, TLineGrid::ColName, line.product);
        sgAdd->setCellText(r, TLineGrid::ColUnit, line.unit);
        sgAdd->setCellText(r, TLineGrid::ColQuantity, line.quantity);
        sgAdd->setCellText(r, TLineGrid::ColPrice, line.price);
        sgAdd->setCellText(r, TLineGrid::ColAmount, line.subTotal);
        sgAdd->setCellText(r, TLineGrid::ColRemark, line.remark);
    }
}
