#pragma once

// The ToUnicode maps of the fonts Qt's PDF writer embeds: read into the code
// each glyph is drawn with and the text it stands for, and written back.

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

namespace PdfCMap {

// Two-byte codes (the writer's Identity-H fonts) to the text each stands for.
using CodeMap = QMap<quint16, QString>;

// The map of a ToUnicode stream's data; nothing when it holds anything but
// two-byte codes in character and range blocks.
std::optional<CodeMap> ParseToUnicode(const QByteArray& cmap);
// A map as the writer would have written it, empty codes left out.
QByteArray WriteToUnicode(const CodeMap& map);

} // namespace PdfCMap
