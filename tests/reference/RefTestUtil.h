#pragma once

#include <QLineEdit>
#include <QTableView>
#include <QTest>

// Small moves the reference-window tests share.
namespace RefTest {

// Clicks a visible cell of the row, as the user does to pick an entry.
inline void clickRow(QTableView* view, int row, int column = 2)
{
    const QModelIndex index = view->model()->index(row, column);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

// Types the text key by key; characters beyond Latin-1 (Chinese, emoji)
// arrive as the text of a key event, as an input method delivers them.
inline void typeKeys(QWidget* box, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80) {
            QTest::keyClick(box, c.toLatin1());
            continue;
        }
        QString chunk(c);
        if (c.isHighSurrogate() && i + 1 < text.size())
            chunk += text.at(++i);
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, chunk, Qt::NoModifier);
    }
}

inline void typeInto(QLineEdit* box, const QString& text)
{
    box->clear();
    typeKeys(box, text);
}

} // namespace RefTest
