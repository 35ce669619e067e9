/*
 * Edits the products, each with a code, name, unit, price and remark. The constructor rearranges
 * the base form's field grid into two lines and adds unit and remark combos that list the entries
 * of tb_ProductUnit and tb_Remark but accept any typed text. Price keys are screened in
 * eventFilter. CheckInput copies the boxes into the m_ fields that GlobalHelper's add and update
 * calls receive. Each successful change reloads the grid through GlobalHelper::LoadProductList,
 * and a row click fills the boxes and m_selectedId back from the grid.
 */
#include "reference/ufrmProduct.h"

#include "core/ADOHelper.h"
#include "core/CharacterFilter.h"
#include "core/GlobalHelper.h"
#include "core/Icons.h"
#include "core/NameBoxes.h"
#include "core/PinyinFilter.h"
#include "core/WindowRegistry.h"
#include "reference/ProductList.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {
// These are the tables TfrmProductUnit and TfrmRemark edit, so entries added there appear here
// after FormShow or a refresh click.
const QString UnitTable = QStringLiteral("tb_ProductUnit");
const QString RemarkTable = QStringLiteral("tb_Remark");

// Puts a combo and its refresh button in one zero-margin row so the pair fills a single grid cell;
// the combo's stretch of 1 takes all spare width while the button keeps its own size.
QWidget* comboWithRefresh(QWidget* parent, QComboBox* combo, QToolButton* refresh)
{
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(combo, 1);
    row->addWidget(refresh);
    return holder;
}

// NoFocus keeps the button out of the tab chain, so tabbing goes from the unit box straight to the
// remark box.
QToolButton* refreshButton(QWidget* parent, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setIcon(Icons::Make(Icons::Kind::Refresh));
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QComboBox* freeTextCombo(QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    // A typed text is taken as it is, not added to the list nor completed.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // Removing the completer also stops the inline completion an editable QComboBox would
    // otherwise offer.
    combo->setCompleter(nullptr);
    combo->setMinimumContentsLength(8);
    NameBoxes::KeepWidth(combo);
    return combo;
}
} // namespace

TfrmProduct::TfrmProduct(QWidget* parent) : TfrmBaseForm(parent)
{
    setWindowTitle(QStringLiteral("产品信息"));

    edtCode = new QLineEdit(grpCtrl);
    edtPrice = new QLineEdit(grpCtrl);
    // Right alignment matches the price column of the grid.
    edtPrice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Typed characters pass the key filter; nothing may be pasted or dropped around it.
    CharacterFilter::Guard(edtPrice, this);
    cbUnit = freeTextCombo(grpCtrl);
    cbRemark = freeTextCombo(grpCtrl);
    // Typing a remark offers the listed ones that match, by pinyin too (not
    // for the unit: a unit typed in letters would be taken for the initial
    // of a listed one).
    PinyinFilter::Attach(cbRemark);
    imgRefreshProUnit = refreshButton(grpCtrl, QStringLiteral("刷新单位列表"));
    imgRefreshRemark = refreshButton(grpCtrl, QStringLiteral("刷新"));

    lblCode = new QLabel(QStringLiteral("助记码:"), grpCtrl);
    lblPrice = new QLabel(QStringLiteral("单价:"), grpCtrl);
    lblUnit = new QLabel(QStringLiteral("单位:"), grpCtrl);
    lbl1 = new QLabel(QStringLiteral("备注:"), grpCtrl);

    // Every added box gets at least the name box's height, so both lines share one row height.
    const int boxHeight = edtName->sizeHint().height();
    for (QWidget* box : std::initializer_list<QWidget*>{edtCode, edtPrice, cbUnit, cbRemark})
        box->setMinimumHeight(boxHeight);

    // 助记码 | 名称 | 单价 on the first line, 单位 | 备注 on the second.
    layFields->removeWidget(lblName);
    layFields->removeWidget(edtName);
    const Qt::Alignment labelAlign = Qt::AlignRight | Qt::AlignVCenter;
    // The name label and box go back in at columns 2 and 3 so the code comes first; labels sit in
    // even columns and fields in odd ones.
    layFields->addWidget(lblCode, 0, 0, labelAlign);
    layFields->addWidget(edtCode, 0, 1);
    layFields->addWidget(lblName, 0, 2, labelAlign);
    layFields->addWidget(edtName, 0, 3);
    layFields->addWidget(lblPrice, 0, 4, labelAlign);
    layFields->addWidget(edtPrice, 0, 5);
    layFields->addWidget(lblUnit, 1, 0, labelAlign);
    layFields->addWidget(comboWithRefresh(grpCtrl, cbUnit, imgRefreshProUnit), 1, 1);
    layFields->addWidget(lbl1, 1, 2, labelAlign);
    // The remark pair spans columns 3 to 5, under the name and price.
    layFields->addWidget(comboWithRefresh(grpCtrl, cbRemark, imgRefreshRemark), 1, 3, 1, 3);
    layFields->setColumnStretch(1, 2);
    // Spare width is split 2:4:2 across the code, name and price field columns, so the name gets
    // the most.
    layFields->setColumnStretch(3, 4);
    layFields->setColumnStretch(5, 2);

    // Tab order follows the reading order: code, name, price, unit, then remark.
    setTabOrder(edtCode, edtName);
    setTabOrder(edtName, edtPrice);
    setTabOrder(edtPrice, cbUnit);
    setTabOrder(cbUnit, cbRemark);

    // The alignment callback is installed before InitGrid so the grid uses it from its first load.
    sgListModel->setAlignment([this](int row, int column) { return sgListGetAlignment(row, column); });
    InitGrid();

    connect(btnAdd, &QPushButton::clicked, this, &TfrmProduct::btnAddClick);
    connect(btnUpdate, &QPushButton::clicked, this, &TfrmProduct::btnUpdateClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmProduct::btnDeleteClick);
    connect(btnClean, &QPushButton::clicked, this, &TfrmProduct::btnCleanClick);
    connect(sgList, &QTableView::clicked, this, &TfrmProduct::sgListClick);
    connect(imgRefreshProUnit, &QToolButton::clicked, this, &TfrmProduct::imgRefreshProUnitClick);
    connect(imgRefreshRemark, &QToolButton::clicked, this, &TfrmProduct::imgRefreshRemarkClick);
    WindowRegistry::Register(QStringLiteral("产品信息"), this);
}

// Both combos are rebound on each show, so entries added in the unit and remark editors meanwhile
// are offered.
void TfrmProduct::FormShow()
{
    InitGrid();
    GlobalHelper::BindNameCombo(UnitTable, cbUnit);
    GlobalHelper::BindNameCombo(RemarkTable, cbRemark);
    GlobalHelper::LoadProductList(sgListModel, gbList);
}

// Column 1 holds the ID at width 0 and hidden. sgListClick and sgListGetAlignment index the
// columns in this order, so reordering them means changing both.
void TfrmProduct::InitGrid()
{
    SetListColumns({QStringLiteral("序号"), QStringLiteral("ID"), QStringLiteral("助记码"),
                    QStringLiteral("产品名称"), QStringLiteral("单位"), QStringLiteral("单价"),
                    QStringLiteral("备注")},
                   {50, 0, 120, 300, 120, 130, 180});
    sgList->setColumnHidden(1, true);
}

// 序号 (0), 单位 (4) and 备注 (6) are centred, 单价 (5) is right-aligned, and the others, including the
// code and name, are left-aligned.
Qt::Alignment TfrmProduct::sgListGetAlignment(int /*row*/, int column) const
{
    switch (column) {
    case 0:
    case 4:
    case 6:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case 5:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Name and price are required, while the unit, code and remark may stay empty. Checks run name,
// then empty price, then price size; the first one that fails shows its message, focuses its box
// and stops the rest.
bool TfrmProduct::CheckInput()
{
    m_code = edtCode->text().trimmed();
    m_name = edtName->text().trimmed();
    m_unit = cbUnit->currentText(); // kept as typed, blanks included
    m_price = edtPrice->text().trimmed();
    m_remark = cbRemark->currentText().trimmed();
    if (m_name.isEmpty()) {
        ShowMsg(QStringLiteral("提示: 请填写名称！"));
        edtName->setFocus();
        return false;
    }
    if (m_price.isEmpty()) {
        ShowMsg(QStringLiteral("提示: 请填写单价！"));
        edtPrice->setFocus();
        return false;
    }
    if (GlobalHelper::PriceTooLarge(m_price)) {
        // The message states the bound: the price must stay below 1000000000000.
        ShowMsg(PriceTooLargeMessage);
        edtPrice->setFocus();
        return false;
    }
    return true;
}

void TfrmProduct::ClearInput()
{
    // Unit and remark stay, so a run of products can share them.
    edtCode->clear();
    edtName->clear();
    edtPrice->clear();
}

// Exists and Failed keep every box as typed; Added reloads the grid and clears the code, name and
// price.
void TfrmProduct::btnAddClick()
{
    tmrAutoHideMsg->tag = TagTimer::Countdown;
    if (!CheckInput())
        return;
    switch (GlobalHelper::AddProduct(m_code, m_name, m_unit, m_price, m_remark)) {
    case GlobalHelper::AddResult::Exists:
        ShowMsg(QStringLiteral("提示: 名称已存在: ") + m_name);
        break;
    case GlobalHelper::AddResult::Added:
        ShowMsg(QStringLiteral("提示: 增加成功！"));
        GlobalHelper::LoadProductList(sgListModel, gbList);
        ClearInput();
        break;
    case GlobalHelper::AddResult::Failed:
        ShowMsg(QStringLiteral("提示: 增加失败！"));
        break;
    }
}

// Writes over the product whose ID came from the last row click. On success, 修改/删除 stay off until
// another row is clicked.
void TfrmProduct::btnUpdateClick()
{
    tmrAutoHideMsg->tag = TagTimer::Countdown;
    if (!CheckInput())
        return;
    if (GlobalHelper::UpdateProduct(m_selectedId, m_code, m_name, m_unit, m_price, m_remark)) {
        ShowMsg(QStringLiteral("提示: 修改成功！"));
        GlobalHelper::LoadProductList(sgListModel, gbList);
        btnUpdate->setEnabled(false);
        btnDelete->setEnabled(false);
        ClearInput();
    } else {
        ShowMsg(QStringLiteral("提示: 修改失败！"));
    }
}

// Deletes by m_selectedId alone; the boxes are neither read nor checked.
void TfrmProduct::btnDeleteClick()
{
    tmrAutoHideMsg->tag = TagTimer::Countdown;
    if (GlobalHelper::DeleteProduct(m_selectedId)) {
        ShowMsg(QStringLiteral("提示: 删除成功！"));
        GlobalHelper::LoadProductList(sgListModel, gbList);
        btnUpdate->setEnabled(false);
        btnDelete->setEnabled(false);
        ClearInput();
    } else {
        ShowMsg(QStringLiteral("提示: 删除失败！"));
    }
}

void TfrmProduct::btnCleanClick()
{
    ClearInput();
}

// The bounds check ignores clicks with no valid current row. Cells are read by the column order
// set in InitGrid; the unit and remark texts go through ADOHelper::SetComboBoxItemIndex rather
// than straight into the combos.
void TfrmProduct::sgListClick()
{
    const int row = sgList->currentIndex().row();
    if (row < 0 || row >= sgListModel->rowCount())
        return;
    m_selectedId = sgListModel->cell(row, 1);
    m_code = sgListModel->cell(row, 2);
    m_name = sgListModel->cell(row, 3);
    m_unit = sgListModel->cell(row, 4);
    m_price = sgListModel->cell(row, 5);
    m_remark = sgListModel->cell(row, 6);
    edtCode->setText(m_code);
    edtName->setText(m_name);
    edtPrice->setText(m_price);
    ADOHelper::SetComboBoxItemIndex(cbUnit, m_unit);
    ADOHelper::SetComboBoxItemIndex(cbRemark, m_remark);
    btnUpdate->setEnabled(true);
    btnDelete->setEnabled(true);
}

// Reloads the unit list without reopening the form.
void TfrmProduct::imgRefreshProUnitClick()
{
    GlobalHelper::BindNameCombo(UnitTable, cbUnit);
}

// Reloads the remark list without reopening the form.
void TfrmProduct::imgRefreshRemarkClick()
{
    GlobalHelper::BindNameCombo(RemarkTable, cbRemark);
}

// Only events on the price box are screened. CharacterFilter::Refused is given a test that asks
// GlobalHelper::PriceKeyAccepted about the key against the box's current text. Returning true
// swallows a refused event; every other event goes on to the base class.
bool TfrmProduct::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtPrice && CharacterFilter::Refused(event, [this](QChar key) {
            return GlobalHelper::PriceKeyAccepted(edtPrice->text(), key);
        }))
        return true;
    return TfrmBaseForm::eventFilter(watched, event);
}
