/*
 * Edits the paying parties, each a name, a phone and an address in one row of tb_PayUnit, listed
 * newest first. The constructor adds the phone and address boxes to the base form's field grid,
 * then wires the four buttons and the row click. CheckInput copies the trimmed boxes into m_name,
 * m_phone and m_address, which add and update then pass on. A row click fills those same fields,
 * plus m_selectedId, from the grid. Update and delete act on m_selectedId; when they succeed, they
 * reload the list and switch 修改/删除 off until the next row click.
 */
#include "reference/ufrmPayUnit.h"

#include "core/ADOHelper.h"
#include "core/GlobalHelper.h"
#include "core/WindowRegistry.h"
#include "reference/NameLists.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

namespace {
// Table name handed to GlobalHelper::DeleteById; the load and update queries name tb_PayUnit in
// their own SQL text instead.
const QString Table = QStringLiteral("tb_PayUnit");
}

TfrmPayUnit::TfrmPayUnit(QWidget* parent) : TfrmBaseForm(parent)
{
    setWindowTitle(QStringLiteral("交款单位"));
    lblName->setText(QStringLiteral("单位名称:"));

    edtPhone = new QLineEdit(grpCtrl);
    edtAddress = new QLineEdit(grpCtrl);
    lbl1 = new QLabel(QStringLiteral("联系方式:"), grpCtrl);
    lbl2 = new QLabel(QStringLiteral("详细地址:"), grpCtrl);
    // Phone takes columns 2 and 3 of the first grid row; address spans the second row from column
    // 1 to 3. The stretches give column 1 three parts of spare width and column 3 two parts.
    layFields->addWidget(lbl1, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    layFields->addWidget(edtPhone, 0, 3);
    layFields->addWidget(lbl2, 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    layFields->addWidget(edtAddress, 1, 1, 1, 3);
    layFields->setColumnStretch(1, 3);
    layFields->setColumnStretch(3, 2);
    // Both new boxes are made at least as tall as the name box, so the rows line up.
    for (QLineEdit* box : {edtPhone, edtAddress})
        box->setMinimumHeight(edtName->sizeHint().height());

    InitGrid();
    connect(btnAdd, &QPushButton::clicked, this, &TfrmPayUnit::btnAddClick);
    connect(btnUpdate, &QPushButton::clicked, this, &TfrmPayUnit::btnUpdateClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmPayUnit::btnDeleteClick);
    connect(btnClean, &QPushButton::clicked, this, &TfrmPayUnit::btnCleanClick);
    connect(sgList, &QTableView::clicked, this, &TfrmPayUnit::sgListClick);
    WindowRegistry::Register(QStringLiteral("交款单位"), this);
}

void TfrmPayUnit::FormShow()
{
    InitGrid();
    LoadPayUnitList();
}

// Column 1 holds the record ID at width 0 and hidden; sgListClick reads it into m_selectedId,
// which update and delete depend on.
void TfrmPayUnit::InitGrid()
{
    SetListColumns({QStringLiteral("序号"), QStringLiteral("ID"), QStringLiteral("单位名称"),
                    QStringLiteral("联系方式"), QStringLiteral("详细地址")},
                   {50, 0, 250, 250, 350});
    sgList->setColumnHidden(1, true);
}

void TfrmPayUnit::LoadPayUnitList()
{
    QVector<QStringList> rows;
    QSqlQuery query;
    if (ADOHelper::GetQuery(query, QStringLiteral(" select ID, Name, Phone, Address \n"
                                                  " from tb_PayUnit \n"
                                                  " order by ID desc \n"))) {
        // The row number is the count before appending plus one, so the newest record shows 1 and
        // the fifth shows 5. A failed query leaves rows empty, which clears the grid and titles it
        // with a total of 0.
        while (query.next()) {
            rows.append({QString::number(rows.size() + 1), query.value(0).toString(),
                         query.value(1).toString(), query.value(2).toString(), query.value(3).toString()});
        }
    }
    // The count is taken before rows is moved into the model, because rows is left moved-from
    // after that.
    const qsizetype count = rows.size();
    sgListModel->setRows(std::move(rows));
    gbList->setTitle(QStringLiteral("记录总数: ") + QString::number(count));
}

// Only the name is required; an empty phone or address is stored as empty text.
bool TfrmPayUnit::CheckInput()
{
    m_name = edtName->text().trimmed();
    m_phone = edtPhone->text().trimmed();
    m_address = edtAddress->text().trimmed();
    if (m_name.isEmpty()) {
        ShowMsg(QStringLiteral("提示: 请填写单位名称！"));
        edtName->setFocus();
        return false;
    }
    return true;
}

// Writes all three fields to the row whose ID is m_selectedId. If IdFromText reports the text
// unusable, no SQL runs and false is returned, which shows 修改失败.
bool TfrmPayUnit::UpdatePayUnit()
{
    qlonglong id = 0;
    if (!GlobalHelper::IdFromText(m_selectedId, &id))
        return false;
    return ADOHelper::ExecUpdate(QStringLiteral(" update tb_PayUnit \n"
                                                " set Name = ?, Phone = ?, Address = ? \n"
                                                " where ID = ? \n"),
                                 {m_name, m_phone, m_address, id});
}

void TfrmPayUnit::ClearInput()
{
    edtName->clear();
    edtPhone->clear();
    edtAddress->clear();
}

void TfrmPayUnit::btnAddClick()
{
    tmrAutoHideMsg->tag = TagTimer::Countdown;
    if (!CheckInput())
        return;
    // Exists and Failed keep the boxes filled so the entry can be corrected; only Added reloads
    // the list and clears the boxes.
    switch (GlobalHelper::AddPayUnit(m_name, m_phone, m_address)) {
    case GlobalHelper::AddResult::Exists:
        ShowMsg(QStringLiteral("提示: 名称已存在: ") + m_name);
        break;
    case GlobalHelper::AddResult::Added:
        ShowMsg(QStringLiteral("提示: 增加成功！"));
        LoadPayUnitList();
        ClearInput();
        break;
    case GlobalHelper::AddResult::Failed:
        ShowMsg(QStringLiteral("提示: 增加失败！"));
        break;
    }
}

void TfrmPayUnit::btnUpdateClick()
{
    tmrAutoHideMsg->tag = TagTimer::Countdown;
    if (!CheckInput())
        return;
    if (UpdatePayUnit()) {
        ShowMsg(QStringLiteral("提示: 修改成功！"));
        LoadPayUnitList();
        btnUpdate->setEnabled(false);
        btnDelete->setEnabled(false);
        ClearInput();
    } else {
        ShowMsg(QStringLiteral("提示: 修改失败！"));
    }
}

// Deletes by the last clicked row's ID alone; the boxes are neither read nor checked.
void TfrmPayUnit::btnDeleteClick()
{
    tmrAutoHideMsg->tag = TagTimer::Countdown;
    if (GlobalHelper::DeleteById(Table, m_selectedId)) {
        ShowMsg(QStringLiteral("提示: 删除成功！"));
        LoadPayUnitList();
        btnUpdate->setEnabled(false);
        btnDelete->setEnabled(false);
        ClearInput();
    } else {
        ShowMsg(QStringLiteral("提示: 删除失败！"));
    }
}

void TfrmPayUnit::btnCleanClick()
{
    ClearInput();
}

void TfrmPayUnit::sgListClick()
{
    // The bounds check drops clicks that leave no valid current row, such as an invalid index
    // whose row is -1.
    const int row = sgList->currentIndex().row();
    if (row < 0 || row >= sgListModel->rowCount())
        return;
    m_selectedId = sgListModel->cell(row, 1);
    m_name = sgListModel->cell(row, 2);
    m_phone = sgListModel->cell(row, 3);
    m_address = sgListModel->cell(row, 4);
    edtName->setText(m_name);
    edtPhone->setText(m_phone);
    edtAddress->setText(m_address);
    // Update and delete are enabled only once a row has supplied m_selectedId.
    btnUpdate->setEnabled(true);
    btnDelete->setEnabled(true);
}
