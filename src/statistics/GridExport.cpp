#include "statistics/GridExport.h"

#include "core/ErrorText.h"
#include "statistics/GridExportWriters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace GridExport {

QString Extension(Kind kind)
{
    switch (kind) {
    case Kind::Excel:
        return QStringLiteral("xlsx");
    case Kind::Word:
        return QStringLiteral("docx");
    case Kind::Html:
        break;
    }
    return QStringLiteral("html");
}

QString DialogFilter(Kind kind)
{
    switch (kind) {
    case Kind::Excel:
        return QStringLiteral("Excel文件 (*.xlsx)");
    case Kind::Word:
        return QStringLiteral("Word文件 (*.docx)");
    case Kind::Html:
        break;
    }
    return QStringLiteral("Html文件 (*.html)");
}

QString ProposedBaseName(const QString& caption, const QDate& today)
{
    return caption + QStringLiteral("(统计时间") + today.toString(QStringLiteral("yyyy年MM月dd日")) +
           QStringLiteral(")");
}

QString WithExtension(const QString& path, Kind kind)
{
    const QString ext = Extension(kind);
    if (QFileInfo(path).suffix().compare(ext, Qt::CaseInsensitive) == 0)
        return path;
    if (path.endsWith(QLatin1Char('.')))
        return path + ext;
    return path + QLatin1Char('.') + ext;
}

bool Fits(Kind kind, qint64 rows)
{
    return kind != Kind::Excel || rows + 1 <= MaxExcelRows;
}

QString TooManyRowsMessage(qint64 rows)
{
    return QStringLiteral("结果共有 %1 行，超过了Excel工作表的最大行数（%2行，含标题行）。\r"
                          "请缩小统计范围，或导出为Word、Html文件。")
        .arg(rows)
        .arg(MaxExcelRows);
}

QString SheetName(const QString& title)
{
    QString name;
    for (QChar c : title) {
        if (QStringLiteral("[]:*?/\\").contains(c))
            continue;
        name += c;
    }
    name = name.trimmed().left(31);
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

namespace {

constexpr qsizetype ChunkSize = 1 << 16;

bool isClean(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x20 || u == '\t' || u == '\n') && u != 0xFFFE && u != 0xFFFF;
}

// The file beside the target that receives the data, renamed over the
// target only when everything was written.
class AtomicTarget
{
public:
    explicit AtomicTarget(const QString& path) : m_path(QFileInfo(path).absoluteFilePath()) {}
    ~AtomicTarget()
    {
        if (!m_committed && !m_temp.isEmpty())
            QFile::remove(m_temp);
    }
    AtomicTarget(const AtomicTarget&) = delete;
    AtomicTarget& operator=(const AtomicTarget&) = delete;

    bool prepare(QString* error)
    {
        const QFileInfo target(m_path);
        const QString folder = target.absolutePath();
        if (!QFileInfo(folder).isDir()) {
            *error = QStringLiteral("文件夹不存在：%1").arg(QDir::toNativeSeparators(folder));
            return false;
        }
        if (target.isDir()) {
            *error = QStringLiteral("已有同名的文件夹：%1").arg(QDir::toNativeSeparators(m_path));
            return false;
        }
        QTemporaryFile temp(folder + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
        temp.setAutoRemove(false);
        if (!temp.open()) {
            *error = QStringLiteral("无法在文件夹中写入文件：%1\r%2")
                         .arg(QDir::toNativeSeparators(folder), ErrorText::ErrnoReason(errno));
            return false;
        }
        m_temp = temp.fileName();
        temp.close();
        return true;
    }

    QString tempPath() const { return m_temp; }

    bool commit(QString* error)
    {
        QFile::setPermissions(m_temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadGroup | QFileDevice::ReadOther);
        if (std::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_path).constData()) != 0) {
            *error = QStringLiteral("无法替换文件：%1\r%2")
                         .arg(QDir::toNativeSeparators(m_path), ErrorText::ErrnoReason(errno));
            return false;
        }
        m_committed = true;
        return true;
    }

private:
    QString m_path;
    QString m_temp;
    bool m_committed = false;
};

} // namespace

QString cleanText(const QString& text)
{
    if (std::all_of(text.begin(), text.end(), isClean))
        return text;
    QString out = text;
    for (QChar& c : out) {
        if (!isClean(c))
            c = QLatin1Char(' ');
    }
    return out;
}

QString xmlEscape(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : cleanText(text)) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

Result streamRows(const Grid& grid, StatProgress* progress, const RowSink& write, QString* error)
{
    bool cancelled = false;
    bool failed = false;
    const bool ok = grid.rows(
        [&](const QStringList& cells) {
            if (progress->cancelled.load(std::memory_order_relaxed)) {
                cancelled = true;
                return false;
            }
            if (!write(cells)) {
                failed = true;
                return false;
            }
            progress->done.fetch_add(1, std::memory_order_relaxed);
            return true;
        },
        error);
    if (cancelled)
        return Result::Cancelled;
    if (failed || !ok)
        return Result::Failed;
    return Result::Written;
}

bool numberOf(const QString& text, double* value)
{
    if (text.isEmpty() || text.size() > 24)
        return false;
    int digits = 0;
    int points = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u >= '0' && u <= '9')
            ++digits;
        else if (u == '.')
            ++points;
        else if (!(u == '-' && i == 0))
            return false;
    }
    if (digits == 0 || points > 1)
        return false;
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok;
}

ChunkedOutput::ChunkedOutput(QIODevice& device) : m_device(device)
{
    chunk.reserve(ChunkSize);
}

bool ChunkedOutput::flush(bool force)
{
    if (chunk.size() >= ChunkSize || (force && !chunk.isEmpty())) {
        m_ok = m_ok && m_device.write(chunk) == chunk.size();
        chunk.clear();
    }
    return m_ok;
}

Result Write(Kind kind, const QString& path, const Grid& grid, StatProgress* progress, QString* error)
{
    if (grid.rowCount >= 0 && !Fits(kind, grid.rowCount)) {
        *error = TooManyRowsMessage(grid.rowCount);
        return Result::Failed;
    }
    AtomicTarget target(path);
    if (!target.prepare(error))
        return Result::Failed;
    Result result = Result::Failed;
    QString reason;
    switch (kind) {
    case Kind::Excel:
        result = writeXlsx(target.tempPath(), grid, progress, &reason);
        break;
    case Kind::Word:
        result = writeDocx(target.tempPath(), grid, progress, &reason);
        break;
    case Kind::Html:
        result = writeHtml(target.tempPath(), grid, progress, &reason);
        break;
    }
    if (result == Result::Failed) {
        *error = QStringLiteral("无法写入文件：%1\r%2").arg(QDir::toNativeSeparators(path), reason);
        return result;
    }
    if (result == Result::Cancelled)
        return result;
    return target.commit(error) ? Result::Written : Result::Failed;
}

} // namespace GridExport
