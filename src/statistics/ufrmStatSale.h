#pragma once

#include "core/StringGridModel.h"
#include "statistics/SaleStat.h"
#include "statistics/StatFormBase.h"

class QSplitter;
class QTableView;

// 销量统计: the products sold on the receipts that pass the filters, summed
// per product name and unit, as numbers or as a chart, and its export.
class TfrmStatSale : public TStatFormBase
{
    Q_OBJECT
public:
    explicit TfrmStatSale(QWidget* parent = nullptr);

    static inline const QString Caption = QStringLiteral("销量统计");

    QSplitter* splMain = nullptr;
    QGroupBox* gbResult = nullptr;
    QTableView* sg1 = nullptr;
    SaleGridModel* sg1Model = nullptr;

    Qt::Alignment sg1GetAlignment(int row, int column) const;

protected:
    void InitGrids() override;
    bool RunStatistics(const StatFilter& filter) override;
    GridExport::Grid ExportSource() override;
    qint64 ExportRowCount() const override;
    bool LoadChartData(ChartData* data) override;
    QWidget* ResultGrid() const override;

private:
    QVector<SaleStat::Line> m_lines; // the last result, largest amount first
    bool m_hasResult = false;
};
