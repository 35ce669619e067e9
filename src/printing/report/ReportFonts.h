#pragma once

// Which installed font prints a template's font: the families the template's
// author had on Windows are mapped to what this system has, with the family
// that gives them Chinese characters.

#include <QString>

namespace report {

// The families that carry Chinese characters, the last fallback of every text.
inline const QString SerifCjk = QStringLiteral("Noto Serif CJK SC");
inline const QString SansCjk = QStringLiteral("Noto Sans CJK SC");
inline const QString MonoCjk = QStringLiteral("Noto Sans Mono CJK SC");

// A font of a template on this system.
struct MappedFont
{
    QString family;             // installed family
    QString fallback;           // the family that gives it Chinese characters
    bool vertical = false;      // an "@" font: East Asian characters stand upright in a turned line
    double cellFactor = 1.0;    // line height of the original font, in ems
    double ascentFactor = 0.88; // its baseline below the top of the line, in ems
};
// 宋体/新宋体/SimSun → Noto Serif CJK SC, 黑体 → Noto Sans CJK SC; Arial,
// Times New Roman, Courier New and Arial Narrow → their metric twins
// (Liberation Sans, Serif, Mono, Sans Narrow) with Chinese from Noto CJK;
// installed families stay; "@" names are the same family, vertical.
MappedFont MapFont(const QString& templateFamily);

} // namespace report
