// The .html writer: one UTF-8 page with the grid as a table.

#include "statistics/GridExportWriters.h"

#include "core/ErrorText.h"

#include <QFile>

#include <cerrno>

namespace GridExport {

namespace {

const char* classOf(Qt::Alignment alignment, bool total)
{
    const Qt::Alignment h = alignment & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignHCenter)
        return total ? " class=\"c t\"" : " class=\"c\"";
    if (h & Qt::AlignRight)
        return total ? " class=\"r t\"" : " class=\"r\"";
    return total ? " class=\"t\"" : "";
}

} // namespace

Result writeHtml(const QString& file, const Grid& grid, StatProgress* progress, QString* error)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = ErrorText::ErrnoReason(errno);
        return Result::Failed;
    }
    ChunkedOutput output(out);
    QByteArray& chunk = output.chunk;
    const QByteArray title = xmlEscape(grid.title).toUtf8();
    // Well-formed XHTML as well as HTML, so that any XML reader can take it.
    chunk += "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"zh-CN\">\n<head>\n"
             "<meta charset=\"utf-8\" />\n<title>" +
             title +
             "</title>\n<style>\n"
             "body { font-family: \"Noto Sans CJK SC\", \"Microsoft YaHei\", \"SimSun\", sans-serif; "
             "margin: 16px; color: #1b1b1b; }\n"
             "h1 { font-size: 20px; }\n"
             "table { border-collapse: collapse; font-size: 13px; }\n"
             "th, td { border: 1px solid #9fb3c2; padding: 4px 8px; white-space: nowrap; }\n"
             "th { background: #eef2f6; }\n"
             "td.c { text-align: center; }\ntd.r { text-align: right; }\n"
             "td.t { font-weight: bold; border-top: 2px solid #52606d; }\n"
             "</style>\n</head>\n<body>\n<h1>" +
             title + "</h1>\n<table>\n<thead>\n<tr>";
    for (const Column& c : grid.columns)
        chunk += "<th>" + xmlEscape(c.caption).toUtf8() + "</th>";
    chunk += "</tr>\n</thead>\n<tbody>\n";
    const int columns = static_cast<int>(grid.columns.size());
    qint64 row = -1;
    const Result result = streamRows(
        grid, progress,
        [&](const QStringList& cells) {
            const bool total = ++row == grid.totalRow;
            chunk += "<tr>";
            for (int c = 0; c < columns; ++c) {
                chunk += "<td";
                chunk += classOf(grid.columns.at(c).alignment, total);
                chunk += '>';
                if (c < cells.size())
                    chunk += xmlEscape(cells.at(c)).toUtf8();
                chunk += "</td>";
            }
            chunk += "</tr>\n";
            return output.flush(false);
        },
        error);
    if (result != Result::Written)
        return result;
    chunk += "</tbody>\n</table>\n</body>\n</html>\n";
    if (!output.flush(true) || !out.flush()) {
        *error = ErrorText::ErrnoReason(errno);
        return Result::Failed;
    }
    out.close();
    if (out.error() != QFileDevice::NoError) {
        *error = ErrorText::ErrnoReason(errno);
        return Result::Failed;
    }
    return Result::Written;
}

} // namespace GridExport
