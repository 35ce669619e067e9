/*
 * Parses the few memo tags into plain text plus runs of formats, in one forward pass. Reader walks
 * the source once. At '<' it looks for a short tag and asks take() whether it is one of ours; at
 * '&' it tries the four entities; any other character, including a rejected tag or entity, is
 * appended as text. take() updates the open-tag state: depth counters for the four styles and a
 * stack of colours. append() stamps each character with the format that state gives and starts a
 * new run only when the format changes.
 */
#include "printing/report/ReportRichText.h"

#include "printing/report/ReportModel.h"

#include <QRegularExpression>

namespace report {

namespace {

// A tag longer than this is not one of ours: its '<' is text, and the search
// for its end never runs far.
constexpr qsizetype MaxTagLength = 64;
// Colours nest this deep; deeper ones are counted, not kept.
constexpr qsizetype MaxColourDepth = 64;

struct Entity
{
    QStringView name;
    QChar c;
};
constexpr Entity Entities[] = {
    {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&amp;", u'&'}, {u"&quot;", u'"'}};

// The colour of a font tag, invalid when `tag` is no font tag we read.
QColor fontColour(QStringView tag)
{
    // The colour value may be double-quoted, single-quoted or bare. The first non-empty group goes
    // to QColor::fromString, so an unknown colour name or empty quotes gives an invalid colour,
    // and the tag is then read as text.
    static const QRegularExpression font(
        QStringLiteral(R"re(^font\s+color\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'=]+))\s*$)re"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = font.match(tag);
    if (!m.hasMatch())
        return {};
    for (int group = 1; group <= 3; ++group) {
        if (m.capturedLength(group) > 0)
            return QColor::fromString(m.capturedView(group).trimmed());
    }
    return {};
}

class Reader
{
public:
    explicit Reader(int base) : m_base(base) {}

    RichText read(QStringView source)
    {
        for (qsizetype i = 0; i < source.size();) {
            const QChar c = source.at(i);
            if (c == u'<') {
                // A '<' with no '>' within MaxTagLength, or with another '<' first, falls through
                // and is appended as text.
                const qsizetype end = tagEnd(source, i);
                if (end > 0 && take(source.sliced(i + 1, end - i - 1))) {
                    i = end + 1;
                    continue;
                }
            } else if (c == u'&') {
                bool decoded = false;
                for (const Entity& e : Entities) {
                    // Only the four listed entities decode. An '&' that matches none, e.g. in
                    // "&nbsp;", is appended as a plain '&', and the rest is read as text.
                    if (source.sliced(i).startsWith(e.name)) {
                        append(e.c);
                        i += e.name.size();
                        decoded = true;
                        break;
                    }
                }
                if (decoded)
                    continue;
            }
            append(c);
            ++i;
        }
        // Moving m_out out leaves this Reader spent; ParseTextTags builds a fresh one for each
        // call.
        return std::move(m_out);
    }

private:
    static qsizetype tagEnd(QStringView source, qsizetype open)
    {
        // The search stops MaxTagLength characters after the '<', so each stray '<' costs bounded
        // work and the whole parse stays linear.
        const qsizetype last = std::min(source.size(), open + MaxTagLength);
        for (qsizetype k = open + 1; k < last; ++k) {
            if (source.at(k) == u'>')
                return k;
            if (source.at(k) == u'<')
                return -1;
        }
        return -1;
    }

    // Reads one tag's inside; false when it is none of ours.
    bool take(QStringView tag)
    {
        static const QRegularExpression lineBreak(QStringLiteral(R"(^br\s*/?$)"),
                                                  QRegularExpression::CaseInsensitiveOption);
        const bool closing = tag.startsWith(u'/');
        const QStringView name = closing ? tag.sliced(1) : tag;
        const int bit = styleBit(name);
        if (bit) {
            // Style tags nest by counting: in "<b><b>x</b>y" the y stays bold. A close at depth 0
            // changes nothing but is still consumed as a tag.
            int& depth = m_depth[indexOf(bit)];
            if (!closing)
                ++depth;
            else if (depth > 0)
                --depth;
            return true;
        }
        // A closing font tag first pays off colours beyond MaxColourDepth that were counted but
        // not kept, and only then pops the latest kept colour.
        if (closing) {
            if (name.compare(u"font", Qt::CaseInsensitive) != 0)
                return false;
            if (m_colourOverflow > 0)
                --m_colourOverflow;
            else if (!m_colours.isEmpty())
                m_colours.removeLast();
            return true;
        }
        // <br>, <br/> and <br /> become a newline, which the layout takes as the end of a
        // paragraph.
        if (lineBreak.match(tag).hasMatch()) {
            append(u'\n');
            return true;
        }
        const QColor colour = fontColour(tag);
        if (!colour.isValid())
            return false;
        if (m_colours.size() < MaxColourDepth)
            m_colours.append(colour);
        else
            ++m_colourOverflow;
        return true;
    }

    static int styleBit(QStringView name)
    {
        // Only the single letters b, i, u and s, in either case, are style tags.
        if (name.size() != 1)
            return 0;
        switch (name.at(0).toLower().unicode()) {
        case u'b':
            return FontSpec::Bold;
        case u'i':
            return FontSpec::Italic;
        case u'u':
            return FontSpec::Underline;
        case u's':
            return FontSpec::StrikeOut;
        default:
            return 0;
        }
    }
    // Maps bits 1, 2 and 4 to slots 0, 1 and 2, and any other bit to 3. current() turns open slot
    // k back into 1 << k, the inverse of this mapping.
    static int indexOf(int bit) { return bit == 1 ? 0 : bit == 2 ? 1 : bit == 4 ? 2 : 3; }

    // The memo's base bits always stay set: tags only add bits, so </b> cannot unbold a bold memo.
    // The colour is the innermost one kept.
    TextFormat current() const
    {
        TextFormat f;
        f.fontStyle = m_base;
        for (int k = 0; k < 4; ++k) {
            if (m_depth[k] > 0)
                f.fontStyle |= 1 << k;
        }
        if (!m_colours.isEmpty())
            f.color = m_colours.last();
        return f;
    }

    void append(QChar c)
    {
        // A new run starts at the current length whenever the last run's format differs. So
        // neighbouring runs always differ, and together the runs cover the whole text.
        const TextFormat f = current();
        if (m_out.runs.isEmpty() || m_out.runs.last().format != f)
            m_out.runs.append({m_out.text.size(), m_out.text.size(), f});
        m_out.text.append(c);
        m_out.runs.last().to = m_out.text.size();
    }

    int m_base = 0;
    int m_depth[4] = {};
    QList<QColor> m_colours;
    qsizetype m_colourOverflow = 0;
    RichText m_out;
};

} // namespace

RichText ParseTextTags(QStringView source, int base)
{
    return Reader(base).read(source);
}

} // namespace report
