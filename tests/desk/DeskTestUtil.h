#pragma once

#include "TestSupport.h"

#include "core/GlobalHelper.h"
#include "desk/LineGrid.h"
#include "desk/ReceiptDesk.h"
#include "desk/ReceiptEditor.h"
#include "desk/ReceiptList.h"
#include "desk/ReceiptListModel.h"

#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

// Small moves the receipt editor and list tests share.
namespace DeskTest {

inline void loginAs(const QString& power)
{
    GlobalHelper::CurrentUserName = QStringLiteral("admin");
    GlobalHelper::CurrentRealName = QStringLiteral("王会计");
    GlobalHelper::CurrentPower = power;
}

// The receipt editor alone, as a window of its own.
inline std::unique_ptr<TReceiptEditor> openEditor()
{
    auto editor = std::make_unique<TReceiptEditor>();
    editor->show();
    return editor;
}

// The receipt list alone, as a window of its own.
inline std::unique_ptr<TReceiptList> openList()
{
    auto list = std::make_unique<TReceiptList>();
    list->show();
    return list;
}

// The editor over the list, working together as at the desk, in a window of
// their own without the main window's menus and printing.
struct Desk
{
    std::unique_ptr<QWidget> window;
    TReceiptEditor* editor = nullptr;
    TReceiptList* list = nullptr;
};

inline Desk openDesk()
{
    Desk desk;
    desk.window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(desk.window.get());
    desk.editor = new TReceiptEditor(desk.window.get());
    desk.list = new TReceiptList(desk.window.get());
    layout->addWidget(desk.editor, 1);
    layout->addWidget(desk.list);
    ReceiptDesk::Connect(desk.editor, desk.list);
    desk.window->resize(995, 682);
    desk.window->show();
    return desk;
}

inline void selectListRow(TReceiptList& list, int row)
{
    list.sgList->setCurrentIndex(list.sgListModel->index(row, 1));
}

// Opens the cell's editor and types into it, key by key.
inline void typeCell(TReceiptEditor& w, int row, int column, const QString& text)
{
    w.sgAdd->setCurrentCell(row, column);
    w.sgAdd->editItem(w.sgAdd->item(row, column));
    QWidget* editor = w.sgAdd->openEditor();
    QVERIFY2(editor, "no cell editor opened");
    QTest::keyClicks(editor, text);
}

// Leaves the cell as a click elsewhere would: the editor's text stays in the cell.
inline void leaveCell(TReceiptEditor& w)
{
    w.sgAdd->commitOpenEditor();
    w.sgAdd->discardOpenEditor();
}

inline void typeLine(TReceiptEditor& w, int row, const QString& name, const QString& quantity,
                     const QString& price)
{
    w.sgAdd->setCellText(row, TLineGrid::ColName, name);
    typeCell(w, row, TLineGrid::ColQuantity, quantity);
    leaveCell(w);
    typeCell(w, row, TLineGrid::ColPrice, price);
    leaveCell(w);
}

} // namespace DeskTest
