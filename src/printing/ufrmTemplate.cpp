#include "printing/ufrmTemplate.h"

#include "core/ADOHelper.h"
#include "core/DataLocation.h"
#include "core/GlobalHelper.h"
#include "core/GridLook.h"
#include "core/Icons.h"
#include "core/SearchFileHelper.h"
#include "core/UiSeam.h"
#include "core/WindowRegistry.h"
#include "printing/ReceiptPrintJob.h"
#include "printing/designer/DesignDocument.h"
#include "printing/ufrmDesigner.h"

#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
constexpr int NumberColumnWidth = 50;
constexpr int NameColumnSlack = 30;
} // namespace

TfrmTemplate::TfrmTemplate(QWidget* parent) : TSecondaryForm(parent)
{
    setObjectName(QStringLiteral("frmTemplate"));
    setWindowTitle(Caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(720, 520);

    lbl4 = new QLabel(Instructions, this);
    lbl4->setTextFormat(Qt::PlainText);
    lbl4->setWordWrap(true);
    lbl4->setObjectName(QStringLiteral("lbl4"));
    lbl4->setStyleSheet(QStringLiteral("#lbl4 { color: #243b53; line-height: 140%; }"));
    btnOpenFolder =
        new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon), QStringLiteral("打开模板目录"), this);
    btnRefresh = new QPushButton(Icons::Make(Icons::Kind::Refresh), QStringLiteral("刷新模板列表"), this);
    for (QPushButton* b : {btnOpenFolder, btnRefresh}) {
        b->setAutoDefault(false);
        b->setMinimumSize(150, 34);
    }

    sg = new QTableWidget(0, 2, this);
    sg->setToolTip(QStringLiteral("双击修改"));
    GridLook::Apply(sg, GridLook::Selection::Cell);
    sg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sg->installEventFilter(this);

    auto* buttons = new QVBoxLayout();
    buttons->setSpacing(8);
    buttons->addWidget(btnOpenFolder);
    buttons->addWidget(btnRefresh);
    buttons->addStretch();
    auto* top = new QHBoxLayout();
    top->setSpacing(16);
    top->addWidget(lbl4, 1);
    top->addLayout(buttons);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(10);
    outer->addLayout(top);
    outer->addWidget(sg, 1);

    connect(btnOpenFolder, &QPushButton::clicked, this, &TfrmTemplate::btnOpenFolderClick);
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmTemplate::btnRefreshClick);
    connect(sg, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        sg->setCurrentCell(row, column);
        sgDblClick();
    });

    InitGrid();
    BindTemplateGrid();
    WindowRegistry::Register(MenuCaption, this);
}

void TfrmTemplate::InitGrid()
{
    sg->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("模板名称")});
    sg->setColumnWidth(0, NumberColumnWidth);
    FormResize();
}

void TfrmTemplate::BindTemplateGrid()
{
    SearchFileHelper::SearchFileToGrid(DataLocation::TemplateFolder(), sg, true, QStringLiteral(".fr3"));
    for (int row = 0; row < sg->rowCount(); ++row) {
        if (QTableWidgetItem* number = sg->item(row, 0))
            number->setTextAlignment(Qt::AlignCenter);
        if (QTableWidgetItem* name = sg->item(row, 1))
            name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void TfrmTemplate::btnOpenFolderClick()
{
    const QString folder = DataLocation::TemplateFolder();
    if (QDir(folder).exists())
        GlobalHelper::OpenFolder(folder);
}

void TfrmTemplate::btnRefreshClick()
{
    BindTemplateGrid();
}

void TfrmTemplate::sgDblClick()
{
    const int row = sg->currentRow();
    if (row < 0 || row >= sg->rowCount())
        return;
    const QTableWidgetItem* name = sg->item(row, 1);
    if (!name || name->text().isEmpty())
        return;
    // The file the row was listed from: its name need not lead back to it.
    const QString file = name->data(SearchFileHelper::PathRole).toString();
    OpenTemplate(file.isEmpty() ? ReceiptPrintJob::TemplatePath(name->text()) : file);
}

void TfrmTemplate::OpenTemplate(const QString& file)
{
    designer::DesignDocument document;
    QString error;
    if (document.open(file, &error) == report::TemplateLoad::Status::Broken) {
        ADOHelper::ShowErrorBox(error);
        return;
    }
    TfrmDesigner designer(&document, this);
    Ui().execDialog(&designer);
}

void TfrmTemplate::FormResize()
{
    sg->setColumnWidth(0, NumberColumnWidth);
    sg->setColumnWidth(1, std::max(NumberColumnWidth, sg->width() - NumberColumnWidth - NameColumnSlack));
}

bool TfrmTemplate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == sg && event->type() == QEvent::Resize)
        FormResize();
    if (watched == sg && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter opens the template of the current row, as a double-click does.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            sgDblClick();
            return true;
        }
    }
    return TSecondaryForm::eventFilter(watched, event);
}
