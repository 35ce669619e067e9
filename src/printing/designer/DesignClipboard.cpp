// "复制" and "粘贴": objects copied with the band they came from, pasted
// into a band under new names.

#include "printing/designer/DesignCommands.h"
#include "printing/designer/DesignDocument.h"
#include "printing/designer/DesignNames.h"

#include <QUndoStack>

#include <algorithm>

using report::ObjectRef;
using report::TemplateBand;
using report::TemplateObject;

namespace designer {

namespace {

// What "复制" took: objects with the band they came from. Shared by every
// designer of the session, so copies go from one template to the next.
struct Clipboard
{
    QList<TemplateObject> objects;
    QString bandName;
};

Clipboard& clipboard()
{
    static Clipboard c;
    return c;
}

} // namespace

bool DesignDocument::copySelection()
{
    if (m_selection.isEmpty())
        return false;
    Clipboard& c = clipboard();
    c.objects.clear();
    QList<ObjectRef> refs = m_selection;
    std::sort(refs.begin(), refs.end(), lessRef);
    for (const ObjectRef& ref : refs)
        c.objects << *object(ref);
    c.bandName = page().bands.at(refs.first().band).name();
    return true;
}

bool DesignDocument::canPaste() const
{
    return !clipboard().objects.isEmpty() && !page().bands.isEmpty();
}

bool DesignDocument::paste()
{
    if (!canPaste())
        return false;
    const Clipboard& c = clipboard();
    int band = -1;
    if (!m_selection.isEmpty())
        band = m_selection.first().band;
    else if (m_selectedBand >= 0)
        band = m_selectedBand;
    else if (const TemplateBand* from = page().findBand(c.bandName))
        band = int(from - page().bands.constData());
    else
        band = m_layout.bands.first().band;

    // Copies placed over their originals move a little, so both show.
    bool overlaps = false;
    for (const TemplateObject& copy : c.objects) {
        for (const TemplateObject& there : page().bands.at(band).objects)
            overlaps = overlaps || (there.rectMm() == copy.rectMm() && there.className == copy.className);
    }
    const QPointF shift = overlaps ? QPointF(2, 2) : QPointF();

    QList<StructureCommand::Entry> entries;
    const int first = int(page().bands.at(band).objects.size());
    QStringList given;
    for (const TemplateObject& copy : c.objects) {
        TemplateObject o = copy;
        // Names stay unique also among the copies placed now.
        QString name = uniqueName(m_report, prefixOf(o));
        while (given.contains(name, Qt::CaseInsensitive)) {
            const QString prefix = prefixOf(o);
            name = prefix + QString::number(name.mid(prefix.size()).toInt() + 1);
        }
        given << name;
        o.setName(name);
        const QRectF r = o.rectMm();
        o.setRectMm(clampRect(o, r.translated(shift), QRectF(0, 0, 0, 0), band));
        entries.append({ObjectRef{m_page, band, first + int(entries.size())}, o});
    }
    m_undo->push(new StructureCommand(this, entries, true, QStringLiteral("粘贴")));
    return true;
}

} // namespace designer
