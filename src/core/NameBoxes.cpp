#include "core/NameBoxes.h"

#include "core/PlainText.h"

#include <QComboBox>

namespace NameBoxes {

void KeepWidth(QComboBox* box, const QString& hint)
{
    // Under this policy neither size hint looks at the names.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    const auto showWhole = [box, hint](const QString& text) {
        QString tip = text;
        if (!hint.isEmpty())
            tip = text.isEmpty() ? hint : text + QStringLiteral("\n\n") + hint;
        box->setToolTip(PlainText::ToolTip(tip));
    };
    QObject::connect(box, &QComboBox::currentTextChanged, box, showWhole);
    showWhole(box->currentText());
}

} // namespace NameBoxes
