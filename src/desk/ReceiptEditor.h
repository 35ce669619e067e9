#pragma once

#include "desk/ReceiptStore.h"

#include <QGroupBox>
#include <QPointer>

class QAction;
class QComboBox;
class QDateEdit;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QTimeEdit;
class QToolButton;
class ProductSearchModel;
class TLineGrid;
class TfrmReceiptNO;

// "收据编辑": one receipt being typed. The header (paying party, number, date
// and time, phone, address), 50 lines with the product picker, and under them
// the totals, the choices and the commands 添加收据 and 修改收据. It is either
// in the new-receipt mode or holds a stored receipt opened for change; what
// it stores it announces with receiptStored. It knows nothing of the list
// beside it: the window connects the two (ReceiptDesk::Connect).
class TReceiptEditor : public QGroupBox
{
    Q_OBJECT
public:
    explicit TReceiptEditor(QWidget* parent = nullptr);
    ~TReceiptEditor() override;

    // Header panel.
    QWidget* pnlAddTop = nullptr;
    QComboBox* cbPayUnit = nullptr;
    QToolButton* imgRefreshPayUnit = nullptr;
    QLineEdit* edtReceiptNO = nullptr;
    QLabel* lblReceiptNO = nullptr; // the working receipt number
    QDateEdit* deReceiptDate = nullptr;
    QTimeEdit* tpReceiptTime = nullptr;
    QLineEdit* edtPayUnitPhone = nullptr;
    QLineEdit* edtPayUnitAddress = nullptr;
    // Lines.
    TLineGrid* sgAdd = nullptr;
    QMenu* pmAdd = nullptr;
    QAction* mnCleanSGInput = nullptr;
    QAction* mnCleanSGAllInput = nullptr;
    // Bottom panel.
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
    // Product picker. It is drawn over the window the editor sits in, not
    // inside the editor, so that it may reach below the editor's own area.
    QTableView* sgSelectProduct = nullptr;
    ProductSearchModel* sgSelectProductModel = nullptr;

    static inline const QString NumberRuleBrokenMessage =
        QStringLiteral("收据单号的起始数无法递增，收据未保存。\r\r请在【基础资料 → 收据单号】中重新设置。");

    // Captions and widths of the line grid and the picker; numbers the lines.
    void InitGrids();
    void ClearReceiptInput();
    bool CheckReceiptInput();
    // The editor's content as a receipt under the given number: lines whose
    // amount cell is filled, in order.
    Receipt CollectReceipt(const QString& receiptNO) const;
    // The number the commands work on.
    QString WorkingReceiptNO() const;
    // The number of the receipt opened for change; empty in the new-receipt mode.
    QString OpenedReceiptNO() const { return m_openedNO; }
    // "收据单号": the window of the receipt-number rule, made when missing.
    void ShowReceiptNOWindow();

    // A stored receipt, as read back from the store, opened for change.
    void OpenReceipt(const Receipt& stored);
    // Receipts were deleted: the commands work on the number the box shows,
    // never on a deleted one.
    void FollowNumberBox();
    // Ctrl+Enter, or Enter in a box that does not use it: 修改收据 while a
    // stored receipt is open, 添加收据 otherwise.
    void StoreFromKeyboard();
    void HidePicker();

    // Event handlers.
    void FormShow();
    void btnAddClick();
    void btnEditClick();
    void btnCleanClick();
    void cbPayUnitChange();
    void edtTotalMoneyChange();
    void edtReceiptNOChange();
    void edtReceiptNOClick();
    void edtReceiptNODblClick();
    void mnCleanSGInputClick();
    void mnCleanSGAllInputClick();
    void imgRefreshPayUnitClick();
    void imgRefreshPayTypeClick();
    void imgRefreshPayeeClick();
    void imgRefreshAccountantClick();
    void imgRefreshRemarkMainClick();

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
    // Takes the picker's current product into the current line; false when there is none.
    bool TakeProduct();

signals:
    // A receipt was stored, new or changed, under this number.
    void receiptStored(const QString& receiptNO);
    // The header panel's pop-up menu is asked for at this point of the screen.
    void headerMenuRequested(const QPoint& globalPos);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString AmountMismatchMessage(int lineIndex) const;
    void BuildHeader();
    void BuildBottom();
    void BuildPicker();
    void ConnectSignals();
    // Enter through the header and the lines, Tab in the same order, Ctrl+Enter stores.
    void ConnectKeyboard();
    // The editor's mode: the receipt open for change with the version read
    // (ReceiptStore::Receipt::version), or none (new receipt).
    void SetOpenedReceipt(const QString& receiptNO, qint64 version = 0);
    // Enter on a cell of the line grid: the name takes the picked product or
    // keeps the typed text, then on to the next cell; see LineEntry.
    void EnterInGrid();
    // Out of the grid to the first box under it.
    void LeaveGridDown();
    void FocusPayingParty();
    // Phone and address that come with the paying party shown.
    void ShowPartyContact(const QString& phone, const QString& address);
    void BindPayUnits();
    void ShowReceiptNO(const QString& number);
    void SelectListedItem(QComboBox* combo, const QString& text);
    // The picker belongs to the window the editor is shown in.
    void PlacePickerInWindow();

    QString m_openedNO;
    qint64 m_openedVersion = 0;
    bool m_quietPayUnit = false; // filling the box without looking up phone and address
    // What the paying party shown brought into the phone and address boxes.
    QString m_partyPhone, m_partyAddress;
    QPointer<QTableView> m_picker; // the picker, also once it lives in the window
    QPointer<TfrmReceiptNO> m_ownReceiptNOWindow;
    QPointer<QWidget> m_connectedReceiptNOWindow;
};
