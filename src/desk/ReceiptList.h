#pragma once

#include "desk/ReceiptStore.h"

#include <QGroupBox>

class QAction;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QTableView;
class ReceiptListModel;

// The stored receipts: the period box, the lazy list sorted in the store, and
// the list's pop-up menu. Opening for change and deleting are for
// administrators. What the user chooses to open or to print it announces
// (receiptChosen, printRequested); it neither edits nor prints itself.
class TReceiptList : public QGroupBox
{
    Q_OBJECT
public:
    explicit TReceiptList(QWidget* parent = nullptr);

    QComboBox* cbListFilter = nullptr;
    QTableView* sgList = nullptr;
    ReceiptListModel* sgListModel = nullptr;
    QMenu* pmList = nullptr;
    QAction* mnPrintReceipt = nullptr;
    QAction* mnPreviewReceipt = nullptr;
    QAction* mnEditReceipt = nullptr;
    QAction* mnDeleteReceipt = nullptr;
    QAction* mnDeleteAllReceipt = nullptr;

    static inline const QString AdminOnlyMessage = QStringLiteral("只有管理员才能删除收据！");
    static inline const QString DeleteAllQuestion =
        QStringLiteral("将删除全部收据，删除后不能恢复！\r\r选【是】继续删除，选【否】取消操作");

    // Room in the bar above the list for what the window around it adds (the
    // template box and the print buttons): before the period box, or at the
    // right end.
    enum class BarPlace
    {
        BeforeFilter,
        AtEnd,
    };
    void AddToBar(QWidget* widget, BarPlace place);

    // Captions and widths of the list's columns.
    void InitGrids();
    bool LoadReceiptList();
    // Number of the receipt in the list's current row; empty when none is selected.
    QString SelectedReceiptNO() const;
    // After a store: the list in its own order, the receipt on top and selected.
    void ShowSavedReceipt(const QString& receiptNO);
    // The list's pop-up menu at this point of the screen.
    void PopupMenu(const QPoint& globalPos);
    // The group's height when the list shows this many rows.
    int HeightForRows(int rows) const;

    // Event handlers.
    void FormShow();
    void cbListFilterChange();
    void sgListDblClick();
    void mnDeleteReceiptClick();
    void mnDeleteAllReceiptClick();

signals:
    // The selected receipt, read back from the store, is to be opened for change.
    void receiptChosen(const Receipt& receipt);
    // The selected receipt (its number; empty when none is) is to be printed or previewed.
    void printRequested(const QString& receiptNO, bool preview);
    // Receipts were deleted from the store.
    void receiptsDeleted();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Opening for change and deleting are for administrators: false (after
    // the notice) for anyone else.
    bool AllowedForAdminOnly() const;
    // Selects the listed receipt with the number; nothing when it is not listed.
    void SelectListedReceipt(const QString& receiptNO);

    QHBoxLayout* m_bar = nullptr;
    QLabel* m_filterCaption = nullptr;
};
