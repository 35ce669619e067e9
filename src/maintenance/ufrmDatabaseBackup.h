#pragma once

#include "core/SecondaryForm.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

// "备份数据": the backup folder, a backup on request, how many backups the
// folder holds, and how many of the automatic ones stay. Closing the main
// window takes an automatic backup silently.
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
    QLabel* lblNote = nullptr;    // the setting's folder could not be used as it stands
    QLabel* lblSummary = nullptr; // how many backups the folder holds, their size, leftovers
    // Which automatic backups stay (manual ones always do).
    QSpinBox* spnKeepNewest = nullptr;
    QSpinBox* spnKeepDays = nullptr;
    QSpinBox* spnKeepMonths = nullptr;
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
    // A value of the retention rule changed: it is stored at once.
    void spnKeepChange();

    // The backup taken when the main window closes: once per window, silent
    // (the result goes to this window's label, hidden or not), and never
    // after a restore has ended the run. Older automatic backups beyond the
    // retention rule go afterwards; a failure is noted for the next start.
    static void BackupOnClose(QWidget* closingWindow);

    // Where the folder chooser opens: the desktop folder the system names,
    // else the home folder.
    static QString ChooserStart();

protected:
    void FormShow() override;

private:
    void ShowNote(const QString& note);
    // Takes one backup; the progress window (for a large store) belongs to the owner.
    void RunBackup(QWidget* progressOwner, bool automatic);
};
