#include "statistics/StatFormBase.h"

#include "core/ADOHelper.h"
#include "core/Clock.h"
#include "core/GlobalHelper.h"
#include "core/GridLook.h"
#include "core/Icons.h"
#include "core/IniHelper.h"
#include "core/NameBoxes.h"
#include "core/UiSeam.h"
#include "statistics/StatRunner.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The folder of the last export in this session; the documents folder at first.
QString& exportFolder()
{
    static QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder;
}

QToolButton* makeRefreshImage(QWidget* parent, const QString& name)
{
    auto* image = new QToolButton(parent);
    image->setObjectName(name);
    image->setIcon(Icons::Make(Icons::Kind::Refresh));
    image->setIconSize(QSize(16, 16));
    image->setFixedSize(22, 22);
    image->setAutoRaise(true);
    image->setCursor(Qt::PointingHandCursor);
    image->setFocusPolicy(Qt::NoFocus);
    image->setToolTip(QStringLiteral("刷新"));
    return image;
}

QDateEdit* makeDateEdit(QWidget* parent, const QString& name)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    edit->setCalendarPopup(true);
    edit->setMinimumWidth(130);
    return edit;
}

} // namespace

TStatFormBase::TStatFormBase(const QString& caption, QWidget* parent)
    : TSecondaryForm(parent), m_caption(caption)
{
    setWindowTitle(caption);
    setFont(GridLook::UiFont(14));
    resize(1220, 740);
    setStyleSheet(styleSheet() + QStringLiteral("QLabel#lblHint { color: #627d98; }"
                                                "QPushButton#btnStat { font-weight: bold; }"));
    m_runner = new StatRunner(this);
    BuildFilterPanel();

    dbcht1 = NewChart();
    chartView = new QChartView(dbcht1);
    chartView->setObjectName(QStringLiteral("dbcht1"));
    chartView->setRenderHint(QPainter::Antialiasing);
    resultStack = new QStackedWidget;
}

QChart* TStatFormBase::NewChart()
{
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setTitle(QString());
    chart->setTheme(QChart::ChartThemeLight);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(6, 6, 6, 6));
    chart->setFont(GridLook::UiFont(12));
    chart->legend()->setVisible(false);
    return chart;
}

void TStatFormBase::FinishResultStack()
{
    resultStack->addWidget(ResultGrid());
    resultStack->addWidget(chartView);
}

QSplitter* TStatFormBase::PlaceBelowFilter(QWidget* result)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(grpFilter);
    split->addWidget(result);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);
    outer->addWidget(split);
    return split;
}

void TStatFormBase::BuildFilterPanel()
{
    grpFilter = new QGroupBox(QStringLiteral("统计条件"), this);
    auto* outer = new QVBoxLayout(grpFilter);
    outer->setContentsMargins(12, 18, 12, 8);
    outer->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(18);
    outer->addLayout(row);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);
    row->addLayout(grid, 1);

    chkReceiptDate = new QCheckBox(QStringLiteral("开单日期:"), grpFilter);
    chkReceiptDate->setChecked(true);
    chkReceiptDate->setToolTip(QStringLiteral("按整天统计：从起始日 00:00:00 到截止日 23:59:59"));
    deBegein = makeDateEdit(grpFilter, QStringLiteral("deBegein"));
    lblTo = new QLabel(QStringLiteral("至"), grpFilter);
    lblTo->setAlignment(Qt::AlignCenter);
    deEnd = makeDateEdit(grpFilter, QStringLiteral("deEnd"));

    chkReceiptNO = new QCheckBox(QStringLiteral("收据编号:"), grpFilter);
    chkReceiptNO->setToolTip(QStringLiteral("收据编号中含有所填文字即可，不区分字母大小写；不填则不限"));
    edtReceiptNO = new QLineEdit(grpFilter);
    edtReceiptNO->setObjectName(QStringLiteral("edtReceiptNO"));
    edtReceiptNO->setMaxLength(ReceiptNOFilterLength);

    const auto makeList = [this](QCheckBox*& box, const QString& caption, QComboBox*& list,
                                 QToolButton*& image, const QString& name) {
        box = new QCheckBox(caption, grpFilter);
        box->setToolTip(QStringLiteral("与所选名称完全相同的收据"));
        list = new QComboBox(grpFilter);
        list->setObjectName(QStringLiteral("cb") + name);
        list->setMinimumWidth(190);
        NameBoxes::KeepWidth(list);
        image = makeRefreshImage(grpFilter, QStringLiteral("imgRefresh") + name);
    };
    makeList(chkPayUnit, QStringLiteral("交款单位:"), cbPayUnit, imgRefreshPayUnit,
             QStringLiteral("PayUnit"));
    makeList(chkPayType, QStringLiteral("付款方式:"), cbPayType, imgRefreshPayType,
             QStringLiteral("PayType"));
    makeList(chkAccountant, QStringLiteral("会       计:"), cbAccountant, imgRefreshAccountant,
             QStringLiteral("Accountant"));
    makeList(chkPayee, QStringLiteral("收  款  人:"), cbPayee, imgRefreshPayee, QStringLiteral("Payee"));

    // Row 0: dates and number; rows 1 and 2: the four lists, two a row.
    auto* dates = new QHBoxLayout;
    dates->setSpacing(6);
    dates->addWidget(deBegein, 1);
    dates->addWidget(lblTo);
    dates->addWidget(deEnd, 1);
    grid->addWidget(chkReceiptDate, 0, 0);
    grid->addLayout(dates, 0, 1, 1, 2);
    grid->addWidget(chkReceiptNO, 0, 4);
    grid->addWidget(edtReceiptNO, 0, 5, 1, 2);
    grid->addWidget(chkPayUnit, 1, 0);
    grid->addWidget(cbPayUnit, 1, 1);
    grid->addWidget(imgRefreshPayUnit, 1, 2, Qt::AlignLeft);
    grid->addWidget(chkPayType, 1, 4);
    grid->addWidget(cbPayType, 1, 5);
    grid->addWidget(imgRefreshPayType, 1, 6, Qt::AlignLeft);
    grid->addWidget(chkAccountant, 2, 0);
    grid->addWidget(cbAccountant, 2, 1);
    grid->addWidget(imgRefreshAccountant, 2, 2, Qt::AlignLeft);
    grid->addWidget(chkPayee, 2, 4);
    grid->addWidget(cbPayee, 2, 5);
    grid->addWidget(imgRefreshPayee, 2, 6, Qt::AlignLeft);
    grid->setColumnMinimumWidth(3, 18);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(5, 1);

    // The show style above the four buttons.
    auto* right = new QGridLayout;
    right->setHorizontalSpacing(8);
    right->setVerticalSpacing(8);
    lblShowStyle = new QLabel(QStringLiteral("显示方式:"), grpFilter);
    cbShowStyle = new QComboBox(grpFilter);
    cbShowStyle->setObjectName(QStringLiteral("cbShowStyle"));
    cbShowStyle->addItems(StatChart::ShowStyleNames());
    btnStat = new QPushButton(QStringLiteral("统计"), grpFilter);
    btnStat->setObjectName(QStringLiteral("btnStat"));
    btnStat->setDefault(true);
    btnStat->setAutoDefault(true);
    btnExportExcel = new QPushButton(QStringLiteral("导出Excel"), grpFilter);
    btnExportDoc = new QPushButton(QStringLiteral("导出Word"), grpFilter);
    btnExportHtml = new QPushButton(QStringLiteral("导出Html"), grpFilter);
    for (QPushButton* b : {btnExportExcel, btnExportDoc, btnExportHtml})
        b->setAutoDefault(false);
    right->addWidget(lblShowStyle, 0, 0, Qt::AlignRight);
    right->addWidget(cbShowStyle, 0, 1);
    right->addWidget(btnStat, 1, 0);
    right->addWidget(btnExportExcel, 1, 1);
    right->addWidget(btnExportDoc, 2, 0);
    right->addWidget(btnExportHtml, 2, 1);
    right->setColumnMinimumWidth(0, 110);
    right->setColumnMinimumWidth(1, 110);
    row->addLayout(right);

    auto* notes = new QHBoxLayout;
    lblMsg = new QLabel(grpFilter);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setTextFormat(Qt::PlainText);
    lblChartNote = new QLabel(grpFilter);
    lblChartNote->setObjectName(QStringLiteral("lblChartNote"));
    lblChartNote->setTextFormat(Qt::PlainText);
    lblChartNote->setStyleSheet(QStringLiteral("color: #8c4a00;"));
    lblChartNote->hide();
    lblHint = new QLabel(grpFilter);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setTextFormat(Qt::PlainText);
    lblHint->setFont(GridLook::UiFont(12));
    lblHint->setWordWrap(true);
    notes->addWidget(lblMsg);
    notes->addSpacing(12);
    notes->addWidget(lblChartNote);
    notes->addSpacing(12);
    notes->addWidget(lblHint, 1);
    outer->addLayout(notes);

    connect(btnStat, &QPushButton::clicked, this, &TStatFormBase::btnStatClick);
    connect(cbShowStyle, &QComboBox::currentIndexChanged, this, &TStatFormBase::cbShowStyleChange);
    connect(chkReceiptDate, &QCheckBox::clicked, this, &TStatFormBase::chkReceiptDateClick);
    connect(chkReceiptNO, &QCheckBox::clicked, this, &TStatFormBase::chkReceiptNOClick);
    connect(chkPayUnit, &QCheckBox::clicked, this, &TStatFormBase::chkPayUnitClick);
    connect(chkPayType, &QCheckBox::clicked, this, &TStatFormBase::chkPayTypeClick);
    connect(chkAccountant, &QCheckBox::clicked, this, &TStatFormBase::chkAccountantClick);
    connect(chkPayee, &QCheckBox::clicked, this, &TStatFormBase::chkPayeeClick);
    connect(imgRefreshPayUnit, &QToolButton::clicked, this, &TStatFormBase::imgRefreshPayUnitClick);
    connect(imgRefreshPayType, &QToolButton::clicked, this, &TStatFormBase::imgRefreshPayTypeClick);
    connect(imgRefreshAccountant, &QToolButton::clicked, this, &TStatFormBase::imgRefreshAccountantClick);
    connect(imgRefreshPayee, &QToolButton::clicked, this, &TStatFormBase::imgRefreshPayeeClick);
    connect(btnExportExcel, &QPushButton::clicked, this, &TStatFormBase::btnExportExcelClick);
    connect(btnExportDoc, &QPushButton::clicked, this, &TStatFormBase::btnExportDocClick);
    connect(btnExportHtml, &QPushButton::clicked, this, &TStatFormBase::btnExportHtmlClick);
}

void TStatFormBase::FormShow()
{
    InitGrids();
    LoadStatFilters();
}

void TStatFormBase::ApplyCheck(QCheckBox* box, const ConfigKeys::BoolKey& key, QWidget* input, QWidget* more,
                               QWidget* more2)
{
    box->setChecked(IniHelper::Read(key));
    for (QWidget* w : {input, more, more2}) {
        if (w)
            w->setEnabled(box->isChecked());
    }
}

void TStatFormBase::LoadStatFilters()
{
    {
        const QSignalBlocker block(cbShowStyle);
        const int style = IniHelper::Read(ConfigKeys::StatShowStyle);
        cbShowStyle->setCurrentIndex(style >= 0 && style < cbShowStyle->count() ? style : 0);
    }
    const QDate today = Clock::Today();
    deBegein->setDate(QDate(today.year(), today.month(), 1));
    deEnd->setDate(today);
    ApplyCheck(chkReceiptDate, ConfigKeys::StatReceiptDate, deBegein, deEnd, lblTo);
    ApplyCheck(chkReceiptNO, ConfigKeys::StatReceiptNO, edtReceiptNO);
    ApplyCheck(chkPayUnit, ConfigKeys::StatPayUnit, cbPayUnit);
    GlobalHelper::BindNameCombo(QStringLiteral("tb_PayUnit"), cbPayUnit);
    ApplyCheck(chkPayType, ConfigKeys::StatPayType, cbPayType);
    GlobalHelper::BindNameCombo(QStringLiteral("tb_PayType"), cbPayType);
    ApplyCheck(chkAccountant, ConfigKeys::StatAccount, cbAccountant);
    GlobalHelper::BindNameCombo(QStringLiteral("tb_Accountant"), cbAccountant);
    ApplyCheck(chkPayee, ConfigKeys::StatPayee, cbPayee);
    GlobalHelper::BindNameCombo(QStringLiteral("tb_Payee"), cbPayee);
    // The style may have been changed in the other window meanwhile.
    SyncStyleControls();
    ShowResult();
}

ShowStyle TStatFormBase::CurrentStyle() const
{
    const int index = cbShowStyle->currentIndex();
    return index > 0 && index <= static_cast<int>(ShowStyle::Point) ? static_cast<ShowStyle>(index)
                                                                    : ShowStyle::Numbers;
}

StatFilter TStatFormBase::CurrentFilter() const
{
    StatFilter f;
    if (chkReceiptDate->isChecked()) {
        f.from = deBegein->date();
        f.to = deEnd->date();
    }
    if (chkReceiptNO->isChecked())
        f.receiptNO = edtReceiptNO->text().trimmed();
    // A list with nothing to choose from restricts nothing.
    const auto pick = [](const QCheckBox* box, const QComboBox* list) -> std::optional<QString> {
        if (box->isChecked() && list->currentIndex() >= 0)
            return list->currentText();
        return std::nullopt;
    };
    f.payUnit = pick(chkPayUnit, cbPayUnit);
    f.payType = pick(chkPayType, cbPayType);
    f.accountant = pick(chkAccountant, cbAccountant);
    f.payee = pick(chkPayee, cbPayee);
    return f;
}

void TStatFormBase::ShowMsg(const QString& text, bool refusal)
{
    lblMsg->setStyleSheet(refusal ? QStringLiteral("color: #b42318;") : QStringLiteral("color: #1d4d4d;"));
    lblMsg->setText(text);
}

void TStatFormBase::btnStatClick()
{
    if (m_runner->busy())
        return;
    const StatFilter filter = CurrentFilter();
    if (filter.hasDateRange() && *filter.from > *filter.to) {
        ShowMsg(QStringLiteral("提示: 起始日期不能晚于截止日期！"), true);
        deBegein->setFocus();
        return;
    }
    ShowMsg(QString());
    m_lastFilter = filter;
    RunStatistics(filter);
}

void TStatFormBase::SetResult(std::optional<ChartData> chart)
{
    m_chartLoaded = chart.has_value();
    m_chartData = chart ? std::move(*chart) : ChartData();
    ShowResult();
}

void TStatFormBase::SyncStyleControls()
{
    const bool numbers = CurrentStyle() == ShowStyle::Numbers;
    btnExportExcel->setEnabled(numbers);
    btnExportDoc->setEnabled(numbers);
    btnExportHtml->setEnabled(numbers);
}

void TStatFormBase::ShowResult()
{
    const ShowStyle style = CurrentStyle();
    if (style == ShowStyle::Numbers) {
        resultStack->setCurrentWidget(ResultGrid());
        lblChartNote->hide();
        ChartShown(false);
        return;
    }
    if (!m_chartLoaded) {
        ChartData data;
        if (LoadChartData(&data)) {
            m_chartData = std::move(data);
            m_chartLoaded = true;
        }
    }
    // Each drawing starts on a fresh chart: items of the previous style's
    // series could otherwise linger in the scene.
    QChart* chart = NewChart();
    StatChart::Draw(chart, style, m_chartLoaded ? m_chartData : ChartData());
    QChart* old = chartView->chart();
    chartView->setChart(chart);
    dbcht1 = chart;
    delete old;
    resultStack->setCurrentWidget(chartView);
    lblChartNote->setText(m_chartLoaded ? m_chartData.note : QString());
    lblChartNote->setVisible(!lblChartNote->text().isEmpty());
    ChartShown(true);
}

void TStatFormBase::cbShowStyleChange()
{
    IniHelper::Write(ConfigKeys::StatShowStyle, cbShowStyle->currentIndex());
    SyncStyleControls();
    if (!m_runner->busy())
        ShowResult();
}

void TStatFormBase::chkReceiptDateClick()
{
    IniHelper::Write(ConfigKeys::StatReceiptDate, chkReceiptDate->isChecked());
    deBegein->setEnabled(chkReceiptDate->isChecked());
    deEnd->setEnabled(chkReceiptDate->isChecked());
    lblTo->setEnabled(chkReceiptDate->isChecked());
}

void TStatFormBase::chkReceiptNOClick()
{
    IniHelper::Write(ConfigKeys::StatReceiptNO, chkReceiptNO->isChecked());
    edtReceiptNO->setEnabled(chkReceiptNO->isChecked());
}

void TStatFormBase::chkPayUnitClick()
{
    IniHelper::Write(ConfigKeys::StatPayUnit, chkPayUnit->isChecked());
    cbPayUnit->setEnabled(chkPayUnit->isChecked());
}

void TStatFormBase::chkPayTypeClick()
{
    IniHelper::Write(ConfigKeys::StatPayType, chkPayType->isChecked());
    cbPayType->setEnabled(chkPayType->isChecked());
}

void TStatFormBase::chkAccountantClick()
{
    IniHelper::Write(ConfigKeys::StatAccount, chkAccountant->isChecked());
    cbAccountant->setEnabled(chkAccountant->isChecked());
}

void TStatFormBase::chkPayeeClick()
{
    IniHelper::Write(ConfigKeys::StatPayee, chkPayee->isChecked());
    cbPayee->setEnabled(chkPayee->isChecked());
}

void TStatFormBase::imgRefreshPayUnitClick()
{
    GlobalHelper::BindNameCombo(QStringLiteral("tb_PayUnit"), cbPayUnit);
}

void TStatFormBase::imgRefreshPayTypeClick()
{
    GlobalHelper::BindNameCombo(QStringLiteral("tb_PayType"), cbPayType);
}

void TStatFormBase::imgRefreshAccountantClick()
{
    GlobalHelper::BindNameCombo(QStringLiteral("tb_Accountant"), cbAccountant);
}

void TStatFormBase::imgRefreshPayeeClick()
{
    GlobalHelper::BindNameCombo(QStringLiteral("tb_Payee"), cbPayee);
}

void TStatFormBase::btnExportExcelClick()
{
    ExportGrid(GridExport::Kind::Excel);
}

void TStatFormBase::btnExportDocClick()
{
    ExportGrid(GridExport::Kind::Word);
}

void TStatFormBase::btnExportHtmlClick()
{
    ExportGrid(GridExport::Kind::Html);
}

void TStatFormBase::ExportGrid(GridExport::Kind kind)
{
    if (m_runner->busy())
        return;
    // A spreadsheet too small for the result is refused before anything is asked or written.
    if (!GridExport::Fits(kind, ExportRowCount())) {
        ADOHelper::ShowHintBox(GridExport::TooManyRowsMessage(ExportRowCount()));
        return;
    }
    const QString proposal = QDir(exportFolder())
                                 .filePath(GridExport::ProposedBaseName(m_caption, Clock::Today()) +
                                           QLatin1Char('.') + GridExport::Extension(kind));
    const QString title = kind == GridExport::Kind::Excel  ? btnExportExcel->text()
                          : kind == GridExport::Kind::Word ? btnExportDoc->text()
                                                           : btnExportHtml->text();
    const QString chosen = Ui().chooseSaveFile(this, title, proposal, GridExport::DialogFilter(kind));
    if (chosen.trimmed().isEmpty())
        return;
    const QString path = GridExport::WithExtension(chosen, kind);
    // The dialog asked about the name as typed; with its extension it may name another file.
    if (path != chosen && QFileInfo::exists(path) &&
        !ADOHelper::ShowConfirmBox(QStringLiteral("文件“%1”已存在，要替换它吗？").arg(QDir::toNativeSeparators(path))))
        return;
    exportFolder() = QFileInfo(path).absolutePath();

    QString rerun;
    for (int attempt = 0;; ++attempt) {
        GridExport::Grid grid = ExportSource();
        const qint64 rows = ExportRowCount();
        grid.rowCount = rows;
        GridExport::Result result = GridExport::Result::Failed;
        bool stands = true;
        QString error;
        const StatRunner::Outcome outcome =
            m_runner->run(this, QStringLiteral("正在导出，请稍候…"), [&](StatJob& job) {
                QSqlDatabase db = job.connection();
                // The check and the rows read one state of the store.
                const bool snapshot = db.transaction();
                QSqlError sqlError;
                const bool same = ResultStillStands(db, &sqlError);
                if (sqlError.isValid()) {
                    error = QStringLiteral("读取数据出错（%1）").arg(sqlError.text());
                } else if (!same) {
                    stands = false;
                } else {
                    job.total = rows;
                    result = GridExport::Write(kind, path, grid, &job, &error);
                }
                if (snapshot)
                    db.commit();
            });
        if (outcome == StatRunner::Outcome::Cancelled || result == GridExport::Result::Cancelled) {
            ShowMsg(QStringLiteral("提示: 导出已取消"));
            return;
        }
        if (!stands) {
            // Receipts of the result were changed or deleted since the run:
            // the rows it found are gone, so the result is made anew and the
            // new one exported, never fewer rows than the grid said.
            if (attempt > 0) {
                ADOHelper::ShowErrorBox(
                    QStringLiteral("导出失败！\r收据正在被修改，请稍后重新统计再导出。"));
                return;
            }
            if (!RunStatistics(m_lastFilter))
                return;
            rerun = QStringLiteral("\r统计之后收据有了修改或删除，已重新统计，导出的是新的结果（%1）。")
                        .arg(lblMsg->text());
            continue;
        }
        if (result != GridExport::Result::Written) {
            ADOHelper::ShowErrorBox(QStringLiteral("导出失败！\r") + error);
            return;
        }
        ADOHelper::ShowDoneBox(QStringLiteral("导出成功！") + rerun);
        return;
    }
}
