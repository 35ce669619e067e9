#include "statistics/ufrmStatReceipt.h"

#include "core/ADOHelper.h"
#include "core/GridLook.h"
#include "core/WindowRegistry.h"
#include "statistics/StatRunner.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

TfrmStatReceipt::TfrmStatReceipt(QWidget* parent) : TStatFormBase(Caption, parent)
{
    gbResult = new QGroupBox(QStringLiteral(" 统计结果"));
    auto* resultLayout = new QVBoxLayout(gbResult);
    resultLayout->setContentsMargins(8, 18, 8, 8);
    splResult = new QSplitter(Qt::Vertical, gbResult);
    resultLayout->addWidget(splResult);

    gbMain = new QGroupBox(QStringLiteral("收据信息"));
    auto* mainLayout = new QVBoxLayout(gbMain);
    mainLayout->setContentsMargins(6, 16, 6, 6);
    sgMain = new QTableView;
    sgMain->setObjectName(QStringLiteral("sgMain"));
    sgMainModel = new ReceiptStatModel(this);
    sgMain->setModel(sgMainModel);
    GridLook::Apply(sgMain);
    FinishResultStack();
    mainLayout->addWidget(resultStack);

    gbDetail = new QGroupBox(QStringLiteral("收据明细"));
    auto* detailLayout = new QVBoxLayout(gbDetail);
    detailLayout->setContentsMargins(6, 16, 6, 6);
    sgDetail = new QTableView(gbDetail);
    sgDetail->setObjectName(QStringLiteral("sgDetail"));
    sgDetailModel = new StringGridModel(ReceiptStat::LineCaptions(), this);
    sgDetailModel->setAlignment([this](int row, int column) { return sgDetailGetAlignment(row, column); });
    sgDetail->setModel(sgDetailModel);
    GridLook::Apply(sgDetail);
    detailLayout->addWidget(sgDetail);

    splResult->addWidget(gbMain);
    splResult->addWidget(gbDetail);
    splResult->setStretchFactor(0, 3);
    splResult->setStretchFactor(1, 2);
    splResult->setChildrenCollapsible(false);

    splMain = PlaceBelowFilter(gbResult);

    lblHint->setText(QStringLiteral(
        "按整天统计；收据编号含所填文字即可（不分大小写），其余条件须与所选名称完全相同，勾选的条件同时满足；"
        "最新的收据在前。图表显示每天的总金额，范围超过62天时按月，更长时按年。"));

    InitGrids();
    connect(sgMain, &QTableView::clicked, this, &TfrmStatReceipt::sgMainClick);
    connect(sgMain->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                // The keyboard moves the current row as a click does.
                if (current.isValid() && sgMain->hasFocus())
                    LoadReceiptLines();
            });
    WindowRegistry::Register(Caption, this);
}

QWidget* TfrmStatReceipt::ResultGrid() const
{
    return sgMain;
}

void TfrmStatReceipt::ChartShown(bool shown)
{
    // The lines belong to a row picked in the grid; the chart takes their room.
    gbDetail->setVisible(!shown);
}

void TfrmStatReceipt::InitGrids()
{
    GridLook::SetColumnWidths(sgMain, ReceiptStat::ColumnWidths());
    sgDetailModel->setCaptions(ReceiptStat::LineCaptions());
    GridLook::SetColumnWidths(sgDetail, ReceiptStat::LineColumnWidths());
}

Qt::Alignment TfrmStatReceipt::sgMainGetAlignment(int, int column) const
{
    return ReceiptStat::Alignment(column);
}

Qt::Alignment TfrmStatReceipt::sgDetailGetAlignment(int, int column) const
{
    return ReceiptStat::LineAlignment(column);
}

bool TfrmStatReceipt::RunStatistics(const StatFilter& filter)
{
    const bool withChart = CurrentStyle() != ShowStyle::Numbers;
    ReceiptStatScreen screen;
    QVector<QPair<QDate, double>> days;
    QSqlError error;
    bool ok = false;
    const StatRunner::Outcome outcome =
        m_runner->run(this, QStringLiteral("正在统计，请稍候…"), [&](StatJob& job) {
            QSqlDatabase db = job.connection();
            ok = ReceiptStat::ReadFirstScreen(db, filter, &screen, &error);
            if (ok && withChart && !job.cancelled)
                ok = ReceiptStat::ReadDailyTotals(db, screen.filter, &days, &error);
        });
    if (outcome == StatRunner::Outcome::Cancelled) {
        ShowMsg(QStringLiteral("提示: 统计已取消"));
        return false;
    }
    sgDetailModel->clearRows();
    if (!ok) {
        ADOHelper::ShowSqlErrorReport(QStringLiteral("GetQuery"), error);
        sgMainModel->clear();
        SetResult(ChartData());
        return false;
    }
    const qint64 count = screen.count;
    sgMainModel->setScreen(std::move(screen));
    if (withChart)
        SetResult(StatChart::ReceiptTotals(days, filter.from, filter.to));
    else
        SetResult(std::nullopt);
    ShowMsg(QStringLiteral("共 %1 张收据").arg(count));
    return true;
}

bool TfrmStatReceipt::ResultStillStands(QSqlDatabase db, QSqlError* error)
{
    if (!sgMainModel->hasResult())
        return true;
    // Within the run's key bound no receipt is ever added, so the same count
    // means the same receipts; a change re-stores a receipt beyond the bound.
    qint64 count = 0;
    if (!ReceiptStat::CountRows(db, sgMainModel->filter(), &count, error))
        return false;
    return count == sgMainModel->receiptCount();
}

bool TfrmStatReceipt::LoadChartData(ChartData* data)
{
    if (!sgMainModel->hasResult())
        return false;
    const StatFilter filter = sgMainModel->filter();
    QVector<QPair<QDate, double>> days;
    QSqlError error;
    bool ok = false;
    const StatRunner::Outcome outcome =
        m_runner->run(this, QStringLiteral("正在统计，请稍候…"), [&](StatJob& job) {
            ok = ReceiptStat::ReadDailyTotals(job.connection(), filter, &days, &error);
        });
    if (outcome == StatRunner::Outcome::Cancelled)
        return false;
    if (!ok) {
        ADOHelper::ShowSqlErrorReport(QStringLiteral("GetQuery"), error);
        return false;
    }
    *data = StatChart::ReceiptTotals(days, filter.from, filter.to);
    return true;
}

void TfrmStatReceipt::sgMainClick()
{
    LoadReceiptLines();
}

void TfrmStatReceipt::LoadReceiptLines()
{
    const QString receiptNO = sgMainModel->receiptNO(sgMain->currentIndex().row());
    if (receiptNO.isEmpty() && sgMainModel->rowCount() == 0) {
        sgDetailModel->clearRows();
        return;
    }
    QVector<QStringList> rows;
    QSqlError error;
    if (!ReceiptStat::ReadLines(ADOHelper::Connection(), receiptNO, &rows, &error)) {
        ADOHelper::ShowSqlErrorReport(QStringLiteral("GetQuery"), error);
        return;
    }
    sgDetailModel->setRows(std::move(rows));
}

qint64 TfrmStatReceipt::ExportRowCount() const
{
    return sgMainModel->receiptCount();
}

GridExport::Grid TfrmStatReceipt::ExportSource()
{
    if (!sgMainModel->hasResult())
        return ReceiptStat::ResultGrid(std::nullopt);
    return ReceiptStat::ResultGrid(sgMainModel->filter());
}
