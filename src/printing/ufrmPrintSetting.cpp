#include "printing/ufrmPrintSetting.h"

#include "core/ADOHelper.h"
#include "core/CharacterFilter.h"
#include "core/Clock.h"
#include "core/ConfigKeys.h"
#include "core/Icons.h"
#include "core/IniHelper.h"
#include "core/MessageLine.h"
#include "core/UiSeam.h"
#include "core/WindowRegistry.h"
#include "printing/PagedDocument.h"
#include "printing/PrintCalibration.h"
#include "printing/PrintSettingStore.h"

#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

const QString TfrmPrintSetting::PictureFilter = QStringLiteral("jpg (*.jpg);;png (*.png);;bmp (*.bmp)");

namespace {

QLabel* PlainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* PicturePreview(const QSize& size, QWidget* parent)
{
    auto* preview = new QLabel(parent);
    preview->setFixedSize(size);
    preview->setScaledContents(true); // stretched to the frame
    preview->setCursor(Qt::PointingHandCursor);
    preview->setStyleSheet(QStringLiteral("QLabel { border: 1px dashed #9aa5b1; background: white; }"));
    return preview;
}

QPushButton* SaveButton(QWidget* parent)
{
    auto* button = new QPushButton(Icons::Make(Icons::Kind::Save), QStringLiteral("保存"), parent);
    button->setMinimumSize(110, 34);
    button->setAutoDefault(false);
    return button;
}

// A spin box drops a key that would take it beyond its range, so a typed
// "60" would silently stay "6". This one takes up to three whole digits as
// typed and leaves the refusal to saving, with a message; its arrows stay
// within the limit.
class OffsetSpinBox : public QDoubleSpinBox
{
public:
    explicit OffsetSpinBox(QWidget* parent) : QDoubleSpinBox(parent) { setRange(-TypedLimit, TypedLimit); }

    void stepBy(int steps) override
    {
        setValue(std::clamp(value() + steps * singleStep(), -PrintCalibration::LimitMm,
                            PrintCalibration::LimitMm));
    }

protected:
    StepEnabled stepEnabled() const override
    {
        StepEnabled enabled = StepNone;
        if (value() < PrintCalibration::LimitMm)
            enabled |= StepUpEnabled;
        if (value() > -PrintCalibration::LimitMm)
            enabled |= StepDownEnabled;
        return enabled;
    }

private:
    static constexpr double TypedLimit = 999.9;
};

QDoubleSpinBox* OffsetBox(QWidget* parent)
{
    auto* box = new OffsetSpinBox(parent);
    box->setLocale(QLocale::c()); // a point, whatever the desktop's language
    box->setDecimals(1);
    box->setSingleStep(0.1);
    box->setSuffix(QStringLiteral(" mm"));
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setMinimumWidth(130);
    return box;
}

} // namespace

TfrmPrintSetting::TfrmPrintSetting(QWidget* parent)
    : TSecondaryForm(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmPrintSetting"));
    setWindowTitle(Caption);
    setFixedSize(640, 500);

    pgcSetting = new QTabWidget(this);

    // ---- 基本信息
    auto* tsBase = new QWidget(pgcSetting);
    imgLogo = PicturePreview(QSize(190, 70), tsBase);
    imgQRCode = PicturePreview(QSize(80, 80), tsBase);
    imgLogo->installEventFilter(this);
    imgQRCode->installEventFilter(this);
    edtLogo = new QLineEdit(tsBase);
    imgSelectLogo = Icons::FolderButton(tsBase, QStringLiteral("选择图片"));
    edtQRCode = new QLineEdit(tsBase);
    imgSelectQRCode = Icons::FolderButton(tsBase, QStringLiteral("选择图片"));
    edtRecepitTitle = new QLineEdit(QStringLiteral("收 款 收 据"), tsBase);
    mmBottomRemark = new QPlainTextEdit(tsBase);
    mmBottomRemark->setPlainText(QStringLiteral(" "));
    mmBottomRemark->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmBottomRemark->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmBottomRemark->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmBottomRemark->setTabChangesFocus(true);
    btnSaveBase = SaveButton(tsBase);

    auto* pictures = new QHBoxLayout();
    pictures->setSpacing(10);
    auto* lblLogoPreview = PlainLabel(QStringLiteral("LOGO\n预览图"), tsBase);
    auto* lblQRCodePreview = PlainLabel(QStringLiteral("二维码\n预览图"), tsBase);
    lblLogoPreview->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblQRCodePreview->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pictures->addWidget(lblLogoPreview);
    pictures->addWidget(imgLogo);
    pictures->addSpacing(30);
    pictures->addWidget(lblQRCodePreview);
    pictures->addWidget(imgQRCode);
    pictures->addStretch();

    auto* base = new QGridLayout(tsBase);
    base->setContentsMargins(16, 14, 16, 14);
    base->setHorizontalSpacing(8);
    base->setVerticalSpacing(10);
    const Qt::Alignment labelAlign = Qt::AlignRight | Qt::AlignVCenter;
    base->addLayout(pictures, 0, 0, 1, 3);
    base->addWidget(PlainLabel(QStringLiteral("LOGO"), tsBase), 1, 0, labelAlign);
    base->addWidget(edtLogo, 1, 1);
    base->addWidget(imgSelectLogo, 1, 2);
    base->addWidget(PlainLabel(QStringLiteral("二维码"), tsBase), 2, 0, labelAlign);
    base->addWidget(edtQRCode, 2, 1);
    base->addWidget(imgSelectQRCode, 2, 2);
    base->addWidget(PlainLabel(QStringLiteral("收据标题"), tsBase), 3, 0, labelAlign);
    base->addWidget(edtRecepitTitle, 3, 1);
    base->addWidget(PlainLabel(QStringLiteral("下方备注: 如地址、电话等显示于收据最下方 "), tsBase), 4, 0, 1,
                    3);
    base->addWidget(mmBottomRemark, 5, 0, 1, 3);
    base->addWidget(btnSaveBase, 6, 0, 1, 3, Qt::AlignRight);
    base->setColumnStretch(1, 1);
    base->setRowStretch(5, 1);
    pgcSetting->addTab(tsBase, QStringLiteral("基本信息"));

    // ---- 多联打印
    auto* tsLian = new QWidget(pgcSetting);
    rbtnPortrait = new QRadioButton(QStringLiteral("纵向"), tsLian);
    rbtnLandscape = new QRadioButton(QStringLiteral("横向"), tsLian);
    rbtnPortrait->setChecked(true);
    edtPrintCopies = new QLineEdit(QStringLiteral("1"), tsLian);
    edtPrintCopies->setMaximumWidth(120);
    // Typed keys pass the filter in eventFilter; nothing arrives around it.
    edtPrintCopies->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtPrintCopies));
    CharacterFilter::Guard(edtPrintCopies, this);
    const QString firstRequired = QStringLiteral("第一联是必须的");
    chkLian1 = new QCheckBox(QStringLiteral("第一联标签"), tsLian);
    chkLian1->setChecked(true);
    chkLian1->setToolTip(firstRequired);
    // Read-only: neither the mouse nor the keyboard can clear it.
    chkLian1->setAttribute(Qt::WA_TransparentForMouseEvents);
    chkLian1->setFocusPolicy(Qt::NoFocus);
    edtLian1 = new QLineEdit(QStringLiteral("①存根联"), tsLian);
    edtLian1->setToolTip(firstRequired);
    chkLian2 = new QCheckBox(QStringLiteral("第二联标签"), tsLian);
    edtLian2 = new QLineEdit(QStringLiteral("②客户联"), tsLian);
    chkLian3 = new QCheckBox(QStringLiteral("第三联标签"), tsLian);
    edtLian3 = new QLineEdit(QStringLiteral("③财务联"), tsLian);
    btnSaveLian = SaveButton(tsLian);

    auto* orientation = new QHBoxLayout();
    orientation->setSpacing(24);
    orientation->addWidget(rbtnPortrait);
    orientation->addWidget(rbtnLandscape);
    orientation->addStretch();

    auto* lian = new QGridLayout(tsLian);
    lian->setContentsMargins(16, 18, 16, 14);
    lian->setHorizontalSpacing(12);
    lian->setVerticalSpacing(14);
    lian->addWidget(PlainLabel(QStringLiteral("默认纸张方向"), tsLian), 0, 0, labelAlign);
    lian->addLayout(orientation, 0, 1);
    lian->addWidget(PlainLabel(QStringLiteral("默认打印份数"), tsLian), 1, 0, labelAlign);
    lian->addWidget(edtPrintCopies, 1, 1, Qt::AlignLeft);
    lian->addWidget(chkLian1, 2, 0, labelAlign);
    lian->addWidget(edtLian1, 2, 1);
    lian->addWidget(chkLian2, 3, 0, labelAlign);
    lian->addWidget(edtLian2, 3, 1);
    lian->addWidget(chkLian3, 4, 0, labelAlign);
    lian->addWidget(edtLian3, 4, 1);
    lian->addWidget(btnSaveLian, 6, 0, 1, 2, Qt::AlignRight);
    lian->setColumnStretch(1, 1);
    lian->setRowStretch(5, 1);
    pgcSetting->addTab(tsLian, QStringLiteral("多联打印"));

    // ---- 打印校准
    auto* tsCalibration = new QWidget(pgcSetting);
    lblCalibrationHint = PlainLabel(
        QStringLiteral("在预印的收据纸上套打时，若打印内容整体偏离纸上的位置，可在这里让打印整体移动。\n"
                       "先点“打印校准页”，按已保存的偏移打印一张校准页；用直尺量出每个十字中心到纸张左边、"
                       "上边的距离，与十字旁的坐标比较：新偏移 = 当前偏移 + 坐标 − 实测距离。\n"
                       "水平偏移为正时向右移，垂直偏移为正时向下移，每次 0.1 mm，最多 ±50 mm。"
                       "偏移只用于打印，不影响预览和 PDF。"),
        tsCalibration);
    lblCalibrationHint->setWordWrap(true);
    edtOffsetX = OffsetBox(tsCalibration);
    edtOffsetY = OffsetBox(tsCalibration);
    btnPrintCalibration =
        new QPushButton(Icons::Make(Icons::Kind::Print), QStringLiteral("打印校准页"), tsCalibration);
    btnPrintCalibration->setMinimumSize(130, 34);
    btnPrintCalibration->setAutoDefault(false);
    btnSaveOffset = SaveButton(tsCalibration);

    auto* offsets = new QGridLayout();
    offsets->setHorizontalSpacing(12);
    offsets->setVerticalSpacing(14);
    offsets->addWidget(PlainLabel(QStringLiteral("水平偏移"), tsCalibration), 0, 0, labelAlign);
    offsets->addWidget(edtOffsetX, 0, 1);
    offsets->addWidget(PlainLabel(QStringLiteral("垂直偏移"), tsCalibration), 1, 0, labelAlign);
    offsets->addWidget(edtOffsetY, 1, 1);
    offsets->setColumnStretch(2, 1);
    auto* calibrationButtons = new QHBoxLayout();
    calibrationButtons->addStretch();
    calibrationButtons->addWidget(btnPrintCalibration);
    calibrationButtons->addWidget(btnSaveOffset);

    auto* calibration = new QVBoxLayout(tsCalibration);
    calibration->setContentsMargins(16, 14, 16, 14);
    calibration->setSpacing(16);
    calibration->addWidget(lblCalibrationHint);
    calibration->addLayout(offsets);
    calibration->addStretch();
    calibration->addLayout(calibrationButtons);
    pgcSetting->addTab(tsCalibration, QStringLiteral("打印校准"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->addWidget(pgcSetting);

    tmrAutoHideMsg = new TagTimer(this);
    connect(tmrAutoHideMsg, &QTimer::timeout, this, &TfrmPrintSetting::tmrAutoHideMsgTimer);
    tmrAutoHideMsg->start();

    connect(imgSelectLogo, &QToolButton::clicked, this, &TfrmPrintSetting::imgSelectLogoClick);
    connect(imgSelectQRCode, &QToolButton::clicked, this, &TfrmPrintSetting::imgSelectQRCodeClick);
    connect(btnSaveBase, &QPushButton::clicked, this, &TfrmPrintSetting::btnSaveBaseClick);
    connect(btnSaveLian, &QPushButton::clicked, this, &TfrmPrintSetting::btnSaveLianClick);
    connect(btnSaveOffset, &QPushButton::clicked, this, &TfrmPrintSetting::btnSaveOffsetClick);
    connect(btnPrintCalibration, &QPushButton::clicked, this, &TfrmPrintSetting::btnPrintCalibrationClick);
    connect(chkLian1, &QCheckBox::toggled, this, &TfrmPrintSetting::chkLian1Click);
    connect(chkLian2, &QCheckBox::toggled, this, &TfrmPrintSetting::chkLian2Click);
    connect(chkLian3, &QCheckBox::toggled, this, &TfrmPrintSetting::chkLian3Click);
    connect(pgcSetting, &QTabWidget::currentChanged, this, &TfrmPrintSetting::UpdateDefaultButton);

    UpdateDefaultButton();
    LoadPrintSettings();
    WindowRegistry::Register(Caption, this);
}

void TfrmPrintSetting::LoadPrintSettings()
{
    edtPrintCopies->setText(IniHelper::Read(ConfigKeys::PrintCopiesText));
    const bool portrait = IniHelper::Read(ConfigKeys::isPortrait);
    rbtnPortrait->setChecked(portrait);
    rbtnLandscape->setChecked(!portrait);
    chkLian2->setChecked(IniHelper::Read(ConfigKeys::isLian2));
    chkLian3->setChecked(IniHelper::Read(ConfigKeys::isLian3));
    edtLian1->setText(IniHelper::Read(ConfigKeys::Lian1Setting));
    edtLian2->setText(IniHelper::Read(ConfigKeys::Lian2Setting));
    edtLian3->setText(IniHelper::Read(ConfigKeys::Lian3Setting));
    edtLian2->setEnabled(chkLian2->isChecked());
    edtLian3->setEnabled(chkLian3->isChecked());

    // Without the row the first tab keeps its initial texts.
    if (const std::optional<PrintSettingStore::Row> row = PrintSettingStore::Load()) {
        m_logoPath = row->logo;
        edtLogo->setText(row->logo);
        ShowPicture(row->logo, imgLogo);
        m_qrCodePath = row->qrCode;
        edtQRCode->setText(row->qrCode);
        ShowPicture(row->qrCode, imgQRCode);
        edtRecepitTitle->setText(row->receiptTitle);
        mmBottomRemark->clear();
        mmBottomRemark->setPlainText(row->bottomRemark);
    }

    const PrintCalibration::Offsets offsets = PrintCalibration::Stored();
    edtOffsetX->setValue(offsets.xMm);
    edtOffsetY->setValue(offsets.yMm);
}

void TfrmPrintSetting::ShowPicture(const QString& path, QLabel* preview)
{
    preview->clear();
    if (!QFileInfo(path).isFile())
        return; // no picture and no message: the path may name a file that is gone
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        ADOHelper::ShowErrorBox(
            QStringLiteral("无法读取图片文件：\r%1\r\r请选择 jpg、png 或 bmp 格式的图片。")
                .arg(QDir::toNativeSeparators(path)));
        return;
    }
    preview->setPixmap(QPixmap::fromImage(image));
}

void TfrmPrintSetting::SelectPicture(QString& remembered, QLineEdit* pathBox, QLabel* preview)
{
    const QString shown = remembered.trimmed();
    const QString folder = shown.isEmpty() ? QDir::homePath() : QFileInfo(shown).absolutePath();
    const QString picked = Ui().chooseOpenFile(this, PictureDialogTitle, folder, PictureFilter);
    // A picked path is remembered without single quotes.
    if (!picked.isEmpty())
        remembered = QString(picked).remove(QLatin1Char('\''));
    // Also after a cancelled dialog the box shows the remembered path again.
    if (!remembered.trimmed().isEmpty()) {
        pathBox->setText(remembered);
        ShowPicture(remembered, preview);
    }
}

void TfrmPrintSetting::imgSelectLogoClick()
{
    SelectPicture(m_logoPath, edtLogo, imgLogo);
}

void TfrmPrintSetting::imgSelectQRCodeClick()
{
    SelectPicture(m_qrCodePath, edtQRCode, imgQRCode);
}

void TfrmPrintSetting::btnSaveBaseClick()
{
    PrintSettingStore::Row row;
    row.logo = edtLogo->text().trimmed();
    row.qrCode = edtQRCode->text().trimmed();
    row.receiptTitle = edtRecepitTitle->text().trimmed();
    row.bottomRemark = mmBottomRemark->toPlainText().trimmed();
    m_logoPath = row.logo;
    m_qrCodePath = row.qrCode;
    ShowMsg(PrintSettingStore::Save(row) ? QStringLiteral("保存成功") : QStringLiteral("保存失败"));
}

void TfrmPrintSetting::btnSaveLianClick()
{
    // A disabled caption is kept too; the results of the writes are not examined.
    IniHelper::Write(ConfigKeys::isPortrait, rbtnPortrait->isChecked());
    IniHelper::Write(ConfigKeys::PrintCopiesText, edtPrintCopies->text());
    IniHelper::Write(ConfigKeys::isLian2, chkLian2->isChecked());
    IniHelper::Write(ConfigKeys::isLian3, chkLian3->isChecked());
    IniHelper::Write(ConfigKeys::Lian1Setting, edtLian1->text());
    IniHelper::Write(ConfigKeys::Lian2Setting, edtLian2->text());
    IniHelper::Write(ConfigKeys::Lian3Setting, edtLian3->text());
    ShowMsg(QStringLiteral("保存成功"));
}

void TfrmPrintSetting::btnSaveOffsetClick()
{
    for (QDoubleSpinBox* box : {edtOffsetX, edtOffsetY}) {
        if (box->hasAcceptableInput())
            box->interpretText();
        if (!box->hasAcceptableInput() || std::abs(box->value()) > PrintCalibration::LimitMm) {
            ShowMsg(QStringLiteral("偏移须为 -50 到 50 之间的毫米数，未保存"));
            box->setFocus();
            box->selectAll();
            return;
        }
    }
    const bool saved = PrintCalibration::Save({edtOffsetX->value(), edtOffsetY->value()});
    ShowMsg(saved ? QStringLiteral("保存成功") : QStringLiteral("保存失败"));
}

void TfrmPrintSetting::btnPrintCalibrationClick()
{
    const PrintCalibration::Offsets offsets = PrintCalibration::Stored();
    QPrinter printer(QPrinter::HighResolution);
    // A4 unless another paper is chosen in the printer dialog.
    DocumentOutput::PreparePrinter(printer, CalibrationPage(QSizeF(210, 297), offsets));
    if (!Ui().choosePrinter(this, &printer))
        return;
    const CalibrationPage page(printer.pageLayout().fullRect(QPageLayout::Millimeter).size(), offsets);
    DocumentOutput::PrintOptions options;
    options.offsetXMm = offsets.xMm;
    options.offsetYMm = offsets.yMm;
    QString error;
    if (!DocumentOutput::Print(page, printer, options, &error)) {
        ADOHelper::ShowErrorBox(error);
        return;
    }
    ShowMsg(QStringLiteral("校准页已送往打印机"));
}

void TfrmPrintSetting::chkLian1Click()
{
    // The first part is always printed.
    if (!chkLian1->isChecked())
        chkLian1->setChecked(true);
    edtLian1->setEnabled(chkLian1->isChecked());
}

void TfrmPrintSetting::chkLian2Click()
{
    edtLian2->setEnabled(chkLian2->isChecked());
}

void TfrmPrintSetting::chkLian3Click()
{
    edtLian3->setEnabled(chkLian3->isChecked());
}

void TfrmPrintSetting::ShowMsg(const QString& text)
{
    // The countdown is not restarted: the caption returns at its next 0.
    if (!tmrAutoHideMsg->isActive())
        tmrAutoHideMsg->start();
    setWindowTitle(Caption + QStringLiteral(" 提示: ") + text + QLatin1Char(' ') +
                   Clock::Now().toString(QStringLiteral("HH:mm:ss")));
}

void TfrmPrintSetting::tmrAutoHideMsgTimer()
{
    tmrAutoHideMsg->Tick([this] { setWindowTitle(Caption); });
}

void TfrmPrintSetting::UpdateDefaultButton()
{
    // Enter presses the save button of the tab in front.
    const int tab = pgcSetting->currentIndex();
    btnSaveBase->setDefault(tab == 0);
    btnSaveLian->setDefault(tab == 1);
    btnSaveOffset->setDefault(tab == 2);
}

bool TfrmPrintSetting::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtPrintCopies) {
        if (CharacterFilter::Refused(event, CharacterFilter::AsciiDigit))
            return true; // discarded
    } else if ((watched == imgLogo || watched == imgQRCode) &&
               (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        // A click on a preview picks its picture.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (event->type() == QEvent::MouseButtonPress)
            return true;
        if (static_cast<QWidget*>(watched)->rect().contains(mouse->position().toPoint())) {
            if (watched == imgLogo)
                imgSelectLogoClick();
            else
                imgSelectQRCodeClick();
            return true;
        }
    }
    return TSecondaryForm::eventFilter(watched, event);
}
