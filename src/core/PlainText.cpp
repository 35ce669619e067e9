#include "core/PlainText.h"

#include <QLabel>
#include <QTextDocument>

namespace PlainText {

void Show(QLabel* label)
{
    label->setTextFormat(Qt::PlainText);
}

QString ToolTip(const QString& text)
{
    if (text.isEmpty())
        return QString();
    // Tool tips have no text format of their own: the text goes in as
    // escaped rich text, which shows every character as it is.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString Html(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace PlainText
