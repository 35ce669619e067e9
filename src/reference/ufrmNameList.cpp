#include "reference/ufrmNameList.h"

#include "core/GlobalHelper.h"
#include "core/WindowRegistry.h"
#include "reference/NameLists.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

TfrmNameList::TfrmNameList(const NameListKind& kind, QWidget* parent) : TfrmBaseForm(parent), m_kind(kind)
{
    setWindowTitle(m_kind.caption);
    InitGrid();
    connect(btnAdd, &QPushButton::clicked, this, &TfrmNameList::btnAddClick);
    connect(btnUpdate, &QPushButton::clicked, this, &TfrmNameList::btnUpdateClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmNameList::btnDeleteClick);
    connect(btnClean, &QPushButton::clicked, this, &TfrmNameList::btnCleanClick);
    connect(sgList, &QTableView::clicked, this, &TfrmNameList::sgListClick);
    WindowRegistry::Register(m_kind.caption, this);
}

void TfrmNameList::FormShow()
{
    InitGrid();
    GlobalHelper::LoadNameList(m_kind.table, sgListModel, gbList);
}

void TfrmNameList::InitGrid()
{
    SetListColumns({QStringLiteral("序号"), QStringLiteral("ID"), m_kind.header}, {50, 0, 850});
    sgList->setColumnHidden(1, true);
}

bool TfrmNameList::CheckInput()
{
    m_name = edtName->text().trimmed();
    if (m_name.isEmpty()) {
        ShowMsg(QStringLiteral("提示: 请填写名称！"));
        edtName->setFocus();
        return false;
    }
    return true;
}

void TfrmNameList::ClearInput()
{
    edtName->clear();
}

void TfrmNameList::btnAddClick()
{
    tmrAutoHideMsg->tag = TagTimer::Countdown;
    if (!CheckInput())
        return;
    switch (GlobalHelper::AddName(m_kind.table, m_name)) {
    case GlobalHelper::AddResult::Exists:
        ShowMsg(QStringLiteral("提示: 名称已存在: ") + m_name);
        break;
    case GlobalHelper::AddResult::Added:
        ShowMsg(QStringLiteral("提示: 增加成功！"));
        GlobalHelper::LoadNameList(m_kind.table, sgListModel, gbList);
        ClearInput();
        break;
    case GlobalHelper::AddResult::Failed:
        ShowMsg(QStringLiteral("提示: 增加失败！"));
        break;
    }
}

void TfrmNameList::btnUpdateClick()
{
    tmrAutoHideMsg->tag = TagTimer::Countdown;
    if (!CheckInput())
        return;
    // No duplicate test here: two entries may end up with the same name.
    if (GlobalHelper::UpdateName(m_kind.table, m_selectedId, m_name)) {
        ShowMsg(QStringLiteral("提示: 修改成功！"));
        GlobalHelper::LoadNameList(m_kind.table, sgListModel, gbList);
        if (m_kind.lockAfterChange) {
            btnUpdate->setEnabled(false);
            btnDelete->setEnabled(false);
        }
        ClearInput();
    } else {
        ShowMsg(QStringLiteral("提示: 修改失败！"));
    }
}

void TfrmNameList::btnDeleteClick()
{
    tmrAutoHideMsg->tag = TagTimer::Countdown;
    if (GlobalHelper::DeleteById(m_kind.table, m_selectedId)) {
        ShowMsg(QStringLiteral("提示: 删除成功！"));
        GlobalHelper::LoadNameList(m_kind.table, sgListModel, gbList);
        if (m_kind.lockAfterChange) {
            btnUpdate->setEnabled(false);
            btnDelete->setEnabled(false);
        }
        ClearInput();
    } else {
        ShowMsg(QStringLiteral("提示: 删除失败！"));
    }
}

void TfrmNameList::btnCleanClick()
{
    ClearInput();
}

void TfrmNameList::sgListClick()
{
    const int row = sgList->currentIndex().row();
    if (row < 0 || row >= sgListModel->rowCount())
        return;
    m_selectedId = sgListModel->cell(row, 1);
    m_name = sgListModel->cell(row, 2);
    edtName->setText(m_name);
    btnUpdate->setEnabled(true);
    btnDelete->setEnabled(true);
}
