#include "printing/ufrmMemoEditor.h"

#include "core/Clock.h"
#include "core/GridLook.h"
#include "printing/designer/DataContract.h"
#include "printing/report/ReportFormat.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int ExpressionRole = Qt::UserRole + 1;

const QStringList NumericFormats = {QStringLiteral("%2.2n"), QStringLiteral("%.2f"), QStringLiteral("%g")};
const QStringList DateFormats = {QStringLiteral("yyyy 年 MM 月 dd 日"), QStringLiteral("yyyy-mm-dd"),
                                 QStringLiteral("yyyy-mm-dd hh:nn:ss"), QStringLiteral("yyyy/mm/dd")};

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

TfrmMemoEditor::TfrmMemoEditor(const report::TemplateObject& memo, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Caption + QStringLiteral(" - ") + memo.name());
    setModal(true);
    setFont(GridLook::UiFont(14));
    setStyleSheet(GridLook::DialogStyleSheet());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_loadedText = memo.text();
    m_loadedPlain = m_loadedText;
    m_loadedPlain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    mmText = new QPlainTextEdit(this);
    mmText->setPlainText(m_loadedPlain);
    mmText->setTabChangesFocus(true);
    QFont textFont = GridLook::UiFont(16);
    mmText->setFont(textFont);

    tvFields = new QTreeWidget(this);
    tvFields->setColumnCount(2);
    tvFields->setHeaderLabels({QStringLiteral("字段"), QStringLiteral("说明")});
    tvFields->setRootIsDecorated(true);
    tvFields->setUniformRowHeights(true);
    tvFields->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tvFields->header()->setStretchLastSection(true);
    for (const designer::ContractDataset& dataset : designer::DataContract()) {
        auto* top = new QTreeWidgetItem(tvFields, {dataset.name, dataset.caption});
        for (const designer::ContractField& field : dataset.fields) {
            auto* item = new QTreeWidgetItem(top, {field.name, field.caption});
            item->setData(0, ExpressionRole, designer::FieldExpression(dataset.name, field.name));
            item->setToolTip(0, designer::FieldExpression(dataset.name, field.name));
        }
    }
    auto* special = new QTreeWidgetItem(tvFields, {QStringLiteral("特殊值"), QStringLiteral("打印时计算")});
    for (const designer::SpecialValue& value : designer::SpecialValues()) {
        auto* item = new QTreeWidgetItem(special, {value.expression, value.caption});
        item->setData(0, ExpressionRole, value.expression);
    }
    tvFields->expandAll();
    btnInsert = new QPushButton(QStringLiteral("插入"), this);
    btnInsert->setAutoDefault(false);

    cbFormatKind = new QComboBox(this);
    cbFormatKind->addItems(
        {QStringLiteral("无（原样）"), QStringLiteral("数字"), QStringLiteral("日期时间")});
    cbFormat = new QComboBox(this);
    cbFormat->setEditable(true);
    cbFormat->setMinimumWidth(200);
    lblFormatSample = plainLabel(QString(), this);
    lblFormatSample->setStyleSheet(QStringLiteral("color: #52606d;"));

    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnOK->setDefault(false);
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    // The loaded display format.
    const report::DisplayFormat format = report::DisplayFormat::fromAttributes(memo.attributes);
    m_loadedKind = format.kind == report::DisplayFormat::Kind::Numeric    ? Numeric
                   : format.kind == report::DisplayFormat::Kind::DateTime ? DateTime
                                                                          : NoFormat;
    m_loadedFormat = format.formatStr;
    cbFormatKind->setCurrentIndex(m_loadedKind);
    cbFormatKindChange();
    cbFormat->setCurrentText(m_loadedFormat);

    auto* left = new QVBoxLayout();
    left->addWidget(plainLabel(QStringLiteral("文本（方括号中的是打印时填入的数据）"), this));
    left->addWidget(mmText, 1);
    auto* formatRow = new QHBoxLayout();
    formatRow->addWidget(plainLabel(QStringLiteral("显示格式"), this));
    formatRow->addWidget(cbFormatKind);
    formatRow->addWidget(cbFormat, 1);
    left->addLayout(formatRow);
    left->addWidget(lblFormatSample);

    auto* right = new QVBoxLayout();
    right->addWidget(plainLabel(QStringLiteral("数据字段（双击插入）"), this));
    right->addWidget(tvFields, 1);
    right->addWidget(btnInsert, 0, Qt::AlignRight);

    auto* body = new QHBoxLayout();
    body->addLayout(left, 3);
    body->addLayout(right, 2);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->addLayout(body, 1);
    outer->addLayout(buttons);
    resize(860, 520);

    connect(tvFields, &QTreeWidget::itemDoubleClicked, this, &TfrmMemoEditor::tvFieldsDblClick);
    connect(btnInsert, &QPushButton::clicked, this, [this] { tvFieldsDblClick(tvFields->currentItem()); });
    connect(cbFormatKind, &QComboBox::activated, this, &TfrmMemoEditor::cbFormatKindChange);
    connect(cbFormat, &QComboBox::currentTextChanged, this, &TfrmMemoEditor::UpdateSample);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    // Enter starts a new line in the text; Ctrl+Enter is 确定.
    btnOK->setToolTip(QStringLiteral("确定（Ctrl+Enter）"));
    for (const QKeySequence& key :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    mmText->setFocus();
    UpdateSample();
}

void TfrmMemoEditor::InsertExpression(const QString& expression)
{
    mmText->insertPlainText(expression);
    mmText->setFocus();
}

void TfrmMemoEditor::tvFieldsDblClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const QString expression = item->data(0, ExpressionRole).toString();
    if (!expression.isEmpty())
        InsertExpression(expression);
}

void TfrmMemoEditor::cbFormatKindChange()
{
    cbFormat->clear();
    const int kind = cbFormatKind->currentIndex();
    cbFormat->setEnabled(kind != NoFormat);
    if (kind == Numeric)
        cbFormat->addItems(NumericFormats);
    else if (kind == DateTime)
        cbFormat->addItems(DateFormats);
    if (kind == m_loadedKind && !m_loadedFormat.isEmpty())
        cbFormat->setCurrentText(m_loadedFormat);
    else if (kind == NoFormat)
        cbFormat->setCurrentText(QString());
    UpdateSample();
}

void TfrmMemoEditor::UpdateSample()
{
    const QString format = cbFormat->currentText();
    switch (cbFormatKind->currentIndex()) {
    case Numeric:
        lblFormatSample->setText(QStringLiteral("示例：1234.5 显示为 ") +
                                 report::FormatNumber(1234.5, format));
        break;
    case DateTime:
        lblFormatSample->setText(QStringLiteral("示例：") + report::FormatDateTime(Clock::Now(), format));
        break;
    default:
        lblFormatSample->setText(QStringLiteral("数据按原样打印。"));
        break;
    }
}

void TfrmMemoEditor::ApplyTo(report::TemplateObject& memo) const
{
    const QString text = mmText->toPlainText();
    if (text != m_loadedPlain)
        memo.setText(QString(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    const int kind = cbFormatKind->currentIndex();
    const QString format = cbFormat->currentText();
    if (kind == m_loadedKind && format == m_loadedFormat)
        return;
    report::Attributes& a = memo.attributes;
    if (kind == NoFormat) {
        a.remove(u"DisplayFormat.Kind");
        a.remove(u"DisplayFormat.FormatStr");
        return;
    }
    if (!a.contains(u"DisplayFormat.DecimalSeparator"))
        a.set(QStringLiteral("DisplayFormat.DecimalSeparator"), QStringLiteral("."));
    a.set(QStringLiteral("DisplayFormat.FormatStr"), format);
    a.set(QStringLiteral("DisplayFormat.Kind"),
          kind == Numeric ? QStringLiteral("fkNumeric") : QStringLiteral("fkDateTime"));
}
