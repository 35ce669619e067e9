// The .xlsx writer, through libxlsxwriter: amounts as numbers, a caption row
// that stays in view, the total row apart.

#include "statistics/GridExportWriters.h"

#include <QFile>
#include <QHash>

#include <xlsxwriter.h>

#include <algorithm>

namespace GridExport {

namespace {

// Excel keeps at most 32767 characters in a cell.
constexpr int MaxCellText = 32767;

// Column widths in Excel's units (about one Latin character): wide characters count two.
double displayWidth(const QString& text)
{
    double width = 0;
    for (QChar c : text)
        width += c.unicode() >= 0x2E80 ? 2.0 : 1.1;
    return width;
}

// One format per look: libxlsxwriter looks a format up on every cell unless
// the format object is the one first registered with those properties.
lxw_format* cellFormat(lxw_workbook* book, const Column& column, bool total, QHash<int, lxw_format*>* made)
{
    const Qt::Alignment horizontal = column.alignment & Qt::AlignHorizontal_Mask;
    const int key = int(horizontal) * 4 + (column.type == CellType::Money ? 1 : 0) + (total ? 2 : 0);
    if (lxw_format* known = made->value(key))
        return known;
    lxw_format* f = workbook_add_format(book);
    made->insert(key, f);
    if (column.type == CellType::Money)
        format_set_num_format(f, "0.00");
    if (total) {
        // The totals stand apart from any row that merely holds the same words.
        format_set_bold(f);
        format_set_top(f, LXW_BORDER_MEDIUM);
    }
    const Qt::Alignment h = column.alignment & Qt::AlignHorizontal_Mask;
    format_set_align(f, h & Qt::AlignHCenter ? LXW_ALIGN_CENTER
                        : h & Qt::AlignRight ? LXW_ALIGN_RIGHT
                                             : LXW_ALIGN_LEFT);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    return f;
}

} // namespace

Result writeXlsx(const QString& file, const Grid& grid, StatProgress* progress, QString* error)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray name = QFile::encodeName(file);
    lxw_workbook* book = workbook_new_opt(name.constData(), &options);
    if (!book) {
        *error = QStringLiteral("无法创建Excel文件");
        return Result::Failed;
    }
    const QByteArray sheetName = SheetName(grid.title).toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(book, sheetName.constData());

    lxw_format* header = workbook_add_format(book);
    format_set_bold(header);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_align(header, LXW_ALIGN_VERTICAL_CENTER);
    format_set_bg_color(header, 0xEEF2F6);
    format_set_bottom(header, LXW_BORDER_THIN);

    const int columns = static_cast<int>(grid.columns.size());
    QVector<lxw_format*> formats;
    QVector<lxw_format*> totalFormats;
    QHash<int, lxw_format*> made;
    QVector<double> widths;
    for (int c = 0; c < columns; ++c) {
        const Column& column = grid.columns.at(c);
        formats << cellFormat(book, column, false, &made);
        totalFormats << cellFormat(book, column, true, &made);
        widths << displayWidth(column.caption);
        const QByteArray caption = cleanText(column.caption).toUtf8();
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), caption.constData(), header);
    }
    worksheet_freeze_panes(sheet, 1, 0);

    lxw_row_t row = 0;
    QString writeError;
    QByteArray utf8;
    const Result result = streamRows(
        grid, progress,
        [&](const QStringList& cells) {
            ++row;
            const bool total = qint64(row) - 1 == grid.totalRow;
            const QVector<lxw_format*>& look = total ? totalFormats : formats;
            for (int c = 0; c < columns && c < cells.size(); ++c) {
                const QString& text = cells.at(c);
                if (text.isEmpty()) {
                    if (total)
                        worksheet_write_blank(sheet, row, static_cast<lxw_col_t>(c), look.at(c));
                    continue;
                }
                lxw_error rc;
                double value = 0;
                if (grid.columns.at(c).type != CellType::Text && numberOf(text, &value)) {
                    rc = worksheet_write_number(sheet, row, static_cast<lxw_col_t>(c), value, look.at(c));
                } else {
                    utf8 = cleanText(text.left(MaxCellText)).toUtf8();
                    rc = worksheet_write_string(sheet, row, static_cast<lxw_col_t>(c), utf8.constData(),
                                                look.at(c));
                }
                if (rc != LXW_NO_ERROR) {
                    writeError =
                        rc == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE
                            ? QStringLiteral("结果超过了Excel工作表的最大行数（%1行）").arg(LXW_ROW_MAX)
                            : QStringLiteral("写入Excel单元格出错（%1）")
                                  .arg(QString::fromUtf8(lxw_strerror(rc)));
                    return false;
                }
                widths[c] = std::max(widths.at(c), displayWidth(text));
            }
            return true;
        },
        error);
    if (!writeError.isEmpty())
        *error = writeError;
    for (int c = 0; c < columns; ++c)
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                             std::clamp(widths.at(c) + 2.0, 6.0, 60.0), nullptr);
    const lxw_error closed = workbook_close(book);
    if (result != Result::Written)
        return result;
    if (closed != LXW_NO_ERROR) {
        *error = QStringLiteral("生成Excel文件出错（%1）").arg(QString::fromUtf8(lxw_strerror(closed)));
        return Result::Failed;
    }
    return Result::Written;
}

} // namespace GridExport
