#include "TestRegistry.h"
#include "TestSupport.h"

#include "core/DataLocation.h"
#include "core/WindowRegistry.h"
#include "printing/designer/DesignDocument.h"
#include "printing/report/ReportXml.h"
#include "printing/ufrmDesigner.h"
#include "printing/ufrmTemplate.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QUndoStack>

using TestSupport::Fake;
using TestSupport::TempStore;
using Kind = UiSeam::BoxKind;

namespace {

const QString ThirdSheet = QStringLiteral("三等分（固定行数）");

QString templateFolder()
{
    return DataLocation::TemplateFolder();
}

void emptyTemplateFolder()
{
    QDir folder(templateFolder());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        folder.remove(name);
}

bool writeFile(const QString& name, const QByteArray& bytes)
{
    QFile f(templateFolder() + QLatin1Char('/') + name);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray delivered(const QString& name)
{
    QFile f(TestSupport::DeliveredDataFolder() + QStringLiteral("/Template/") + name +
            QStringLiteral(".fr3"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Column 1 of every row, and whether column 0 numbers them from 1.
QStringList listed(const TfrmTemplate& w, bool* numbered = nullptr)
{
    QStringList names;
    bool ok = true;
    for (int row = 0; row < w.sg->rowCount(); ++row) {
        names << w.sg->item(row, 1)->text();
        ok = ok && w.sg->item(row, 0)->text() == QString::number(row + 1);
    }
    if (numbered)
        *numbered = ok;
    return names;
}

int rowOf(const TfrmTemplate& w, const QString& name)
{
    return listed(w).indexOf(name);
}

// A user's double-click: the press of the first click picks the cell.
void doubleClickRow(TfrmTemplate& w, int row)
{
    const QRect cell = w.sg->visualRect(w.sg->model()->index(row, 1));
    QTest::mouseClick(w.sg->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(w.sg->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

class TstTemplateWindow : public QObject
{
    Q_OBJECT
private slots:
    void init() { Fake().reset(); }

    // The list takes names ending exactly in ".fr3", without that ending,
    // numbered from 1; the header stays; an empty folder lists nothing.
    void listRules_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("extensions") << QStringList{QStringLiteral("a.fr3"), QStringLiteral("A.FR3"),
                                                   QStringLiteral("b.fr3.fr3")}
                                    << QStringList{QStringLiteral("a"), QStringLiteral("b.fr3")};
        QTest::newRow("empty folder") << QStringList{} << QStringList{};
        QTest::newRow("a text file beside")
            << QStringList{ThirdSheet + QStringLiteral(".fr3"), QStringLiteral("说明.txt")}
            << QStringList{ThirdSheet};
    }
    void listRules()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, names);
        TempStore store;
        QVERIFY(store.isValid());
        emptyTemplateFolder();
        for (const QString& file : files)
            QVERIFY(writeFile(file, delivered(ThirdSheet)));
        TfrmTemplate w;
        QCOMPARE(w.windowTitle(), QStringLiteral("修改收据模板"));
        QCOMPARE(w.lbl4->text(), TfrmTemplate::Instructions);
        QCOMPARE(w.sg->horizontalHeaderItem(0)->text(), QStringLiteral("序号"));
        QCOMPARE(w.sg->horizontalHeaderItem(1)->text(), QStringLiteral("模板名称"));
        bool numbered = false;
        QStringList shown = listed(w, &numbered);
        QVERIFY(numbered);
        shown.sort();
        names.sort();
        QCOMPARE(shown, names);
    }

    // A row opens the file it was listed from, whatever its name says:
    // "x.FR3.fr3" is listed as "x.fr3", and so is "x.fr3.fr3" beside it.
    void rowOpensItsOwnFile_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::newRow("inner extension in capitals") << QStringList{QStringLiteral("x.FR3.fr3")};
        QTest::newRow("two files, one name")
            << QStringList{QStringLiteral("x.fr3.fr3"), QStringLiteral("x.FR3.fr3")};
    }
    void rowOpensItsOwnFile()
    {
        QFETCH(QStringList, files);
        TempStore store;
        QVERIFY(store.isValid());
        emptyTemplateFolder();
        for (const QString& file : files)
            QVERIFY(writeFile(file, delivered(ThirdSheet)));
        TfrmTemplate w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(listed(w), QStringList(files.size(), QStringLiteral("x.fr3")));

        QStringList opened;
        Fake().onDialog = [&](QDialog* dialog) {
            auto* designer = qobject_cast<TfrmDesigner*>(dialog);
            QVERIFY(designer);
            opened << QFileInfo(designer->document()->filePath()).fileName();
            QVERIFY(!designer->document()->page().bands.isEmpty()); // the template, not an empty report
        };
        for (int row = 0; row < w.sg->rowCount(); ++row)
            doubleClickRow(w, row);
        QCOMPARE(Fake().dialogsRun.size(), files.size());
        opened.sort();
        files.sort();
        QCOMPARE(opened, files);
        QStringList present = QDir(templateFolder()).entryList(QDir::Files);
        present.sort();
        QCOMPARE(present, files); // no file made under the listed name
    }

    // Built once: a template copied in shows after "刷新模板列表", not before,
    // not on showing the window again; the window is the menu's "打印模板".
    void refreshShowsNewTemplates()
    {
        TempStore store;
        QVERIFY(store.isValid());
        WindowRegistry::Clear();
        TfrmTemplate w;
        QCOMPARE(WindowRegistry::Find(QStringLiteral("打印模板")), &w);
        const int before = w.sg->rowCount();
        QCOMPARE(before, 7);
        QVERIFY(writeFile(QStringLiteral("新模板.fr3"), delivered(ThirdSheet)));
        w.show();
        QCOMPARE(w.sg->rowCount(), before);
        QTest::mouseClick(w.btnRefresh, Qt::LeftButton);
        QCOMPARE(w.sg->rowCount(), before + 1);
        QVERIFY(listed(w).contains(QStringLiteral("新模板")));
        WindowRegistry::Clear();
    }

    // Column 0 keeps 50 px; column 1 takes the rest less 30 px at every size.
    void columnsFollowTheWindow()
    {
        TempStore store;
        QVERIFY(store.isValid());
        TfrmTemplate w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (const QSize size : {QSize(600, 400), QSize(900, 600)}) {
            w.resize(size);
            QCoreApplication::processEvents();
            QCOMPARE(w.sg->columnWidth(0), 50);
            QCOMPARE(w.sg->columnWidth(1), w.sg->width() - 50 - 30);
        }
    }

    // "打开模板目录" opens the folder through the seam, and only when it
    // exists; where nothing can open it, a box names the folder.
    void openFolder()
    {
        TempStore store;
        QVERIFY(store.isValid());
        TfrmTemplate w;
        QTest::mouseClick(w.btnOpenFolder, Qt::LeftButton);
        QCOMPARE(Fake().openedFolders, QStringList{templateFolder()});
        QVERIFY(Fake().messages.isEmpty());
        Fake().folderOpens = false;
        QTest::mouseClick(w.btnOpenFolder, Qt::LeftButton);
        QCOMPARE(Fake().openedFolders.size(), 2);
        const QStringList hints = Fake().texts(Kind::Hint);
        QCOMPARE(hints.size(), 1);
        QVERIFY2(hints.first().contains(QDir::toNativeSeparators(templateFolder())),
                 qPrintable(hints.first()));
        Fake().reset();
        QVERIFY(QDir(templateFolder()).removeRecursively());
        QTest::mouseClick(w.btnOpenFolder, Qt::LeftButton);
        QVERIFY(Fake().openedFolders.isEmpty());
        QTest::mouseClick(w.btnRefresh, Qt::LeftButton);
        QCOMPARE(w.sg->rowCount(), 0);
    }

    // A double-click opens the designer, modal, on that file; a file that is
    // no template shows the engine's message and opens nothing; a double-click
    // on the header or on an empty list does nothing.
    void doubleClickOpensTheDesigner()
    {
        TempStore store;
        QVERIFY(store.isValid());
        QVERIFY(
            writeFile(QStringLiteral("坏模板.fr3"), QByteArrayLiteral("<TfrxReport>\n  <TfrxReportPage")));
        TfrmTemplate w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        const QString bad = templateFolder() + QStringLiteral("/坏模板.fr3");
        doubleClickRow(w, rowOf(w, QStringLiteral("坏模板")));
        QVERIFY(Fake().dialogsRun.isEmpty());
        QCOMPARE(Fake().texts(Kind::Error), QStringList{report::LoadTemplateFile(bad).error});
        QVERIFY(Fake().texts(Kind::Error).first().contains(QStringLiteral("坏模板.fr3")));

        QString path;
        bool modal = false;
        Fake().onDialog = [&](QDialog* dialog) {
            auto* designer = qobject_cast<TfrmDesigner*>(dialog);
            QVERIFY(designer);
            modal = designer->isModal();
            path = designer->document()->filePath();
        };
        doubleClickRow(w, rowOf(w, ThirdSheet));
        QCOMPARE(Fake().dialogsRun, QStringList{TfrmDesigner::Caption + QStringLiteral(" - ") + ThirdSheet});
        QVERIFY(modal);
        QCOMPARE(QFileInfo(path),
                 QFileInfo(templateFolder() + QLatin1Char('/') + ThirdSheet + QStringLiteral(".fr3")));

        // Enter on the current row does the same.
        w.sg->setCurrentCell(rowOf(w, ThirdSheet), 0);
        QTest::keyClick(w.sg, Qt::Key_Return);
        QCOMPARE(Fake().dialogsRun.size(), 2);

        QTest::mouseDClick(w.sg->horizontalHeader()->viewport(), Qt::LeftButton, {},
                           QPoint(w.sg->columnWidth(0) + 20, 10));
        emptyTemplateFolder();
        QTest::mouseClick(w.btnRefresh, Qt::LeftButton);
        QCOMPARE(w.sg->rowCount(), 0);
        QTest::mouseDClick(w.sg->viewport(), Qt::LeftButton, {}, QPoint(100, 20));
        w.sgDblClick();
        QCOMPARE(Fake().dialogsRun.size(), 2);
    }

    // A template deleted after the list was built opens as an empty A4
    // report; saving there makes the file again under its name.
    void deletedTemplateOpensEmpty()
    {
        TempStore store;
        QVERIFY(store.isValid());
        TfrmTemplate w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString path = templateFolder() + QLatin1Char('/') + ThirdSheet + QStringLiteral(".fr3");
        QVERIFY(QFile::remove(path));
        Fake().onDialog = [&](QDialog* dialog) {
            auto* designer = qobject_cast<TfrmDesigner*>(dialog);
            QVERIFY(designer);
            designer::DesignDocument* doc = designer->document();
            const report::TemplatePage& page = doc->page();
            QCOMPARE(page.paperSizeMm(), QSizeF(210, 297));
            QVERIFY(!page.landscape());
            QCOMPARE(page.marginsMm(), report::PageMargins{});
            QCOMPARE(page.font().name, QStringLiteral("Arial"));
            QCOMPARE(page.font().height, -13);
            QCOMPARE(doc->report().attributes.value(u"ScriptLanguage"), QStringLiteral("PascalScript"));
            QVERIFY(page.bands.isEmpty());
            const int band = doc->addBand(report::BandKind::ReportTitle);
            QCOMPARE(band, 0);
            const report::ObjectRef text = doc->addObject(designer::NewObject::Text, band, QPointF(5, 5));
            QVERIFY(text.isValid());
            QVERIFY(doc->changeObjects(
                {text},
                [](const report::ObjectRef&, report::TemplateObject& o) {
                    o.setText(QStringLiteral("收款收据"));
                },
                QStringLiteral("编辑文本")));
            designer->actSave->trigger();
        };
        doubleClickRow(w, rowOf(w, ThirdSheet));
        QCOMPARE(Fake().dialogsRun.size(), 1);
        const report::TemplateLoad again = report::LoadTemplateFile(path);
        QVERIFY2(again.ok(), qPrintable(again.error));
        const report::ObjectRef memo = again.report.findObject(u"Memo1");
        QVERIFY(memo.isValid());
        QCOMPARE(again.report.object(memo)->text(), QStringLiteral("收款收据"));
        QCOMPARE(again.report.pages.first().bands.first().name(), QStringLiteral("ReportTitle1"));
    }
};

KPB_REGISTER_TEST(TstTemplateWindow);
#include "tst_templatewindow.moc"
