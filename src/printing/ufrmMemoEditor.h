#pragma once

// "编辑文本": the text of one text object, with the data fields of the
// print job, the values the engine fills in itself, and the display format.

#include "printing/report/ReportModel.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmMemoEditor : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMemoEditor(const report::TemplateObject& memo, QWidget* parent = nullptr);

    static inline const QString Caption = QStringLiteral("编辑文本");

    QPlainTextEdit* mmText = nullptr;
    QTreeWidget* tvFields = nullptr;
    QPushButton* btnInsert = nullptr;
    QComboBox* cbFormatKind = nullptr;
    QComboBox* cbFormat = nullptr;
    QLabel* lblFormatSample = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    enum FormatKind
    {
        NoFormat,
        Numeric,
        DateTime,
    };

    // Puts an expression where the cursor is.
    void InsertExpression(const QString& expression);
    // The text and, when it was changed here, the display format.
    void ApplyTo(report::TemplateObject& memo) const;

private:
    void tvFieldsDblClick(QTreeWidgetItem* item);
    void cbFormatKindChange();
    void UpdateSample();

    int m_loadedKind = NoFormat;
    QString m_loadedFormat;
    QString m_loadedText;  // as the file has it (line breaks \r\n)
    QString m_loadedPlain; // as the editor shows it
};
