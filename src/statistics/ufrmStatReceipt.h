#pragma once

#include "core/StringGridModel.h"
#include "statistics/ReceiptStat.h"
#include "statistics/StatFormBase.h"

class QSplitter;
class QTableView;

// 收据统计: the receipts that pass the filters, the lines of the one picked,
// the result as numbers or as a chart of the totals per day, and its export.
class TfrmStatReceipt : public TStatFormBase
{
    Q_OBJECT
public:
    explicit TfrmStatReceipt(QWidget* parent = nullptr);

    static inline const QString Caption = QStringLiteral("收据统计");

    QSplitter* splMain = nullptr;
    QGroupBox* gbResult = nullptr;
    QSplitter* splResult = nullptr;
    QGroupBox* gbMain = nullptr;
    QTableView* sgMain = nullptr;
    ReceiptStatModel* sgMainModel = nullptr;
    QGroupBox* gbDetail = nullptr;
    QTableView* sgDetail = nullptr;
    StringGridModel* sgDetailModel = nullptr;

    void sgMainClick();
    // The lines of the receipt in the result grid's current row.
    void LoadReceiptLines();
    Qt::Alignment sgMainGetAlignment(int row, int column) const;
    Qt::Alignment sgDetailGetAlignment(int row, int column) const;

protected:
    void InitGrids() override;
    bool RunStatistics(const StatFilter& filter) override;
    bool ResultStillStands(QSqlDatabase db, QSqlError* error) override;
    GridExport::Grid ExportSource() override;
    qint64 ExportRowCount() const override;
    bool LoadChartData(ChartData* data) override;
    QWidget* ResultGrid() const override;
    void ChartShown(bool shown) override;
};
