#pragma once

// A PDF file as Qt's writer lays it out: numbered objects one after the
// other, one classic cross-reference table, a trailer. Enough of it is read
// to find an object, its dictionary and its stream, and to write the file
// again with some objects replaced.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace PdfLayout {

struct XrefEntry
{
    qint64 offset = 0;
    int generation = 0;
    bool inUse = false;
};

struct XrefSection
{
    int first = 0;
    QList<XrefEntry> entries;
};

struct PdfObject
{
    int number = 0;
    int generation = 0;
    qsizetype offset = 0;
    qsizetype end = 0; // where the next object (or the table) starts
};

struct PdfFile
{
    QList<XrefSection> sections;
    QList<PdfObject> objects; // by offset
    QHash<int, qsizetype> indexOfNumber;
    qsizetype tableOffset = 0;
    QByteArray trailer; // "trailer" up to "startxref"

    QByteArray body(const QByteArray& pdf, int number) const
    {
        const auto found = indexOfNumber.constFind(number);
        if (found == indexOfNumber.cend())
            return {};
        const PdfObject& o = objects.at(*found);
        return pdf.mid(o.offset, o.end - o.offset);
    }
};

QByteArray ObjectHeader(int number, int generation);
// The layout of the file; nothing when it is not laid out as Qt writes it
// (updated, cross-referenced by a stream, encrypted, or damaged).
std::optional<PdfFile> ReadLayout(const QByteArray& pdf);
// The part of an object before its stream, or the whole object.
QByteArray DictionaryPart(const QByteArray& pdf, const PdfObject& o);
// A name with its #-escapes undone and a subset's tag taken off.
QString DecodeName(const QByteArray& name);
// The data of a stream object, undone from its filter.
std::optional<QByteArray> StreamData(const QByteArray& pdf, const PdfFile& file, const QByteArray& body,
                                     bool* compressed);
std::optional<QByteArray> Deflate(const QByteArray& in);
// The file with the objects of these numbers replaced by whole new objects
// and a cross-reference table to match; empty when it could not be rebuilt.
QByteArray WithObjectsReplaced(const QByteArray& pdf, const PdfFile& file,
                               const QHash<int, QByteArray>& replaced);

} // namespace PdfLayout
