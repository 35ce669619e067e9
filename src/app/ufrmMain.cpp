/*
 * Builds and runs the main window: a vertical splitter with the receipt editor above the receipt
 * list, the template choice and print buttons placed in the list's bar, and a menu bar whose
 * entries open other windows by caption. The constructor builds and connects everything, then
 * calls FormCreate for the size and the stored window state. Each show made by the program calls
 * FormShow, which fills the user label and the template box and then divides the splitter's
 * height. Menu entries are visible only when a window with their caption is registered, and a
 * click dispatches on that caption. The window state and the template index are written to the ini
 * file as they change.
 */
#include "app/ufrmMain.h"

#include "core/ADOHelper.h"
#include "core/ConfigKeys.h"
#include "core/DataLocation.h"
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
#include "desk/DeskLook.h"
#include "desk/ReceiptDesk.h"
#include "desk/ReceiptEditor.h"
#include "desk/ReceiptList.h"
#include "desk/ufrmReceiptNO.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/SkinManager.h"
#include "maintenance/ufrmDatabaseBackup.h"
#include "printing/ReceiptPrintJob.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// This caption is compared in DispatchMenu and handled there before WindowRegistry::Show is
// reached.
const QString CaptionOpenBackupFolder = QStringLiteral("打开备份目录");
// At the window's first size (995 x 682) the list shows this many receipts.
constexpr int ListedRowsAtStart = 10;

// Removes every '&' shortcut marker, so "&File" becomes "File". That plain text is what gets
// compared with registered window captions.
QString plainCaption(const QAction* action)
{
    QString text = action->text();
    return text.remove(QLatin1Char('&'));
}

} // namespace

// The order matters here. BuildMenus creates btnCalculator before it is connected,
// BuildPrintControls must run before AddToBar receives its widgets, and FormCreate runs last, once
// everything exists.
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
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(5, 5, 5, 5);
    outer->setSpacing(0);
    spltr1 = new QSplitter(Qt::Vertical, central);
    spltr1->setObjectName(QStringLiteral("spltr1"));
    spltr1->setHandleWidth(8);
    spltr1->setChildrenCollapsible(false);
    outer->addWidget(spltr1);

    gbAdd = new TReceiptEditor(spltr1);
    // Made before the list, so that Tab reaches them before the list's own boxes.
    BuildPrintControls(central);
    gbList = new TReceiptList(spltr1);
    // The template choice goes ahead of the list's filter, and the print buttons go at the end of
    // its bar.
    gbList->AddToBar(m_templateChoice, TReceiptList::BarPlace::BeforeFilter);
    gbList->AddToBar(m_printButtons, TReceiptList::BarPlace::AtEnd);
    spltr1->addWidget(gbAdd);
    spltr1->addWidget(gbList);
    // A larger window gives its room to the editor's lines; the list keeps
    // the height it was given (ShareEditorAndList) until the splitter moves.
    spltr1->setStretchFactor(0, 1);
    spltr1->setStretchFactor(1, 0);

    // Wires the editor and the list to each other.
    ReceiptDesk::Connect(gbAdd, gbList);
    connect(gbList, &TReceiptList::printRequested, this, &TfrmMain::PrintReceiptNO);
    connect(btnCalculator, &QToolButton::clicked, this, &TfrmMain::btnCalculatorClick);
    connect(btnPrintReceipt, &QPushButton::clicked, this, [this] { PrintReceipt(false); });
    connect(btnPreviewReceipt, &QPushButton::clicked, this, [this] { PrintReceipt(true); });
    connect(imgRefreshTemplate, &QToolButton::clicked, this, &TfrmMain::imgRefreshTemplateClick);
    // activated fires only on a user's choice, not on setCurrentIndex. Filling or restoring the
    // box in FormShow therefore does not write the index back.
    connect(cbTemplate, &QComboBox::activated, this, &TfrmMain::cbTemplateChange);
    FormCreate();
}

TfrmMain::~TfrmMain() = default;

// ---------------------------------------------------------------------------
// Building the window

void TfrmMain::BuildMenus()
{
    QMenuBar* bar = menuBar();

    // Every action made here is recorded in m_windowActions, so RefreshMenus can hide the ones
    // with no window. Skin items are connected directly and are never hidden individually.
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
    addEntry(mnBaseData, TfrmReceiptNO::MenuCaption, &TfrmMain::mniBaseDataClick);
    mnBaseData->addSeparator();
    for (const QString& caption :
         {QStringLiteral("产品信息"), QStringLiteral("产品单位"), QStringLiteral("收款方式"),
          QStringLiteral("会计"), QStringLiteral("收款人"), QStringLiteral("备注信息"),
          QStringLiteral("交款单位")})
        addEntry(mnBaseData, caption, &TfrmMain::mniBaseDataClick);

    // These two are bar-level actions, not menus, so they are added to m_windowActions by hand.
    // They are also outside the menu loop in RefreshMenus, so only their own visibility applies.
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
    // Keeps the calculator button out of the Tab order and does not take focus from the editor.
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

    // At this point only windows that are already registered count. FormShow runs this again once
    // the other windows exist.
    RefreshMenus();
}

void TfrmMain::BuildPrintControls(QWidget* parent)
{
    m_templateChoice = new QWidget(parent);
    auto* choice = new QHBoxLayout(m_templateChoice);
    choice->setContentsMargins(0, 0, 0, 0);
    choice->setSpacing(6);
    cbTemplate = new QComboBox(m_templateChoice);
    cbTemplate->setObjectName(QStringLiteral("cbTemplate"));
    cbTemplate->setFixedWidth(311);
    NameBoxes::KeepWidth(cbTemplate);
    // Until the folder is read, the box lists the standard names. PrintReceiptNO maps these to
    // files through TemplatePath.
    cbTemplate->addItems(StandardTemplates);
    imgRefreshTemplate = DeskLook::RefreshImage(m_templateChoice, QStringLiteral("imgRefreshTemplate"));
    choice->addWidget(DeskLook::Caption(QStringLiteral("收据模板:"), m_templateChoice));
    choice->addWidget(cbTemplate);
    choice->addWidget(imgRefreshTemplate);
    choice->addSpacing(34);

    m_printButtons = new QWidget(parent);
    auto* buttons = new QHBoxLayout(m_printButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    // Both buttons carry the caption 打印收据; only their icons and tooltips tell them apart.
    btnPreviewReceipt =
        new QPushButton(Icons::Make(Icons::Kind::Preview), QStringLiteral("打印收据"), m_printButtons);
    btnPreviewReceipt->setToolTip(QStringLiteral("预览选中的收据"));
    btnPrintReceipt =
        new QPushButton(Icons::Make(Icons::Kind::Print), QStringLiteral("打印收据"), m_printButtons);
    btnPrintReceipt->setToolTip(QStringLiteral("打印选中的收据"));
    buttons->addWidget(btnPreviewReceipt);
    buttons->addWidget(btnPrintReceipt);
}

// ---------------------------------------------------------------------------
// Life of the window

void TfrmMain::FormCreate()
{
    LoadSkinSettings();
    resize(995, 682);
    // Centres the window on the primary screen's available area. Without a primary screen the
    // window keeps its default position.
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
    BindTemplateComboBox();
    const int templateIndex = IniHelper::Read(ConfigKeys::ReceiptTemplateIndex);
    // The stored index is used only if it fits the list just read from the folder. Otherwise the
    // first entry chosen by BindTemplateComboBox stays, and a negative value from a failed read is
    // ignored the same way.
    if (templateIndex >= 0 && templateIndex < cbTemplate->count())
        cbTemplate->setCurrentIndex(templateIndex);
    // Records the configured backup folder's path for the rest of the session.
    GlobalHelper::BackupFolder = DatabaseBackup::ConfiguredFolder().path;

    // The other windows are created after this one: look for them now.
    RefreshMenus();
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
    // The list gets the height of ListedRowsAtStart rows, and the editor gets the rest after the
    // handle, but never less than its minimum size hint. Example: a 600-pixel splitter with an
    // 8-pixel handle and a 250-pixel list gives {342, 250}; with an editor minimum of 400 it gives
    // {400, 250}, and the splitter adjusts from there.
    const int list = gbList->HeightForRows(ListedRowsAtStart);
    const int total = spltr1->height() - spltr1->handleWidth();
    spltr1->setSizes({qMax(total - list, gbAdd->minimumSizeHint().height()), list});
}

void TfrmMain::FormResize()
{
    const Qt::WindowStates state = windowState();
    // Minimizing is not stored, so the window comes back in its last normal or maximized state.
    // Any state other than maximized counts as 0.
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
    // Spontaneous shows come from the window system, for example when the window is restored. Only
    // shows made by the program run FormShow, and they run it each time.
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
    // Resize events before the window is visible, such as the one from FormCreate's resize, do not
    // write the state.
    if (isVisible())
        FormResize();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // The template picker is hidden before the backup on close. The close is always accepted, and
    // closing this window ends the event loop.
    gbAdd->HidePicker();
    TfrmDatabaseBackup::BackupOnClose(this);
    event->accept();
}

void TfrmMain::keyPressEvent(QKeyEvent* event)
{
    // Enter that no box used, in the list's part of the window too, runs the
    // editor's default command.
    if (EnterKeyChain::IsPlainEnter(event)) {
        // Sends the Enter to the editor, and accepting it stops it from reaching QMainWindow.
        gbAdd->StoreFromKeyboard();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// ---------------------------------------------------------------------------
// Menus and title-bar items

void TfrmMain::RefreshMenus()
{
    for (QAction* action : std::as_const(m_windowActions)) {
        const QString caption = plainCaption(action);
        // The receipt-number window can always be made on demand.
        action->setVisible(caption == TfrmReceiptNO::MenuCaption || WindowRegistry::Find(caption) != nullptr);
    }
    // A menu is hidden when every action in it is a separator or hidden, so separators alone never
    // keep a menu visible.
    for (QMenu* menu : {mnSystem, mnBaseData, mnStat, mnSkin, mnHelp}) {
        bool any = false;
        for (const QAction* action : menu->actions())
            any = any || (!action->isSeparator() && action->isVisible());
        menu->menuAction()->setVisible(any);
    }
}

void TfrmMain::DispatchMenu(QAction* action)
{
    // sender() is null when the slot is called directly, and qobject_cast gives null for anything
    // that is not a QAction. Both cases do nothing.
    if (!action)
        return;
    const QString caption = plainCaption(action);
    if (caption == TfrmReceiptNO::MenuCaption) {
        gbAdd->ShowReceiptNOWindow();
        return;
    }
    if (caption == CaptionOpenBackupFolder) {
        DatabaseBackup::OpenBackupFolder();
        return;
    }
    // Every other caption opens the registered window with that caption.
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

void TfrmMain::btnCalculatorClick()
{
    // When no calculator can be started, a hint box is shown instead.
    if (!Ui().startCalculator())
        ADOHelper::ShowHintBox(NoCalculatorMessage);
}

// ---------------------------------------------------------------------------
// Printing

void TfrmMain::BindTemplateComboBox()
{
    // Replaces the box's entries with the template files found in the template folder. If the
    // folder has none, the box stays empty with index -1.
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
    // Stores the box's current index, which is -1 when the box is empty.
    IniHelper::Write(ConfigKeys::ReceiptTemplateIndex, cbTemplate->currentIndex());
}

void TfrmMain::PrintReceipt(bool Preview)
{
    PrintReceiptNO(gbList->SelectedReceiptNO(), Preview);
}

void TfrmMain::PrintReceiptNO(const QString& receiptNO, bool preview)
{
    // The file the entry was listed from; before the folder is read the box
    // holds the standard names, each naming its file.
    QString file = cbTemplate->currentData(SearchFileHelper::PathRole).toString();
    if (file.isEmpty())
        file = ReceiptPrintJob::TemplatePath(cbTemplate->currentText());
    // Prints or previews the receipt with the chosen template; a preview does not print.
    ReceiptPrintJob::Run(this, receiptNO, file, preview);
}
