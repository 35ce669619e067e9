// The cost of the PDF text repair: a receipt-like document written by
// WritePdf, beside the same pages drawn straight onto QPdfWriter and saved
// the same atomic way.
#include "BenchSupport.h"

#include "printing/PagedDocument.h"

#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

// Three parts of a ten-line receipt on thirds of a continuous form: the
// texts a receipt carries, in the serif face the templates use.
class ReceiptLikePages : public PagedDocument
{
public:
    int pageCount() const override { return 3; }
    QSizeF pageSizeMm(int) const override { return QSizeF(241, 93.1); }
    void drawPage(QPainter& painter, int page) const override
    {
        QFont font(QStringLiteral("Noto Serif CJK SC"));
        font.setPixelSize(4);
        painter.setFont(font);
        painter.setPen(QPen(Qt::black, 0.2));
        painter.drawText(QPointF(90, 10), QStringLiteral("收 款 收 据"));
        painter.drawText(QPointF(150, 16), QStringLiteral("NO. A2605060000123"));
        painter.drawText(QPointF(10, 22), QStringLiteral("交款单位：青川县人民医院后勤处"));
        static const char* const captions[] = {"百", "十", "万", "千", "百", "十", "元", "角", "分"};
        for (int c = 0; c < 9; ++c)
            painter.drawText(QPointF(110 + 5 * c, 28), QString::fromUtf8(captions[c]));
        for (int line = 0; line < 10; ++line) {
            const double y = 34 + 4.5 * line;
            painter.drawLine(QPointF(5, y + 1), QPointF(190, y + 1));
            painter.drawText(QPointF(6, y), QStringLiteral("办公用品 A4 复印纸 %1 号").arg(line + 1));
            painter.drawText(QPointF(62, y), QStringLiteral("箱"));
            painter.drawText(QPointF(72, y), QString::number(line + 2));
            painter.drawText(QPointF(88, y), QStringLiteral("125.00"));
            painter.drawText(QPointF(140, y), QStringLiteral("￥2 5 0 0 0"));
        }
        painter.drawText(QPointF(10, 84),
                         QStringLiteral("合计人民币（大写）：壹仟贰佰叁拾肆元伍角整  ￥1,234.50"));
        painter.drawText(QPointF(10, 89), QStringLiteral("付款方式：转账  会计：王会计  收款人：李出纳"));
        const char* const parts[] = {"① 存根联", "② 客户联", "③ 财务联"};
        painter.drawText(QPointF(200, 50), QString::fromUtf8(parts[page]));
    }
};

const Bench::AreaRegistrar registrar("printing: PDF text", [](Bench::Context& context) {
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.pdf"));
    const QString floor = dir.filePath(QStringLiteral("floor.pdf"));
    const ReceiptLikePages document;
    const auto [oursMs, floorMs] = Bench::measure(
        context.options.runs, [&] { DocumentOutput::WritePdf(document, ours); },
        [&] {
            // The same atomic write as WritePdf's, without the repair.
            QSaveFile file(floor);
            file.open(QIODevice::WriteOnly);
            QPdfWriter writer(&file);
            writer.setResolution(1200);
            writer.setPageSize(
                QPageSize(QSizeF(93.1, 241), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
            writer.setPageOrientation(QPageLayout::Landscape);
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter(&writer);
            for (int page = 0; page < document.pageCount(); ++page) {
                if (page > 0)
                    writer.newPage();
                painter.save();
                DocumentOutput::BeginPageTransform(painter, writer.resolution() / 25.4);
                document.drawPage(painter, page);
                painter.restore();
            }
            painter.end();
            file.commit();
        });
    context.rows.push_back(
        {QStringLiteral("PDF of 3 receipt parts, text repaired (floor: QPdfWriter, same atomic save)"),
         oursMs, floorMs});
});

} // namespace
