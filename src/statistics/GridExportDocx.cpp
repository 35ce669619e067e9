// The .docx writer: a WordprocessingML package written through libzip, the
// body streamed into a file of its own and packed at the end.

#include "statistics/GridExportWriters.h"

#include "core/ErrorText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <list>

namespace GridExport {

namespace {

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

} // namespace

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

    ChunkedOutput output(body);
    QByteArray& chunk = output.chunk;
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
            return output.flush(false);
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
    if (!output.flush(true) || !body.flush()) {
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

} // namespace GridExport
