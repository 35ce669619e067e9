#include "StatTestUtil.h"
#include "TestRegistry.h"
#include "TestSupport.h"

#include "statistics/GridExport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using GridExport::CellType;
using GridExport::Kind;

Q_DECLARE_METATYPE(GridExport::Kind)

namespace {

const char* const XlsxReader = R"(
import sys, json
try:
    import openpyxl
except ImportError:
    sys.exit(3)
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
def shown(c):
    v = c.value
    if v is None:
        return ""
    if isinstance(v, (int, float)) and not isinstance(v, bool):
        if c.number_format == "0.00":
            return "%.2f" % v
        return str(int(v)) if float(v).is_integer() else repr(float(v))
    return str(v)
print(json.dumps({
    "sheet": ws.title,
    "rows": [[shown(c) for c in r] for r in ws.iter_rows()],
    "headerBold": all(bool(c.font.b) for c in ws[1]),
    "boldRows": [i for i, r in enumerate(ws.iter_rows(min_row=2)) if any(bool(c.font.b) for c in r)],
    "types": [[c.data_type for c in r] for r in ws.iter_rows(min_row=2)],
    "widths": [ws.column_dimensions[openpyxl.utils.get_column_letter(i + 1)].width for i in range(ws.max_column)],
}, ensure_ascii=False))
)";

const char* const DocxReader = R"(
import sys, json
try:
    import docx
    from docx.enum.section import WD_ORIENT
except ImportError:
    sys.exit(3)
d = docx.Document(sys.argv[1])
t = d.tables[0]
tr = t.rows[0]._tr
W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
print(json.dumps({
    "rows": [[c.text for c in r.cells] for r in t.rows],
    "repeatHeader": tr.trPr is not None and tr.trPr.find(W + "tblHeader") is not None,
    "landscape": d.sections[0].orientation == WD_ORIENT.LANDSCAPE,
    "title": d.paragraphs[0].text,
    "boldRows": [i for i, r in enumerate(t.rows[1:]) if any(run.bold for c in r.cells for p in c.paragraphs for run in p.runs)],
}, ensure_ascii=False))
)";

// Title, header and cells of the exported page, read as XML.
QVariantMap readHtml(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&f);
    QString title;
    QVariantList rows;
    QVariantList boldRows; // rows of the body whose cells are marked as totals
    QStringList row;
    QString cell;
    bool inCell = false;
    bool marked = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("title"))
                title = xml.readElementText();
            else if (xml.name() == QLatin1String("tr")) {
                row.clear();
                marked = false;
            } else if (xml.name() == QLatin1String("td") || xml.name() == QLatin1String("th")) {
                inCell = true;
                cell.clear();
                marked = marked || xml.attributes().value(QLatin1String("class")).split(QLatin1Char(' ')).contains(
                                       QLatin1String("t"));
            }
        } else if (xml.isCharacters() && inCell) {
            cell += xml.text();
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("td") || xml.name() == QLatin1String("th")) {
                inCell = false;
                row << cell;
            } else if (xml.name() == QLatin1String("tr")) {
                if (marked)
                    boldRows << rows.size() - 1;
                rows << row;
            }
        }
    }
    if (xml.hasError())
        return {{"error", xml.errorString()}};
    return {{"title", title}, {"rows", rows}, {"boldRows", boldRows}};
}

QVector<QStringList> toRows(const QVariant& v)
{
    QVector<QStringList> rows;
    for (const QVariant& r : v.toList())
        rows << r.toStringList();
    return rows;
}

GridExport::Grid makeGrid(const QVector<QStringList>& rows, bool wide = true)
{
    GridExport::Grid g;
    g.title = QStringLiteral("收据统计");
    const int w = wide ? 150 : 60;
    g.columns = {{QStringLiteral("序号"), 50, CellType::Number, Qt::AlignCenter},
                 {QStringLiteral("产品名称"), w, CellType::Text, Qt::AlignLeft},
                 {QStringLiteral("数量"), w, CellType::Number, Qt::AlignCenter},
                 {QStringLiteral("单价"), w, CellType::Money, Qt::AlignRight},
                 {QStringLiteral("金额"), w, CellType::Money, Qt::AlignRight},
                 {QStringLiteral("备注"), wide ? 200 : 60, CellType::Text, Qt::AlignLeft}};
    g.rows = [rows](const GridExport::RowSink& sink, QString*) {
        for (const QStringList& r : rows) {
            if (!sink(r))
                break;
        }
        return true;
    };
    return g;
}

const QVector<QStringList> SampleRows{
    {"1", "螺丝 M8（不锈钢）", "3", "1.20", "1234.50", "<b>&\"' 注"},
    {"2", "00123", "2.5", "—", "0.10", "制表\t符"},
    {"3", "=SUM(A1)", "0", "0.00", "-5.00", ""},
};

void everyKind()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("xlsx") << Kind::Excel;
    QTest::newRow("docx") << Kind::Word;
    QTest::newRow("html") << Kind::Html;
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// The three writers read back by real readers: python3-openpyxl for .xlsx,
// python3-docx for .docx and an XML reader for the XHTML page.
class TestStatExport : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Header and rows as a reader of the kind sees them; skips when the reader is missing.
    QVector<QStringList> readBack(Kind kind, const QString& file, QVariantMap* info)
    {
        QVariant v;
        bool missing = false;
        if (kind == Kind::Excel)
            v = StatTest::runPython(QString::fromUtf8(XlsxReader), {file}, &missing);
        else if (kind == Kind::Word)
            v = StatTest::runPython(QString::fromUtf8(DocxReader), {file}, &missing);
        else
            v = readHtml(file);
        if (missing)
            return {{QStringLiteral("missing")}};
        *info = v.toMap();
        return toRows(info->value(QStringLiteral("rows")));
    }

private slots:
    void names()
    {
        QCOMPARE(GridExport::ProposedBaseName(QStringLiteral("销量统计"), QDate(2016, 3, 8)),
                 QStringLiteral("销量统计(统计时间2016年03月08日)"));
        QCOMPARE(GridExport::WithExtension(QStringLiteral("/a/b"), Kind::Excel), QStringLiteral("/a/b.xlsx"));
        QCOMPARE(GridExport::WithExtension(QStringLiteral("/a/b.DOCX"), Kind::Word),
                 QStringLiteral("/a/b.DOCX"));
        QCOMPARE(GridExport::WithExtension(QStringLiteral("/a/b.txt"), Kind::Html),
                 QStringLiteral("/a/b.txt.html"));
        QCOMPARE(GridExport::WithExtension(QStringLiteral("/a/b."), Kind::Html), QStringLiteral("/a/b.html"));
        QCOMPARE(GridExport::SheetName(QStringLiteral("a[1]:b*?/\\")), QStringLiteral("a1b"));
    }

    void roundTrip_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("empty");
        for (const auto& [name, kind] :
             {std::pair{"xlsx", Kind::Excel}, {"docx", Kind::Word}, {"html", Kind::Html}}) {
            QTest::newRow(name) << kind << false;
            QTest::newRow((QByteArray(name) + " empty").constData()) << kind << true;
        }
    }
    // The header row and every cell as displayed come back, Chinese included.
    void roundTrip()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, empty);
        const QVector<QStringList> rows = empty ? QVector<QStringList>{} : SampleRows;
        const QString file =
            dir.filePath(QStringLiteral("统计 %1.%2").arg(empty).arg(GridExport::Extension(kind)));
        StatProgress progress;
        QString error;
        QCOMPARE(GridExport::Write(kind, file, makeGrid(rows), &progress, &error),
                 GridExport::Result::Written);
        QCOMPARE(progress.done.load(), rows.size());

        QVariantMap info;
        const QVector<QStringList> read = readBack(kind, file, &info);
        if (read.value(0) == QStringList{QStringLiteral("missing")})
            QSKIP("the reader package is not installed");
        QVector<QStringList> expected{{"序号", "产品名称", "数量", "单价", "金额", "备注"}};
        expected += rows;
        QCOMPARE(read, expected);

        if (kind == Kind::Excel) {
            QCOMPARE(info.value("sheet").toString(), QStringLiteral("收据统计"));
            QVERIFY(info.value("headerBold").toBool());
            if (!empty) {
                // Numbers stay numbers; texts that look like numbers or formulas stay texts.
                const QStringList types = info.value("types").toList().at(0).toStringList();
                QCOMPARE(types, (QStringList{"n", "s", "n", "n", "n", "s"}));
                QCOMPARE(info.value("types").toList().at(1).toStringList().at(1), QStringLiteral("s"));
                QCOMPARE(info.value("types").toList().at(1).toStringList().at(3), QStringLiteral("s"));
                QCOMPARE(info.value("types").toList().at(2).toStringList().at(1), QStringLiteral("s"));
                // Widths fit the texts: the name column is wider than the number column.
                const QVariantList widths = info.value("widths").toList();
                QVERIFY2(widths.at(1).toDouble() > widths.at(0).toDouble() + 8,
                         qPrintable(widths.at(1).toString()));
            }
        } else if (kind == Kind::Word) {
            QVERIFY(info.value("repeatHeader").toBool());
            QVERIFY(info.value("landscape").toBool());
            QCOMPARE(info.value("title").toString(), QStringLiteral("收据统计"));
        } else {
            QCOMPARE(info.value("title").toString(), QStringLiteral("收据统计"));
        }
    }

    // The row that closes a grid with its totals is marked apart (bold, a rule
    // above) in every kind of file, and only that row: a row that merely holds
    // the same words is not.
    void totalRowMarked_data() { everyKind(); }
    void totalRowMarked()
    {
        QFETCH(Kind, kind);
        const QVector<QStringList> rows{{"1", "合计", "2", "1.00", "2.00", ""},
                                        {"2", "螺丝", "1", "3.00", "3.00", ""},
                                        {"", "合计", "3", "", "5.00", ""}};
        GridExport::Grid grid = makeGrid(rows);
        grid.totalRow = rows.size() - 1;
        const QString file = dir.filePath(QStringLiteral("合计.") + GridExport::Extension(kind));
        StatProgress progress;
        QString error;
        QCOMPARE(GridExport::Write(kind, file, grid, &progress, &error), GridExport::Result::Written);
        QVariantMap info;
        const QVector<QStringList> read = readBack(kind, file, &info);
        if (read.value(0) == QStringList{QStringLiteral("missing")})
            QSKIP("the reader package is not installed");
        QCOMPARE(read.mid(1), rows);
        QCOMPARE(info.value(QStringLiteral("boldRows")).toList(), QVariantList{2});
    }

    // A spreadsheet is refused before a row is read or a file made when the
    // rows it would hold are known to be too many.
    void tooManyRowsForASheet()
    {
        GridExport::Grid grid = makeGrid(SampleRows);
        bool read = false;
        grid.rows = [&read](const GridExport::RowSink&, QString*) {
            read = true;
            return true;
        };
        grid.rowCount = GridExport::MaxExcelRows;
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("big.xlsx"));
        StatProgress progress;
        QString error;
        QCOMPARE(GridExport::Write(Kind::Excel, file, grid, &progress, &error), GridExport::Result::Failed);
        QVERIFY(!read);
        QVERIFY2(error.contains(QStringLiteral("超过了Excel工作表的最大行数")), qPrintable(error));
        QVERIFY(filesIn(folder.path()).isEmpty());
        // One row fewer fits the sheet with its captions; the other kinds take any number.
        QVERIFY(GridExport::Fits(Kind::Excel, GridExport::MaxExcelRows - 1));
        QVERIFY(!GridExport::Fits(Kind::Excel, GridExport::MaxExcelRows));
        QVERIFY(GridExport::Fits(Kind::Html, GridExport::MaxExcelRows * 2));
        QVERIFY(GridExport::Fits(Kind::Word, GridExport::MaxExcelRows * 2));
    }

    void narrowGridIsUpright()
    {
        const QString file = dir.filePath(QStringLiteral("narrow.docx"));
        StatProgress progress;
        QString error;
        QCOMPARE(GridExport::Write(Kind::Word, file, makeGrid(SampleRows, false), &progress, &error),
                 GridExport::Result::Written);
        QVariantMap info;
        if (readBack(Kind::Word, file, &info).value(0) == QStringList{QStringLiteral("missing")})
            QSKIP("python3-docx is not installed");
        QVERIFY(!info.value("landscape").toBool());
    }

    void failuresLeaveNoHalfFile_data() { everyKind(); }
    // A missing folder, a source that fails half-way and a cancel: the old
    // file stays as it was and nothing else is left in the folder.
    void failuresLeaveNoHalfFile()
    {
        QFETCH(Kind, kind);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("out.") + GridExport::Extension(kind));
        StatProgress progress;
        QString error;

        QCOMPARE(GridExport::Write(kind, folder.filePath(QStringLiteral("missing/out.x")),
                                   makeGrid(SampleRows), &progress, &error),
                 GridExport::Result::Failed);
        QVERIFY2(error.contains(QStringLiteral("文件夹不存在")), qPrintable(error));

        QCOMPARE(GridExport::Write(kind, file, makeGrid(SampleRows), &progress, &error),
                 GridExport::Result::Written);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();

        GridExport::Grid broken = makeGrid(SampleRows);
        broken.rows = [](const GridExport::RowSink& sink, QString* why) {
            sink({"1", "a", "1", "1.00", "1.00", ""});
            sink({"2", "b", "1", "1.00", "1.00", ""});
            *why = QStringLiteral("数据库已断开");
            return false;
        };
        error.clear();
        QCOMPARE(GridExport::Write(kind, file, broken, &progress, &error), GridExport::Result::Failed);
        QVERIFY2(error.contains(QStringLiteral("数据库已断开")), qPrintable(error));

        GridExport::Grid cancelled = makeGrid(SampleRows);
        StatProgress stop;
        cancelled.rows = [&stop](const GridExport::RowSink& sink, QString*) {
            sink({"1", "a", "1", "1.00", "1.00", ""});
            stop.cancelled = true;
            sink({"2", "b", "1", "1.00", "1.00", ""});
            return true;
        };
        QCOMPARE(GridExport::Write(kind, file, cancelled, &stop, &error), GridExport::Result::Cancelled);

        QCOMPARE(filesIn(folder.path()), QStringList{QFileInfo(file).fileName()});
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        f.close();

        // A whole new grid replaces the file.
        QCOMPARE(GridExport::Write(kind, file, makeGrid({{"9", "新的", "1", "1.00", "1.00", ""}}), &progress,
                                   &error),
                 GridExport::Result::Written);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll() != before);
        QCOMPARE(filesIn(folder.path()), QStringList{QFileInfo(file).fileName()});
    }

    // Folders nobody may create files in (even the superuser cannot in
    // /proc; in /proc/self the system says "Operation not permitted").
    void unwritableFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("/proc") << QStringLiteral("/proc");
        QTest::newRow("/proc/self") << QStringLiteral("/proc/self");
    }
    void unwritableFolder()
    {
        QFETCH(QString, folder);
        const QString file = folder + QStringLiteral("/kpb-export.html");
        StatProgress progress;
        QString error;
        QCOMPARE(GridExport::Write(Kind::Html, file, makeGrid(SampleRows), &progress, &error),
                 GridExport::Result::Failed);
        QVERIFY2(error.contains(QStringLiteral("无法在文件夹中写入文件")), qPrintable(error));
        QVERIFY(!QFile::exists(file));
        // Why, in Chinese first; the system's own words may follow.
        const QString why = error.split(QLatin1Char('\r')).constLast();
        QVERIFY2(!why.isEmpty() && why.at(0).unicode() >= 0x4E00 && why.at(0).unicode() <= 0x9FFF, qPrintable(why));
    }
};

KPB_REGISTER_TEST(TestStatExport);
#include "tst_statexport.moc"
