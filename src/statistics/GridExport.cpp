#include "statistics/GridExport.h"

#include "core/ErrorText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <list>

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

// Characters no XML document may hold (the three formats are XML or read
// as such) become blanks; everything else stays as displayed.
bool isClean(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x20 || u == '\t' || u == '\n') && u != 0xFFFE && u != 0xFFFF;
}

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

// Streams the rows, counting them and stopping when asked to.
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

// A cell of a number column holds a number when its text is one as this
// program writes numbers: an optional minus, digits, an optional point.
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

// ---- .xlsx -------------------------------------------------------------------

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
                            : QStringLiteral("写入Excel单元格出错（%1）").arg(QString::fromUtf8(lxw_strerror(rc)));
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

// ---- .docx -------------------------------------------------------------------

constexpr int A4Short = 11906; // twentieths of a point
constexpr int A4Long = 16838;
constexpr int PageMargin = 1134; // 2 cm

const char* const ContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>
<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>
<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>
<Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>
</Types>)";

const char* const PackageRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/>
</Relationships>)";

const char* const DocumentRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
</Relationships>)";

const char* const Styles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">
<w:docDefaults>
<w:rPrDefault><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:eastAsia="宋体" w:cs="Arial"/><w:sz w:val="18"/><w:szCs w:val="18"/><w:lang w:val="en-US" w:eastAsia="zh-CN"/></w:rPr></w:rPrDefault>
<w:pPrDefault><w:pPr><w:spacing w:before="0" w:after="0" w:line="240" w:lineRule="auto"/></w:pPr></w:pPrDefault>
</w:docDefaults>
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>
<w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/><w:basedOn w:val="Normal"/><w:qFormat/><w:pPr><w:spacing w:after="200"/><w:jc w:val="center"/></w:pPr><w:rPr><w:b/><w:sz w:val="32"/><w:szCs w:val="32"/></w:rPr></w:style>
<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/><w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblCellMar><w:top w:w="0" w:type="dxa"/><w:left w:w="108" w:type="dxa"/><w:bottom w:w="0" w:type="dxa"/><w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style>
<w:style w:type="table" w:styleId="TableGrid"><w:name w:val="Table Grid"/><w:basedOn w:val="TableNormal"/><w:tblPr><w:tblBorders><w:top w:val="single" w:sz="4" w:space="0" w:color="7F8C99"/><w:left w:val="single" w:sz="4" w:space="0" w:color="7F8C99"/><w:bottom w:val="single" w:sz="4" w:space="0" w:color="7F8C99"/><w:right w:val="single" w:sz="4" w:space="0" w:color="7F8C99"/><w:insideH w:val="single" w:sz="4" w:space="0" w:color="7F8C99"/><w:insideV w:val="single" w:sz="4" w:space="0" w:color="7F8C99"/></w:tblBorders></w:tblPr></w:style>
</w:styles>)";

QByteArray corePart(const QString& title)
{
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<cp:coreProperties "
               "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
               "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
               "<dc:title>%1</dc:title><dc:creator>青川开票宝</dc:creator>"
               "<dcterms:created xsi:type=\"dcterms:W3CDTF\">%2</dcterms:created>"
               "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">%2</dcterms:modified>"
               "</cp:coreProperties>")
        .arg(xmlEscape(title), now)
        .toUtf8();
}

const char* const AppPart =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"><Application>青川开票宝</Application></Properties>)";

const char* jcOf(Qt::Alignment alignment)
{
    const Qt::Alignment h = alignment & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignHCenter)
        return "center";
    if (h & Qt::AlignRight)
        return "right";
    return "left";
}

Result writeDocx(const QString& file, const Grid& grid, StatProgress* progress, QString* error)
{
    // The body is streamed into a file of its own and packed at the end.
    QTemporaryFile body(QDir::tempPath() + QStringLiteral("/kpb-docx-XXXXXX.xml"));
    if (!body.open()) {
        *error = QStringLiteral("无法创建临时文件：%1").arg(ErrorText::ErrnoReason(errno));
        return Result::Failed;
    }

    // A grid wider than an upright page's text turns the page; the columns
    // keep the grid's proportions and shrink to fit when still too wide.
    int gridWidth = 0;
    for (const Column& c : grid.columns)
        gridWidth += std::max(c.width, 20) * 15;
    const bool landscape = gridWidth > A4Short - 2 * PageMargin;
    const int pageW = landscape ? A4Long : A4Short;
    const int pageH = landscape ? A4Short : A4Long;
    const int textWidth = pageW - 2 * PageMargin;
    const double scale = gridWidth > textWidth ? double(textWidth) / gridWidth : 1.0;
    QVector<int> twips;
    int tableWidth = 0;
    for (const Column& c : grid.columns) {
        twips << static_cast<int>(std::max(c.width, 20) * 15 * scale);
        tableWidth += twips.constLast();
    }

    QByteArray chunk;
    chunk.reserve(1 << 16);
    bool writeOk = true;
    const auto flush = [&](bool force) {
        if (chunk.size() >= (1 << 16) || (force && !chunk.isEmpty())) {
            writeOk = writeOk && body.write(chunk) == chunk.size();
            chunk.clear();
        }
        return writeOk;
    };
    enum class Look
    {
        Caption,
        Body,
        Total,
    };
    const auto cell = [&](int c, const QString& text, Look look) {
        chunk += "<w:tc><w:tcPr><w:tcW w:w=\"" + QByteArray::number(twips.at(c)) + "\" w:type=\"dxa\"/>";
        if (look == Look::Caption)
            chunk += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"EEF2F6\"/>";
        else if (look == Look::Total)
            chunk += "<w:tcBorders><w:top w:val=\"single\" w:sz=\"12\" w:space=\"0\" w:color=\"52606D\"/>"
                     "</w:tcBorders>";
        chunk += "<w:vAlign w:val=\"center\"/></w:tcPr><w:p><w:pPr><w:jc w:val=\"";
        chunk += look == Look::Caption ? "center" : jcOf(grid.columns.at(c).alignment);
        chunk += "\"/></w:pPr>";
        if (!text.isEmpty()) {
            chunk += look != Look::Body ? "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">"
                                        : "<w:r><w:t xml:space=\"preserve\">";
            // Tabs and line breaks are elements of their own in a run.
            QString escaped = xmlEscape(text);
            escaped.replace(QLatin1Char('\t'), QStringLiteral("</w:t><w:tab/><w:t xml:space=\"preserve\">"));
            escaped.replace(QLatin1Char('\n'), QStringLiteral("</w:t><w:br/><w:t xml:space=\"preserve\">"));
            chunk += escaped.toUtf8();
            chunk += "</w:t></w:r>";
        }
        chunk += "</w:p></w:tc>";
    };

    chunk += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
             "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>";
    chunk += "<w:p><w:pPr><w:pStyle w:val=\"Title\"/></w:pPr><w:r><w:t xml:space=\"preserve\">" +
             xmlEscape(grid.title).toUtf8() + "</w:t></w:r></w:p>";
    chunk +=
        "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"" + QByteArray::number(tableWidth) +
        "\" w:type=\"dxa\"/><w:jc w:val=\"center\"/><w:tblLayout w:type=\"fixed\"/>"
        "<w:tblLook w:val=\"04A0\" w:firstRow=\"1\" w:lastRow=\"0\" w:firstColumn=\"0\" w:lastColumn=\"0\" "
        "w:noHBand=\"1\" w:noVBand=\"1\"/></w:tblPr><w:tblGrid>";
    for (int w : twips)
        chunk += "<w:gridCol w:w=\"" + QByteArray::number(w) + "\"/>";
    chunk += "</w:tblGrid>";
    // The caption row repeats at the top of every page.
    chunk += "<w:tr><w:trPr><w:cantSplit/><w:tblHeader/></w:trPr>";
    for (int c = 0; c < grid.columns.size(); ++c)
        cell(c, grid.columns.at(c).caption, Look::Caption);
    chunk += "</w:tr>";

    const int columns = static_cast<int>(grid.columns.size());
    qint64 row = -1;
    const Result result = streamRows(
        grid, progress,
        [&](const QStringList& cells) {
            const Look look = ++row == grid.totalRow ? Look::Total : Look::Body;
            chunk += "<w:tr><w:trPr><w:cantSplit/></w:trPr>";
            for (int c = 0; c < columns; ++c)
                cell(c, c < cells.size() ? cells.at(c) : QString(), look);
            chunk += "</w:tr>";
            return flush(false);
        },
        error);
    if (result != Result::Written)
        return result;

    chunk += "</w:tbl><w:p/><w:sectPr><w:pgSz w:w=\"" + QByteArray::number(pageW) + "\" w:h=\"" +
             QByteArray::number(pageH) + "\"" + (landscape ? " w:orient=\"landscape\"" : "") +
             "/><w:pgMar w:top=\"" + QByteArray::number(PageMargin) + "\" w:right=\"" +
             QByteArray::number(PageMargin) + "\" w:bottom=\"" + QByteArray::number(PageMargin) +
             "\" w:left=\"" + QByteArray::number(PageMargin) +
             "\" w:header=\"567\" w:footer=\"567\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
    if (!flush(true) || !body.flush()) {
        *error = QStringLiteral("无法写入临时文件：%1").arg(ErrorText::ErrnoReason(errno));
        return Result::Failed;
    }

    int zipError = 0;
    zip_t* archive = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &zipError);
    if (!archive) {
        zip_error_t e;
        zip_error_init_with_code(&e, zipError);
        *error = QStringLiteral("无法创建Word文件（%1）").arg(QString::fromLocal8Bit(zip_error_strerror(&e)));
        zip_error_fini(&e);
        return Result::Failed;
    }
    // Buffers handed to libzip must live until the archive is closed.
    std::list<QByteArray> parts;
    const auto addBuffer = [&](const char* name, QByteArray data) {
        parts.push_back(std::move(data));
        zip_source_t* source = zip_source_buffer(archive, parts.back().constData(),
                                                 static_cast<zip_uint64_t>(parts.back().size()), 0);
        if (!source)
            return false;
        if (zip_file_add(archive, name, source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            return false;
        }
        return true;
    };
    bool added =
        addBuffer("[Content_Types].xml", ContentTypes) && addBuffer("_rels/.rels", PackageRels) &&
        addBuffer("docProps/core.xml", corePart(grid.title)) && addBuffer("docProps/app.xml", AppPart) &&
        addBuffer("word/_rels/document.xml.rels", DocumentRels) && addBuffer("word/styles.xml", Styles);
    if (added) {
        zip_source_t* source = zip_source_file(archive, QFile::encodeName(body.fileName()).constData(), 0, 0);
        added = source && zip_file_add(archive, "word/document.xml", source, ZIP_FL_OVERWRITE) >= 0;
        if (source && !added)
            zip_source_free(source);
    }
    if (!added) {
        *error = QStringLiteral("生成Word文件出错（%1）").arg(QString::fromLocal8Bit(zip_strerror(archive)));
        zip_discard(archive);
        return Result::Failed;
    }
    if (zip_close(archive) != 0) {
        *error = QStringLiteral("生成Word文件出错（%1）").arg(QString::fromLocal8Bit(zip_strerror(archive)));
        zip_discard(archive);
        return Result::Failed;
    }
    return Result::Written;
}

// ---- .html -------------------------------------------------------------------

const char* classOf(Qt::Alignment alignment, bool total)
{
    const Qt::Alignment h = alignment & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignHCenter)
        return total ? " class=\"c t\"" : " class=\"c\"";
    if (h & Qt::AlignRight)
        return total ? " class=\"r t\"" : " class=\"r\"";
    return total ? " class=\"t\"" : "";
}

Result writeHtml(const QString& file, const Grid& grid, StatProgress* progress, QString* error)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = ErrorText::ErrnoReason(errno);
        return Result::Failed;
    }
    QByteArray chunk;
    chunk.reserve(1 << 16);
    bool writeOk = true;
    const auto flush = [&](bool force) {
        if (chunk.size() >= (1 << 16) || (force && !chunk.isEmpty())) {
            writeOk = writeOk && out.write(chunk) == chunk.size();
            chunk.clear();
        }
        return writeOk;
    };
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
            return flush(false);
        },
        error);
    if (result != Result::Written)
        return result;
    chunk += "</tbody>\n</table>\n</body>\n</html>\n";
    if (!flush(true) || !out.flush()) {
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

} // namespace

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
