#pragma once

#include "core/MessageLine.h"
#include "core/SecondaryForm.h"
#include "core/StringGridModel.h"

class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The base of the reference-data editors: an edit group on top with the name
// box, the message line and the buttons 增加/修改/删除/清空, and the list
// below. Esc closes the window, Enter presses 增加. Showing the window calls
// FormShow, where each editor reloads its list.
class TfrmBaseForm : public TSecondaryForm
{
    Q_OBJECT
public:
    explicit TfrmBaseForm(QWidget* parent = nullptr);

    QGroupBox* grpCtrl = nullptr;
    QGridLayout* layFields = nullptr; // label/field pairs; row 0 holds 名称
    QLabel* lblName = nullptr;
    QLineEdit* edtName = nullptr;
    QLabel* lblMsg = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnUpdate = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClean = nullptr;
    QGroupBox* gbList = nullptr;
    QTableView* sgList = nullptr;
    StringGridModel* sgListModel = nullptr;
    TagTimer* tmrAutoHideMsg = nullptr;

    static inline const QString RestingMessage = QStringLiteral("提示:");

    // Shows an outcome on the message line for the next four to five seconds.
    void ShowMsg(const QString& text);

    Qt::Alignment sgListGetAlignment(int row, int column) const;
    void tmrAutoHideMsgTimer();

protected:
    // Adds a caption and an entry control as the next row of the edit group.
    void AddField(const QString& caption, QWidget* field, int row, int column = 0, int columnSpan = 1);
    // Sets the list's captions and column widths.
    void SetListColumns(const QStringList& captions, const QList<int>& widths);
};
