#include "TestRegistry.h"
#include "TestSupport.h"

#include "core/ADOHelper.h"
#include "core/GlobalHelper.h"
#include "core/Money.h"
#include "desk/ReceiptStore.h"
#include "printing/ReceiptPrintJob.h"
#include "printing/designer/DataContract.h"
#include "printing/designer/DesignCanvas.h"
#include "printing/designer/DesignDocument.h"
#include "printing/designer/DesignProperties.h"
#include "printing/report/PreparedDocument.h"
#include "printing/report/ReportPicture.h"
#include "printing/report/ReportPreparer.h"
#include "printing/report/ReportStyle.h"
#include "printing/report/ReportXml.h"
#include "printing/ufrmDesigner.h"
#include "printing/ufrmMemoEditor.h"
#include "printing/ufrmPictureEditor.h"
#include "printing/ufrmPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QMenu>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>

using designer::DesignDocument;
using report::ObjectRef;
using report::TemplateLoad;
using TestSupport::Fake;
using TestSupport::TempStore;

namespace {

const QString ThirdSheet = QStringLiteral("三等分（固定行数）");

QString deliveredTemplate(const QString& name)
{
    return TestSupport::DeliveredDataFolder() + QStringLiteral("/Template/") + name + QStringLiteral(".fr3");
}

bool near(double a, double b)
{
    return std::abs(a - b) < 1e-3;
}

// The middle of an object on the canvas.
QPoint centreOf(const TfrmDesigner& w, const QString& name)
{
    const ObjectRef ref = w.document()->report().findObject(name);
    return w.canvas->toWidget(w.document()->objectPageRect(ref).normalized().center()).toPoint();
}

// A receipt of `lines` lines, stored through the program's own store.
QString storeReceipt(const QString& number, int lines)
{
    Receipt r;
    r.header.receiptNO = number;
    r.header.date = QDateTime(QDate(2026, 3, 15), QTime(10, 20, 30));
    r.header.payUnit = QStringLiteral("青川县乔庄镇供销社");
    r.header.payType = QStringLiteral("现金");
    for (int i = 1; i <= lines; ++i)
        r.lines << ReceiptLine{QStringLiteral("木耳%1").arg(i), QStringLiteral("斤"),     QStringLiteral("2"),
                               QStringLiteral("61.25"),         QStringLiteral("122.50"), QString()};
    r.header.totalMoney = GlobalHelper::FormatMoney(122.5 * lines);
    const ReceiptStore::SaveOutcome out = ReceiptStore::SaveNewReceipt(r);
    return out.result == ReceiptStore::SaveResult::Saved ? out.receiptNO : QString();
}

// Names of every element of the report that carries one.
QStringList allNames(const report::ReportTemplate& t)
{
    QStringList names;
    for (const report::TemplatePage& page : t.pages) {
        names << page.name();
        for (const report::TemplateBand& band : page.bands) {
            names << band.name();
            for (const report::TemplateObject& o : band.objects)
                names << o.name();
        }
    }
    return names;
}

// A delivered template written to `path` with one piece of its text replaced.
bool writeChangedTemplate(const QString& name, const QString& path, const QByteArray& from,
                          const QByteArray& to)
{
    QFile source(deliveredTemplate(name));
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = source.readAll();
    if (!bytes.contains(from))
        return false;
    bytes.replace(from, to);
    QFile target(path);
    return target.open(QIODevice::WriteOnly) && target.write(bytes) == bytes.size();
}

// A change made in the property panel.
using PanelEdit = std::function<void(designer::DesignProperties&)>;

// Picks the named colour from a colour button's menu.
PanelEdit pickColour(QToolButton* designer::DesignProperties::*button, const QString& name)
{
    return [button, name](designer::DesignProperties& p) {
        for (QAction* action : (p.*button)->menu()->actions()) {
            if (action->text() == name)
                action->trigger();
        }
    };
}

template <typename Button>
PanelEdit click(Button* designer::DesignProperties::*box)
{
    return [box](designer::DesignProperties& p) { (p.*box)->click(); };
}

PanelEdit choose(QComboBox* designer::DesignProperties::*box, int index)
{
    return [box, index](designer::DesignProperties& p) {
        (p.*box)->setCurrentIndex(index);
        emit(p.*box)->activated(index);
    };
}

PanelEdit type(QLineEdit* designer::DesignProperties::*edit, const QString& text)
{
    return [edit, text](designer::DesignProperties& p) {
        (p.*edit)->setText(text);
        emit(p.*edit)->editingFinished();
    };
}

// A fixture copied where the test may write it.
QString fixtureCopy(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(KPB_FIXTURE_DIR "/") + name, path))
        return QString();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// The band of that name on the first page, -1 for none.
int bandNamed(const report::ReportTemplate& t, const QString& name)
{
    const QList<report::TemplateBand>& bands = t.pages.first().bands;
    for (qsizetype i = 0; i < bands.size(); ++i) {
        if (bands.at(i).name() == name)
            return int(i);
    }
    return -1;
}

void showActive(QWidget& w)
{
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

} // namespace

Q_DECLARE_METATYPE(PanelEdit)

class TstDesigner : public QObject
{
    Q_OBJECT
private slots:
    void init() { Fake().reset(); }

    // The whole road of a change: select with the mouse, move with the
    // keys, undo, edit a text through its editor, drag a band's edge, set
    // the rows per page, save; the file reads back as the model (keeping
    // what the designer does not know) and the next print job prints it.
    void changesAreSavedAndPrinted()
    {
        TempStore store;
        QVERIFY(store.isValid());
        const QString path = ReceiptPrintJob::TemplatePath(QStringLiteral("测试模板"));
        QVERIFY(writeChangedTemplate(ThirdSheet, path, "Name=\"mmReceiptNO\"",
                                     "Name=\"mmReceiptNO\" Future.Option=\"7\""));
        DesignDocument doc;
        QCOMPARE(doc.open(path), TemplateLoad::Status::Ok);
        const report::ReportTemplate original = doc.report();
        TfrmDesigner w(&doc);
        showActive(w);
        QVERIFY(w.windowTitle().contains(QStringLiteral("测试模板")));

        // Select, three presses of Ctrl+Right: 1.5 mm in one step; one undo puts it back.
        const ObjectRef number = doc.report().findObject(u"mmReceiptNO");
        const report::TemplateObject before = *doc.object(number);
        QTest::mouseClick(w.canvas, Qt::LeftButton, {}, centreOf(w, QStringLiteral("mmReceiptNO")));
        QCOMPARE(doc.selection(), QList<ObjectRef>{number});
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(w.canvas, Qt::Key_Right, Qt::ControlModifier);
        QVERIFY(near(doc.object(number)->rectMm().left(), before.rectMm().left() + 1.5));
        QCOMPARE(doc.object(number)->rectMm().top(), before.rectMm().top());
        QCOMPARE(doc.undoStack()->count(), 1);
        QVERIFY(w.windowTitle().endsWith(QStringLiteral(" *")));
        QTest::keyClick(w.canvas, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(*doc.object(number), before);
        QVERIFY(!doc.isModified());
        QTest::keyClick(w.canvas, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(near(doc.object(number)->rectMm().left(), before.rectMm().left() + 0.1));

        // A double-click opens the text editor; a field inserted from its list.
        Fake().onDialog = [](QDialog* dialog) {
            auto* editor = qobject_cast<TfrmMemoEditor*>(dialog);
            QVERIFY(editor);
            editor->mmText->setPlainText(QStringLiteral("付款单位："));
            editor->mmText->moveCursor(QTextCursor::End);
            const QList<QTreeWidgetItem*> found =
                editor->tvFields->findItems(QStringLiteral("PayUnit"), Qt::MatchExactly | Qt::MatchRecursive);
            QVERIFY(!found.isEmpty());
            emit editor->tvFields->itemDoubleClicked(found.first(), 0);
        };
        Fake().dialogResults.enqueue(QDialog::Accepted);
        QTest::mouseDClick(w.canvas, Qt::LeftButton, {}, centreOf(w, QStringLiteral("Memo3")));
        QCOMPARE(Fake().dialogsRun, QStringList{QStringLiteral("编辑文本 - Memo3")});
        const ObjectRef label = doc.report().findObject(u"Memo3");
        QCOMPARE(doc.object(label)->text(), QStringLiteral("付款单位：[frxDsMain.\"PayUnit\"]"));

        // The footer's lower edge dragged 5 mm down.
        const int footer = int(doc.page().findBand(u"Footer1") - doc.page().bands.constData());
        const double footerHeight = doc.page().bands.at(footer).heightMm();
        const QRectF footerRect = doc.bandRectMm(footer);
        const QPoint edge =
            w.canvas->toWidget(QPointF(footerRect.center().x(), footerRect.bottom())).toPoint();
        const int steps = doc.undoStack()->count();
        QTest::mousePress(w.canvas, Qt::LeftButton, {}, edge);
        const QPoint lower = edge + QPoint(0, int(std::lround(5 * w.canvas->pixelsPerMm())));
        QTest::mouseMove(w.canvas, edge + QPoint(0, 3));
        QTest::mouseMove(w.canvas, lower);
        QTest::mouseRelease(w.canvas, Qt::LeftButton, {}, lower);
        QVERIFY(near(doc.page().bands.at(footer).heightMm(), footerHeight + 5));
        QCOMPARE(doc.undoStack()->count(), steps + 1);

        // Rows per page of the line band, from its caption strip and the panel.
        const int lines = int(doc.page().findBand(u"MasterData1") - doc.page().bands.constData());
        QTest::mouseClick(w.canvas, Qt::LeftButton, {},
                          w.canvas->toWidget(doc.bandCaptionMm(lines).center()).toPoint());
        QCOMPARE(doc.selectedBand(), lines);
        QVERIFY(w.properties->edtRowsPerPage->isVisible());
        QCOMPARE(w.properties->edtRowsPerPage->value(), 5);
        w.properties->edtRowsPerPage->setValue(6);
        QCOMPARE(doc.rowsPerPage(lines), 6);

        // Ctrl+S writes the file.
        QTest::keyClick(w.canvas, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!doc.isModified());
        QVERIFY(!w.windowTitle().endsWith(QStringLiteral(" *")));
        const TemplateLoad saved = report::LoadTemplateFile(path);
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        QCOMPARE(saved.report, doc.report());
        const ObjectRef savedNumber = saved.report.findObject(u"mmReceiptNO");
        QCOMPARE(saved.report.object(savedNumber)->attributes.value(u"Future.Option"), QStringLiteral("7"));
        QString script = original.script();
        script.replace(QStringLiteral("PageMaxRow: Integer = 5"), QStringLiteral("PageMaxRow: Integer = 6"));
        QCOMPARE(saved.report.script(), script);
        QCOMPARE(saved.report.nodesBeforePages, original.nodesBeforePages);

        // The next print job: six rows a page, the new text, the object 0.1 mm further right, the taller
        // footer.
        const QString receipt = storeReceipt(QStringLiteral("D0001"), 7);
        QVERIFY(!receipt.isEmpty());
        const ReceiptDocument printed = ReceiptPrintJob::Build(receipt, path, ReceiptPrintSettings());
        const report::PreparedDocument& d = *printed.document;
        QCOMPARE(d.pageCount(), 2);
        QCOMPARE(d.pages.at(0).dataRows(), QList<int>({1, 2, 3, 4, 5, 6}));
        QCOMPARE(d.pages.at(1).dataRows(), QList<int>{7});
        QCOMPARE(d.pages.at(1).count(report::BandRole::BlankRow), 5);
        QVERIFY(d.pages.at(0).texts().contains(QStringLiteral("付款单位：青川县乔庄镇供销社")));
        const double margin = doc.page().marginsMm().left;
        bool numberFound = false;
        for (const report::PreparedItem& item : d.pages.at(0).items) {
            if (d.styleOf(item).name == QLatin1String("mmReceiptNO")) {
                numberFound = true;
                QVERIFY(near(item.rectMm.left(), margin + before.rectMm().left() + 0.1));
            }
        }
        QVERIFY(numberFound);
        for (const report::PreparedBand& band : d.pages.at(1).bands) {
            if (band.name == QLatin1String("Footer1"))
                QVERIFY(near(band.rectMm.height(), footerHeight + 5));
        }
    }

    // Keyboard moves and resizes: a run on one selection is one undo step,
    // a click starts a new one, a run that ends where it began leaves none;
    // objects stay in their band, and one already beyond it is not pulled back.
    void keyboardRunsAndBandLimits()
    {
        DesignDocument doc;
        QCOMPARE(doc.open(deliveredTemplate(ThirdSheet)), TemplateLoad::Status::Ok);
        QUndoStack* undo = doc.undoStack();
        const ObjectRef number = doc.report().findObject(u"mmReceiptNO");
        const QRectF start = doc.object(number)->rectMm();
        doc.setSelection({number});
        QVERIFY(doc.moveSelection(QPointF(0.5, 0), true));
        QVERIFY(doc.moveSelection(QPointF(0.5, 0), true));
        QVERIFY(doc.moveSelection(QPointF(0, -0.1), true));
        QCOMPARE(undo->count(), 1);
        QVERIFY(doc.resizeSelection(QSizeF(-0.5, 0), true));
        QVERIFY(doc.resizeSelection(QSizeF(-0.5, 0.5), true));
        QCOMPARE(undo->count(), 2);
        QVERIFY(near(doc.object(number)->rectMm().width(), start.width() - 1));
        doc.endKeyboardRun();
        QVERIFY(doc.moveSelection(QPointF(0.5, 0), true));
        QCOMPARE(undo->count(), 3);
        // There and back again within one run: nothing to undo.
        doc.endKeyboardRun();
        const report::TemplateObject here = *doc.object(number);
        QVERIFY(doc.moveSelection(QPointF(0.5, 0), true));
        QVERIFY(doc.moveSelection(QPointF(-0.5, 0), true));
        QCOMPARE(undo->count(), 3);
        QCOMPARE(*doc.object(number), here);
        undo->undo();
        undo->undo();
        undo->undo();
        QCOMPARE(doc.object(number)->rectMm(), start);

        // Far to the right: it stops at the band's edge.
        const QSizeF band = doc.bandSizeMm(number.band);
        QVERIFY(doc.moveSelection(QPointF(100, 0)));
        QVERIFY(near(doc.object(number)->rectMm().right(), band.width()));
        QVERIFY(!doc.moveSelection(QPointF(0.5, 0)));

        // The upright remark reaches below the title band: down it cannot go, up it can.
        const ObjectRef remark = doc.report().findObject(u"mmRightRemark");
        QVERIFY(doc.object(remark)->rectMm().bottom() > doc.bandSizeMm(remark.band).height());
        doc.setSelection({remark});
        QVERIFY(!doc.moveSelection(QPointF(0, 1)));
        QVERIFY(doc.moveSelection(QPointF(0, -1)));
        // Nor does it count when the band gets smaller: the objects that fit
        // in it decide (the table's captions end at its bottom).
        const double height = doc.page().bands.at(remark.band).heightMm();
        QVERIFY(!doc.setBandHeight(remark.band, 1));
        QCOMPARE(doc.page().bands.at(remark.band).heightMm(), height);
        QVERIFY(near(doc.minimumBandHeight(remark.band), height));
        QVERIFY(doc.setBandHeight(remark.band, height + 3));
        QVERIFY(near(doc.page().bands.at(remark.band).heightMm(), height + 3));
    }

    // Shrinking a text to fit is a property of the panel: shown, changed as
    // one step, kept by the file.
    void shrinkToFitProperty()
    {
        TempStore store;
        const QString path = ReceiptPrintJob::TemplatePath(QStringLiteral("测试模板"));
        QVERIFY(QFile::copy(deliveredTemplate(ThirdSheet), path));
        DesignDocument doc;
        QCOMPARE(doc.open(path), TemplateLoad::Status::Ok);
        TfrmDesigner w(&doc);
        showActive(w);
        const ObjectRef total = doc.report().findObject(u"mmTotalMoney");
        const ObjectRef label = doc.report().findObject(u"Memo3"); // "交款单位："
        QVERIFY(total.isValid() && label.isValid());
        QVERIFY(!doc.object(label)->attributes.contains(report::ShrinkToFitAttribute));

        doc.setSelection({total});
        QVERIFY(w.properties->chkShrinkToFit->isVisible());
        QVERIFY(w.properties->chkShrinkToFit->isChecked());
        doc.setSelection({label});
        QVERIFY(!w.properties->chkShrinkToFit->isChecked());
        const int steps = doc.undoStack()->count();
        w.properties->chkShrinkToFit->click();
        QCOMPARE(doc.undoStack()->count(), steps + 1);
        QCOMPARE(doc.object(label)->attributes.value(report::ShrinkToFitAttribute), QStringLiteral("True"));
        doc.setSelection({total});
        w.properties->chkShrinkToFit->click();
        QVERIFY(!doc.object(total)->attributes.contains(report::ShrinkToFitAttribute));

        QString error;
        QVERIFY2(doc.save(&error), qPrintable(error));
        const TemplateLoad saved = report::LoadTemplateFile(path);
        QVERIFY(saved.ok());
        QVERIFY(report::CompileStyle(*saved.report.object(label), {}).shrinkToFit);
        QVERIFY(!report::CompileStyle(*saved.report.object(total), {}).shrinkToFit);
    }

    // Copies get names of their own and land beside their originals;
    // delete and its undo give back the very same report; alignment
    // follows the first selected object across bands.
    void copyPasteDeleteAlign()
    {
        DesignDocument doc;
        QCOMPARE(doc.open(deliveredTemplate(ThirdSheet)), TemplateLoad::Status::Ok);
        const report::ReportTemplate original = doc.report();
        const ObjectRef lian = doc.report().findObject(u"mmLian");
        const ObjectRef total = doc.report().findObject(u"mmTotalMoney");
        doc.setSelection({lian, total});
        QVERIFY(doc.copySelection());
        QVERIFY(doc.paste());
        QCOMPARE(doc.selection().size(), 2);
        const QStringList names = allNames(doc.report());
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        // After the highest number the template already has.
        int highest = 0;
        for (const QString& name : allNames(original)) {
            if (name.startsWith(QLatin1String("Memo")))
                highest = std::max(highest, name.mid(4).toInt());
        }
        QVERIFY(highest > 0);
        QCOMPARE(doc.object(doc.selection().at(0))->name(), QStringLiteral("Memo%1").arg(highest + 1));
        QCOMPARE(doc.object(doc.selection().at(1))->name(), QStringLiteral("Memo%1").arg(highest + 2));
        QCOMPARE(doc.report().findObject(u"mmLian"), lian); // the job still finds the original
        // Both land in the band of the first selected object, in their order.
        QCOMPARE(doc.selection().at(0).band, lian.band);
        QCOMPARE(doc.selection().at(1).band, lian.band);
        QCOMPARE(doc.object(doc.selection().at(0))->text(), doc.object(lian)->text());
        QCOMPARE(doc.object(doc.selection().at(1))->text(), doc.object(total)->text());
        doc.undoStack()->undo();
        QCOMPARE(doc.report(), original);

        const ObjectRef title = doc.report().findObject(u"mmTitle");
        const ObjectRef remark = doc.report().findObject(u"mmBottomRemark");
        doc.setSelection({title, remark});
        QVERIFY(doc.deleteSelection());
        QVERIFY(!doc.report().findObject(u"mmTitle").isValid());
        doc.undoStack()->undo();
        QCOMPARE(doc.report(), original);

        doc.setSelection({remark, title});
        QVERIFY(doc.align(designer::Align::Left));
        QVERIFY(near(doc.objectPageRect(title).left(), doc.objectPageRect(remark).left()));
        QVERIFY(doc.align(designer::Align::SameWidth));
        QVERIFY(near(doc.object(title)->rectMm().width(), doc.object(remark)->rectMm().width()));
        QCOMPARE(*doc.object(remark), *original.object(remark));
    }

    // The fixed-row rule lives in the band and, where the script declares
    // it, in the script: both change together and undo together; a rule of
    // the script cannot be switched off, a band's own can.
    void rowsPerPageRule()
    {
        DesignDocument doc;
        QCOMPARE(doc.open(deliveredTemplate(ThirdSheet)), TemplateLoad::Status::Ok);
        const report::ReportTemplate original = doc.report();
        const int band = int(doc.page().findBand(u"MasterData1") - doc.page().bands.constData());
        QCOMPARE(doc.rowsPerPage(band), 5);
        QVERIFY(doc.setRowsPerPage(band, 9));
        QCOMPARE(doc.page().bands.at(band).rowsPerPage(), 9);
        QCOMPARE(doc.report().scriptPageMaxRow(), 9);
        QVERIFY(!doc.setRowsPerPage(band, 0));
        doc.undoStack()->undo();
        QCOMPARE(doc.report(), original);

        DesignDocument flowing;
        QCOMPARE(flowing.open(deliveredTemplate(QStringLiteral("三等分（自适应行数）"))),
                 TemplateLoad::Status::Ok);
        const int lines = int(flowing.page().findBand(u"MasterData1") - flowing.page().bands.constData());
        QCOMPARE(flowing.rowsPerPage(lines), 0);
        QVERIFY(flowing.setRowsPerPage(lines, 4));
        QCOMPARE(flowing.page().bands.at(lines).rowsPerPage(), 4);
        QVERIFY(flowing.setRowsPerPage(lines, 0));
        QVERIFY(
            !flowing.page().bands.at(lines).attributes.contains(report::TemplateBand::RowsPerPageAttribute));
    }

    // The editing keys of the design view, as a technician uses them.
    void editingKeys()
    {
        DesignDocument doc;
        QCOMPARE(doc.open(deliveredTemplate(ThirdSheet)), TemplateLoad::Status::Ok);
        const report::ReportTemplate original = doc.report();
        TfrmDesigner w(&doc);
        showActive(w);
        const ObjectRef title = doc.report().findObject(u"mmTitle");
        QTest::mouseClick(w.canvas, Qt::LeftButton, {}, centreOf(w, QStringLiteral("mmTitle")));
        QCOMPARE(doc.selection(), QList<ObjectRef>{title});
        QTest::keyClick(w.canvas, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(w.canvas, Qt::Key_Down, Qt::ShiftModifier);
        QVERIFY(near(doc.object(title)->rectMm().width(), original.object(title)->rectMm().width() + 0.5));
        QVERIFY(near(doc.object(title)->rectMm().height(), original.object(title)->rectMm().height() + 0.5));
        QTest::keyClick(w.canvas, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(w.canvas, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(doc.selection().size(), 1);
        QVERIFY(!(doc.selection().first() == title));
        QCOMPARE(doc.object(doc.selection().first())->text(), doc.object(title)->text());
        QTest::keyClick(w.canvas, Qt::Key_Delete);
        QVERIFY(doc.selection().isEmpty());
        QCOMPARE(doc.undoStack()->count(), 3);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(w.canvas, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(doc.report(), original);
        QTest::keyClick(w.canvas, Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(near(doc.object(title)->rectMm().width(), original.object(title)->rectMm().width() + 0.5));
        // Enter edits the selected text, as a double-click does.
        QTest::keyClick(w.canvas, Qt::Key_Return);
        QCOMPARE(Fake().dialogsRun, QStringList{QStringLiteral("编辑文本 - mmTitle")});
    }

    // Closing with unsaved changes asks "保存修改吗？": 是 saves and closes,
    // 否 closes and leaves the file, 取消 keeps the window open.
    void closeAsksToSave_data()
    {
        QTest::addColumn<UiSeam::Answer>("answer");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("closed");
        QTest::newRow("是") << UiSeam::Answer::Yes << true << true;
        QTest::newRow("否") << UiSeam::Answer::No << false << true;
        QTest::newRow("取消") << UiSeam::Answer::Cancel << false << false;
    }
    void closeAsksToSave()
    {
        QFETCH(UiSeam::Answer, answer);
        QFETCH(bool, saved);
        QFETCH(bool, closed);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.fr3"));
        QVERIFY(QFile::copy(deliveredTemplate(ThirdSheet), path));
        const QByteArray bytes = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        DesignDocument doc;
        QCOMPARE(doc.open(path), TemplateLoad::Status::Ok);
        TfrmDesigner w(&doc);
        showActive(w);
        // Unchanged: no question.
        w.reject();
        QVERIFY(Fake().questions.isEmpty());
        showActive(w);

        doc.setSelection({doc.report().findObject(u"mmTitle")});
        QVERIFY(doc.moveSelection(QPointF(1, 0)));
        Fake().yesNoCancelAnswers.enqueue(answer);
        QTest::keyClick(w.canvas, Qt::Key_Escape);
        QCOMPARE(Fake().questions, QStringList{TfrmDesigner::SaveQuestion});
        QCOMPARE(!w.isVisible(), closed);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll() != bytes, saved);
        QCOMPARE(doc.isModified(), !saved);
    }

    // A picture placed with the insert tool opens its editor; the file's
    // picture goes into the template and comes back out of the saved file.
    void pictureFromFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.fr3"));
        QVERIFY(QFile::copy(deliveredTemplate(ThirdSheet), path));
        QImage logo(60, 30, QImage::Format_RGB32);
        logo.fill(QColor(0x20, 0x80, 0xc0));
        {
            QPainter p(&logo);
            p.fillRect(QRect(10, 5, 20, 20), Qt::red);
        }
        const QString png = dir.filePath(QStringLiteral("logo.png"));
        QVERIFY(logo.save(png));

        DesignDocument doc;
        QCOMPARE(doc.open(path), TemplateLoad::Status::Ok);
        TfrmDesigner w(&doc);
        showActive(w);
        Fake().fileAnswers.enqueue(png);
        Fake().onDialog = [](QDialog* dialog) {
            auto* editor = qobject_cast<TfrmPictureEditor*>(dialog);
            QVERIFY(editor);
            editor->btnBrowse->click();
            editor->cbStretch->setCurrentIndex(designer::DesignProperties::Fill);
        };
        Fake().dialogResults.enqueue(QDialog::Accepted);
        w.actInsertPicture->trigger();
        const int footer = int(doc.page().findBand(u"Footer1") - doc.page().bands.constData());
        const QPointF at = doc.bandRectMm(footer).topLeft() + QPointF(150, 2);
        QTest::mouseClick(w.canvas, Qt::LeftButton, {}, w.canvas->toWidget(at).toPoint());
        QCOMPARE(Fake().dialogsRun.size(), 1);
        QVERIFY(Fake().dialogsRun.first().startsWith(TfrmPictureEditor::Caption));
        QCOMPARE(doc.selection().size(), 1);
        const report::TemplateObject* picture = doc.object(doc.selection().first());
        QCOMPARE(picture->kind(), report::ObjectKind::Picture);
        QVERIFY(near(picture->rectMm().left(), 150));
        QCOMPARE(designer::DesignProperties::StretchOf(*picture), designer::DesignProperties::Fill);
        w.actSave->trigger();

        const TemplateLoad saved = report::LoadTemplateFile(path);
        QVERIFY(saved.ok());
        const ObjectRef ref = saved.report.findObject(picture->name());
        const QImage back = report::DecodePictureData(saved.report.object(ref)->pictureData());
        QCOMPARE(back.convertToFormat(QImage::Format_RGB32), logo);
    }

    // The text editor offers every column of the three datasets as the
    // store has them, and the preview shows the newest stored receipt, or a
    // made-up one when there is none.
    void dataContractAndPreview()
    {
        TempStore store;
        QVERIFY(store.isValid());
        const QList<std::pair<QString, QString>> tables = {
            {QStringLiteral("frxDsMain"), QStringLiteral("tb_ReceiptMain")},
            {QStringLiteral("frxDsDetail"), QStringLiteral("tb_ReceiptDetail")},
            {QStringLiteral("frxDsSetting"), QStringLiteral("tb_PrintSetting")}};
        QCOMPARE(designer::DataContract().size(), tables.size());
        for (qsizetype i = 0; i < tables.size(); ++i) {
            const designer::ContractDataset& dataset = designer::DataContract().at(i);
            QCOMPARE(dataset.name, tables.at(i).first);
            QSqlQuery q(ADOHelper::Connection());
            QVERIFY(q.exec(QStringLiteral("select * from %1 where 1 = 0").arg(tables.at(i).second)));
            QStringList columns, offered;
            for (int c = 0; c < q.record().count(); ++c)
                columns << q.record().fieldName(c);
            for (const designer::ContractField& field : dataset.fields)
                offered << field.name;
            QCOMPARE(offered, columns);
        }

        designer::PreviewData sample = designer::ReadPreviewData();
        QVERIFY(!sample.failed);
        QVERIFY(sample.sample);
        const report::ReportDataset& head =
            sample.datasets.at(report::datasetIndex(sample.datasets, u"frxDsMain"));
        const report::ReportDataset& lines =
            sample.datasets.at(report::datasetIndex(sample.datasets, u"frxDsDetail"));
        QCOMPARE(head.rows.size(), 1);
        double sum = 0;
        for (const QVariantList& row : lines.rows) {
            sum += row.at(lines.fieldIndex(u"SubTotal")).toDouble();
            QString digits;
            for (int k = 9; k >= 1; --k)
                digits += row.at(lines.fieldIndex(QStringLiteral("Money%1").arg(k))).toString();
            QCOMPARE(digits.remove(QStringLiteral("￥")),
                     GlobalHelper::FormatMoney(row.at(lines.fieldIndex(u"SubTotal")).toDouble())
                         .remove(QLatin1Char('.')));
        }
        const double total = head.rows.first().at(head.fieldIndex(u"TotalMoney")).toDouble();
        QVERIFY(near(total, sum));
        QCOMPARE(head.rows.first().at(head.fieldIndex(u"TotalMoneyBig")).toString(),
                 GlobalHelper::MoneyToCapitals(total));

        QVERIFY(!storeReceipt(QStringLiteral("N0001"), 2).isEmpty());
        const QString newest = storeReceipt(QStringLiteral("A0002"), 3);
        const designer::PreviewData stored = designer::ReadPreviewData();
        QVERIFY(!stored.sample);
        QCOMPARE(stored.receiptNO, newest);

        // The preview button: the template as it stands in the designer, with that receipt.
        DesignDocument doc;
        QCOMPARE(doc.open(ReceiptPrintJob::TemplatePath(ThirdSheet)), TemplateLoad::Status::Ok);
        const ObjectRef label = doc.report().findObject(u"Memo3");
        QVERIFY(doc.changeObjects(
            {label},
            [](const ObjectRef&, report::TemplateObject& o) { o.setText(QStringLiteral("缴款人：")); },
            QStringLiteral("编辑文本")));
        TfrmDesigner w(&doc);
        QStringList texts;
        Fake().onDialog = [&](QDialog* dialog) {
            auto* preview = qobject_cast<TfrmPreview*>(dialog);
            QVERIFY(preview);
            const auto& pages = static_cast<const report::PreparedDocument&>(preview->document()).pages;
            for (const report::PreparedPage& page : pages)
                texts << page.texts();
        };
        w.actPreview->trigger();
        QCOMPARE(Fake().dialogsRun, QStringList{TfrmPreview::Caption});
        QVERIFY(texts.contains(QStringLiteral("缴款人：")));
        QVERIFY(texts.contains(newest));
    }

    // A template on paper that cannot exist opens, but its preview is the
    // reason in a box, not an empty or a US Letter page.
    void previewOfImpossiblePaper()
    {
        TempStore store;
        const QString path = ReceiptPrintJob::TemplatePath(QStringLiteral("测试模板"));
        QVERIFY(writeChangedTemplate(ThirdSheet, path, "PaperWidth=\"241\"", "PaperWidth=\"0\""));
        DesignDocument doc;
        QCOMPARE(doc.open(path), TemplateLoad::Status::Ok);
        TfrmDesigner w(&doc);
        w.actPreview->trigger();
        QVERIFY(Fake().dialogsRun.isEmpty());
        const QStringList errors = Fake().texts(UiSeam::BoxKind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(QStringLiteral("纸张宽度“0”")), qPrintable(errors.first()));
    }

    // The property panel edits what the engine prints beyond place and font:
    // a memo's highlight, shift, docking, width and tags, a barcode's zoom,
    // turn and text, a band's splitting and keeping together. Each change is
    // one undo step, undone exactly, and kept by the file.
    void panelEditsEngineAttributes_data()
    {
        using P = designer::DesignProperties;
        QTest::addColumn<QString>("element"); // an object, else a band
        QTest::addColumn<PanelEdit>("edit");
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("value"); // null: taken away
        QTest::newRow("highlight condition") << "mmProduct" << type(&P::edtHighlight, QStringLiteral("Value = '木耳'"))
                                             << "Highlight.Condition" << "Value = '木耳'";
        QTest::newRow("highlight taken away")
            << "mmAmount" << type(&P::edtHighlight, QString()) << "Highlight.Condition" << QString();
        QTest::newRow("highlight text colour") << "mmAmount" << pickColour(&P::btnHighlightColor, QStringLiteral("蓝色"))
                                              << "Highlight.Font.Color" << report::delphiColorText(Qt::blue);
        QTest::newRow("highlight fill") << "mmAmount" << pickColour(&P::btnHighlightFill, QStringLiteral("草绿"))
                                        << "Highlight.Color" << report::delphiColorText(Qt::green);
        QTest::newRow("highlight italic") << "mmAmount" << click(&P::chkHighlightItalic)
                                          << "Highlight.Font.Style" << "3";
        QTest::newRow("highlight not bold") << "mmAmount" << click(&P::chkHighlightBold)
                                            << "Highlight.Font.Style" << "0";
        QTest::newRow("never shifts") << "mmRemark" << choose(&P::cbShiftMode, 2) << "ShiftMode" << "smDontShift";
        QTest::newRow("shifts always") << "mmRemark" << choose(&P::cbShiftMode, 0) << "ShiftMode" << QString();
        QTest::newRow("docked across") << "mmTitle" << choose(&P::cbAlign, 4) << "Align" << "baWidth";
        QTest::newRow("not docked") << "lnUnder" << choose(&P::cbAlign, 0) << "Align" << QString();
        QTest::newRow("width of its text") << "mmProduct" << click(&P::chkAutoWidth)
                                           << "AutoWidth" << "True";
        QTest::newRow("width of its own") << "mmNo" << click(&P::chkAutoWidth)
                                          << "AutoWidth" << "False";
        QTest::newRow("reads tags") << "mmProduct" << click(&P::chkTextTags)
                                    << "AllowHTMLTags" << "True";
        QTest::newRow("prints tags") << "mmTitle" << click(&P::chkTextTags)
                                     << "AllowHTMLTags" << "False";
        QTest::newRow("barcode zoom") << "bcNo"
                                      << PanelEdit([](P& p) { p.edtBarZoom->setValue(2.5); }) << "Zoom" << "2.5";
        QTest::newRow("barcode turned") << "bcNo" << choose(&P::cbBarRotation, 1) << "Rotation" << "90";
        QTest::newRow("barcode text") << "bcNo" << click(&P::chkBarShowText)
                                      << "ShowText" << "True";
        QTest::newRow("barcode kind") << "bcNo" << choose(&P::cbBarType, 1) << "BarType" << "bcCode39";
        QTest::newRow("barcode data") << "bcNo" << type(&P::edtBarData, QStringLiteral("'A-001'")) << "Expression"
                                      << "'A-001'";
        QTest::newRow("band not split") << "MasterData1" << click(&P::chkAllowSplit)
                                        << "AllowSplit" << QString();
        QTest::newRow("group not kept") << "GroupHeader1"
                                        << click(&P::chkKeepTogether)
                                        << "KeepTogether" << QString();
        QTest::newRow("group split") << "GroupHeader1" << click(&P::chkAllowSplit)
                                     << "AllowSplit" << "True";
    }
    void panelEditsEngineAttributes()
    {
        QFETCH(QString, element);
        QFETCH(PanelEdit, edit);
        QFETCH(QString, attribute);
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString path = fixtureCopy(dir, QStringLiteral("price-list.fr3"));
        QVERIFY(!path.isEmpty());
        DesignDocument doc;
        QCOMPARE(doc.open(path), TemplateLoad::Status::Ok);
        designer::DesignProperties panel(&doc);
        const ObjectRef ref = doc.report().findObject(element);
        const int band = ref.isValid() ? -1 : bandNamed(doc.report(), element);
        QVERIFY(ref.isValid() || band >= 0);
        const auto attributes = [&]() -> const report::Attributes& {
            return ref.isValid() ? doc.object(ref)->attributes : doc.page().bands.at(band).attributes;
        };
        if (ref.isValid())
            doc.setSelection({ref});
        else
            doc.selectBand(band);
        const report::Attributes before = attributes();
        const int steps = doc.undoStack()->count();
        edit(panel);
        QCOMPARE(doc.undoStack()->count(), steps + 1);
        QCOMPARE(attributes().value(attribute), value);
        QCOMPARE(attributes().contains(attribute), !value.isNull());
        doc.undoStack()->undo();
        QVERIFY(attributes() == before);
        doc.undoStack()->redo();
        QString error;
        QVERIFY2(doc.save(&error), qPrintable(error));
        const TemplateLoad saved = report::LoadTemplateFile(path);
        QVERIFY(saved.ok());
        const report::Attributes& kept = ref.isValid() ? saved.report.object(ref)->attributes
                                                       : saved.report.pages.first().bands.at(band).attributes;
        QCOMPARE(kept.value(attribute), value);
        QCOMPARE(kept.contains(attribute), !value.isNull());
    }

    // The panel shows what the file says.
    void panelShowsEngineAttributes()
    {
        QTemporaryDir dir;
        const QString path = fixtureCopy(dir, QStringLiteral("price-list.fr3"));
        DesignDocument doc;
        QCOMPARE(doc.open(path), TemplateLoad::Status::Ok);
        designer::DesignProperties p(&doc);
        doc.setSelection({doc.report().findObject(u"mmAmount")});
        QVERIFY(!p.grpHighlight->isHidden());
        QCOMPARE(p.edtHighlight->text(), QStringLiteral("Value >= 300"));
        QVERIFY(p.chkHighlightBold->isChecked() && !p.chkHighlightItalic->isChecked());
        QCOMPARE(p.btnHighlightColor->text(), QStringLiteral("红色"));
        QCOMPARE(p.btnHighlightFill->text(), QStringLiteral("黄色"));
        QVERIFY(!p.chkTextTags->isChecked() && !p.chkAutoWidth->isChecked());
        doc.setSelection({doc.report().findObject(u"mmTitle")});
        QVERIFY(p.chkTextTags->isChecked());
        QCOMPARE(p.cbAlign->currentIndex(), 3); // baCenter
        doc.setSelection({doc.report().findObject(u"mmRemark")});
        QCOMPARE(p.cbShiftMode->currentIndex(), 1); // smWhenOverlapped
        doc.setSelection({doc.report().findObject(u"mmNo")});
        QVERIFY(p.chkAutoWidth->isChecked());
        doc.setSelection({doc.report().findObject(u"bcNo")});
        QVERIFY(p.grpHighlight->isHidden() && !p.grpBarcode->isHidden());
        QVERIFY(near(p.edtBarZoom->value(), 1.5));
        QCOMPARE(p.cbBarRotation->currentIndex(), 2);
        QVERIFY(!p.chkBarShowText->isChecked());
        doc.selectBand(bandNamed(doc.report(), QStringLiteral("MasterData1")));
        QVERIFY(p.chkAllowSplit->isChecked() && !p.chkKeepTogether->isChecked());
        doc.selectBand(bandNamed(doc.report(), QStringLiteral("GroupHeader1")));
        QVERIFY(!p.chkAllowSplit->isChecked() && p.chkKeepTogether->isChecked());
        doc.selectBand(bandNamed(doc.report(), QStringLiteral("ReportTitle1")));
        QVERIFY(p.chkKeepTogether->isHidden());
        QCOMPARE(doc.undoStack()->count(), 0);
    }

    // Every template fixture of the engine, opened in the designer and saved,
    // reads back as the same report, and saving it again writes the same bytes.
    void fixturesSurviveTheDesigner_data()
    {
        QTest::addColumn<QString>("name");
        const QStringList names =
            QDir(QStringLiteral(KPB_FIXTURE_DIR)).entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name);
        QVERIFY(names.size() >= 7);
        for (const QString& name : names)
            QTest::newRow(qPrintable(name)) << name;
    }
    void fixturesSurviveTheDesigner()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = fixtureCopy(dir, name);
        QVERIFY(!path.isEmpty());
        const TemplateLoad original = report::LoadTemplateFile(path);
        QVERIFY2(original.ok(), qPrintable(original.error));
        DesignDocument doc;
        QCOMPARE(doc.open(path), TemplateLoad::Status::Ok);
        QString error;
        QVERIFY2(doc.save(&error), qPrintable(error));
        const TemplateLoad saved = report::LoadTemplateFile(path);
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        QVERIFY(saved.report == original.report);
        QFile first(path);
        QVERIFY(first.open(QIODevice::ReadOnly));
        const QByteArray once = first.readAll();
        first.close();
        DesignDocument again;
        QCOMPARE(again.open(path), TemplateLoad::Status::Ok);
        QVERIFY2(again.save(&error), qPrintable(error));
        QFile second(path);
        QVERIFY(second.open(QIODevice::ReadOnly));
        QCOMPARE(second.readAll(), once);
    }

    // Groups, a detail band, a barcode and the stretch settings, made in the
    // designer: saved, read back and printed as made; each an undo step.
    void groupsDetailsBarcodeAndStretch()
    {
        TempStore store;
        const QString path = ReceiptPrintJob::TemplatePath(QStringLiteral("测试模板"));
        QVERIFY(QFile::copy(deliveredTemplate(QStringLiteral("A4纸张（自适应行数）")), path));
        DesignDocument doc;
        QCOMPARE(doc.open(path), TemplateLoad::Status::Ok);
        TfrmDesigner w(&doc);
        showActive(w);
        const int steps = doc.undoStack()->count();
        const int groupHeader = doc.addBand(report::BandKind::GroupHeader);
        QVERIFY(groupHeader >= 0);
        doc.selectBand(groupHeader);
        QVERIFY(w.properties->edtCondition->isVisible());
        w.properties->edtCondition->setText(QStringLiteral("<frxDsDetail.\"ProUnit\">"));
        emit w.properties->edtCondition->editingFinished();
        QVERIFY(!w.properties->chkBandStretched->isChecked());
        w.properties->chkBandStretched->click();
        const ObjectRef caption = doc.addObject(designer::NewObject::Text, groupHeader, QPointF(0, 0));
        QVERIFY(doc.changeObjects({caption},
                                  [](const ObjectRef&, report::TemplateObject& o) {
                                      o.setText(QStringLiteral("单位：[frxDsDetail.\"ProUnit\"]"));
                                  },
                                  QStringLiteral("文字")));
        doc.setSelection({caption});
        QVERIFY(w.properties->cbTextStretch->isVisible());
        w.properties->cbTextStretch->setCurrentIndex(1);
        emit w.properties->cbTextStretch->activated(1);
        const int groupFooter = doc.addBand(report::BandKind::GroupFooter);
        const int detail = doc.addBand(report::BandKind::DetailData);
        QVERIFY(groupFooter >= 0 && detail >= 0);
        const ObjectRef code = doc.addObject(designer::NewObject::Barcode, groupFooter, QPointF(0, 0));
        QVERIFY(code.isValid());
        doc.setSelection({code});
        QVERIFY(w.properties->grpBarcode->isVisible());
        QCOMPARE(w.properties->edtBarData->text(), QStringLiteral("<frxDsMain.\"ReceiptNO\">"));
        w.properties->cbBarType->setCurrentIndex(6);
        emit w.properties->cbBarType->activated(6);
        QCOMPARE(doc.undoStack()->count(), steps + 10);

        QString error;
        QVERIFY2(doc.save(&error), qPrintable(error));
        const TemplateLoad saved = report::LoadTemplateFile(path);
        QVERIFY(saved.ok());
        const report::TemplatePage& page = saved.report.pages.first();
        const report::TemplateBand& header = page.bands.at(groupHeader);
        QCOMPARE(header.kind(), report::BandKind::GroupHeader);
        QCOMPARE(header.condition(), QStringLiteral("<frxDsDetail.\"ProUnit\">"));
        QVERIFY(header.attributes.boolean(u"Stretched", false));
        QCOMPARE(page.bands.at(groupFooter).kind(), report::BandKind::GroupFooter);
        QCOMPARE(page.bands.at(detail).kind(), report::BandKind::DetailData);
        QCOMPARE(report::CompileStyle(*saved.report.object(caption), {}).stretch, report::StretchMode::ActualHeight);
        const report::TemplateObject* barcode = saved.report.object(code);
        QCOMPARE(barcode->kind(), report::ObjectKind::Barcode);
        QCOMPARE(barcode->attributes.value(u"BarType"), QStringLiteral("bcCodeQR"));

        // Printed: the group's caption above the lines, the band order as the designer stacks it.
        const QString number = storeReceipt(QStringLiteral("G0001"), 3);
        QVERIFY(!number.isEmpty());
        report::DatasetList data;
        QVERIFY(ReceiptPrintJob::ReadDatasets(number, data));
        report::PreparedDocument d;
        report::PrepareReport(saved.report, data, report::PrepareOptions{}, d);
        QVERIFY2(d.warnings().isEmpty(), qPrintable(d.warnings().join(u'\n')));
        int headers = 0, footers = 0, details = 0;
        QStringList texts;
        for (const report::PreparedPage& p : d.pages) {
            headers += p.count(report::BandRole::GroupHeader);
            footers += p.count(report::BandRole::GroupFooter);
            details += p.count(report::BandRole::Detail);
            texts += p.texts();
        }
        QCOMPARE(headers, 1); // one unit for all three lines
        QCOMPARE(footers, 1);
        QCOMPARE(details, 9); // the detail band shows every line under each line: both read frxDsDetail
        QCOMPARE(texts.filter(QStringLiteral("单位：斤")).size(), 1);
    }
};

KPB_REGISTER_TEST(TstDesigner);
#include "tst_designer.moc"
