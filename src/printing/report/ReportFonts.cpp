/*
 * Maps a template's font family name to an installed family plus line metrics, and caches the
 * result for each name exactly as given. A leading "@" marks the font vertical and is removed
 * before matching, and matching ignores letter case. Latin fonts that have an installed metric
 * twin take that twin's real ascent and descent, read from a raw font at 1000 pixels, with a Noto
 * CJK family as fallback. Otherwise fixed lists choose a Noto CJK family and preset factors. A
 * family that is installed under its own name is kept, and anything else becomes the serif CJK
 * family.
 */
#include "printing/report/ReportFonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QRawFont>
#include <QStringList>

namespace report {

MappedFont MapFont(const QString& templateFamily)
{
    // Keyed by the untrimmed name, so " Arial" and "Arial" are separate entries, each worked out
    // once.
    static QHash<QString, MappedFont> cache;
    const auto cached = cache.constFind(templateFamily);
    if (cached != cache.constEnd())
        return *cached;

    MappedFont mapped;
    QString name = templateFamily.trimmed();
    if (name.startsWith(QLatin1Char('@'))) {
        mapped.vertical = true;
        name = name.mid(1).trimmed();
    }
    // The lowercase key serves every comparison below, while name keeps its case for hasFamily and
    // for the family that is returned.
    const QString key = name.toLower();

    // Latin fonts with a metric twin: the same advances, so that labels are
    // as wide as the template's author saw them; Chinese comes from Noto CJK.
    struct Twin
    {
        QLatin1String name, family;
        const QString& fallback;
    };
    static const Twin twins[] = {
        {QLatin1String("arial"), QLatin1String("Liberation Sans"), SansCjk},
        {QLatin1String("helvetica"), QLatin1String("Liberation Sans"), SansCjk},
        {QLatin1String("arial narrow"), QLatin1String("Liberation Sans Narrow"), SansCjk},
        {QLatin1String("times new roman"), QLatin1String("Liberation Serif"), SerifCjk},
        {QLatin1String("courier new"), QLatin1String("Liberation Mono"), MonoCjk},
        {QLatin1String("courier"), QLatin1String("Liberation Mono"), MonoCjk},
    };
    for (const Twin& twin : twins) {
        if (key != twin.name)
            continue;
        QFont font;
        font.setFamilies({twin.family});
        // At 1000 pixels without hinting, the raw metrics divided by 1000 are ems that are not
        // rounded to the pixel grid. An ascent of 900 and a descent of 200 give an ascentFactor of
        // 0.9 and a cellFactor of 1.1.
        font.setPixelSize(1000);
        font.setHintingPreference(QFont::PreferNoHinting);
        const QRawFont raw = QRawFont::fromFont(font);
        // fromFont falls back to some other family when the twin is missing, so the name check
        // catches that. The lists below then handle the name.
        if (!raw.isValid() || raw.familyName() != twin.family)
            break; // not installed: drawn as below
        mapped.family = twin.family;
        mapped.fallback = twin.fallback;
        mapped.ascentFactor = raw.ascent() / 1000;
        mapped.cellFactor = (raw.ascent() + raw.descent()) / 1000;
        cache.insert(templateFamily, mapped);
        return mapped;
    }

    static const QStringList serif = {
        QStringLiteral("宋体"),
        QStringLiteral("新宋体"),
        QStringLiteral("simsun"),
        QStringLiteral("nsimsun"),
        QStringLiteral("仿宋"),
        QStringLiteral("仿宋_gb2312"),
        QStringLiteral("fangsong"),
        QStringLiteral("楷体"),
        QStringLiteral("楷体_gb2312"),
        QStringLiteral("kaiti"),
        QStringLiteral("mingliu"),
        QStringLiteral("pmingliu"),
        QStringLiteral("times new roman"),
        QStringLiteral("宋体-方正超大字符集"),
        QStringLiteral("华文宋体"),
        QStringLiteral("华文仿宋"),
        QStringLiteral("华文楷体"),
        QStringLiteral("stsong"),
    };
    static const QStringList sans = {
        QStringLiteral("黑体"),     QStringLiteral("simhei"),
        QStringLiteral("微软雅黑"), QStringLiteral("microsoft yahei"),
        QStringLiteral("等线"),     QStringLiteral("dengxian"),
        QStringLiteral("幼圆"),     QStringLiteral("华文细黑"),
        QStringLiteral("华文黑体"),
    };
    static const QStringList latinSans = {
        QStringLiteral("arial"),         QStringLiteral("tahoma"),
        QStringLiteral("verdana"),       QStringLiteral("helvetica"),
        QStringLiteral("ms sans serif"), QStringLiteral("segoe ui"),
        QStringLiteral("calibri"),       QStringLiteral("microsoft sans serif"),
        QStringLiteral("arial narrow"),
    };
    // The chain checks serif before the Latin lists, so "times new roman" is served here with the
    // Latin factors set inside.
    if (serif.contains(key)) {
        mapped.family = SerifCjk;
        if (key == QLatin1String("times new roman")) {
            mapped.cellFactor = 1.15;
            mapped.ascentFactor = 0.92;
        }
    } else if (sans.contains(key)) {
        // Keeps the struct's default factors (1.0 and 0.88). Only the twin branch sets a fallback.
        mapped.family = SansCjk;
    } else if (latinSans.contains(key)) {
        // One family for Latin and Chinese alike: a shop's Arial memo often holds Chinese.
        mapped.family = SansCjk;
        mapped.cellFactor = 1.15;
        mapped.ascentFactor = 0.92;
    } else if (key == QLatin1String("courier new") || key == QLatin1String("courier")) {
        mapped.family = MonoCjk;
        mapped.cellFactor = 1.15;
        mapped.ascentFactor = 0.9;
    } else if (!name.isEmpty() && QFontDatabase::hasFamily(name)) {
        mapped.family = name;
        mapped.cellFactor = 1.15;
        mapped.ascentFactor = 0.92;
    } else {
        // Unknown and empty names fall back to the serif CJK family with default factors.
        mapped.family = SerifCjk;
    }
    cache.insert(templateFamily, mapped);
    return mapped;
}

} // namespace report
