#include "core/ufrmBaseForm.h"

#include "core/EditButtonRow.h"
#include "core/GridLook.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmBaseForm::TfrmBaseForm(QWidget* parent) : TSecondaryForm(parent)
{
    resize(982, 655);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(5);

    grpCtrl = new QGroupBox(QStringLiteral("编辑"), this);
    grpCtrl->setFixedHeight(164);
    auto* ctrlLayout = new QVBoxLayout(grpCtrl);
    ctrlLayout->setContentsMargins(14, 18, 14, 10);
    layFields = new QGridLayout();
    layFields->setHorizontalSpacing(8);
    layFields->setVerticalSpacing(8);
    ctrlLayout->addLayout(layFields);
    ctrlLayout->addStretch();

    lblName = new QLabel(QStringLiteral("名称:"), grpCtrl);
    edtName = new QLineEdit(grpCtrl);
    QFont nameFont = GridLook::UiFont(20, true);
    edtName->setFont(nameFont);
    edtName->setStyleSheet(QStringLiteral("QLineEdit { background: white; }"));
    layFields->addWidget(lblName, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    layFields->addWidget(edtName, 0, 1);

    const EditButtonRow buttons = MakeEditButtonRow(grpCtrl, RestingMessage, QStringLiteral("清空"));
    lblMsg = buttons.lblMsg;
    btnAdd = buttons.btnAdd;
    btnUpdate = buttons.btnUpdate;
    btnDelete = buttons.btnDelete;
    btnClean = buttons.btnClean;
    ctrlLayout->addLayout(buttons.layout);
    outer->addWidget(grpCtrl);

    gbList = new QGroupBox(QStringLiteral("记录总数: 0"), this);
    auto* listLayout = new QVBoxLayout(gbList);
    listLayout->setContentsMargins(8, 18, 8, 8);
    sgList = new QTableView(gbList);
    sgListModel = new StringGridModel({QStringLiteral("序号"), QStringLiteral("名称"), QString()}, this);
    sgListModel->setAlignment([this](int row, int column) { return sgListGetAlignment(row, column); });
    sgList->setModel(sgListModel);
    GridLook::Apply(sgList);
    listLayout->addWidget(sgList);
    outer->addWidget(gbList, 1);

    tmrAutoHideMsg = new TagTimer(this);
    connect(tmrAutoHideMsg, &QTimer::timeout, this, &TfrmBaseForm::tmrAutoHideMsgTimer);
    tmrAutoHideMsg->start();
}

void TfrmBaseForm::ShowMsg(const QString& text)
{
    tmrAutoHideMsg->tag = TagTimer::Countdown;
    lblMsg->setText(text);
}

Qt::Alignment TfrmBaseForm::sgListGetAlignment(int /*row*/, int column) const
{
    return (column == 0 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
}

void TfrmBaseForm::tmrAutoHideMsgTimer()
{
    tmrAutoHideMsg->Tick([this] { lblMsg->setText(RestingMessage); });
}

void TfrmBaseForm::AddField(const QString& caption, QWidget* field, int row, int column, int columnSpan)
{
    auto* label = new QLabel(caption, grpCtrl);
    layFields->addWidget(label, row, column, Qt::AlignRight | Qt::AlignVCenter);
    layFields->addWidget(field, row, column + 1, 1, columnSpan);
}

void TfrmBaseForm::SetListColumns(const QStringList& captions, const QList<int>& widths)
{
    sgListModel->setCaptions(captions);
    GridLook::SetColumnWidths(sgList, widths);
}
