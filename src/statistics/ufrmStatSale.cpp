#include "statistics/ufrmStatSale.h"

#include "core/ADOHelper.h"
#include "core/GridLook.h"
#include "core/Money.h"
#include "core/WindowRegistry.h"
#include "statistics/StatRunner.h"

#include <QGroupBox>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

TfrmStatSale::TfrmStatSale(QWidget* parent) : TStatFormBase(Caption, parent)
{
    gbResult = new QGroupBox(QStringLiteral("统计结果"));
    auto* resultLayout = new QVBoxLayout(gbResult);
    resultLayout->setContentsMargins(8, 18, 8, 8);
    sg1 = new QTableView;
    sg1->setObjectName(QStringLiteral("sg1"));
    sg1Model = new SaleGridModel(SaleStat::Captions(), this);
    sg1Model->setAlignment([this](int row, int column) { return sg1GetAlignment(row, column); });
    sg1->setModel(sg1Model);
    sg1->setItemDelegate(new SaleGridModel::Delegate(sg1));
    GridLook::Apply(sg1);
    FinishResultStack();
    resultLayout->addWidget(resultStack);

    splMain = PlaceBelowFilter(gbResult);

    lblHint->setText(
        QStringLiteral("按产品名称和单位汇总：数量、金额为合计，单价 = 金额 ÷ 数量；"
                       "按金额从大到小排列，末行（粗体）为合计。图表显示金额最大的20种产品，其余合为一项。"));
    InitGrids();
    WindowRegistry::Register(Caption, this);
}

QWidget* TfrmStatSale::ResultGrid() const
{
    return sg1;
}

void TfrmStatSale::InitGrids()
{
    sg1Model->setCaptions(SaleStat::Captions());
    GridLook::SetColumnWidths(sg1, SaleStat::ColumnWidths());
}

Qt::Alignment TfrmStatSale::sg1GetAlignment(int, int column) const
{
    return SaleStat::Alignment(column);
}

bool TfrmStatSale::RunStatistics(const StatFilter& filter)
{
    QVector<SaleStat::Line> lines;
    QSqlError error;
    bool ok = false;
    const StatRunner::Outcome outcome =
        m_runner->run(this, QStringLiteral("正在统计，请稍候…"),
                      [&](StatJob& job) { ok = SaleStat::Read(job.connection(), filter, &lines, &error); });
    if (outcome == StatRunner::Outcome::Cancelled) {
        ShowMsg(QStringLiteral("提示: 统计已取消"));
        return false;
    }
    if (!ok) {
        ADOHelper::ShowSqlErrorReport(QStringLiteral("GetQuery"), error);
        m_lines.clear();
        m_hasResult = false;
        sg1Model->clearRows();
        SetResult(ChartData());
        return false;
    }
    m_lines = std::move(lines);
    m_hasResult = true;
    sg1Model->setRows(SaleStat::GridRows(m_lines));
    SetResult(StatChart::SaleAmounts(m_lines));
    const QVector<QStringList>& rows = sg1Model->rows();
    ShowMsg(
        rows.isEmpty()
            ? QStringLiteral("没有售出的产品")
            : QStringLiteral("共 %1 种产品，合计金额 %2").arg(m_lines.size()).arg(rows.constLast().at(5)));
    return true;
}

bool TfrmStatSale::LoadChartData(ChartData* data)
{
    if (!m_hasResult)
        return false;
    *data = StatChart::SaleAmounts(m_lines);
    return true;
}

qint64 TfrmStatSale::ExportRowCount() const
{
    return sg1Model->rowCount();
}

GridExport::Grid TfrmStatSale::ExportSource()
{
    return SaleStat::ResultGrid(sg1Model->rows());
}
