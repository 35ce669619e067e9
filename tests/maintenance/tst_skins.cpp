/*
 * Tests the main window's skin menu, the SkinManager singleton and the help window. Menu clicks
 * write the skin name and the on/off state to the settings, and a newly built main window reads
 * them back. scrambleTheManager first puts the singleton into another state, so a check after a
 * "restart" proves the settings were read. Other tests grab rendered pixels to check that a skin's
 * sheet goes after a window's own sheet, is removed exactly when skinning is switched off, and
 * leaves captions readable. init and cleanup clear the window registry and switch skinning off,
 * because the singleton's state outlives each test.
 */
#include "MaintenanceTestUtil.h"
#include "TestRegistry.h"
#include "TestSupport.h"

#include "app/ufrmMain.h"
#include "core/GridLook.h"
#include "core/WindowRegistry.h"
#include "maintenance/SkinManager.h"
#include "maintenance/ufrmHelp.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using namespace MaintenanceTest;
using TestSupport::Fake;
using TestSupport::TempStore;

namespace {

// Returns the captions of the checked actions in menu order; separators are never checkable, so
// they never appear.
QStringList checkedItems(const TfrmMain& main)
{
    QStringList checked;
    for (const QAction* item : main.mnSkin->actions()) {
        if (item->isChecked())
            checked << item->text();
    }
    return checked;
}

// Returns the first action whose caption matches exactly, or nullptr if none does.
QAction* item(const TfrmMain& main, const QString& caption)
{
    for (QAction* action : main.mnSkin->actions()) {
        if (action->text() == caption)
            return action;
    }
    return nullptr;
}

// A click as the menu gives it: the mark flips, then the handler runs.
void click(const TfrmMain& main, const QString& caption)
{
    // On a missing caption QVERIFY2 records the failure and returns from this helper only.
    // trigger() flips a checkable action's mark before emitting triggered.
    QAction* action = item(main, caption);
    QVERIFY2(action, qPrintable(caption));
    action->trigger();
}

// Something other than what the settings say, so that a new window must read them.
void scrambleTheManager()
{
    // Switches skinning on and picks a skin other than the default, so defaults and stored values
    // can both be told apart from this state.
    SkinManager::Instance().setActive(true);
    SkinManager::Instance().setSkinName(QStringLiteral("Vista (internal)"));
}

QColor pixelAt(QWidget* widget, const QPoint& at)
{
    // Renders the widget into an image and reads the colour at the given point, in the widget's
    // own pixels.
    return widget->grab().toImage().pixelColor(at);
}

// The contrast ratio between the darkest and the lightest pixel of a piece of
// a widget: with a caption drawn on its background, the caption's legibility.
double contrastWithin(QWidget* widget, const QRect& area)
{
    // Each channel is converted from sRGB to linear light, and the pixel's luminance is the
    // weighted sum of the three. Black against white gives (1 + 0.05) / (0 + 0.05) = 21, and a
    // uniform area gives 1. Starting darkest at 1 and lightest at 0 lets the first pixel set both;
    // an empty area returns 0.05 / 1.05 and fails any test of 3 or more.
    const QImage image = widget->grab().toImage();
    double darkest = 1.0, lightest = 0.0;
    const auto linear = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const double l =
                0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
            darkest = std::min(darkest, l);
            lightest = std::max(lightest, l);
        }
    }
    return (lightest + 0.05) / (darkest + 0.05);
}

} // namespace

class TestSkins : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Fake().reset();
        WindowRegistry::Clear();
    }
    void cleanup()
    {
        WindowRegistry::Clear();
        SkinManager::Instance().setActive(false);
    }

    void defaultsWithoutASettingsFile()
    {
        TempStore store;
        // Without a settings file and with the manager switched off, skinning must come on with
        // the default skin, and its name and sheet must be set when the main window is built.
        QVERIFY(QFile::remove(store.configFile()));
        SkinManager::Instance().setActive(false);
        TfrmMain main;

        QVERIFY(SkinManager::Instance().isActive());
        QCOMPARE(SkinManager::Instance().skinName(), QStringLiteral("Notes Sport (internal)"));
        QCOMPARE(checkedItems(main),
                 QStringList({QStringLiteral("美化界面"), QStringLiteral("Notes Sport")}));
        QCOMPARE(qApp->styleSheet(), SkinManager::StyleSheet(QStringLiteral("Notes Sport")));
    }

    void menuHoldsTheTenSkins()
    {
        TempStore store;
        TfrmMain main;
        QStringList captions;
        // Records separators as "-" and checks that every other action is checkable. The expected
        // list is the toggle, one separator, then the ten skins in alphabetical order.
        for (const QAction* action : main.mnSkin->actions()) {
            captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
            QCOMPARE(action->isCheckable(), !action->isSeparator());
        }
        QCOMPARE(captions, QStringList({"美化界面", "-", "Cold", "Emerald", "Notes Leather", "Notes Sport",
                                        "Notes Wood", "Sapphire", "The Frog", "Ubuntu", "Vista", "Wood"}));
        QVERIFY(main.mnSkin->menuAction()->isVisible());
    }

    void chosenSkinIsStoredAndAloneCheckedAfterARestart()
    {
        TempStore store;
        {
            TfrmMain main;
            // A skin click stores the caption in the settings, while the manager holds the same
            // name with the " (internal)" suffix.
            click(main, QStringLiteral("The Frog"));
            QCOMPARE(checkedItems(main),
                     QStringList({QStringLiteral("美化界面"), QStringLiteral("The Frog")}));
            QCOMPARE(SkinManager::Instance().skinName(), QStringLiteral("The Frog (internal)"));
            QCOMPARE(SkinManager::Instance().shownSkin(), QStringLiteral("The Frog"));
            // trigger() unchecks an already checked action, so the handler has to put the mark
            // back.
            click(main, QStringLiteral("The Frog")); // a second click on the checked skin keeps it
            QCOMPARE(checkedItems(main),
                     QStringList({QStringLiteral("美化界面"), QStringLiteral("The Frog")}));
        }
        // The setting outlives the destroyed window and is what the restarted window reads.
        QCOMPARE(IniHelper::ReadIniString("Main", "Skin", QString()), QStringLiteral("The Frog"));

        scrambleTheManager();
        TfrmMain restarted;
        QCOMPARE(checkedItems(restarted),
                 QStringList({QStringLiteral("美化界面"), QStringLiteral("The Frog")}));
        QCOMPARE(SkinManager::Instance().shownSkin(), QStringLiteral("The Frog"));
    }

    // Switched off, the skin stays off after a restart and keeps its name; a
    // skin chosen meanwhile is stored and shows once skinning is on again.
    void skinningOffIsKeptAcrossARestart()
    {
        TempStore store;
        {
            TfrmMain main;
            // The toggle switches skinning off: the application sheet is emptied, ActiveSkin is
            // stored as "0", and the stored skin name stays.
            click(main, QStringLiteral("美化界面"));
            QVERIFY(!SkinManager::Instance().isActive());
            QVERIFY(qApp->styleSheet().isEmpty());
            QCOMPARE(IniHelper::ReadIniString("Main", "ActiveSkin", QString()), QStringLiteral("0"));
            QCOMPARE(IniHelper::ReadIniString("Main", "Skin", QString()), QStringLiteral("Notes Sport"));
            // A skin chosen while skinning is off is stored and becomes the only checked item, but
            // nothing is shown.
            click(main, QStringLiteral("Wood"));
            QVERIFY(!SkinManager::Instance().isActive());
            QVERIFY(SkinManager::Instance().shownSkin().isEmpty());
            QCOMPARE(checkedItems(main), QStringList{QStringLiteral("Wood")});
        }
        scrambleTheManager();
        TfrmMain restarted;
        QVERIFY(!SkinManager::Instance().isActive());
        QVERIFY(qApp->styleSheet().isEmpty());
        QCOMPARE(SkinManager::Instance().skinName(), QStringLiteral("Wood (internal)"));
        QCOMPARE(checkedItems(restarted), QStringList{QStringLiteral("Wood")});

        // Switching the toggle back on shows the skin that was stored while off.
        click(restarted, QStringLiteral("美化界面"));
        QCOMPARE(SkinManager::Instance().shownSkin(), QStringLiteral("Wood"));
        QCOMPARE(qApp->styleSheet(), SkinManager::StyleSheet(QStringLiteral("Wood")));
    }

    // A name no skin has is still handed on with its suffix; no skin item is
    // checked and the look on the screen stays.
    void unknownStoredName()
    {
        TempStore store;
        // The stored name matches no skin. The manager still gets it with the suffix, but only the
        // toggle is checked, and the scrambled Vista look stays on screen.
        IniHelper::Write(ConfigKeys::Skin, QStringLiteral("Bogus"));
        scrambleTheManager();
        TfrmMain main;
        QCOMPARE(SkinManager::Instance().skinName(), QStringLiteral("Bogus (internal)"));
        QCOMPARE(checkedItems(main), QStringList{QStringLiteral("美化界面")});
        QCOMPARE(SkinManager::Instance().shownSkin(), QStringLiteral("Vista"));
        QCOMPARE(qApp->styleSheet(), SkinManager::StyleSheet(QStringLiteral("Vista")));
    }

    void tenDifferentSheets()
    {
        QSet<QString> sheets;
        // Every caption's sheet must have all '@' placeholders filled in, and the ten sheets must
        // differ. A caption no skin has gives an empty sheet.
        for (const QString& caption : SkinManager::SkinCaptions()) {
            const QString sheet = SkinManager::StyleSheet(caption);
            QVERIFY(!sheet.contains(QLatin1Char('@'))); // every colour filled in
            sheets << sheet;
        }
        QCOMPARE(sheets.size(), 10);
        QVERIFY(SkinManager::StyleSheet(QStringLiteral("Bogus")).isEmpty());
    }

    // The skin wins over a window's own sheet, a message line keeps its colour,
    // teal cells stay teal with white text, and switching off gives every
    // window its own sheet back exactly.
    void skinOverWindowsOwnLooks()
    {
        QDialog window;
        // The window's own sheet paints buttons red, the label has its own colour, and GridLook
        // gives the grid a teal cell look, so each kind of sheet can be followed on its own.
        window.setStyleSheet(QStringLiteral("QPushButton { background: #ff0000; border: 0; }"));
        auto* button = new QPushButton(QStringLiteral("保存"), &window);
        auto* message = new QLabel(QStringLiteral("提示:"), &window);
        message->setStyleSheet(QStringLiteral("QLabel { color: #c05621; }"));
        auto* grid = new QTableView(&window);
        QStandardItemModel model(3, 2);
        model.setItem(1, 1, new QStandardItem(QStringLiteral("木耳")));
        grid->setModel(&model);
        GridLook::Apply(grid, GridLook::Selection::Cell, GridLook::Colours::Teal);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(button);
        layout->addWidget(message);
        layout->addWidget(grid);
        const QString windowOwn = window.styleSheet();
        const QString gridOwn = grid->styleSheet();
        window.resize(300, 260);
        window.show();
        // This point is chosen to avoid the caption and the rounded corners, so only the
        // background colour is sampled.
        const QPoint buttonMiddle(6, 6); // away from the caption and the corners
        QCOMPARE(pixelAt(button, buttonMiddle), QColor(0xff, 0, 0));

        SkinManager& manager = SkinManager::Instance();
        manager.setSkinName(QStringLiteral("Wood (internal)"));
        manager.setActive(true);
        // While active, each window's sheet is its own sheet followed by the skin's, so the skin's
        // later rules win and the button is no longer red.
        QVERIFY(window.styleSheet().startsWith(windowOwn));
        QVERIFY(window.styleSheet().endsWith(SkinManager::StyleSheet(QStringLiteral("Wood"))));
        QVERIFY(pixelAt(button, buttonMiddle) != QColor(0xff, 0, 0));
        QCOMPARE(message->styleSheet(), QStringLiteral("QLabel { color: #c05621; }"));
        // The grid gets the skin's grid sheet after its own, joined by a newline, and empty cell
        // (2,0) keeps the teal colour.
        QCOMPARE(grid->styleSheet(), gridOwn + QLatin1Char('\n') + SkinManager::GridStyleSheet("Wood"));
        const QRect cell = grid->visualRect(model.index(2, 0));
        QCOMPARE(pixelAt(grid->viewport(), cell.center()), QColor(0x1f, 0x8a, 0x8a));

        // A window shown later gets the skin as it appears.
        QDialog later;
        later.setStyleSheet(QStringLiteral("QDialog { border: 0; }"));
        later.show();
        // A window shown after switching on gets the skin appended as it appears.
        QVERIFY(later.styleSheet().endsWith(SkinManager::StyleSheet(QStringLiteral("Wood"))));

        manager.setSkinName(QStringLiteral("Cold (internal)"));
        // Changing the skin while active replaces only the appended part and keeps the window's
        // own prefix.
        QVERIFY(window.styleSheet().endsWith(SkinManager::StyleSheet(QStringLiteral("Cold"))));
        QVERIFY(window.styleSheet().startsWith(windowOwn));

        manager.setActive(false);
        // Switching off restores every sheet to exactly its own text and empties the application
        // sheet, so the button is red again.
        QCOMPARE(window.styleSheet(), windowOwn);
        QCOMPARE(grid->styleSheet(), gridOwn);
        QCOMPARE(later.styleSheet(), QStringLiteral("QDialog { border: 0; }"));
        QVERIFY(qApp->styleSheet().isEmpty());
        QCOMPARE(pixelAt(button, buttonMiddle), QColor(0xff, 0, 0));
    }

    // Captions on the skin's own surfaces stay readable in every skin.
    void captionsLegibleInEverySkin_data()
    {
        QTest::addColumn<QString>("skin");
        // One data row per skin caption, named after the caption.
        for (const QString& caption : SkinManager::SkinCaptions())
            QTest::newRow(qPrintable(caption)) << caption;
    }
    void captionsLegibleInEverySkin()
    {
        QFETCH(QString, skin);
        SkinManager& manager = SkinManager::Instance();
        // The manager takes the name with InternalSuffix, in the same form the menu passes it.
        manager.setSkinName(skin + SkinManager::InternalSuffix);
        manager.setActive(true);

        QDialog window;
        auto* tabs = new QTabWidget(&window);
        tabs->addTab(new QWidget, QStringLiteral("基本信息"));
        tabs->addTab(new QWidget, QStringLiteral("多联打印"));
        auto* group = new QGroupBox(QStringLiteral("收据编辑"), &window);
        group->setMinimumHeight(60);
        auto* button = new QPushButton(QStringLiteral("添加收据"), &window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(tabs);
        layout->addWidget(group);
        layout->addWidget(button);
        window.resize(360, 300);
        window.show();
        // Waits until the window is exposed, so the grabs contain the skin's painting.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTabBar* bar = tabs->tabBar();
        for (int tab = 0; tab < 2; ++tab) {
            // Each tab's area is trimmed by 4 pixels at the sides, 6 at the top and 4 at the
            // bottom. A contrast of 3.0 or more between darkest and lightest pixel counts as
            // readable.
            const double contrast = contrastWithin(bar, bar->tabRect(tab).adjusted(4, 6, -4, -4));
            QVERIFY2(contrast >= 3.0, qPrintable(QStringLiteral("tab %1: %2").arg(tab).arg(contrast)));
        }
        // Samples the left half of the group box's top 14 pixels, where its title is drawn.
        const double groupTitle = contrastWithin(group, QRect(0, 0, group->width() / 2, 14));
        QVERIFY2(groupTitle >= 3.0, qPrintable(QString::number(groupTitle)));
        const double buttonCaption = contrastWithin(button, button->rect().adjusted(3, 3, -3, -3));
        QVERIFY2(buttonCaption >= 3.0, qPrintable(QString::number(buttonCaption)));
        manager.setActive(false);
    }

    void helpWindow()
    {
        TfrmHelp help;
        QCOMPARE(help.windowTitle(), QStringLiteral("使用说明"));
        QCOMPARE(WindowRegistry::Find(QStringLiteral("帮助")), &help);
        // The label must show the usage text with CRLF line ends turned into LF, as plain text so
        // nothing in it is read as markup, in a font of at least 16 pixels.
        QCOMPARE(help.lblHelp->text(), QString(TfrmHelp::UsageText).replace(QStringLiteral("\r\n"), "\n"));
        QCOMPARE(help.lblHelp->textFormat(), Qt::PlainText);
        QVERIFY(help.lblHelp->font().pixelSize() >= 16);

        help.show();
        // Once shown, the label is at least as wide as its size hint, so no line is cut off.
        QVERIFY(help.lblHelp->width() >= help.lblHelp->sizeHint().width()); // the whole text shows
        // A click on the label hides the window, and after showing it again, Escape hides it too.
        QTest::mouseClick(&help, Qt::LeftButton, {}, help.lblHelp->geometry().center());
        QVERIFY(!help.isVisible());
        help.show();
        QTest::keyClick(&help, Qt::Key_Escape);
        QVERIFY(!help.isVisible());
    }
};

KPB_REGISTER_TEST(TestSkins);
#include "tst_skins.moc"
