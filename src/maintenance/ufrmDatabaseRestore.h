#pragma once

#include "core/SecondaryForm.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

// "还原数据": an administrator puts a backup in the place of the store; the
// program then ends and is started again on the restored data.
class TfrmDatabaseRestore : public TSecondaryForm
{
    Q_OBJECT
public:
    explicit TfrmDatabaseRestore(QWidget* parent = nullptr);

    static inline const QString Caption = QStringLiteral("还原数据");
    static inline const QString RestingMessage = QStringLiteral("提示：");
    static inline const QString AdminOnlyMessage = QStringLiteral("提示：只有管理员才能还原数据 ");
    static inline const QString Question =
        QStringLiteral("还原数据会将当前软件中所有的数据恢复到备份时的状态，且不能恢复！\r\r"
                       "先【是】执行操作，选【否】取消操作");
    static inline const QString NoFileMessage = QStringLiteral("提示：请选择备份文件进行还原 ");
    static inline const QString DoneMessage = QStringLiteral("提示：还原数据成功，请重新运行程序！");
    static inline const QString FailedMessage = QStringLiteral("提示：还原数据失败！");

    QLabel* lbl1 = nullptr;
    QLabel* lbl2 = nullptr;
    QLineEdit* edtPath = nullptr;
    QToolButton* imgSelect = nullptr;
    QLabel* lblBackups = nullptr;
    QTableWidget* sgBackups = nullptr; // the backups of the backup folder, newest first
    QLabel* lblMsg = nullptr;
    QPushButton* btnRestore = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnClose = nullptr;

    void imgSelectClick();
    void btnRestoreClick();
    void btnOpenClick();
    void btnCloseClick();
    void LoadBackupList();
    void sgBackupsClick();

protected:
    void FormShow() override;
};
