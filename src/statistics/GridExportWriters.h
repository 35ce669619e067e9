#pragma once

// What the three writers of the grid export share: the rows streamed from
// their source, the cell text every format can hold, and the writers
// themselves, one file each (GridExportXlsx.cpp, GridExportDocx.cpp,
// GridExportHtml.cpp). Each writes `file` whole; Write puts it in place.

#include "statistics/GridExport.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace GridExport {

// Characters no XML document may hold (the three formats are XML or read
// as such) become blanks; everything else stays as displayed.
QString cleanText(const QString& text);
QString xmlEscape(const QString& text);
// Streams the rows, counting them and stopping when asked to.
Result streamRows(const Grid& grid, StatProgress* progress, const RowSink& write, QString* error);
// A cell of a number column holds a number when its text is one as this
// program writes numbers: an optional minus, digits, an optional point.
bool numberOf(const QString& text, double* value);

// Text gathered in memory and written out a large piece at a time, so that a
// long export costs neither a write a row nor the whole file in memory.
class ChunkedOutput
{
public:
    explicit ChunkedOutput(QIODevice& device);
    // Writes what was gathered once it is large enough, or whatever there is
    // when forced; false from the first failed write on.
    bool flush(bool force);

    QByteArray chunk;

private:
    QIODevice& m_device;
    bool m_ok = true;
};

Result writeXlsx(const QString& file, const Grid& grid, StatProgress* progress, QString* error);
Result writeDocx(const QString& file, const Grid& grid, StatProgress* progress, QString* error);
Result writeHtml(const QString& file, const Grid& grid, StatProgress* progress, QString* error);

} // namespace GridExport
