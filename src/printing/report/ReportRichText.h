#pragma once

// Memos with AllowHTMLTags: a handful of tags give parts of the text their
// own weight, slant, lines and colour. Only these are read; everything else,
// any other tag included, is text. The text never goes near a rich text
// engine: templates and data are hostile, and a tag that loads something
// (a picture, a style sheet) must print as the characters it is.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>

namespace report {

// What a part of a text looks like beyond the memo's own font.
struct TextFormat
{
    int fontStyle = 0; // FontSpec bits
    QColor color;      // invalid: the memo's colour
    bool operator==(const TextFormat&) const = default;
};

// Characters [from, to) of the plain text have `format`.
struct TextRun
{
    qsizetype from = 0, to = 0;
    TextFormat format;
    bool operator==(const TextRun&) const = default;
};

struct RichText
{
    QString text;        // tags read, <br> a line break, entities decoded
    QList<TextRun> runs; // in order, covering the text, neighbours differ
};

// Reads <b> <i> <u> <s> <font color=…> <br> and their closing tags over the
// memo's own font style `base`. An unclosed tag holds to the end; a closing
// tag with nothing open is dropped. The entities &lt; &gt; &amp; &quot; are
// decoded, any other & is text. Linear in the length of the source.
RichText ParseTextTags(QStringView source, int base = 0);

} // namespace report
