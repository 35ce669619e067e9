/*
 * Turns a template's barcode type name into a libzint symbology, encodes data with libzint into
 * dark rectangles scaled to module units, and paints those rectangles into a report object's
 * rectangle in millimetres. EncodeBarcode is the only encoding step: BarcodeProblem calls it just
 * to read its error, and DrawBarcode calls it again on every draw before scaling the modules to a
 * frame chosen by rotation and alignment. A linear code's modules are stretched to the full bar
 * height, with its text drawn beneath through DrawItem using a reduced copy of the object's style.
 * A QR code is drawn as a square with no text.
 */
#include "printing/report/ReportBarcode.h"

#include "printing/report/ReportRenderer.h"

#include <QPainter>

#include <zint.h>

#include <algorithm>
#include <memory>

namespace report {

int BarcodeSymbology(const QString& barType)
{
    // Several names share one symbology: the Code 128 variants all give BARCODE_CODE128, and EAN-8
    // and EAN-13 both give BARCODE_EANX, so the data itself decides which EAN is drawn.
    static const std::pair<QLatin1String, int> types[] = {
        {QLatin1String("bcCode128"), BARCODE_CODE128},
        {QLatin1String("bcCode128A"), BARCODE_CODE128},
        {QLatin1String("bcCode128B"), BARCODE_CODE128},
        {QLatin1String("bcCode128C"), BARCODE_CODE128},
        {QLatin1String("bcCode39"), BARCODE_CODE39},
        {QLatin1String("bcCode39Extended"), BARCODE_EXCODE39},
        {QLatin1String("bcCodeEAN8"), BARCODE_EANX},
        {QLatin1String("bcCodeEAN13"), BARCODE_EANX},
        {QLatin1String("bcCodeUPC_A"), BARCODE_UPCA},
        {QLatin1String("bcCode_2_5_interleaved"), BARCODE_C25INTER},
        {QLatin1String("bcCodeQR"), BARCODE_QRCODE},
    };
    // Surrounding blanks are dropped and case is ignored, so " BCCODEQR " matches "bcCodeQR".
    const QString type = barType.trimmed();
    for (const auto& [name, symbology] : types) {
        if (type.compare(name, Qt::CaseInsensitive) == 0)
            return symbology;
    }
    // Zero means this engine cannot draw the type; DrawBarcode and BarcodeProblem both treat a
    // zero symbology as nothing to draw or check.
    return 0;
}

BarcodeSymbol EncodeBarcode(int symbology, const QString& data, bool checksum)
{
    BarcodeSymbol result;
    // Empty data gives a symbol with no modules and no error, which callers read as nothing to
    // draw rather than as a failure.
    if (data.isEmpty())
        return result;
    // The limit counts QString characters before the UTF-8 conversion, so the bytes handed to
    // libzint can be several times as many.
    if (data.size() > MaxBarcodeData) {
        result.error = QStringLiteral("数据超过 %1 个字符").arg(MaxBarcodeData);
        return result;
    }
    // The deleter runs ZBarcode_Delete on every return path below, including the error returns
    // that still read symbol->errtxt.
    const std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol) {
        result.error = QStringLiteral("内存不足");
        return result;
    }
    symbol->symbology = symbology;
    symbol->show_hrt = 0;
    symbol->input_mode = DATA_MODE; // the bytes of UTF-8, as phones read them
    // option_2 = 1 asks libzint for a check digit; it is set only for these three symbologies, and
    // the others are left to their own defaults.
    if (checksum && (symbology == BARCODE_CODE39 || symbology == BARCODE_EXCODE39 ||
                     symbology == BARCODE_C25INTER))
        symbol->option_2 = 1;
    const QByteArray bytes = data.toUtf8();
    const int status = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()), 0);
    // Warnings below ZINT_ERROR are accepted; a missing vector also counts as failure, because the
    // modules are read from it.
    if (status >= ZINT_ERROR || !symbol->vector) {
        result.error = QStringLiteral("“%1”无法编码（%2）").arg(data, QString::fromLatin1(symbol->errtxt));
        return result;
    }
    // In modules from the first bar: the vector output has units of its own
    // and may keep room around the bars.
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    // The union of all rectangles gives the extent of the bars alone, leaving out any room the
    // vector output keeps around them.
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next) {
        minX = std::min<double>(minX, r->x);
        minY = std::min<double>(minY, r->y);
        maxX = std::max<double>(maxX, r->x + r->width);
        maxY = std::max<double>(maxY, r->y + r->height);
    }
    // With no rectangles the minimums stay above the maximums, so an empty vector also fails here,
    // as does a zero module width.
    if (maxX <= minX || maxY <= minY || symbol->width <= 0) {
        result.error = QStringLiteral("“%1”无法编码").arg(data);
        return result;
    }
    // symbol->width is the width in modules, so unit turns vector units into modules: bars
    // spanning 134 vector units in a 67-module symbol give unit 0.5.
    const double unit = symbol->width / (maxX - minX);
    result.twoDimensional = symbology == BARCODE_QRCODE;
    // Height uses the same unit so a 2D code keeps its proportions; for a linear code DrawBarcode
    // ignores each module's height.
    result.size = QSizeF(symbol->width, (maxY - minY) * unit);
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
        result.modules << QRectF((r->x - minX) * unit, (r->y - minY) * unit, r->width * unit, r->height * unit);
    // libzint's text is preferred because it carries any computed check digit; the input data
    // stands in only when libzint gives none.
    result.text = QString::fromUtf8(reinterpret_cast<const char*>(symbol->text));
    if (result.text.isEmpty())
        result.text = data;
    return result;
}

QString BarcodeProblem(const ObjectStyle& style, const QString& data)
{
    // No symbology or no data counts as no problem; DrawBarcode then draws only the fill.
    if (!style.symbology || data.isEmpty())
        return QString();
    // Encodes the data fully to learn whether it can be drawn, then discards the modules.
    return EncodeBarcode(style.symbology, data, style.checksum).error;
}

void DrawBarcode(QPainter& painter, const ObjectStyle& style, const QRectF& rectMm, const QString& data)
{
    // The fill is painted before any check, so an unencodable or empty barcode still shows its
    // background.
    if (style.fill.isValid())
        painter.fillRect(rectMm, style.fill);
    if (!style.symbology || data.isEmpty() || rectMm.width() <= 0 || rectMm.height() <= 0)
        return;
    const BarcodeSymbol symbol = EncodeBarcode(style.symbology, data, style.checksum);
    // An encoding error leaves modules empty, so bad data prints as the fill alone with no message
    // on the page.
    if (symbol.modules.isEmpty() || symbol.size.isEmpty())
        return;

    // The frame in the symbol's own direction.
    const bool turned = style.rotation == 90 || style.rotation == 270;
    // At 90 or 270 degrees the frame's sides swap, so w and h are the width and height of the area
    // the bars are laid out in.
    const double w = turned ? rectMm.height() : rectMm.width();
    const double h = turned ? rectMm.width() : rectMm.height();
    const QTransform outer = painter.worldTransform();
    // From here on, drawing uses coordinates from 0 to w and 0 to h, composed on top of the
    // painter's existing transform, which is put back at the end.
    painter.setWorldTransform(TurnedFrame(rectMm, style.rotation) * outer);

    QRectF bars;
    // The caption keeps the object's font and text colour but drops frame, fill, rotation,
    // wrapping and gaps; the rotation is already in the world transform and the text sits centred
    // straight under the bars.
    ObjectStyle caption = style;
    caption.kind = ItemKind::Text;
    caption.frameSides = 0;
    caption.fill = QColor();
    caption.rotation = 0;
    caption.hAlign = Qt::AlignHCenter;
    caption.vAlign = Qt::AlignTop;
    caption.wordWrap = false;
    caption.gapXMm = caption.gapYMm = 0;
    // The caption strip is 1.25 em tall and 2D codes never get one: emMm 3 reserves 3.75 mm under
    // the bars.
    const double textHeight = style.showText && !symbol.twoDimensional ? caption.emMm * 1.25 : 0;
    if (symbol.twoDimensional) {
        // A QR code takes the largest square that fits, placed horizontally by hAlign and always
        // at the top.
        const double side = std::min(w, h);
        const double left = style.hAlign & Qt::AlignRight     ? w - side
                            : style.hAlign & Qt::AlignHCenter ? (w - side) / 2
                                                              : 0;
        bars = QRectF(left, 0, side, side);
    } else {
        // Natural width is modules times zoom, one module per pixel, converted to millimetres and
        // then clamped to the frame: 67 modules at zoom 2 are 134 px, about 35.5 mm at 96 dpi.
        double width = symbol.size.width() * style.zoom * pxToMm(1);
        width = std::min(width, w);
        const double left = style.hAlign & Qt::AlignRight     ? w - width
                            : style.hAlign & Qt::AlignHCenter ? (w - width) / 2
                                                              : 0;
        // Bars take the height left after the text strip, never below zero; a frame shorter than
        // the strip gives zero-height bars and no caption.
        bars = QRectF(left, 0, width, std::max(0.0, h - textHeight));
    }
    // sx maps module units to millimetres horizontally; a linear code needs no vertical scale
    // because each bar spans bars.height().
    const double sx = bars.width() / symbol.size.width();
    const double sy = symbol.twoDimensional ? bars.height() / symbol.size.height() : 0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const QRectF& m : symbol.modules) {
        // A linear code's bars run the whole height the text leaves.
        const QRectF r = symbol.twoDimensional
                             ? QRectF(bars.left() + m.left() * sx, bars.top() + m.top() * sy, m.width() * sx,
                                      m.height() * sy)
                             : QRectF(bars.left() + m.left() * sx, bars.top(), m.width() * sx, bars.height());
        painter.drawRect(r);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(style.textColor, 0)); // text takes its colour from the pen
    // Text is drawn only when both bars and caption have room, in a strip directly under the bars
    // and exactly as wide.
    if (textHeight > 0 && bars.height() > 0)
        DrawItem(painter, caption, QRectF(bars.left(), bars.bottom(), bars.width(), textHeight), symbol.text);
    // Only the transform is restored; the pen and brush set above stay on the painter for the
    // caller.
    painter.setWorldTransform(outer);
}

} // namespace report
