#pragma once

#include "TestSupport.h"

#include "core/GlobalHelper.h"
#include "desk/LineGrid.h"
#include "desk/ufrmMain.h"

#include <QTest>

#include <memory>

// Small moves the main-window tests share.
namespace DeskTest {

inline void loginAs(const QString& power)
{
    GlobalHelper::CurrentUserName = QStringLiteral("admin");
    GlobalHelper::CurrentRealName = QStringLiteral("王会计");
    GlobalHelper::CurrentPower = power;
}

inline std::unique_ptr<TfrmMain> openMain()
{
    auto window = std::make_unique<TfrmMain>();
    window->show();
    return window;
}

// Opens the cell's editor and types into it, key by key.
inline void typeCell(TfrmMain& w, int row, int column, const QString& text)
{
    w.sgAdd->setCurrentCell(row, column);
    w.sgAdd->editItem(w.sgAdd->item(row, column));
    QWidget* editor = w.sgAdd->openEditor();
    QVERIFY2(editor, "no cell editor opened");
    QTest::keyClicks(editor, text);
}

// Leaves the cell as a click elsewhere would: the editor's text stays in the cell.
inline void leaveCell(TfrmMain& w)
{
    w.sgAdd->commitOpenEditor();
    w.sgAdd->discardOpenEditor();
}

inline void typeLine(TfrmMain& w, int row, const QString& name, const QString& quantity, const QString& price)
{
    w.sgAdd->setCellText(row, TLineGrid::ColName, name);
    typeCell(w, row, TLineGrid::ColQuantity, quantity);
    leaveCell(w);
    typeCell(w, row, TLineGrid::ColPrice, price);
    leaveCell(w);
}

} // namespace DeskTest
