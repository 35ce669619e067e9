#pragma once

#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// The bottom row of an editor's edit group: the message line on the left and,
// from right to left, 增加 (the default button: Enter presses it), 修改 and
// 删除 (disabled until a row is chosen) and the clearing button.
struct EditButtonRow
{
    QHBoxLayout* layout = nullptr;
    QLabel* lblMsg = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnUpdate = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClean = nullptr;
};

EditButtonRow MakeEditButtonRow(QWidget* parent, const QString& restingMessage, const QString& cleanCaption);
