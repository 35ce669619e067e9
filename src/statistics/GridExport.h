#pragma once

#include "statistics/StatProgress.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// Writes a result grid to .xlsx, .docx or .html without any office program.
// Rows are streamed from their source one at a time, so a grid of any length
// is written in bounded memory. A file is written beside its target and
// renamed into place, so a failed or cancelled export leaves the old file (or
// none) and never a half-written one.
namespace GridExport {

enum class Kind
{
    Excel,
    Word,
    Html,
};

enum class CellType
{
    Text,
    Number, // written as a number when the text is one (row numbers, quantities)
    Money,  // the same, shown with two decimals
};

struct Column
{
    QString caption;
    int width = 100; // pixels in the grid
    CellType type = CellType::Text;
    Qt::Alignment alignment = Qt::AlignLeft;
};

using RowSink = std::function<bool(const QStringList&)>; // false: stop
// Hands every row, as displayed, to the sink in order. False with a reason on failure.
using RowSource = std::function<bool(const RowSink&, QString* error)>;

struct Grid
{
    QString title; // the window's caption: sheet name, document and page title
    QVector<Column> columns;
    RowSource rows;
    qint64 rowCount = -1; // the rows the source hands over, when known beforehand
    qint64 totalRow = -1; // the row that closes the grid with its totals (marked apart)
};

enum class Result
{
    Written,
    Cancelled,
    Failed,
};

QString Extension(Kind kind);    // "xlsx", "docx", "html"
QString DialogFilter(Kind kind); // "Excel文件 (*.xlsx)", …
// "<caption>(统计时间yyyy年MM月dd日)"
QString ProposedBaseName(const QString& caption, const QDate& today);
// The chosen name with the kind's extension added when it carries another or none.
QString WithExtension(const QString& path, Kind kind);

// An Excel sheet holds this many rows, the caption row included.
inline constexpr qint64 MaxExcelRows = 1048576;
// Whether a grid of that many rows (captions not counted) fits a file of the kind.
bool Fits(Kind kind, qint64 rows);
// Why a grid of that many rows cannot be written as a spreadsheet.
QString TooManyRowsMessage(qint64 rows);

// Writes the grid; progress->done counts the rows written, progress->cancelled
// stops. A spreadsheet whose known row count does not fit is refused at once.
Result Write(Kind kind, const QString& path, const Grid& grid, StatProgress* progress, QString* error);

// The Excel sheet name for a title: at most 31 characters, none of []:*?/\ .
QString SheetName(const QString& title);

} // namespace GridExport
