#pragma once

#include "core/MessageLine.h"
#include "core/SecondaryForm.h"
#include "core/StringGridModel.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The user accounts (用户管理). Who may add, change or delete which account
// follows GlobalHelper::UserRowPermissions.
class TfrmUser : public TSecondaryForm
{
    Q_OBJECT
public:
    explicit TfrmUser(QWidget* parent = nullptr);

    QGroupBox* grpCtrl = nullptr;
    QLabel* lblName = nullptr;
    QLineEdit* edtUserName = nullptr;
    QLabel* lbl1 = nullptr;
    QLineEdit* edtRealName = nullptr;
    QLabel* lbl2 = nullptr;
    QLineEdit* edtPWD = nullptr;
    QLabel* lbl3 = nullptr;
    QLineEdit* edtConfPWD = nullptr;
    QLabel* lbl4 = nullptr;
    QComboBox* cbPower = nullptr;
    QLabel* lbl5 = nullptr;
    QComboBox* cbStatus = nullptr;
    QLabel* lblMsg = nullptr;
    QLabel* lbl6 = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnUpdate = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClean = nullptr;
    QGroupBox* gbList = nullptr;
    QTableView* sgList = nullptr;
    StringGridModel* sgListModel = nullptr;
    TagTimer* tmrAutoHideMsg = nullptr;

    static inline const QString RestingMessage = QStringLiteral("提示:");
    static const QString HelpText;
    static inline const QString ClearPasswordQuestion =
        QStringLiteral("该用户已设密码，两次密码为空将清除密码，是否继续？");

    QString SelectedId() const { return m_selectedId; }

    void btnAddClick();
    void btnUpdateClick();
    void btnDeleteClick();
    void btnCleanClick();
    void sgListClick();
    Qt::Alignment sgListGetAlignment(int row, int column) const;
    void tmrAutoHideMsgTimer();

protected:
    void FormShow() override;
    void InitGrid();
    void ReadInput();
    void ResetInput();
    void ShowMsg(const QString& text);

private:
    QString m_loggedInName;
    QString m_loggedInPower;
    QString m_selectedId;
    QString m_userName;
    QString m_realName;
    QString m_password;
    QString m_power;
    QString m_status;
};
