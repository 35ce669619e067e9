#pragma once

#include "core/ConfigKeys.h"
#include "core/SecondaryForm.h"
#include "statistics/GridExport.h"
#include "statistics/StatChart.h"
#include "statistics/StatFilter.h"

#include <QSqlDatabase>
#include <QSqlError>

#include <optional>

class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolButton;
class StatRunner;

// What both statistics windows share: the filter panel "统计条件" with its
// settings in Config.ini, the show styles, the chart, the export of the
// result grid and the work that runs off the window's thread.
class TStatFormBase : public TSecondaryForm
{
    Q_OBJECT
public:
    QGroupBox* grpFilter = nullptr;
    QCheckBox* chkReceiptDate = nullptr;
    QDateEdit* deBegein = nullptr;
    QLabel* lblTo = nullptr;
    QDateEdit* deEnd = nullptr;
    QCheckBox* chkReceiptNO = nullptr;
    QLineEdit* edtReceiptNO = nullptr;
    QCheckBox* chkPayUnit = nullptr;
    QComboBox* cbPayUnit = nullptr;
    QToolButton* imgRefreshPayUnit = nullptr;
    QCheckBox* chkPayType = nullptr;
    QComboBox* cbPayType = nullptr;
    QToolButton* imgRefreshPayType = nullptr;
    QCheckBox* chkAccountant = nullptr;
    QComboBox* cbAccountant = nullptr;
    QToolButton* imgRefreshAccountant = nullptr;
    QCheckBox* chkPayee = nullptr;
    QComboBox* cbPayee = nullptr;
    QToolButton* imgRefreshPayee = nullptr;
    QLabel* lblShowStyle = nullptr;
    QComboBox* cbShowStyle = nullptr;
    QPushButton* btnStat = nullptr;
    QPushButton* btnExportExcel = nullptr;
    QPushButton* btnExportDoc = nullptr;
    QPushButton* btnExportHtml = nullptr;
    QLabel* lblMsg = nullptr;       // the outcome of the last run
    QLabel* lblChartNote = nullptr; // how the chart shown groups its categories, when it does
    QLabel* lblHint = nullptr;      // how the run selects and groups
    QChartView* chartView = nullptr;
    QChart* dbcht1 = nullptr;
    // The place in which the result grid and the chart take turns.
    QStackedWidget* resultStack = nullptr;

    void btnStatClick();
    void cbShowStyleChange();
    void chkReceiptDateClick();
    void chkReceiptNOClick();
    void chkPayUnitClick();
    void chkPayTypeClick();
    void chkAccountantClick();
    void chkPayeeClick();
    void imgRefreshPayUnitClick();
    void imgRefreshPayTypeClick();
    void imgRefreshAccountantClick();
    void imgRefreshPayeeClick();
    void btnExportExcelClick();
    void btnExportDocClick();
    void btnExportHtmlClick();

    // The receipt-number filter takes this many characters at most: a number
    // is found by any part of it, and the store refuses a longer pattern.
    static constexpr int ReceiptNOFilterLength = 100;

    ShowStyle CurrentStyle() const;
    // The filters as the controls stand.
    StatFilter CurrentFilter() const;
    // What the chart shows now (empty before a run or under 数值显示).
    const ChartData& ShownChart() const { return m_chartData; }
    StatRunner* Runner() const { return m_runner; }

protected:
    TStatFormBase(const QString& caption, QWidget* parent);

    // The window's own grids: captions and widths.
    virtual void InitGrids() = 0;
    // Fills the result grid (and the chart data under a chart style); false
    // when the run failed (reported) or was cancelled.
    virtual bool RunStatistics(const StatFilter& filter) = 0;
    // Whether the store still holds the rows the last run found, read on the
    // connection that writes the export, in its transaction. A window that
    // keeps its rows in memory always does.
    virtual bool ResultStillStands(QSqlDatabase /*db*/, QSqlError* /*error*/) { return true; }
    // The result grid as the exporter reads it.
    virtual GridExport::Grid ExportSource() = 0;
    virtual qint64 ExportRowCount() const = 0;
    // The chart data of the last result; false when there is none (or it failed).
    virtual bool LoadChartData(ChartData* data) = 0;
    // The grid that a chart style replaces.
    virtual QWidget* ResultGrid() const = 0;
    // The chart has taken the grid's place (or given it back).
    virtual void ChartShown(bool /*shown*/) {}

    void FormShow() override;
    // Show style, dates, filter boxes and the four lists, as stored.
    void LoadStatFilters();
    // The result of a new run: its chart data, when one was read with it.
    void SetResult(std::optional<ChartData> chart);
    // Shows the grid or the chart of the last result in the current style.
    void ShowResult();
    // The outcome of a run on the message line; a refusal stands out.
    void ShowMsg(const QString& text, bool refusal = false);
    void ExportGrid(GridExport::Kind kind);

    // Call once the derived window has put its grid on resultStack.
    void FinishResultStack();
    // Fills the window with the filter panel above `result`, split so that
    // the result takes whatever room the window gains; returns the splitter.
    QSplitter* PlaceBelowFilter(QWidget* result);

    StatRunner* m_runner = nullptr;
    QString m_caption;
    StatFilter m_lastFilter; // the filters of the last run, as the controls stood

private:
    static QChart* NewChart();
    void BuildFilterPanel();
    void ApplyCheck(QCheckBox* box, const ConfigKeys::BoolKey& key, QWidget* input, QWidget* more = nullptr,
                    QWidget* more2 = nullptr);
    void SyncStyleControls();

    ChartData m_chartData;
    bool m_chartLoaded = false;
};
