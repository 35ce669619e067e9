#include "maintenance/ufrmDatabaseBackup.h"

#include "core/ADOHelper.h"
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
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* const BackedUpAtClose = "kpbBackedUpAtClose";

// The backup itself, for a window or without one. After an automatic one
// the older automatic backups beyond the rule go; a failed one is noted for
// the next start, since nobody sees it now.
DatabaseBackup::Result takeBackup(QWidget* progressOwner, DatabaseBackup::Kind kind)
{
    const QString store = DataLocation::DatabaseFile();
    const QDateTime now = Clock::Now();
    // pg_dump's time depends on the server and the network, not on a file here.
    const bool server = ADOHelper::StoreKind() == StoreBackend::Kind::Server;
    TProgressWindow progress(progressOwner, TfrmDatabaseBackup::Caption,
                             QStringLiteral("正在备份数据，请稍候……"),
                             server || TProgressWindow::WorthShowing(store));
    const DatabaseBackup::Result result =
        DatabaseBackup::Backup(store, GlobalHelper::BackupFolder, now, progress.Callback(), kind);
    if (kind == DatabaseBackup::Kind::Automatic) {
        if (result.ok)
            DatabaseBackup::Prune(GlobalHelper::BackupFolder, DatabaseBackup::Retention::Configured(), now);
        else
            DatabaseBackup::NoteCloseFailure(now, result.reason);
    }
    return result;
}

QSpinBox* keepBox(QWidget* parent, const char* name, int minimum, int maximum)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(minimum, maximum);
    box->setMinimumWidth(70);
    return box;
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
    lblNote = new QLabel(this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setTextFormat(Qt::PlainText);
    lblNote->setWordWrap(true);
    lblNote->setStyleSheet(QStringLiteral("QLabel { color: #b54708; }"));
    lblNote->hide();
    lblSummary = new QLabel(this);
    lblSummary->setTextFormat(Qt::PlainText);
    lblSummary->setWordWrap(true);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));

    auto* keep = new QGroupBox(QStringLiteral("关闭软件时的自动备份只保留"), this);
    spnKeepNewest = keepBox(keep, "spnKeepNewest", 1, 9999);
    spnKeepDays = keepBox(keep, "spnKeepDays", 0, 9999);
    spnKeepMonths = keepBox(keep, "spnKeepMonths", 0, 999);
    auto* keepLayout = new QGridLayout(keep);
    keepLayout->setHorizontalSpacing(6);
    const struct
    {
        const char* before;
        QSpinBox* box;
        const char* after;
    } rows[] = {
        {"最新的", spnKeepNewest, "份；"},
        {"最近", spnKeepDays, "天中，每天最新的一份；"},
        {"最近", spnKeepMonths, "个月中，每月最新的一份。"},
    };
    for (int row = 0; row < 3; ++row) {
        keepLayout->addWidget(new QLabel(QString::fromUtf8(rows[row].before), keep), row, 0, Qt::AlignRight);
        keepLayout->addWidget(rows[row].box, row, 1);
        keepLayout->addWidget(new QLabel(QString::fromUtf8(rows[row].after), keep), row, 2);
    }
    keepLayout->setColumnStretch(3, 1);
    auto* keepHint = new QLabel(
        QStringLiteral("更早的自动备份会在关闭软件时删除；点“备份”按钮做的备份和其他文件从不删除。"), keep);
    keepHint->setTextFormat(Qt::PlainText);
    keepHint->setWordWrap(true);
    keepLayout->addWidget(keepHint, 3, 0, 1, 4);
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
    layout->addWidget(lblNote);
    layout->addWidget(lblSummary);
    layout->addWidget(keep);
    layout->addWidget(lblMsg);
    layout->addWidget(lblReason);
    layout->addStretch();
    layout->addLayout(buttons);
    setFixedSize(640, 460);

    connect(imgSelect, &QToolButton::clicked, this, &TfrmDatabaseBackup::imgSelectClick);
    connect(btnBackup, &QPushButton::clicked, this, &TfrmDatabaseBackup::btnBackupClick);
    connect(btnOpen, &QPushButton::clicked, this, &TfrmDatabaseBackup::btnOpenClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmDatabaseBackup::btnCloseClick);
    for (QSpinBox* box : {spnKeepNewest, spnKeepDays, spnKeepMonths})
        connect(box, &QSpinBox::valueChanged, this, &TfrmDatabaseBackup::spnKeepChange);

    WindowRegistry::Register(Caption, this);
    // The main window offers 打开备份目录 beside this window; the entry opens the folder itself.
    WindowRegistry::Register(OpenFolderCaption, this);
}

void TfrmDatabaseBackup::FormShow()
{
    MaintenanceWindows::CentreOnMainWindow(this);
    edtPath->setText(QDir::toNativeSeparators(GlobalHelper::BackupFolder));
    ShowNote(DatabaseBackup::ConfiguredFolder().note);
    const DatabaseBackup::Retention rule = DatabaseBackup::Retention::Configured();
    {
        const QSignalBlocker newest(spnKeepNewest), days(spnKeepDays), months(spnKeepMonths);
        spnKeepNewest->setValue(rule.newest);
        spnKeepDays->setValue(rule.days);
        spnKeepMonths->setValue(rule.months);
    }
    RefreshSummary();
}

void TfrmDatabaseBackup::ShowNote(const QString& note)
{
    lblNote->setText(note);
    lblNote->setVisible(!note.isEmpty());
}

QString TfrmDatabaseBackup::ChooserStart()
{
    // The system may name a desktop folder that was never made (or removed):
    // a chooser sent there would stand in its parent with the name typed in.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return !desktop.isEmpty() && QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
}

void TfrmDatabaseBackup::imgSelectClick()
{
    const QString chosen = Ui().chooseFolder(this, ChooserCaption, ChooserStart());
    if (chosen.isEmpty())
        return;
    GlobalHelper::BackupFolder = chosen;
    edtPath->setText(QDir::toNativeSeparators(chosen));
    IniHelper::Write(ConfigKeys::DatabaseBackupPath, chosen);
    ShowNote(QString());
    RefreshSummary();
}

void TfrmDatabaseBackup::spnKeepChange()
{
    DatabaseBackup::Retention rule;
    rule.newest = spnKeepNewest->value();
    rule.days = spnKeepDays->value();
    rule.months = spnKeepMonths->value();
    rule.store();
}

void TfrmDatabaseBackup::btnBackupClick()
{
    RunBackup(isVisible() ? this : QApplication::activeWindow(), false);
}

void TfrmDatabaseBackup::RunBackup(QWidget* progressOwner, bool automatic)
{
    const DatabaseBackup::Result result =
        takeBackup(progressOwner, automatic ? DatabaseBackup::Kind::Automatic : DatabaseBackup::Kind::Manual);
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
    const QString folder = GlobalHelper::BackupFolder;
    const QList<DatabaseBackup::Entry> backups = DatabaseBackup::ListBackups(folder);
    QString text;
    if (backups.isEmpty()) {
        text = QStringLiteral("备份目录中还没有备份文件。");
    } else {
        qint64 total = 0;
        int automatic = 0;
        for (const DatabaseBackup::Entry& entry : backups) {
            total += entry.size;
            automatic += entry.kind == DatabaseBackup::Kind::Automatic ? 1 : 0;
        }
        text = QStringLiteral("备份目录中共有 %1 个备份文件（其中自动备份 %2 个），占用 %3；最近一次：%4。")
                   .arg(backups.size())
                   .arg(automatic)
                   .arg(StoreFile::SizeText(total),
                        backups.first().when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    const StoreFile::Leftovers left = DatabaseBackup::FindLeftovers(folder);
    if (!left.files.isEmpty())
        text += QStringLiteral(
                    "\n另有 %1 个未完成的备份或还原留下的临时文件（共 %2），下次启动或备份时会自动删除。")
                    .arg(left.files.size())
                    .arg(StoreFile::SizeText(left.bytes));
    lblSummary->setText(text);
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
        window->RunBackup(closingWindow, true);
    else
        takeBackup(closingWindow, DatabaseBackup::Kind::Automatic);
}
