#include "maintenance/ufrmDatabaseRestore.h"

#include "core/ADOHelper.h"
#include "core/GlobalHelper.h"
#include "core/GridLook.h"
#include "core/Icons.h"
#include "core/PlainText.h"
#include "core/UiSeam.h"
#include "core/WindowRegistry.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/DatabaseRestore.h"
#include "maintenance/MaintenanceWindows.h"
#include "maintenance/ProgramEnd.h"
#include "maintenance/ProgressWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QTableWidgetItem* cell(const QString& text, Qt::Alignment alignment)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// Only backups of the store in use can be restored: "bak (*.bak)" or "dump (*.dump)".
QString BackupFilter()
{
    const QString extension = DatabaseBackup::BackupSuffix().mid(1);
    return QStringLiteral("%1 (*.%1)").arg(extension);
}

} // namespace

TfrmDatabaseRestore::TfrmDatabaseRestore(QWidget* parent)
    : TSecondaryForm(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                 Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmDatabaseRestore"));
    setWindowTitle(Caption);
    setAttribute(Qt::WA_QuitOnClose, false);

    lbl1 =
        new QLabel(QStringLiteral("还原数据是指在当前数据意外损坏时，可以使用原先备份的数据进行还原，\n"
                                  "在每次关闭软件时会自动备份一次数据！\n\n"
                                  "注意：还原数据会将当前软件中所有的数据恢复到备份时的状态！请谨慎操作！"),
                   this);
    lbl1->setTextFormat(Qt::PlainText);
    lbl2 = new QLabel(QStringLiteral("还原文件："), this);
    edtPath = new QLineEdit(this);
    edtPath->setObjectName(QStringLiteral("edtPath"));
    imgSelect = Icons::FolderButton(this, QStringLiteral("选择备份文件"));
    imgSelect->setObjectName(QStringLiteral("imgSelect"));

    lblBackups = new QLabel(this);
    lblBackups->setTextFormat(Qt::PlainText);
    sgBackups = new QTableWidget(0, 3, this);
    sgBackups->setObjectName(QStringLiteral("sgBackups"));
    GridLook::Apply(sgBackups);
    sgBackups->setHorizontalHeaderLabels(
        {QStringLiteral("备份时间"), QStringLiteral("大小"), QStringLiteral("文件名")});
    GridLook::SetColumnWidths(sgBackups, {180, 100, 300});
    sgBackups->horizontalHeader()->setStretchLastSection(true);

    lblMsg = new QLabel(RestingMessage, this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setTextFormat(Qt::PlainText);
    btnRestore = new QPushButton(QStringLiteral("还原"), this);
    btnOpen = new QPushButton(QStringLiteral("打开备份目录"), this);
    btnClose = new QPushButton(QStringLiteral("退出"), this);
    for (QPushButton* button : {btnRestore, btnOpen, btnClose})
        button->setAutoDefault(false);

    auto* path = new QHBoxLayout();
    path->setSpacing(6);
    path->addWidget(lbl2);
    path->addWidget(edtPath, 1);
    path->addWidget(imgSelect);

    auto* buttons = new QHBoxLayout();
    buttons->addWidget(lblMsg, 1);
    buttons->addWidget(btnRestore);
    buttons->addWidget(btnOpen);
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(10);
    layout->addWidget(lbl1);
    layout->addLayout(path);
    layout->addWidget(lblBackups);
    layout->addWidget(sgBackups, 1);
    layout->addLayout(buttons);
    setFixedSize(660, 500);

    connect(imgSelect, &QToolButton::clicked, this, &TfrmDatabaseRestore::imgSelectClick);
    connect(btnRestore, &QPushButton::clicked, this, &TfrmDatabaseRestore::btnRestoreClick);
    connect(btnOpen, &QPushButton::clicked, this, &TfrmDatabaseRestore::btnOpenClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmDatabaseRestore::btnCloseClick);
    connect(sgBackups, &QTableWidget::itemSelectionChanged, this, &TfrmDatabaseRestore::sgBackupsClick);

    WindowRegistry::Register(Caption, this);
}

void TfrmDatabaseRestore::FormShow()
{
    MaintenanceWindows::CentreOnMainWindow(this);
    LoadBackupList();
}

void TfrmDatabaseRestore::LoadBackupList()
{
    QList<DatabaseBackup::Entry> backups = DatabaseBackup::ListBackups(GlobalHelper::BackupFolder);
    backups.removeIf([suffix = DatabaseBackup::BackupSuffix()](const DatabaseBackup::Entry& entry) {
        return !entry.file.endsWith(suffix);
    });
    const QSignalBlocker quiet(sgBackups);
    sgBackups->clearContents();
    sgBackups->setRowCount(int(backups.size()));
    for (int row = 0; row < backups.size(); ++row) {
        const DatabaseBackup::Entry& entry = backups.at(row);
        QTableWidgetItem* when =
            cell(entry.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), Qt::AlignCenter);
        when->setData(Qt::UserRole, entry.file);
        sgBackups->setItem(row, 0, when);
        sgBackups->setItem(row, 1, cell(StoreFile::SizeText(entry.size), Qt::AlignRight));
        QTableWidgetItem* name = cell(QFileInfo(entry.file).fileName(), Qt::AlignLeft);
        name->setToolTip(PlainText::ToolTip(QDir::toNativeSeparators(entry.file)));
        sgBackups->setItem(row, 2, name);
    }
    sgBackups->setCurrentItem(nullptr);
    lblBackups->setText(backups.isEmpty()
                            ? QStringLiteral("备份目录中没有找到备份文件，可以点击右上角的按钮选择文件。")
                            : QStringLiteral("备份目录中的备份（最新的在最前，单击选择）："));
}

void TfrmDatabaseRestore::sgBackupsClick()
{
    const int row = sgBackups->currentRow();
    if (row < 0 || !sgBackups->item(row, 0))
        return;
    edtPath->setText(QDir::toNativeSeparators(sgBackups->item(row, 0)->data(Qt::UserRole).toString()));
}

void TfrmDatabaseRestore::imgSelectClick()
{
    const QString chosen = Ui().chooseOpenFile(this, QStringLiteral("选择备份文件"),
                                               GlobalHelper::BackupFolder, BackupFilter());
    if (!chosen.isEmpty())
        edtPath->setText(QDir::toNativeSeparators(chosen.trimmed()));
}

void TfrmDatabaseRestore::btnRestoreClick()
{
    if (GlobalHelper::CurrentPower != GlobalHelper::PowerAdmin) {
        lblMsg->setText(AdminOnlyMessage + MaintenanceWindows::TimeText());
        return;
    }
    if (!ADOHelper::ShowConfirmBox(Question))
        return;
    const QString path = QDir::fromNativeSeparators(edtPath->text().trimmed());
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        lblMsg->setText(NoFileMessage + MaintenanceWindows::TimeText());
        return;
    }

    DatabaseRestore::Result result;
    {
        TProgressWindow progress(this, Caption, QStringLiteral("正在从所选的备份文件复制数据，请稍候……"),
                                 ADOHelper::StoreKind() == StoreBackend::Kind::Server ||
                                     TProgressWindow::WorthShowing(path));
        result = DatabaseRestore::Restore(path, progress.Callback());
    }
    if (!result.ok) {
        lblMsg->setText(FailedMessage);
        ADOHelper::ShowErrorBox(result.reason + QStringLiteral("\r\r当前数据没有任何改动。"));
        return;
    }
    ADOHelper::ShowHintBox(DoneMessage);
    ProgramEnd::EndNow();
}

void TfrmDatabaseRestore::btnOpenClick()
{
    DatabaseBackup::OpenBackupFolder();
}

void TfrmDatabaseRestore::btnCloseClick()
{
    close();
}
