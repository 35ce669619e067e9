#pragma once

#include "core/SecondaryForm.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// "备份数据": the backup folder, a backup on request, and how many backups
// the folder holds. Closing the main window runs the same backup silently.
class TfrmDatabaseBackup : public TSecondaryForm
{
    Q_OBJECT
public:
    explicit TfrmDatabaseBackup(QWidget* parent = nullptr);

    static inline const QString Caption = QStringLiteral("备份数据");
    static inline const QString OpenFolderCaption = QStringLiteral("打开备份目录");
    static inline const QString RestingMessage = QStringLiteral("提示：");
    static inline const QString DoneMessage = QStringLiteral("提示：备份数据成功 ");
    static inline const QString FailedMessage = QStringLiteral("提示：备份数据失败 ");
    static inline const QString ChooserCaption = QStringLiteral("选择备份目录");

    QLabel* lbl1 = nullptr;
    QLabel* lbl2 = nullptr;
    QLineEdit* edtPath = nullptr;
    QToolButton* imgSelect = nullptr;
    QLabel* lblSummary = nullptr; // how many backups the folder holds, and their size
    QLabel* lblMsg = nullptr;
    QLabel* lblReason = nullptr; // why the last backup failed
    QPushButton* btnBackup = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnClose = nullptr;

    void imgSelectClick();
    void btnBackupClick();
    void btnOpenClick();
    void btnCloseClick();
    void RefreshSummary();

    // The backup taken when the main window closes: once per window, silent
    // (the result goes to this window's label, hidden or not), and never
    // after a restore has ended the run.
    static void BackupOnClose(QWidget* closingWindow);

protected:
    void FormShow() override;

private:
    // Takes one backup; the progress window (for a large store) belongs to the owner.
    void RunBackup(QWidget* progressOwner);
};
