#pragma once

#include "core/SecondaryForm.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TagTimer;

// "收据单号": the receipt-number rule (custom prefix, date prefix, running
// number) with a preview of the resulting number.
class TfrmReceiptNO : public TSecondaryForm
{
    Q_OBJECT
public:
    explicit TfrmReceiptNO(QWidget* parent = nullptr);

    // The caption of the menu entry that opens the window.
    static inline const QString MenuCaption = QStringLiteral("收据单号");

    static inline const QString RestingMessage = QStringLiteral("提示:");
    static inline const QString SavedMessage = QStringLiteral("提示: 保存成功！");
    static inline const QString BadBeginNumMessage =
        QStringLiteral("提示: 起始数须为不大于2147483646的数字，未保存！");

    QGroupBox* grpRule = nullptr;
    QLabel* lbl1 = nullptr;
    QCheckBox* chkNOPreCustom = nullptr;
    QLineEdit* edtNOPreCustom = nullptr;
    QCheckBox* chkNOPreDate = nullptr;
    QLineEdit* edtNOPreDate = nullptr;
    QLabel* lbl2 = nullptr;
    QLineEdit* edtBeginNum = nullptr;
    QLabel* lbl3 = nullptr;
    QLabel* lblPreview = nullptr;
    QLabel* lblMsg = nullptr;
    QPushButton* btnSave = nullptr;
    TagTimer* tmrAutoHideMsg = nullptr;

    void LoadReceiptNOSettings();
    void UpdateReceiptNOPreview();
    void btnSaveClick();
    void tmrAutoHideMsgTimer();
    void ShowMsg(const QString& text);

signals:
    // After 保存 stored the rule: the receipt editor refreshes its number box.
    void receiptNOSaved();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
