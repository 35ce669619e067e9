#include "maintenance/ufrmDatabaseBackup.h"

#include "core/Clock.h"
#include "core/ConfigKeys.h"
#include "core/DataLocation.h"
#include "core/GlobalHelper.h"
#include "core/Icons.h"
#include "core/IniHelper.h"
#include "core/UiSeam.h"
#include "core/WindowRegistry.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/MaintenanceWindows.h"
#include "maintenance/ProgramEnd.h"
#include "maintenance/ProgressWindow.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* const BackedUpAtClose = "kpbBackedUpAtClose";

// The backup itself, for a window or without one.
DatabaseBackup::Result takeBackup(QWidget* progressOwner)
{
    const QString store = DataLocation::DatabaseFile();
    TProgressWindow progress(progressOwner, TfrmDatabaseBackup::Caption,
                             QStringLiteral("正在备份数据，请稍候……"), TProgressWindow::WorthShowing(store));
    return DatabaseBackup::Backup(store, GlobalHelper::BackupFolder, Clock::Now(), progress.Callback());
}

} // namespace

TfrmDatabaseBackup::TfrmDatabaseBackup(QWidget* parent)
    : TSecondaryForm(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                 Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmDatabaseBackup"));
    setWindowTitle(Caption);
    setAttribute(Qt::WA_QuitOnClose, false);

    lbl1 = new QLabel(QStringLiteral("备份数据是将数据生成另一个文件存放，在当前数据意外损坏时，\n"
                                     "可以将备份的数据恢复，备份数据可以将您的损失减少到最小。\n"
                                     "在每次关闭软件时会自动备份一次数据！"),
                      this);
    lbl1->setTextFormat(Qt::PlainText);
    lbl2 = new QLabel(QStringLiteral("备份目录："), this);
    edtPath = new QLineEdit(this);
    edtPath->setObjectName(QStringLiteral("edtPath"));
    // The backup always goes to the chosen folder; the box only shows it.
    edtPath->setReadOnly(true);
    imgSelect = Icons::FolderButton(this, ChooserCaption);
    imgSelect->setObjectName(QStringLiteral("imgSelect"));
    lblSummary = new QLabel(this);
    lblSummary->setTextFormat(Qt::PlainText);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblMsg = new QLabel(RestingMessage, this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setTextFormat(Qt::PlainText);
    lblReason = new QLabel(this);
    lblReason->setObjectName(QStringLiteral("lblReason"));
    lblReason->setTextFormat(Qt::PlainText);
    lblReason->setWordWrap(true);
    lblReason->setStyleSheet(QStringLiteral("QLabel { color: #b42318; }"));
    btnBackup = new QPushButton(QStringLiteral("备份"), this);
    btnOpen = new QPushButton(QStringLiteral("打开备份目录"), this);
    btnClose = new QPushButton(QStringLiteral("退出"), this);
    for (QPushButton* button : {btnBackup, btnOpen, btnClose})
        button->setAutoDefault(false);
    btnBackup->setDefault(true);

    auto* path = new QHBoxLayout();
    path->setSpacing(6);
    path->addWidget(lbl2);
    path->addWidget(edtPath, 1);
    path->addWidget(imgSelect);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(btnBackup);
    buttons->addWidget(btnOpen);
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(10);
    layout->addWidget(lbl1);
    layout->addLayout(path);
    layout->addWidget(lblSummary);
    layout->addWidget(lblMsg);
    layout->addWidget(lblReason);
    layout->addStretch();
    layout->addLayout(buttons);
    setFixedSize(600, 320);

    connect(imgSelect, &QToolButton::clicked, this, &TfrmDatabaseBackup::imgSelectClick);
    connect(btnBackup, &QPushButton::clicked, this, &TfrmDatabaseBackup::btnBackupClick);
    connect(btnOpen, &QPushButton::clicked, this, &TfrmDatabaseBackup::btnOpenClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmDatabaseBackup::btnCloseClick);

    WindowRegistry::Register(Caption, this);
    // The main window offers 打开备份目录 beside this window; the entry opens the folder itself.
    WindowRegistry::Register(OpenFolderCaption, this);
}

void TfrmDatabaseBackup::FormShow()
{
    MaintenanceWindows::CentreOnMainWindow(this);
    edtPath->setText(QDir::toNativeSeparators(GlobalHelper::BackupFolder));
    RefreshSummary();
}

void TfrmDatabaseBackup::imgSelectClick()
{
    const QString chosen = Ui().chooseFolder(
        this, ChooserCaption, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    if (chosen.isEmpty())
        return;
    GlobalHelper::BackupFolder = chosen;
    edtPath->setText(QDir::toNativeSeparators(chosen));
    IniHelper::Write(ConfigKeys::DatabaseBackupPath, chosen);
    RefreshSummary();
}

void TfrmDatabaseBackup::btnBackupClick()
{
    RunBackup(isVisible() ? this : QApplication::activeWindow());
}

void TfrmDatabaseBackup::RunBackup(QWidget* progressOwner)
{
    const DatabaseBackup::Result result = takeBackup(progressOwner);
    lblMsg->setText((result.ok ? DoneMessage : FailedMessage) + MaintenanceWindows::TimeText());
    lblReason->setText(result.ok ? QString() : result.reason);
    if (isVisible())
        RefreshSummary();
}

void TfrmDatabaseBackup::btnOpenClick()
{
    DatabaseBackup::OpenBackupFolder();
}

void TfrmDatabaseBackup::btnCloseClick()
{
    close();
}

void TfrmDatabaseBackup::RefreshSummary()
{
    const QList<DatabaseBackup::Entry> backups = DatabaseBackup::ListBackups(GlobalHelper::BackupFolder);
    if (backups.isEmpty()) {
        lblSummary->setText(QStringLiteral("备份目录中还没有备份文件。"));
        return;
    }
    qint64 total = 0;
    for (const DatabaseBackup::Entry& entry : backups)
        total += entry.size;
    lblSummary->setText(QStringLiteral("备份目录中共有 %1 个备份文件，占用 %2；最近一次：%3。")
                            .arg(backups.size())
                            .arg(DatabaseBackup::SizeText(total),
                                 backups.first().when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
}

void TfrmDatabaseBackup::BackupOnClose(QWidget* closingWindow)
{
    if (ProgramEnd::IsEnding())
        return;
    if (closingWindow) {
        if (closingWindow->property(BackedUpAtClose).toBool())
            return;
        closingWindow->setProperty(BackedUpAtClose, true);
    }
    if (auto* window = qobject_cast<TfrmDatabaseBackup*>(WindowRegistry::Find(Caption)))
        window->RunBackup(closingWindow);
    else
        takeBackup(closingWindow);
}
