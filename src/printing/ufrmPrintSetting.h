#pragma once

#include "core/SecondaryForm.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TagTimer;

// "打印设置": what the printed receipt shows besides the receipt (title,
// logo, QR code, bottom note: the settings row of the store), how it is
// printed (orientation, copies, parts and their captions: Config.ini), and
// the printer's calibration. The window's caption is its message line.
// Values are loaded once, when the window is created.
class TfrmPrintSetting : public TSecondaryForm
{
    Q_OBJECT
public:
    explicit TfrmPrintSetting(QWidget* parent = nullptr);

    static inline const QString Caption = QStringLiteral("打印设置");
    static inline const QString PictureDialogTitle = QStringLiteral("选择 Logo 图片");
    // The picture dialog's filter: jpg, png, bmp, one entry each.
    static const QString PictureFilter;

    QTabWidget* pgcSetting = nullptr;

    // 基本信息
    QLabel* imgLogo = nullptr;
    QLabel* imgQRCode = nullptr;
    QLineEdit* edtLogo = nullptr;
    QToolButton* imgSelectLogo = nullptr;
    QLineEdit* edtQRCode = nullptr;
    QToolButton* imgSelectQRCode = nullptr;
    QLineEdit* edtRecepitTitle = nullptr;
    QPlainTextEdit* mmBottomRemark = nullptr;
    QPushButton* btnSaveBase = nullptr;

    // 多联打印
    QRadioButton* rbtnPortrait = nullptr;
    QRadioButton* rbtnLandscape = nullptr;
    QLineEdit* edtPrintCopies = nullptr;
    QCheckBox* chkLian1 = nullptr;
    QLineEdit* edtLian1 = nullptr;
    QCheckBox* chkLian2 = nullptr;
    QLineEdit* edtLian2 = nullptr;
    QCheckBox* chkLian3 = nullptr;
    QLineEdit* edtLian3 = nullptr;
    QPushButton* btnSaveLian = nullptr;

    // 打印校准
    QLabel* lblCalibrationHint = nullptr;
    QDoubleSpinBox* edtOffsetX = nullptr;
    QDoubleSpinBox* edtOffsetY = nullptr;
    QPushButton* btnPrintCalibration = nullptr;
    QPushButton* btnSaveOffset = nullptr;

    TagTimer* tmrAutoHideMsg = nullptr;

    void LoadPrintSettings();
    void imgSelectLogoClick();
    void imgSelectQRCodeClick();
    void btnSaveBaseClick();
    void btnSaveLianClick();
    void btnSaveOffsetClick();
    void btnPrintCalibrationClick();
    void chkLian1Click();
    void chkLian2Click();
    void chkLian3Click();
    void tmrAutoHideMsgTimer();

    // The remembered picture paths: loaded, picked or saved last.
    QString logoPath() const { return m_logoPath; }
    QString qrCodePath() const { return m_qrCodePath; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // "打印设置 提示: <text> HH:mm:ss" until the countdown next reaches 0.
    void ShowMsg(const QString& text);
    // Runs the picture dialog for one of the two pictures.
    void SelectPicture(QString& remembered, QLineEdit* pathBox, QLabel* preview);
    void ShowPicture(const QString& path, QLabel* preview);
    void UpdateDefaultButton();

    QString m_logoPath;
    QString m_qrCodePath;
};
