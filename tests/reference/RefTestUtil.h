#pragma once

#include "TestSupport.h"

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

inline void typeInto(QLineEdit* box, const QString& text)
{
    box->clear();
    TestSupport::TypeKeys(box, text);
}

} // namespace RefTest
