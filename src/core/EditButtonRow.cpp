#include "core/EditButtonRow.h"

#include "core/Icons.h"
#include "core/PlainText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

EditButtonRow MakeEditButtonRow(QWidget* parent, const QString& restingMessage, const QString& cleanCaption)
{
    EditButtonRow row;
    row.layout = new QHBoxLayout();
    row.lblMsg = new QLabel(restingMessage, parent);
    row.lblMsg->setStyleSheet(QStringLiteral("QLabel { color: #c05621; }"));
    // Messages carry typed names: shown as they stand, and a long one is cut
    // at the window's edge instead of widening the window.
    PlainText::Show(row.lblMsg);
    row.lblMsg->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row.layout->addWidget(row.lblMsg, 1);
    row.btnClean = new QPushButton(Icons::Make(Icons::Kind::Clean), cleanCaption, parent);
    row.btnDelete = new QPushButton(Icons::Make(Icons::Kind::Delete), QStringLiteral("删除"), parent);
    row.btnUpdate = new QPushButton(Icons::Make(Icons::Kind::Edit), QStringLiteral("修改"), parent);
    row.btnAdd = new QPushButton(Icons::Make(Icons::Kind::Add), QStringLiteral("增加"), parent);
    for (QPushButton* b : {row.btnClean, row.btnDelete, row.btnUpdate, row.btnAdd}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(96);
        row.layout->addWidget(b);
    }
    row.btnAdd->setDefault(true);
    row.btnUpdate->setEnabled(false);
    row.btnDelete->setEnabled(false);
    return row;
}
