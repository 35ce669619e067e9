/*
 * Keeps the printer's horizontal and vertical offsets, in millimetres, in the settings and draws a
 * calibration page to measure them. ParseOffset and FormatOffset are the text forms stored in the
 * ini file, and Stored reads a missing or malformed value as 0. CalibrationPage treats one painter
 * unit as one millimetre. It draws rulers, crosses at known coordinates, instructions quoting the
 * offsets it was printed with, and a bar of known length.
 */
#include "printing/PrintCalibration.h"

#include "core/ConfigKeys.h"
#include "core/IniHelper.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

#include <cmath>

namespace PrintCalibration {

bool ParseOffset(const QString& text, double* mm)
{
    QLocale c = QLocale::c();
    // The C locale with group separators rejected takes only a dot as the decimal mark: "-2.5"
    // passes, while "1,5" and "1,000" fail.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(text.trimmed(), &ok);
    // On failure *mm is left untouched.
    if (!ok || !std::isfinite(value) || std::abs(value) > LimitMm)
        return false;
    *mm = value;
    return true;
}

QString FormatOffset(double mm)
{
    if (mm == 0.0)
        return QStringLiteral("0"); // never "-0"
    // Up to 10 significant digits, without trailing zeros: 1.25 gives "1.25" and 3.0 gives "3".
    return QString::number(mm, 'g', 10);
}

Offsets Stored()
{
    Offsets offsets;
    // ParseOffset leaves the field alone on failure, so the zero is set here.
    if (!ParseOffset(IniHelper::Read(ConfigKeys::PrintOffsetX), &offsets.xMm))
        offsets.xMm = 0.0;
    if (!ParseOffset(IniHelper::Read(ConfigKeys::PrintOffsetY), &offsets.yMm))
        offsets.yMm = 0.0;
    return offsets;
}

bool Save(const Offsets& offsets)
{
    const bool x = IniHelper::Write(ConfigKeys::PrintOffsetX, FormatOffset(offsets.xMm));
    const bool y = IniHelper::Write(ConfigKeys::PrintOffsetY, FormatOffset(offsets.yMm));
    // Both writes are tried, even when the first one fails.
    return x && y;
}

} // namespace PrintCalibration

namespace {

constexpr double CornerInsetMm = 20.0;
constexpr double TextLeftMm = 30.0;

// Text of `sizeMm` height; the font is set in tenths of a millimetre so that
// sizes between whole millimetres are kept.
void DrawText(QPainter& painter, const QPointF& at, const QString& text, double sizeMm,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignBaseline, bool bold = false)
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    // A 2.2 mm size becomes a 22 px font, and the 0.1 scale below brings it back to 2.2 units. A
    // direct qRound(2.2) would give 2.
    font.setPixelSize(qRound(sizeMm * 10));
    font.setBold(bold);
    // Without hinting, the metrics scale evenly with the size.
    font.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    double x = 0;
    // The anchor is at the text's left edge by default; AlignHCenter is tested before AlignRight.
    if (align & Qt::AlignHCenter)
        x = -width / 2;
    else if (align & Qt::AlignRight)
        x = -width;
    double y = 0;
    // AlignTop moves the baseline down by the ascent, and AlignVCenter centres the box between
    // ascent and descent. Otherwise the baseline sits at the anchor.
    if (align & Qt::AlignTop)
        y = metrics.ascent();
    else if (align & Qt::AlignVCenter)
        y = (metrics.ascent() - metrics.descent()) / 2;
    painter.save();
    painter.translate(at);
    painter.scale(0.1, 0.1);
    painter.setFont(font);
    painter.drawText(QPointF(x, y), text);
    painter.restore();
}

QString Millimetres(double mm)
{
    // Whole values get no decimals: 20 gives "20" and 148.5 gives "148.5".
    return QString::number(mm, 'f', std::round(mm) == mm ? 0 : 1);
}

QString Signed(double mm)
{
    // Only positive values get a "+" sign: 1.5 gives "+1.5", -0.5 gives "-0.5" and 0 gives "0.0".
    return (mm > 0 ? QStringLiteral("+") : QString()) + QString::number(mm, 'f', 1);
}

void DrawRulers(QPainter& painter, const QSizeF& paper)
{
    painter.setPen(QPen(Qt::black, 0.15, Qt::SolidLine, Qt::FlatCap));
    // Ticks are 5 mm long every 10 mm, 3.5 mm every 5 mm and 2 mm elsewhere. Labels skip 0 and any
    // mark within 3 mm of the far edge.
    auto tick = [](int mm) { return mm % 10 == 0 ? 5.0 : mm % 5 == 0 ? 3.5 : 2.0; };
    for (int mm = 0; mm <= int(paper.width()); ++mm) {
        painter.drawLine(QPointF(mm, 0), QPointF(mm, tick(mm)));
        if (mm % 10 == 0 && mm > 0 && mm + 3 < paper.width())
            DrawText(painter, QPointF(mm, 5.6), QString::number(mm), 2.2, Qt::AlignHCenter | Qt::AlignTop);
    }
    for (int mm = 0; mm <= int(paper.height()); ++mm) {
        painter.drawLine(QPointF(0, mm), QPointF(tick(mm), mm));
        if (mm % 10 == 0 && mm > 0 && mm + 3 < paper.height())
            DrawText(painter, QPointF(5.8, mm), QString::number(mm), 2.2, Qt::AlignLeft | Qt::AlignVCenter);
    }
}

} // namespace

CalibrationPage::CalibrationPage(const QSizeF& paperMm, const PrintCalibration::Offsets& printedWith)
    : m_paper(paperMm), m_printedWith(printedWith)
{
}

QList<CalibrationPage::Cross> CalibrationPage::crosses() const
{
    const double left = CornerInsetMm;
    const double top = CornerInsetMm;
    // The right and bottom crosses are rounded to whole millimetres; A4 (210 × 297) gives 190 and
    // 277.
    const double right = std::round(m_paper.width() - CornerInsetMm);
    const double bottom = std::round(m_paper.height() - CornerInsetMm);
    QList<Cross> list = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    // On a short page the centre holds the text.
    if (m_paper.width() >= 150 && m_paper.height() >= 150)
        list.append({std::round(m_paper.width() / 2), std::round(m_paper.height() / 2)});
    return list;
}

void CalibrationPage::drawPage(QPainter& painter, int) const
{
    painter.fillRect(QRectF(QPointF(0, 0), m_paper), Qt::white);
    DrawRulers(painter, m_paper);

    for (const Cross& c : crosses()) {
        const QPointF centre(c.xMm, c.yMm);
        painter.setPen(QPen(Qt::black, 0.2, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(centre - QPointF(6, 0), centre + QPointF(6, 0));
        painter.drawLine(centre - QPointF(0, 6), centre + QPointF(0, 6));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, 2.0, 2.0);
        // Labels stand away from the rulers and the text: above the upper
        // crosses, below the lower ones, inward from the right-hand ones.
        const bool upper = c.yMm < m_paper.height() / 2;
        // The extra millimetre keeps the centre cross, at half the width rounded, on the left-hand
        // side.
        const bool rightHand = c.xMm > m_paper.width() / 2 + 1;
        const QPointF at = centre + QPointF(rightHand ? -2.5 : 2.5, upper ? -2.5 : 2.5);
        const Qt::Alignment align =
            (rightHand ? Qt::AlignRight : Qt::AlignLeft) | (upper ? Qt::AlignBaseline : Qt::AlignTop);
        DrawText(painter, at, QStringLiteral("(%1, %2)").arg(Millimetres(c.xMm), Millimetres(c.yMm)), 2.5,
                 align);
    }

    // A line of known length, shortened on narrow paper.
    const double length = std::min(100.0, std::floor((m_paper.width() - TextLeftMm - 25) / 10) * 10);
    // On tall paper the text starts 15 mm below the centre, clear of the centre cross; otherwise
    // it starts at 30 mm.
    const double top = m_paper.height() >= 150 ? m_paper.height() / 2 + 15 : 30;
    DrawText(painter, QPointF(TextLeftMm, top), QStringLiteral("打印校准页"), 6,
             Qt::AlignLeft | Qt::AlignBaseline, true);
    const QStringList lines = {
        QStringLiteral("纸张 %1 × %2 mm，打印偏移：水平 %3 mm，垂直 %4 mm")
            .arg(Millimetres(m_paper.width()), Millimetres(m_paper.height()), Signed(m_printedWith.xMm),
                 Signed(m_printedWith.yMm)),
        QStringLiteral("1. 用直尺量出每个十字中心到纸张左边、上边的距离，与十字旁的坐标比较。"),
        QStringLiteral("2. 新偏移 = 当前偏移 + 坐标 − 实测距离（水平为正向右移，垂直为正向下移）。"),
        QStringLiteral("3. 在“打印设置 → 打印校准”中填入新偏移并保存，再打印一张核对。"),
        QStringLiteral("边上的刻度每格 1 mm；下面的线段应长 %1 mm，可用来检查打印比例。").arg(length),
    };
    // The lines are 5.5 mm apart, starting 8 mm below the title's baseline.
    for (int i = 0; i < lines.size(); ++i)
        DrawText(painter, QPointF(TextLeftMm, top + 8 + 5.5 * i), lines.at(i), 3.2);

    // The bar sits 2 mm below the slot the next line would take.
    const double barY = top + 8 + 5.5 * lines.size() + 2;
    if (length >= 10) {
        painter.setPen(QPen(Qt::black, 0.2, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(TextLeftMm, barY), QPointF(TextLeftMm + length, barY));
        painter.drawLine(QPointF(TextLeftMm, barY - 1.5), QPointF(TextLeftMm, barY + 1.5));
        painter.drawLine(QPointF(TextLeftMm + length, barY - 1.5), QPointF(TextLeftMm + length, barY + 1.5));
        DrawText(painter, QPointF(TextLeftMm + length + 3, barY), QStringLiteral("%1 mm").arg(length), 3.2,
                 Qt::AlignLeft | Qt::AlignVCenter);
    }
}
