#include "TestRegistry.h"
#include "TestSupport.h"

#include "core/SearchFileHelper.h"
#include "core/ufrmBaseForm.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {
void touch(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
}

// A form that counts its shows and additions, as the editors built on it do.
class CountingForm : public TfrmBaseForm
{
public:
    CountingForm()
    {
        connect(btnAdd, &QPushButton::clicked, this, [this] {
            ++adds;
            ShowMsg(QStringLiteral("提示: 增加成功！"));
        });
    }
    int shows = 0;
    int adds = 0;

protected:
    void FormShow() override { ++shows; }
};
} // namespace

class TstSharedForms : public QObject
{
    Q_OBJECT

private slots:
    void folderListing_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("strip");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("sources"); // the file each entry keeps
        QTest::newRow("templates") << QStringList{"a.fr3", "A.FR3", "b.fr3.fr3", "c.txt", "x.FR3.fr3"} << true
                                   << QStringList{"a", "b.fr3", "x.fr3"}
                                   << QStringList{"a.fr3", "b.fr3.fr3", "x.FR3.fr3"};
        QTest::newRow("names kept whole")
            << QStringList{"a.fr3", "b.txt"} << false << QStringList{"a.fr3"} << QStringList{"a.fr3"};
        QTest::newRow("hidden file") << QStringList{".h.fr3"} << true << QStringList{".h"}
                                     << QStringList{".h.fr3"};
        QTest::newRow("empty folder") << QStringList{} << true << QStringList{} << QStringList{};
        QTest::newRow("by name, letter case ignored")
            << QStringList{"c.fr3", "B.fr3", "a.fr3", "三等分.fr3", "A4纸张.fr3"} << true
            << QStringList{"a", "A4纸张", "B", "c", "三等分"}
            << QStringList{"a.fr3", "A4纸张.fr3", "B.fr3", "c.fr3", "三等分.fr3"};
    }
    void folderListing()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, strip);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, sources);
        QTemporaryDir dir;
        for (const QString& f : files)
            touch(dir.filePath(f));
        QDir().mkpath(dir.filePath(QStringLiteral("sub.fr3")));   // a plain folder is never listed
        touch(dir.filePath(QStringLiteral("sub.fr3/inner.fr3"))); // nor what is inside one
        QStringList paths;
        for (const QString& source : sources)
            paths << dir.filePath(source);

        QComboBox combo;
        combo.addItem(QStringLiteral("old"));
        SearchFileHelper::SearchFileToComboBox(dir.path(), &combo, strip, QStringLiteral(".fr3"));
        QStringList inCombo, comboPaths;
        for (int i = 0; i < combo.count(); ++i) {
            inCombo << combo.itemText(i);
            comboPaths << combo.itemData(i, SearchFileHelper::PathRole).toString();
        }
        QCOMPARE(inCombo, listed);
        QCOMPARE(comboPaths, paths);

        QTableWidget grid(5, 2);
        SearchFileHelper::SearchFileToGrid(dir.path(), &grid, strip, QStringLiteral(".fr3"));
        QCOMPARE(grid.rowCount(), listed.size());
        QStringList inGrid, gridPaths;
        for (int r = 0; r < grid.rowCount(); ++r) {
            QCOMPARE(grid.item(r, 0)->text(), QString::number(r + 1));
            inGrid << grid.item(r, 1)->text();
            gridPaths << grid.item(r, 1)->data(SearchFileHelper::PathRole).toString();
        }
        QCOMPARE(inGrid, listed);
        QCOMPARE(gridPaths, paths);
    }

    void emptyExtensionListsEveryFile()
    {
        QTemporaryDir dir;
        touch(dir.filePath(QStringLiteral("one.fr3")));
        touch(dir.filePath(QStringLiteral("two.txt")));
        QStringList names = SearchFileHelper::SearchFileNames(dir.path(), false, QString());
        names.sort();
        QCOMPARE(names, (QStringList{"one.fr3", "two.txt"}));
    }

    void baseFormKeysAndLayout()
    {
        CountingForm form;
        form.show();
        QCOMPARE(form.shows, 1);
        QCOMPARE(form.grpCtrl->title(), QStringLiteral("编辑"));
        QCOMPARE(form.gbList->title(), QStringLiteral("记录总数: 0"));
        QVERIFY(form.btnAdd->isEnabled());
        QVERIFY(!form.btnUpdate->isEnabled());
        QVERIFY(!form.btnDelete->isEnabled());
        QVERIFY(form.btnAdd->isDefault());
        QCOMPARE(form.sgList->verticalHeader()->defaultSectionSize(), 30);
        QCOMPARE(form.sgList->horizontalHeader()->height(), 30);
        QVERIFY(form.sgList->horizontalHeader()->font().bold());
        QCOMPARE(form.sgList->selectionBehavior(), QAbstractItemView::SelectRows);

        QTest::keyClick(form.edtName, Qt::Key_Return);
        QCOMPARE(form.adds, 1);
        QTest::keyClick(form.edtName, Qt::Key_Escape);
        QVERIFY(!form.isVisible());
        form.show();
        QCOMPARE(form.shows, 2);
    }

    void messageLineFadesAfterFourToFiveTicks()
    {
        CountingForm form;
        form.tmrAutoHideMsg->stop(); // ticks are driven by hand
        form.btnAdd->click();
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 增加成功！"));
        for (int i = 0; i < 3; ++i)
            form.tmrAutoHideMsgTimer();
        // A second action restarts the countdown.
        form.btnAdd->click();
        for (int i = 0; i < 4; ++i) {
            form.tmrAutoHideMsgTimer();
            QCOMPARE(form.lblMsg->text(), QStringLiteral("提示: 增加成功！"));
        }
        form.tmrAutoHideMsgTimer();
        QCOMPARE(form.lblMsg->text(), QStringLiteral("提示:"));
        QCOMPARE(form.tmrAutoHideMsg->tag, 5);
    }

    // Window and box captions are the program's texts as they stand: the
    // platform appends the application's display name to every caption once
    // one is set, so none may be.
    void captionsCarryNoSuffix()
    {
        const QString name = QCoreApplication::applicationName();
        QCOMPARE(name, QStringLiteral("青川开票宝"));
        QCoreApplication::setApplicationName(QStringLiteral("probe"));
        const QString display = QGuiApplication::applicationDisplayName();
        QCoreApplication::setApplicationName(name);
        QCOMPARE(display, QStringLiteral("probe"));
    }

    void messageTimerTicksEverySecond()
    {
        CountingForm form;
        QVERIFY(form.tmrAutoHideMsg->isActive());
        QCOMPARE(form.tmrAutoHideMsg->interval(), 1000);
    }
};

KPB_REGISTER_TEST(TstSharedForms);
#include "tst_sharedforms.moc"
