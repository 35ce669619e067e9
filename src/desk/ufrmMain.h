#pragma once

#include "desk/ReceiptStore.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTableView;
class QTimeEdit;
class QToolButton;
class QWidget;
class ProductSearchModel;
class ReceiptListModel;
class TLineGrid;
class TfrmReceiptNO;

// "青川开票宝": the receipt desk. The upper half edits one receipt (header,
// 50 lines, totals, the commands), the lower half lists the stored receipts.
// The menus open the session's other windows by their captions.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Menu bar with the title-bar items at its right end.
    QToolButton* btnCalculator = nullptr;
    QLabel* lblCurrentUser = nullptr;
    QMenu* mnSystem = nullptr;
    QMenu* mnBaseData = nullptr;
    QAction* mniPrintSetting = nullptr;
    QAction* mniTemplate = nullptr;
    QMenu* mnStat = nullptr;
    QMenu* mnSkin = nullptr;
    QMenu* mnHelp = nullptr;

    // Receipt editor.
    QGroupBox* gbAdd = nullptr;
    QWidget* pnlAddTop = nullptr;
    QComboBox* cbPayUnit = nullptr;
    QToolButton* imgRefreshPayUnit = nullptr;
    QLineEdit* edtReceiptNO = nullptr;
    QLabel* lblReceiptNO = nullptr; // the working receipt number
    QDateEdit* deReceiptDate = nullptr;
    QTimeEdit* tpReceiptTime = nullptr;
    QLineEdit* edtPayUnitPhone = nullptr;
    QLineEdit* edtPayUnitAddress = nullptr;
    TLineGrid* sgAdd = nullptr;
    QMenu* pmAdd = nullptr;
    QAction* mnCleanSGInput = nullptr;
    QAction* mnCleanSGAllInput = nullptr;
    QWidget* pnlAddBotton = nullptr;
    QLineEdit* edtTotalMoneyBig = nullptr;
    QLineEdit* edtTotalMoney = nullptr;
    QComboBox* cbRemarkMain = nullptr;
    QToolButton* imgRefreshRemarkMain = nullptr;
    QComboBox* cbPayType = nullptr;
    QComboBox* cbPayee = nullptr;
    QComboBox* cbAccountant = nullptr;
    QToolButton* imgRefreshPayType = nullptr;
    QToolButton* imgRefreshPayee = nullptr;
    QToolButton* imgRefreshAccountant = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnClean = nullptr;

    QSplitter* spltr1 = nullptr;

    // Receipt list.
    QGroupBox* gbList = nullptr;
    QComboBox* cbTemplate = nullptr;
    QToolButton* imgRefreshTemplate = nullptr;
    QPushButton* btnPreviewReceipt = nullptr; // image 5
    QPushButton* btnPrintReceipt = nullptr;   // image 2
    QComboBox* cbListFilter = nullptr;
    QTableView* sgList = nullptr;
    ReceiptListModel* sgListModel = nullptr;
    QMenu* pmList = nullptr;
    QAction* mnPrintReceipt = nullptr;
    QAction* mnPreviewReceipt = nullptr;
    QAction* mnEditReceipt = nullptr;
    QAction* mnDeleteReceipt = nullptr;
    QAction* mnDeleteAllReceipt = nullptr;

    // Product picker, a child of the window drawn over the editor.
    QTableView* sgSelectProduct = nullptr;
    ProductSearchModel* sgSelectProductModel = nullptr;

    static inline const QString AppCaption = QStringLiteral("青川开票宝");
    static inline const QString AdminOnlyMessage = QStringLiteral("只有管理员才能删除收据！");
    static inline const QString DeleteAllQuestion =
        QStringLiteral("将删除全部收据，删除后不能恢复！\r\r选【是】继续删除，选【否】取消操作");
    static inline const QString NoCalculatorMessage =
        QStringLiteral("没有找到可用的计算器程序。\r\r请安装 gnome-calculator、kcalc、galculator、mate-calc "
                       "或 xcalc 之一。");
    static inline const QString NumberRuleBrokenMessage =
        QStringLiteral("收据单号的起始数无法递增，收据未保存。\r\r请在【基础资料 → 收据单号】中重新设置。");

    // The template box's items before the folder has been read.
    static inline const QStringList StandardTemplates = {
        QStringLiteral("三等分（固定行数）"), QStringLiteral("三等分（自适应行数）"),
        QStringLiteral("二等分（固定行数）"), QStringLiteral("二等分（自适应行数）"),
        QStringLiteral("A4纸张（固定行数）"), QStringLiteral("A4纸张（自适应行数）"),
        QStringLiteral("三等分无明细")};

    // Operations of the window.
    void InitGrids();
    // Lists the templates of Data/Template and selects the first.
    void BindTemplateComboBox();
    // Prints or previews the receipt of the list's current row with the chosen template.
    void PrintReceipt(bool Preview);
    void ClearReceiptInput();
    bool LoadReceiptList();
    bool CheckReceiptInput();
    // The editor's content as a receipt under the given number: lines whose
    // amount cell is filled, in order.
    Receipt CollectReceipt(const QString& receiptNO) const;
    void LoadReceiptIntoEditor();
    // The number the commands work on.
    QString WorkingReceiptNO() const;
    // The number of the receipt opened for change; empty in the new-receipt mode.
    QString OpenedReceiptNO() const { return m_openedNO; }
    // Rebuilds which menu entries are shown: only those whose window exists.
    void RefreshMenus();
    void ShowReceiptNOWindow();

    // Event handlers.
    void FormShow();
    void btnAddClick();
    void btnEditClick();
    void btnCleanClick();
    void btnCalculatorClick();
    void cbPayUnitChange();
    void edtTotalMoneyChange();
    void edtReceiptNOChange();
    void edtReceiptNOClick();
    void edtReceiptNODblClick();
    void cbListFilterChange();
    void sgListDblClick();
    void mnCleanSGInputClick();
    void mnCleanSGAllInputClick();
    void mnDeleteReceiptClick();
    void mnDeleteAllReceiptClick();
    void imgRefreshPayUnitClick();
    void imgRefreshPayTypeClick();
    void imgRefreshPayeeClick();
    void imgRefreshAccountantClick();
    void imgRefreshRemarkMainClick();
    void imgRefreshTemplateClick();
    void cbTemplateChange(); // the user picked a template
    void mniSystemClick();
    void mniBaseDataClick();
    void mniStatClick();
    // 界面样式: the stored skin settings at creation, and a click on an item.
    void LoadSkinSettings();
    void mniSkinClick();

    // Line grid and picker.
    bool sgAddKeyDown(QKeyEvent* event);
    void sgAddKeyUp(QKeyEvent* event);
    void sgAddCellEdited(int row, int column);
    // Every change the user makes to an open cell editor's text.
    void sgAddTextEdited(int row, int column, const QString& text);
    // A cell's editor closed.
    void sgAddCellLeft(int row, int column);
    void sgAddClickCell(int row, int column);
    void sgSelectProductClick();
    // Searches the picker and shows it under the current line.
    void SearchProducts(const QString& text);
    void ShowPicker();
    void HidePicker();
    // Takes the picker's current product into the current line; false when there is none.
    bool TakeProduct();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Opening for change and deleting are for administrators: false (after
    // the notice) for anyone else.
    bool AllowedForAdminOnly() const;
    // Number of the receipt in the list's current row; empty when none is selected.
    QString SelectedReceiptNO() const;
    // Selects the listed receipt with the number; nothing when it is not listed.
    void SelectListedReceipt(const QString& receiptNO);
    // After a save or change: the list in its own order, the receipt on top and selected.
    void ShowSavedReceipt(const QString& receiptNO);
    QString AmountMismatchMessage(int lineIndex) const;
    void FormCreate();
    void FormResize();
    void BuildMenus();
    void BuildEditor(QWidget* central);
    void BuildList();
    void BuildPicker();
    void ConnectSignals();
    // Enter through the header and the lines, Tab in the same order, Ctrl+Enter stores.
    void ConnectKeyboard();
    // Ctrl+Enter, or Enter in a box that does not use it: 修改收据 while a
    // stored receipt is open, 添加收据 otherwise.
    void StoreFromKeyboard();
    // The editor's mode: the receipt open for change, or none (new receipt).
    // The receipt open for change, with the version read (ReceiptStore::Receipt::version).
    void SetOpenedReceipt(const QString& receiptNO, qint64 version = 0);
    // Enter on a cell of the line grid: the name takes the picked product or
    // keeps the typed text, then on to the next cell; see LineEntry.
    void EnterInGrid();
    // Out of the grid to the first box under it.
    void LeaveGridDown();
    void FocusPayingParty();
    // The list ListedRowsAtStart receipts high, the editor the rest.
    void ShareEditorAndList();
    // Phone and address that come with the paying party shown.
    void ShowPartyContact(const QString& phone, const QString& address);
    void DispatchMenu(QAction* action);
    void BindPayUnits();
    void ShowReceiptNO(const QString& number);
    void SelectListedItem(QComboBox* combo, const QString& text);

    QString m_openedNO;
    qint64 m_openedVersion = 0;
    int m_storedWindowState = 0; // WindowState as last read or written
    bool m_quietPayUnit = false; // filling the box without looking up phone and address
    // What the paying party shown brought into the phone and address boxes.
    QString m_partyPhone, m_partyAddress;
    QPointer<TfrmReceiptNO> m_ownReceiptNOWindow;
    QPointer<QWidget> m_connectedReceiptNOWindow;
    QList<QAction*> m_windowActions;
};
