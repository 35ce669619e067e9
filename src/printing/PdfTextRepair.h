#pragma once

#include <QByteArray>
#include <QString>

// Qt's PDF writer gives each embedded font a ToUnicode map that names, for
// every glyph, the lowest code point the font draws with it. The CJK fonts
// draw the radicals (U+2E80–U+2FDF) with the glyphs of the ideographs, so
// text copied or searched in our PDFs would read "⻚" for 页, "⻆" for 角 and
// "⼈" for 人. The repair rewrites those maps so that such glyphs read as the
// ideograph again.
namespace PdfTextRepair {

// The repaired file, or `pdf` unchanged when no map needed a repair or the
// file is not laid out as Qt writes it (one classic cross-reference table).
// `changedMaps`, when given, receives the number of maps rewritten.
QByteArray RepairToUnicode(const QByteArray& pdf, int* changedMaps = nullptr);

// The ideograph that the installed face of this PostScript name draws with
// the same glyph as `radical`; 0 when there is none. A face that is not
// installed falls back on the compatibility decomposition of the Kangxi radicals.
char16_t IdeographForRadical(const QString& postScriptName, char16_t radical);

} // namespace PdfTextRepair
