/*
 * Manages user accounts on a form built in full here on TSecondaryForm, with its own field grid,
 * button row, help panel, list and message timer. FormShow copies the logged-in user's name and
 * power, and these later decide, through GlobalHelper::UserRowPermissions, what a clicked row
 * allows. A row click fills the fields, locks the user name and enables only the permitted boxes
 * and buttons. Add and update read the boxes through ReadInput and check the two password boxes
 * before calling GlobalHelper. ResetInput returns the form to its empty state after each success
 * or a 重置 click.
 */
#include "reference/ufrmUser.h"

#include "core/ADOHelper.h"
#include "core/EditButtonRow.h"
#include "core/GlobalHelper.h"
#include "core/GridLook.h"
#include "core/WindowRegistry.h"
#include "reference/UserList.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// Lines are split by \r\n here; the constructor turns them into \n before the label shows the
// text.
const QString TfrmUser::HelpText =
    QStringLiteral("用户帐号管理提示:\r\n\r\n1、admin（最高级管理员）\r\n     "
                   "可以管理所有的用户帐号\r\n\r\n2、普通管理员\r\n"
                   "     可以管理除 admin 外的用户帐号\r\n\r\n3、普通用户\r\n     只能管理自己的帐号");

TfrmUser::TfrmUser(QWidget* parent) : TSecondaryForm(parent)
{
    setWindowTitle(QStringLiteral("用户管理"));
    resize(982, 655);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(5);

    grpCtrl = new QGroupBox(QStringLiteral("编辑"), this);
    auto* ctrlRow = new QHBoxLayout(grpCtrl);
    ctrlRow->setContentsMargins(14, 20, 14, 12);
    ctrlRow->setSpacing(16);

    auto* left = new QVBoxLayout();
    auto* fields = new QGridLayout();
    fields->setHorizontalSpacing(8);
    fields->setVerticalSpacing(10);
    edtUserName = new QLineEdit(grpCtrl);
    edtRealName = new QLineEdit(grpCtrl);
    edtPWD = new QLineEdit(grpCtrl);
    edtPWD->setEchoMode(QLineEdit::Password);
    edtConfPWD = new QLineEdit(grpCtrl);
    edtConfPWD->setEchoMode(QLineEdit::Password);
    cbPower = new QComboBox(grpCtrl);
    // Index 0 is PowerAdmin, so a fresh or reset form proposes the admin level; index 0 of the
    // status box is StatusValid.
    cbPower->addItems({GlobalHelper::PowerAdmin, GlobalHelper::PowerUser});
    cbPower->setCurrentIndex(0);
    cbStatus = new QComboBox(grpCtrl);
    cbStatus->addItems({GlobalHelper::StatusValid, GlobalHelper::StatusInvalid});
    cbStatus->setCurrentIndex(0);
    lblName = new QLabel(QStringLiteral("用户名:"), grpCtrl);
    lbl1 = new QLabel(QStringLiteral("真实姓名:"), grpCtrl);
    lbl2 = new QLabel(QStringLiteral("新密码:"), grpCtrl);
    lbl3 = new QLabel(QStringLiteral("确认密码:"), grpCtrl);
    lbl4 = new QLabel(QStringLiteral("用户权限:"), grpCtrl);
    lbl5 = new QLabel(QStringLiteral("状态:"), grpCtrl);
    const Qt::Alignment labelAlign = Qt::AlignRight | Qt::AlignVCenter;
    const QList<std::pair<QLabel*, QWidget*>> pairs{{lblName, edtUserName}, {lbl1, edtRealName},
                                                    {lbl2, edtPWD},         {lbl3, edtConfPWD},
                                                    {lbl4, cbPower},        {lbl5, cbStatus}};
    // Pair i goes to row i/2 and column (i%2)*2, with its field one column to the right. For
    // example, i=3 (confirm password) lands in row 1, columns 2 and 3, so the six pairs fill three
    // rows of two.
    for (int i = 0; i < pairs.size(); ++i) {
        fields->addWidget(pairs[i].first, i / 2, (i % 2) * 2, labelAlign);
        fields->addWidget(pairs[i].second, i / 2, (i % 2) * 2 + 1);
        pairs[i].second->setMinimumHeight(32);
    }
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    left->addLayout(fields);
    left->addStretch();

    // The helper builds the message label and the four buttons. They are copied into the members
    // the handlers and ShowMsg use, and the button row goes under the fields.
    const EditButtonRow buttons = MakeEditButtonRow(grpCtrl, RestingMessage, QStringLiteral("重置"));
    lblMsg = buttons.lblMsg;
    btnAdd = buttons.btnAdd;
    btnUpdate = buttons.btnUpdate;
    btnDelete = buttons.btnDelete;
    btnClean = buttons.btnClean;
    left->addLayout(buttons.layout);
    ctrlRow->addLayout(left, 1);

    // The help text is shown beside the fields, in the stretch-free right part of the edit group.
    lbl6 = new QLabel(QString(HelpText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), grpCtrl);
    lbl6->setFont(GridLook::UiFont(13));
    lbl6->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbl6->setStyleSheet(QStringLiteral("QLabel { color: #486581; background: #f0f4f8; border: 1px solid "
                                       "#d9e2ec; border-radius: 4px; padding: 8px; }"));
    ctrlRow->addWidget(lbl6);
    outer->addWidget(grpCtrl);

    gbList = new QGroupBox(QStringLiteral("已有用户"), this);
    auto* listLayout = new QVBoxLayout(gbList);
    listLayout->setContentsMargins(8, 18, 8, 8);
    sgList = new QTableView(gbList);
    // The model starts with no columns; InitGrid sets its captions after it is attached to the
    // view.
    sgListModel = new StringGridModel({}, this);
    sgListModel->setAlignment([this](int row, int column) { return sgListGetAlignment(row, column); });
    sgList->setModel(sgListModel);
    GridLook::Apply(sgList);
    listLayout->addWidget(sgList);
    outer->addWidget(gbList, 1);
    InitGrid();

    // The timer runs from construction on. Each timeout calls Tick with a callback that puts
    // RestingMessage back in the label.
    tmrAutoHideMsg = new TagTimer(this);
    connect(tmrAutoHideMsg, &QTimer::timeout, this, &TfrmUser::tmrAutoHideMsgTimer);
    tmrAutoHideMsg->start();

    connect(btnAdd, &QPushButton::clicked, this, &TfrmUser::btnAddClick);
    connect(btnUpdate, &QPushButton::clicked, this, &TfrmUser::btnUpdateClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmUser::btnDeleteClick);
    connect(btnClean, &QPushButton::clicked, this, &TfrmUser::btnCleanClick);
    connect(sgList, &QTableView::clicked, this, &TfrmUser::sgListClick);
    WindowRegistry::Register(QStringLiteral("用户管理"), this);
}

// The logged-in name and power are copied from GlobalHelper on each show, and Add is enabled only
// for PowerAdmin.
void TfrmUser::FormShow()
{
    InitGrid();
    GlobalHelper::LoadUserList(sgListModel);
    m_loggedInName = GlobalHelper::CurrentUserName;
    m_loggedInPower = GlobalHelper::CurrentPower;
    btnAdd->setEnabled(m_loggedInPower == GlobalHelper::PowerAdmin);
}

// Column 1 holds the ID at width 0 and hidden; sgListClick reads columns 1 to 5 in this order.
void TfrmUser::InitGrid()
{
    sgListModel->setCaptions({QStringLiteral("序号"), QStringLiteral("ID"), QStringLiteral("用户名"),
                              QStringLiteral("真实姓名"), QStringLiteral("用户权限"),
                              QStringLiteral("状态")});
    GridLook::SetColumnWidths(sgList, {60, 0, 150, 150, 150, 150});
    sgList->setColumnHidden(1, true);
}

// Only the 序号 column is centred; every other column is left-aligned.
Qt::Alignment TfrmUser::sgListGetAlignment(int /*row*/, int column) const
{
    return (column == 0 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
}

// Setting the Countdown tag before the text means every message restarts the auto-hide countdown.
void TfrmUser::ShowMsg(const QString& text)
{
    tmrAutoHideMsg->tag = TagTimer::Countdown;
    lblMsg->setText(text);
}

void TfrmUser::tmrAutoHideMsgTimer()
{
    tmrAutoHideMsg->Tick([this] { lblMsg->setText(RestingMessage); });
}

void TfrmUser::ReadInput()
{
    // The password is trimmed, and both add and update compare it with the trimmed confirm box, so
    // surrounding blanks never count.
    m_userName = edtUserName->text().trimmed();
    m_realName = edtRealName->text().trimmed();
    m_password = edtPWD->text().trimmed();
    // A stored level or status the boxes do not offer shows as nothing; the
    // clicked row's own value is then written back rather than an empty text.
    if (cbPower->currentIndex() >= 0)
        m_power = cbPower->currentText().trimmed();
    if (cbStatus->currentIndex() >= 0)
        m_status = cbStatus->currentText().trimmed();
}

// Undoes a row click: the locked boxes are re-enabled and all fields are cleared. Add goes back to
// admin-only, and the power and status boxes return to their first items.
void TfrmUser::ResetInput()
{
    btnAdd->setEnabled(m_loggedInPower == GlobalHelper::PowerAdmin);
    btnUpdate->setEnabled(false);
    btnDelete->setEnabled(false);
    edtUserName->setEnabled(true);
    cbStatus->setEnabled(true);
    cbPower->setEnabled(true);
    edtUserName->clear();
    edtRealName->clear();
    edtPWD->clear();
    edtConfPWD->clear();
    cbPower->setCurrentIndex(0);
    cbStatus->setCurrentIndex(0);
}

// A user name is required, and the two password boxes must match; a real name and a password may
// be left empty.
void TfrmUser::btnAddClick()
{
    tmrAutoHideMsg->tag = TagTimer::Countdown;
    ReadInput();
    if (m_userName.isEmpty()) {
        ShowMsg(QStringLiteral("提示: 用户名不能为空！"));
        return;
    }
    if (m_password != edtConfPWD->text().trimmed()) {
        ShowMsg(QStringLiteral("提示: 两次输入的密码不相同！"));
        return;
    }
    // Only Added reloads the list and resets the form; the other results leave the entered values
    // in place.
    switch (GlobalHelper::AddUser(m_userName, m_realName, m_password, m_power, m_status)) {
    case GlobalHelper::AddUserResult::UserNameTaken:
        ShowMsg(QStringLiteral("提示: 用户名已存在！"));
        break;
    case GlobalHelper::AddUserResult::RealNameTaken:
        ShowMsg(QStringLiteral("提示: 真实姓名已存在！"));
        break;
    case GlobalHelper::AddUserResult::Added:
        ShowMsg(QStringLiteral("提示: 增加成功！"));
        GlobalHelper::LoadUserList(sgListModel);
        ResetInput();
        break;
    case GlobalHelper::AddUserResult::Failed:
        ShowMsg(QStringLiteral("提示: 增加失败！"));
        break;
    }
}

// Acts on the last clicked row. Its user name box is disabled, so m_userName keeps the row's own
// name.
void TfrmUser::btnUpdateClick()
{
    tmrAutoHideMsg->tag = TagTimer::Countdown;
    ReadInput();
    if (m_password != edtConfPWD->text().trimmed()) {
        ShowMsg(QStringLiteral("提示: 两次输入的密码不相同！"));
        return;
    }
    // Every column is written: both password boxes empty leave the account
    // without a password. Stored passwords are never shown, so the boxes are
    // empty whenever only the full name is corrected: clearing a password is
    // confirmed first, and 否 writes nothing.
    if (m_password.isEmpty() && GlobalHelper::UserHasPassword(m_selectedId) &&
        !ADOHelper::ShowConfirmBox(ClearPasswordQuestion))
        return;
    if (GlobalHelper::UpdateUser(m_selectedId, m_userName, m_realName, m_password, m_power, m_status)) {
        ShowMsg(QStringLiteral("提示: 修改成功！"));
        GlobalHelper::LoadUserList(sgListModel);
        ResetInput();
    } else {
        ShowMsg(QStringLiteral("提示: 修改失败！"));
    }
}

// Deletes by the last clicked row's ID; on success the list is reloaded and the form reset.
void TfrmUser::btnDeleteClick()
{
    tmrAutoHideMsg->tag = TagTimer::Countdown;
    if (GlobalHelper::DeleteUser(m_selectedId)) {
        ShowMsg(QStringLiteral("提示: 删除成功！"));
        GlobalHelper::LoadUserList(sgListModel);
        btnUpdate->setEnabled(false);
        btnDelete->setEnabled(false);
        ResetInput();
    } else {
        ShowMsg(QStringLiteral("提示: 删除失败！"));
    }
}

void TfrmUser::btnCleanClick()
{
    ResetInput();
}

// Rows beyond the model or an invalid current index are ignored. The boxes are locked first, then
// UserRowPermissions reopens only what the logged-in user may change for this row's user name.
void TfrmUser::sgListClick()
{
    const int row = sgList->currentIndex().row();
    if (row < 0 || row >= sgListModel->rowCount())
        return;
    cbPower->setEnabled(false);
    cbStatus->setEnabled(false);
    edtUserName->setEnabled(false); // a user name never changes

    m_userName = sgListModel->cell(row, 2);
    m_selectedId = sgListModel->cell(row, 1);
    m_realName = sgListModel->cell(row, 3);
    m_power = sgListModel->cell(row, 4);
    m_status = sgListModel->cell(row, 5);
    edtUserName->setText(m_userName);
    edtRealName->setText(m_realName);
    ADOHelper::SetComboBoxItemIndex(cbPower, m_power);
    ADOHelper::SetComboBoxItemIndex(cbStatus, m_status);

    // Add stays off while a row is selected, until ResetInput restores it.
    btnAdd->setEnabled(false);
    const GlobalHelper::UserRowRights rights =
        GlobalHelper::UserRowPermissions(m_loggedInPower, m_loggedInName, m_userName);
    cbPower->setEnabled(rights.powerAndStatus);
    cbStatus->setEnabled(rights.powerAndStatus);
    btnUpdate->setEnabled(rights.update);
    btnDelete->setEnabled(rights.remove);
}
