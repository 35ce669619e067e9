// Rows of the print job: a three-part receipt to PDF against the same texts,
// rules and digit cells drawn straight onto QPdfWriter; loading a template
// against its 5 ms budget; preparing a 50-line receipt in three parts against
// its 20 ms budget.

#include "BenchSupport.h"

#include "core/ADOHelper.h"
#include "core/ConfigKeys.h"
#include "core/DataLocation.h"
#include "core/IniHelper.h"
#include "core/Money.h"
#include "desk/ReceiptStore.h"
#include "printing/ReceiptPrintJob.h"
#include "printing/report/ReportPreparer.h"
#include "printing/report/ReportXml.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace Bench;

const QString Template = QStringLiteral("二等分（固定行数）");

QString storeReceipt(const QString& number, int lines)
{
    Receipt r;
    r.header.receiptNO = number;
    r.header.date = QDateTime(QDate(2026, 3, 15), QTime(10, 20, 30));
    r.header.payUnit = QStringLiteral("青川县乔庄镇供销社");
    r.header.payUnitPhone = QStringLiteral("0839-7202020");
    r.header.payUnitAddress = QStringLiteral("四川省广元市青川县乔庄镇解放路 18 号");
    r.header.payType = QStringLiteral("微信");
    r.header.accountant = QStringLiteral("王会计");
    r.header.payee = QStringLiteral("李收款");
    double total = 0;
    for (int i = 1; i <= lines; ++i) {
        const double price = 12.5 * i;
        total += price * 3;
        r.lines << ReceiptLine{QStringLiteral("黑木耳（特级）%1").arg(i),
                               QStringLiteral("斤"),
                               QStringLiteral("3"),
                               GlobalHelper::FormatMoney(price),
                               GlobalHelper::FormatMoney(price * 3),
                               i % 3 ? QString() : QStringLiteral("现货")};
    }
    r.header.totalMoney = GlobalHelper::FormatMoney(total);
    const ReceiptStore::SaveOutcome out = ReceiptStore::SaveNewReceipt(r);
    return out.result == ReceiptStore::SaveResult::Saved ? out.receiptNO : QString();
}

// What the floor draws: the prepared document's texts and rules, resolved
// once, outside the measurement.
struct FloorText
{
    QRectF rectMm;
    QString text;
    QFont font;
    int flags;
    QColor colour;
    int rotation;
};
struct FloorPage
{
    QSizeF sizeMm;
    QList<FloorText> texts;
    QList<QLineF> rules; // mm
};

QList<FloorPage> floorPages(const report::PreparedDocument& d)
{
    QList<FloorPage> pages;
    for (const report::PreparedPage& page : d.pages) {
        FloorPage f;
        f.sizeMm = page.sizeMm;
        for (const report::PreparedItem& item : page.items) {
            const report::ObjectStyle& s = d.styleOf(item);
            const QRectF r = item.rectMm;
            if (s.kind == report::ItemKind::Line) {
                f.rules << QLineF(r.topLeft(), QPointF(r.x() + r.width(), r.y() + r.height()));
                continue;
            }
            if (s.frameSides & 1)
                f.rules << QLineF(r.topLeft(), r.bottomLeft());
            if (s.frameSides & 2)
                f.rules << QLineF(r.topRight(), r.bottomRight());
            if (s.frameSides & 4)
                f.rules << QLineF(r.topLeft(), r.topRight());
            if (s.frameSides & 8)
                f.rules << QLineF(r.bottomLeft(), r.bottomRight());
            if (s.kind != report::ItemKind::Text || item.text.isEmpty())
                continue;
            QFont font;
            font.setFamilies({s.font.family});
            font.setBold(s.fontStyle & 1);
            f.texts << FloorText{r.adjusted(s.gapXMm, s.gapYMm, -s.gapXMm, -s.gapYMm),
                                 item.text,
                                 font,
                                 int(s.hAlign | s.vAlign) | (s.wordWrap ? int(Qt::TextWordWrap) : 0),
                                 s.textColor,
                                 s.rotation};
            f.texts.last().font.setPixelSize(std::max(1, int(s.emMm * 1200 / 25.4)));
        }
        pages << f;
    }
    return pages;
}

void drawFloor(const QList<FloorPage>& pages, const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QPdfWriter writer(&file);
    writer.setResolution(1200);
    const double perMm = 1200 / 25.4;
    writer.setPageSize(
        QPageSize(pages.first().sizeMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&writer);
    bool first = true;
    for (const FloorPage& page : pages) {
        if (!first)
            writer.newPage();
        first = false;
        QPen pen(Qt::black);
        pen.setWidthF(perMm / 3.78);
        p.setPen(pen);
        for (const QLineF& l : page.rules)
            p.drawLine(QLineF(l.p1() * perMm, l.p2() * perMm));
        for (const FloorText& t : page.texts) {
            p.setFont(t.font);
            p.setPen(t.colour);
            const QRectF r(t.rectMm.topLeft() * perMm, t.rectMm.size() * perMm);
            if (t.rotation) {
                p.save();
                p.translate(r.center());
                p.rotate(-t.rotation);
                p.drawText(QRectF(-r.height() / 2, -r.width() / 2, r.height(), r.width()), t.flags, t.text);
                p.restore();
            } else {
                p.drawText(r, t.flags, t.text);
            }
        }
    }
    p.end();
}

void printingRows(Context& c)
{
    QTemporaryDir dir;
    const QString file = ReceiptPrintJob::TemplatePath(Template);
    const QString ten = storeReceipt(QStringLiteral("PB0000010"), 10);
    const QString fifty = storeReceipt(QStringLiteral("PB0000050"), 50);
    if (ten.isEmpty() || fifty.isEmpty()) {
        std::fprintf(stderr, "printing: cannot store the receipts\n");
        std::exit(3);
    }
    IniHelper::Write(ConfigKeys::isLian2, true);
    IniHelper::Write(ConfigKeys::isLian3, true);
    const ReceiptPrintSettings settings = ReceiptPrintSettings::Read();

    // Three parts of 10 lines to PDF: the whole job against drawing its result.
    {
        const QString ours = dir.filePath(QStringLiteral("ours.pdf"));
        const QString floor = dir.filePath(QStringLiteral("floor.pdf"));
        const ReceiptDocument sample = ReceiptPrintJob::Build(ten, file, settings);
        const QList<FloorPage> pages = floorPages(*sample.document);
        int pageCount = 0;
        const auto [o, f] = measure(
            c.options.runs,
            [&] {
                const ReceiptDocument built = ReceiptPrintJob::Build(ten, file, settings);
                pageCount = built.document->pageCount();
                if (!DocumentOutput::WritePdf(*built.document, ours))
                    std::exit(3);
            },
            [&] { drawFloor(pages, floor); });
        c.rows.push_back(
            {QStringLiteral("3-part receipt of 10 lines to PDF (%1 pages; job + PDF vs. its texts and "
                            "rules straight onto QPdfWriter)")
                 .arg(pageCount),
             o, f});
    }

    // Loading a template, against its budget.
    {
        QList<double> times;
        for (int i = 0; i < std::max(5, c.options.runs); ++i) {
            times << elapsedMs([&] {
                if (!report::LoadTemplateFile(file).ok())
                    std::exit(3);
            });
        }
        c.rows.push_back({QStringLiteral("loading the template %1 (floor: the 5 ms budget)").arg(Template),
                          median(std::vector<double>(times.begin(), times.end())), 5.0});
    }

    // Preparing 50 lines in three parts, against its budget.
    {
        report::TemplateLoad load = report::LoadTemplateFile(file);
        const ReceiptDocument built = ReceiptPrintJob::Build(fifty, file, settings);
        QList<double> times;
        int pageCount = 0;
        // The datasets as the job reads them, once: the row measures preparation.
        report::DatasetList data;
        {
            QSqlQuery q;
            ADOHelper::GetQuery(q, QStringLiteral(" select * \n from tb_PrintSetting \n where id = 1 \n"));
            data << report::ReportDataset::fromQuery(QStringLiteral("frxDsSetting"), q);
            ADOHelper::GetQuery(
                q,
                QStringLiteral(" select * \n from tb_ReceiptMain \n where ReceiptNO = ? collate nocase \n"),
                {fifty});
            data << report::ReportDataset::fromQuery(QStringLiteral("frxDsMain"), q);
            ADOHelper::GetQuery(q,
                                QStringLiteral(" select * \n from tb_ReceiptDetail \n where ReceiptNO = ? "
                                               "collate nocase \n order by ID \n"),
                                {fifty});
            data << report::ReportDataset::fromQuery(QStringLiteral("frxDsDetail"), q);
        }
        for (int i = 0; i < std::max(5, c.options.runs); ++i) {
            times << elapsedMs([&] {
                report::PreparedDocument document;
                report::PrepareOptions options;
                options.portrait = settings.portrait;
                for (const QString& caption : settings.partCaptions()) {
                    options.setMemoText(QStringLiteral("mmLian"), caption);
                    report::PrepareReport(load.report, data, options, document);
                }
                pageCount = document.pageCount();
            });
        }
        if (pageCount != built.document->pageCount())
            std::exit(3);
        c.rows.push_back(
            {QStringLiteral("preparing a 50-line receipt in 3 parts (%1 pages; floor: the 20 ms budget)")
                 .arg(pageCount),
             median(std::vector<double>(times.begin(), times.end())), 20.0});
    }

    // A grouped list of 1,000 lines: a header where the category changes, a
    // footer with the group's sum and count, the sum of all at the end.
    {
        const auto band = [](const char* kind, const char* name, int top, const QString& text,
                             const char* extra = "") {
            return QStringLiteral("<%1 Name=\"%2\" Top=\"%3\" Height=\"26\" Width=\"700\" %4>"
                                  "<TfrxMemoView Name=\"m%2\" Width=\"400\" Height=\"26\" Text=\"%5\"/></%1>")
                .arg(QLatin1String(kind), QLatin1String(name), QString::number(top), QLatin1String(extra),
                     text.toHtmlEscaped());
        };
        const QByteArray xml =
            (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage Name=\"P\">") +
             band("TfrxGroupHeader", "GroupHeader1", 10, QStringLiteral("[frxDsDetail.\"Category\"]"),
                  "Condition=\"frxDsDetail.&quot;Category&quot;\"") +
             band("TfrxMasterData", "MasterData1", 40,
                  QStringLiteral("[Line#] [frxDsDetail.\"Product\"] [frxDsDetail.\"SubTotal\" #n%2.2n]"),
                  "DataSet=\"frxDsDetail\" DataSetName=\"frxDsDetail\"") +
             band("TfrxGroupFooter", "GroupFooter1", 70,
                  QStringLiteral("[SUM(<frxDsDetail.\"SubTotal\">, MasterData1) #n%2.2n] [COUNT(MasterData1)]")) +
             band("TfrxReportSummary", "Summary1", 100,
                  QStringLiteral("[SUM(<frxDsDetail.\"SubTotal\">, MasterData1) #n%2.2n]")) +
             QStringLiteral("</TfrxReportPage></TfrxReport>"))
                .toUtf8();
        const report::TemplateLoad grouped = report::ParseTemplate(xml, QStringLiteral("grouped.fr3"));
        if (!grouped.ok())
            std::exit(3);
        report::ReportDataset lines{QStringLiteral("frxDsDetail"),
                                    {QStringLiteral("Category"), QStringLiteral("Product"), QStringLiteral("SubTotal")},
                                    {}};
        for (int i = 0; i < 1000; ++i)
            lines.rows << QVariantList{QStringLiteral("类别%1").arg(i / 50, 2, 10, QLatin1Char('0')),
                                       QStringLiteral("商品%1").arg(i), 10.5 + i};
        const report::DatasetList data{lines};
        QList<double> times;
        int pageCount = 0;
        for (int i = 0; i < std::max(5, c.options.runs); ++i) {
            times << elapsedMs([&] {
                report::PreparedDocument document;
                report::PrepareReport(grouped.report, data, report::PrepareOptions{}, document);
                pageCount = document.pageCount();
            });
        }
        c.rows.push_back(
            {QStringLiteral("preparing a grouped list of 1,000 lines with sums (%1 pages; floor: the 50 ms budget)")
                 .arg(pageCount),
             median(std::vector<double>(times.begin(), times.end())), 50.0});
    }
    IniHelper::Write(ConfigKeys::isLian2, false);
    IniHelper::Write(ConfigKeys::isLian3, false);
}

const AreaRegistrar registrar("printing", printingRows);

} // namespace
