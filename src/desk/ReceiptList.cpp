/*
 * Shows the stored receipts in a group box: a period combo box, a table backed by
 * ReceiptListModel, and a pop-up menu. When the box is shown by the program rather than by the
 * window system, FormShow restores the saved period and loads the list. Clicking a column header
 * sorts in the model, and the selection is kept by receipt number across each reload. Opening for
 * change and deleting first pass the administrator check. The list emits receiptChosen,
 * printRequested and receiptsDeleted and leaves editing and printing to whoever listens.
 */
#include "desk/ReceiptList.h"

#include "core/ADOHelper.h"
#include "core/ConfigKeys.h"
#include "core/GlobalHelper.h"
#include "core/GridLook.h"
#include "core/Icons.h"
#include "core/IniHelper.h"
#include "desk/DeskLook.h"
#include "desk/ReceiptListModel.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

// The title starts at a count of 0; each LoadReceiptList replaces it with the model's total.
TReceiptList::TReceiptList(QWidget* parent) : QGroupBox(QStringLiteral("收据总数：0"), parent)
{
    setObjectName(QStringLiteral("gbList"));
    auto* listLayout = new QVBoxLayout(this);
    listLayout->setContentsMargins(5, 8, 5, 5);
    listLayout->setSpacing(5);

    m_bar = new QHBoxLayout();
    m_bar->setContentsMargins(6, 0, 6, 0);
    m_bar->setSpacing(6);
    cbListFilter = new QComboBox(this);
    cbListFilter->setObjectName(QStringLiteral("cbListFilter"));
    // The item order must match ReceiptListFilter's values 0..3, because LoadReceiptList casts the
    // current index straight to that enum.
    cbListFilter->addItems({QStringLiteral("全部单据"), QStringLiteral("当天单据"), QStringLiteral("当月单据"),
                            QStringLiteral("最近一个月单据")});
    cbListFilter->setFixedWidth(210);
    m_filterCaption = DeskLook::Caption(QStringLiteral("显示范围:"), this);
    m_bar->addWidget(m_filterCaption);
    m_bar->addWidget(cbListFilter);
    m_bar->addStretch(1);
    listLayout->addLayout(m_bar);

    sgList = new QTableView(this);
    sgList->setObjectName(QStringLiteral("sgList"));
    sgListModel = new ReceiptListModel(this);
    sgList->setModel(sgListModel);
    GridLook::Apply(sgList, GridLook::Selection::WholeRow, GridLook::Colours::Teal);
    DeskLook::CompactRows(sgList);
    sgList->setToolTip(QStringLiteral("双击修改收据"));
    sgList->setContextMenuPolicy(Qt::CustomContextMenu);
    // The header sorts in the store; column 0 is the list's own order, newest
    // first (descending) unless turned to oldest first.
    QHeaderView* header = sgList->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // This matches the model's default order (column 0, descending). It is set before
    // sortIndicatorChanged is connected, so it triggers no reload.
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

    connect(cbListFilter, &QComboBox::currentIndexChanged, this, &TReceiptList::cbListFilterChange);
    connect(sgList, &QTableView::doubleClicked, this, &TReceiptList::sgListDblClick);
    // The number is taken before sorting because sort() reloads, and the model reset drops the
    // selection. It is then selected again if it is among the rows read so far.
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
        const QString picked = SelectedReceiptNO();
        sgListModel->sort(column, order);
        SelectListedReceipt(picked);
    });
    connect(sgList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu(sgList->viewport()->mapToGlobal(at)); });
    connect(mnPrintReceipt, &QAction::triggered, this,
            [this] { emit printRequested(SelectedReceiptNO(), false); });
    connect(mnPreviewReceipt, &QAction::triggered, this,
            [this] { emit printRequested(SelectedReceiptNO(), true); });
    // Edit shares the double-click handler, so it gets the same admin check and the same read-back
    // from the store.
    connect(mnEditReceipt, &QAction::triggered, this, &TReceiptList::sgListDblClick);
    connect(mnDeleteReceipt, &QAction::triggered, this, &TReceiptList::mnDeleteReceiptClick);
    connect(mnDeleteAllReceipt, &QAction::triggered, this, &TReceiptList::mnDeleteAllReceiptClick);

    InitGrids();
}

void TReceiptList::AddToBar(QWidget* widget, BarPlace place)
{
    if (place == BarPlace::BeforeFilter)
        m_bar->insertWidget(m_bar->indexOf(m_filterCaption), widget);
    else
        m_bar->addWidget(widget);
}

void TReceiptList::InitGrids()
{
    // The date column is wide enough for its full "yyyy-MM-dd HH:mm:ss" text.
    GridLook::SetColumnWidths(sgList, {50, 130, 170, 130, 200, 200, 200, 90, 85, 85, 200});
}

void TReceiptList::FormShow()
{
    // Restoring the filter is not a change by the user: the list loads once below.
    int filter = IniHelper::Read(ConfigKeys::ReceiptListFilter);
    // A stored value outside the combo's range, such as -1 or 7, falls back to index 0, the whole
    // list.
    if (filter < 0 || filter >= cbListFilter->count())
        filter = 0;
    {
        // The blocker keeps cbListFilterChange from loading the list a second time and writing the
        // same value back to the ini file.
        const QSignalBlocker quiet(cbListFilter);
        cbListFilter->setCurrentIndex(filter);
    }
    InitGrids();
    LoadReceiptList();
}

void TReceiptList::showEvent(QShowEvent* event)
{
    QGroupBox::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimized window; only
    // shows made by the program reload the list.
    if (!event->spontaneous())
        FormShow();
}

int TReceiptList::HeightForRows(int rows) const
{
    // Room for the caption row and a horizontal scroll bar, which may not
    // have been laid out yet.
    return height() - sgList->height() + 2 * sgList->frameWidth() + sgList->horizontalHeader()->height() +
           sgList->horizontalScrollBar()->sizeHint().height() + rows * sgList->verticalHeader()->defaultSectionSize();
}

void TReceiptList::PopupMenu(const QPoint& globalPos)
{
    pmList->popup(globalPos);
}

bool TReceiptList::AllowedForAdminOnly() const
{
    if (GlobalHelper::CurrentPower == GlobalHelper::PowerAdmin)
        return true;
    ADOHelper::ShowHintBox(AdminOnlyMessage);
    return false;
}

QString TReceiptList::SelectedReceiptNO() const
{
    const int row = sgList->currentIndex().row();
    // Clearing the selection leaves the current index in place, so the current row alone is not
    // enough: an unselected current row counts as none.
    if (row < 0 || !sgList->selectionModel()->isRowSelected(row, QModelIndex()))
        return QString();
    // This may read an evicted page back from the store by key.
    return sgListModel->receiptNO(row);
}

void TReceiptList::sgListDblClick()
{
    // The check comes first, so a non-administrator sees the notice even when nothing is selected.
    if (!AllowedForAdminOnly())
        return;
    const QString number = SelectedReceiptNO();
    if (number.isEmpty())
        return;
    // Read back from the store by number rather than from the list's cells.
    const std::optional<Receipt> stored = ReceiptStore::LoadReceipt(number);
    // The receipt was removed after the list was read; reloading drops its row.
    if (!stored) {
        ADOHelper::ShowHintBox(QStringLiteral("收据 ") + number + QStringLiteral(" 已不存在。"));
        LoadReceiptList();
        return;
    }
    emit receiptChosen(*stored);
}

void TReceiptList::mnDeleteReceiptClick()
{
    if (!AllowedForAdminOnly())
        return;
    const QString number = SelectedReceiptNO();
    if (number.isEmpty())
        return;
    ReceiptStore::DeleteReceipt(number);
    emit receiptsDeleted();
    LoadReceiptList();
}

void TReceiptList::mnDeleteAllReceiptClick()
{
    if (!AllowedForAdminOnly())
        return;
    // receiptCount is the total under the last reload's period, so zero means nothing is listed
    // and no confirmation is asked.
    if (sgListModel->receiptCount() == 0)
        return;
    if (!ADOHelper::ShowConfirmBox(DeleteAllQuestion))
        return;
    // This deletes by the period the list was last read for, not by the combo's current text;
    // under the whole list that period is nullopt.
    ReceiptStore::DeleteReceiptsInPeriod(sgListModel->listedPeriod());
    emit receiptsDeleted();
    LoadReceiptList();
}

bool TReceiptList::LoadReceiptList()
{
    const QString picked = SelectedReceiptNO();
    // qBound maps an index of -1 (no current item) to 0, the whole list.
    sgListModel->setFilter(static_cast<ReceiptListFilter>(qBound(0, cbListFilter->currentIndex(), 3)));
    const bool ok = sgListModel->reload();
    // The title shows the total counted in the store, not the number of rows read so far.
    setTitle(QStringLiteral("收据总数: ") + QString::number(sgListModel->receiptCount()));
    SelectListedReceipt(picked);
    return ok;
}

void TReceiptList::SelectListedReceipt(const QString& receiptNO)
{
    // Only a receipt the user picked (or just saved) is ever the selected one;
    // a fresh list never puts another receipt in its place.
    for (int row = 0; !receiptNO.isEmpty() && row < sgListModel->rowCount(); ++row) {
        if (sgListModel->receiptNO(row) == receiptNO) {
            // The number column is made current so that SelectedReceiptNO finds this row selected.
            sgList->setCurrentIndex(sgListModel->index(row, 1));
            return;
        }
    }
    sgList->selectionModel()->clear();
}

void TReceiptList::ShowSavedReceipt(const QString& receiptNO)
{
    // Back to the list's own order, newest first: the saved receipt is on top.
    QHeaderView* header = sgList->horizontalHeader();
    // The blocker stops the header lambda, which would reload on its own. setSortOrder reads
    // nothing, so the list is loaded only once, below.
    if (header->sortIndicatorSection() != 0 || header->sortIndicatorOrder() != Qt::DescendingOrder) {
        const QSignalBlocker quiet(header);
        header->setSortIndicator(0, Qt::DescendingOrder);
        sgListModel->setSortOrder(0, Qt::DescendingOrder);
    }
    LoadReceiptList();
    // LoadReceiptList re-selects the previous pick; this call replaces it with the saved receipt.
    SelectListedReceipt(receiptNO);
}

void TReceiptList::cbListFilterChange()
{
    // The list is loaded first and the index stored afterwards, so the next FormShow restores this
    // period.
    LoadReceiptList();
    IniHelper::Write(ConfigKeys::ReceiptListFilter, cbListFilter->currentIndex());
}
