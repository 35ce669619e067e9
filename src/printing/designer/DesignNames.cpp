/*
 * Finds and hands out the names of a report's elements. componentNames gathers every Name
 * attribute in the template, going depth-first through nested XML nodes as well as pages, bands
 * and objects. nameTaken counts matches in that list, and uniqueName numbers a prefix past every
 * match, so both see names on any element, not only on objects. All comparisons ignore letter
 * case.
 */
#include "printing/designer/DesignNames.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>

using report::ObjectRef;
using report::TemplateBand;
using report::TemplateObject;

namespace designer {

QStringList componentNames(const report::ReportTemplate& r)
{
    QStringList names;
    const auto add = [&](const report::Attributes& attributes) {
        if (attributes.contains(u"Name"))
            names << attributes.value(u"Name");
    };
    // A std::function, so the lambda can call itself for each node's children.
    const std::function<void(const QList<report::XmlNode>&)> nodes = [&](const QList<report::XmlNode>& list) {
        for (const report::XmlNode& node : list) {
            add(node.attributes);
            nodes(node.children);
        }
    };
    add(r.attributes);
    nodes(r.nodesBeforePages);
    nodes(r.nodesAfterPages);
    for (const report::TemplatePage& page : r.pages) {
        add(page.attributes);
        nodes(page.otherChildren);
        for (const TemplateBand& band : page.bands) {
            add(band.attributes);
            nodes(band.otherChildren);
            for (const TemplateObject& o : band.objects) {
                add(o.attributes);
                nodes(o.children);
            }
        }
    }
    return names;
}

// Known kinds have fixed prefixes. Other kinds use the class name without a leading Tfrx and a
// trailing View, so TfrxCheckBoxView gives CheckBox, and Object is used when nothing is left.
QString prefixOf(const TemplateObject& object)
{
    switch (object.kind()) {
    case report::ObjectKind::Memo:
        return QStringLiteral("Memo");
    case report::ObjectKind::Picture:
        return QStringLiteral("Picture");
    case report::ObjectKind::Line:
        return QStringLiteral("Line");
    case report::ObjectKind::Shape:
        return QStringLiteral("Shape");
    case report::ObjectKind::Barcode:
        return QStringLiteral("BarCode");
    case report::ObjectKind::Unknown:
        break;
    }
    QString name = object.className;
    if (name.startsWith(QLatin1String("Tfrx")))
        name = name.mid(4);
    if (name.endsWith(QLatin1String("View")))
        name.chop(4);
    return name.isEmpty() ? QStringLiteral("Object") : name;
}

bool nameTaken(const report::ReportTemplate& r, const QString& name, const ObjectRef& except)
{
    const TemplateObject* own = r.object(except);
    // The excepted object's own name counts once if it matches, so it does not block itself:
    // renaming Memo1 to memo1 with no other match gives uses 1 and mine 1.
    const qsizetype mine = own && own->name().compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    const QStringList names = componentNames(r);
    const qsizetype uses = std::count_if(names.cbegin(), names.cend(), [&](const QString& n) {
        return n.compare(name, Qt::CaseInsensitive) == 0;
    });
    return uses > mine;
}

QString uniqueName(const report::ReportTemplate& r, const QString& prefix)
{
    // The digits are taken from the end, so Memo12 splits into Memo and 12. Numbering starts one
    // above the highest match, and the loop keeps counting while a candidate is still taken.
    static const QRegularExpression numbered(QStringLiteral("^(.*?)(\\d+)$"));
    int highest = 0;
    for (const QString& name : componentNames(r)) {
        const QRegularExpressionMatch m = numbered.match(name);
        if (m.hasMatch() && m.captured(1).compare(prefix, Qt::CaseInsensitive) == 0)
            highest = std::max(highest, m.captured(2).toInt());
    }
    QString name;
    do
        name = prefix + QString::number(++highest);
    while (nameTaken(r, name, ObjectRef{}));
    return name;
}

} // namespace designer
