/*
 * Edits the receipt-number rule, which is an optional custom prefix, an optional date prefix and a
 * running start number, and shows the number they join into. The constructor builds the widgets
 * and connects every checkbox and edit to UpdateReceiptNOPreview, so the preview follows each
 * change. FormShow fills the fields from the saved settings through LoadReceiptNOSettings.
 * btnSaveClick checks the start number, writes the three settings and then emits receiptNOSaved.
 * Messages on lblMsg are put back to the resting text by the repeating timer, and the start number
 * accepts digits only, through the event filter for typed keys and the validator for pasted text.
 */
#include "desk/ufrmReceiptNO.h"

#include "core/Clock.h"
#include "core/ConfigKeys.h"
#include "core/GridLook.h"
#include "core/Icons.h"
#include "core/IniHelper.h"
#include "core/MessageLine.h"
#include "core/PlainText.h"
#include "core/WindowRegistry.h"
#include "desk/ReceiptNumbering.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TfrmReceiptNO::TfrmReceiptNO(QWidget* parent)
    : TSecondaryForm(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmReceiptNO"));
    setWindowTitle(QStringLiteral("收据单号"));
    setFixedSize(469, 378);

    grpRule = new QGroupBox(this);
    auto* grid = new QGridLayout(grpRule);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(14);

    lbl1 = new QLabel(QStringLiteral("注意: 收据单号不允许出现重复！"), grpRule);
    lbl1->setStyleSheet(QStringLiteral("color: #c0392b;"));
    chkNOPreCustom = new QCheckBox(QStringLiteral("自定义前缀:"), grpRule);
    // The "A" here and in the date edit only fill the window until LoadReceiptNOSettings replaces
    // them.
    edtNOPreCustom = new QLineEdit(QStringLiteral("A"), grpRule);
    chkNOPreDate = new QCheckBox(QStringLiteral("加日期前缀:"), grpRule);
    edtNOPreDate = new QLineEdit(QStringLiteral("A"), grpRule);
    // The date part always comes from the clock; the user can only switch it on or off.
    edtNOPreDate->setReadOnly(true);
    lbl2 = new QLabel(QStringLiteral("自定义起始数:"), grpRule);
    edtBeginNum = new QLineEdit(QStringLiteral("0000001"), grpRule);
    // Typed keys are filtered in eventFilter; the validator keeps pasted text to digits too.
    edtBeginNum->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtBeginNum));
    // eventFilter drops printable keys other than digits before they reach the edit.
    edtBeginNum->installEventFilter(this);
    lbl3 = new QLabel(QStringLiteral("最终单号预览:"), grpRule);
    lblPreview = new QLabel(QStringLiteral("A0000001"), grpRule);
    lblPreview->setFont(GridLook::UiFont(20, true));
    PlainText::Show(lblPreview); // the typed prefix as it stands
    lblPreview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long rule is cut at the window's edge instead of widening the fixed window; the hint shows it whole.
    lblPreview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblMsg = new QLabel(RestingMessage, grpRule);
    lblMsg->setStyleSheet(QStringLiteral("color: #1f6f43;"));
    lblMsg->setWordWrap(true);
    PlainText::Show(lblMsg);
    btnSave = new QPushButton(Icons::Make(Icons::Kind::Save), QStringLiteral("保存"), grpRule);
    btnSave->setMinimumSize(110, 34);
    btnSave->setAutoDefault(false);

    grid->addWidget(lbl1, 0, 0, 1, 2);
    grid->addWidget(chkNOPreCustom, 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(edtNOPreCustom, 1, 1);
    grid->addWidget(chkNOPreDate, 2, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(edtNOPreDate, 2, 1);
    grid->addWidget(lbl2, 3, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(edtBeginNum, 3, 1);
    grid->addWidget(lbl3, 4, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(lblPreview, 4, 1);
    grid->addWidget(lblMsg, 5, 0, 1, 2);
    grid->addWidget(btnSave, 6, 1, Qt::AlignRight);
    grid->setColumnStretch(1, 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 10, 14, 14);
    outer->addWidget(grpRule);

    tmrAutoHideMsg = new TagTimer(this);
    connect(tmrAutoHideMsg, &QTimer::timeout, this, &TfrmReceiptNO::tmrAutoHideMsgTimer);
    // Started once and never stopped here; each timeout goes to tmrAutoHideMsgTimer.
    tmrAutoHideMsg->start();

    connect(chkNOPreCustom, &QCheckBox::toggled, this, &TfrmReceiptNO::UpdateReceiptNOPreview);
    connect(chkNOPreDate, &QCheckBox::toggled, this, &TfrmReceiptNO::UpdateReceiptNOPreview);
    connect(edtNOPreCustom, &QLineEdit::textChanged, this, &TfrmReceiptNO::UpdateReceiptNOPreview);
    connect(edtNOPreDate, &QLineEdit::textChanged, this, &TfrmReceiptNO::UpdateReceiptNOPreview);
    connect(edtBeginNum, &QLineEdit::textChanged, this, &TfrmReceiptNO::UpdateReceiptNOPreview);
    connect(btnSave, &QPushButton::clicked, this, &TfrmReceiptNO::btnSaveClick);

    // Both checkboxes start unchecked, so this call turns the preview's "A0000001" into "0000001".
    UpdateReceiptNOPreview();
    WindowRegistry::Register(MenuCaption, this);
}

void TfrmReceiptNO::LoadReceiptNOSettings()
{
    // Six digits, two each for year, month and day. Like every setText below, this fires
    // textChanged and refreshes the preview.
    edtNOPreDate->setText(Clock::Today().toString(QStringLiteral("yyMMdd")));
    const QString prefix = IniHelper::Read(ConfigKeys::ReceiptNOPreCustom);
    edtNOPreCustom->setText(prefix);
    // The box follows whether a prefix was stored. Save writes an empty prefix when the box is
    // off, so a checked but empty prefix reloads unchecked.
    chkNOPreCustom->setChecked(!prefix.isEmpty());
    bool withDate = false;
    // withDate stays false unless the stored flag is read successfully.
    if (!GlobalHelper::ReadReceiptNOPreDate(&withDate))
        withDate = false; // absent or unreadable: off
    chkNOPreDate->setChecked(withDate);
    edtBeginNum->setText(GlobalHelper::GetReceiptNOBeginNum());
    // Checkbox and edit signals fire only on a change, so this refreshes the preview even when the
    // loaded values equal the ones shown.
    UpdateReceiptNOPreview();
}

void TfrmReceiptNO::UpdateReceiptNOPreview()
{
    // A part that is switched off has its edit disabled and is left out of the preview.
    edtNOPreCustom->setEnabled(chkNOPreCustom->isChecked());
    edtNOPreDate->setEnabled(chkNOPreDate->isChecked());
    // The trimmed parts are joined as custom, then date, then number. For example, prefix "NO" on,
    // date off and start " 12" give "NO12".
    lblPreview->setText((chkNOPreCustom->isChecked() ? edtNOPreCustom->text().trimmed() : QString()) +
                        (chkNOPreDate->isChecked() ? edtNOPreDate->text().trimmed() : QString()) +
                        edtBeginNum->text().trimmed());
    // The label may be cut off at the window's edge, so the tooltip carries the whole number.
    lblPreview->setToolTip(PlainText::ToolTip(lblPreview->text()));
}

void TfrmReceiptNO::btnSaveClick()
{
    // Trimmed the same way as the preview, so what is stored matches what was shown.
    const QString beginNum = edtBeginNum->text().trimmed();
    // A running number that could not be advanced would stop the next save.
    if (!GlobalHelper::CanAdvanceBeginNum(beginNum)) {
        // Nothing is written when the number is refused; focus returns to the field to correct it.
        ShowMsg(BadBeginNumMessage);
        edtBeginNum->setFocus();
        return;
    }
    IniHelper::Write(ConfigKeys::ReceiptNOPreCustom,
                     chkNOPreCustom->isChecked() ? edtNOPreCustom->text().trimmed() : QString());
    // The date flag is stored as the text "-1" for on and "0" for off.
    IniHelper::Write(ConfigKeys::ReceiptNOPreDate,
                     chkNOPreDate->isChecked() ? QStringLiteral("-1") : QStringLiteral("0"));
    IniHelper::Write(ConfigKeys::ReceiptNOBeginNum, beginNum);
    // Emitted only after all three values are written, so a listener reads the complete new rule.
    emit receiptNOSaved();
    ShowMsg(SavedMessage);
}

// Only the text changes; the timer is not restarted.
void TfrmReceiptNO::ShowMsg(const QString& text)
{
    // The countdown runs on: the line returns to rest at the next fifth tick.
    lblMsg->setText(text);
}

void TfrmReceiptNO::tmrAutoHideMsgTimer()
{
    // The reset to RestingMessage is handed to Tick on every timeout.
    tmrAutoHideMsg->Tick([this] { lblMsg->setText(RestingMessage); });
}

void TfrmReceiptNO::FormShow()
{
    LoadReceiptNOSettings();
}

bool TfrmReceiptNO::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtBeginNum && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys such as Backspace or the arrows carry empty or non-printable text, so they are not
        // counted as characters and pass.
        const bool character = !text.isEmpty() && text.at(0).isPrint();
        const bool digit =
            text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9');
        // "a" is discarded and "5" passes. Ctrl and Alt combinations such as Ctrl+V pass too, and
        // pasted text then meets the validator.
        if (character && !digit && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return true; // discarded
    }
    // Every other event, and every other watched object, goes to the base form.
    return TSecondaryForm::eventFilter(watched, event);
}
