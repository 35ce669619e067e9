#include "printing/report/ReportPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

const QByteArray DataProperty = QByteArrayLiteral("Data");
constexpr char BinaryValue = 0x0A;
const QByteArray PngClass = QByteArrayLiteral("TPngImage");
const QByteArray JpegClass = QByteArrayLiteral("TJPEGImage");

quint32 readUInt32(QByteArrayView bytes)
{
    return quint32(quint8(bytes.at(0))) | (quint32(quint8(bytes.at(1))) << 8) |
           (quint32(quint8(bytes.at(2))) << 16) | (quint32(quint8(bytes.at(3))) << 24);
}

void appendUInt32(QByteArray& out, quint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((value >> shift) & 0xFF));
}

// A short string at the start of `bytes`: its text, and the bytes after it.
bool takeShortString(QByteArrayView& bytes, QByteArrayView* text)
{
    if (bytes.isEmpty())
        return false;
    const qsizetype length = quint8(bytes.at(0));
    if (bytes.size() < 1 + length)
        return false;
    *text = bytes.sliced(1, length);
    bytes = bytes.sliced(1 + length);
    return true;
}

bool isClassName(QByteArrayView name)
{
    if (name.size() < 2 || name.at(0) != 'T')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// The image format a picture class writes; null for one to find out from the bytes.
const char* formatOfClass(QByteArrayView name)
{
    const auto is = [&](const char* candidate) { return name.compare(candidate, Qt::CaseInsensitive) == 0; };
    if (is("TPngImage") || is("TPNGObject") || is("TPNGGraphic"))
        return "PNG";
    if (is("TJPEGImage"))
        return "JPEG";
    if (is("TBitmap"))
        return "BMP";
    if (is("TGIFImage"))
        return "GIF";
    if (is("TIcon"))
        return "ICO";
    return nullptr;
}

QImage load(QByteArrayView bytes, const char* format)
{
    QImage image;
    if (format && image.loadFromData(bytes, format))
        return image;
    image.loadFromData(bytes);
    return image;
}

// What a picture class wrote of itself: its size first for some classes,
// the file as it is for others.
QImage decodeGraphic(QByteArrayView bytes, const char* format)
{
    if (bytes.size() > 4) {
        const quint32 size = readUInt32(bytes);
        if (size > 0 && size <= quint64(bytes.size() - 4)) {
            const QImage image = load(bytes.sliced(4, qsizetype(size)), format);
            if (!image.isNull())
                return image;
        }
    }
    return load(bytes, format);
}

QByteArray wrap(const QByteArray& className, const QByteArray& graphic, bool sized)
{
    QByteArray picture;
    picture.append(char(className.size()));
    picture.append(className);
    if (sized)
        appendUInt32(picture, quint32(graphic.size()));
    picture.append(graphic);
    QByteArray data;
    data.append(char(DataProperty.size()));
    data.append(DataProperty);
    data.append(BinaryValue);
    appendUInt32(data, quint32(picture.size()));
    data.append(picture);
    return data;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (qstrcmp(format, "JPEG") == 0)
        writer.setQuality(90);
    return writer.write(image) ? bytes : QByteArray();
}

// The size a picture of `size` pixels needs to print in the frame at PictureDpi.
QSize neededSize(const QSize& size, const QSizeF& frameMm, PictureFit fit)
{
    if (fit == PictureFit::OriginalSize || size.isEmpty() || !(frameMm.width() > 0) ||
        !(frameMm.height() > 0))
        return size;
    const double wide = frameMm.width() / 25.4 * PictureDpi / size.width();
    const double high = frameMm.height() / 25.4 * PictureDpi / size.height();
    // Stretched, each side fills its side of the frame; kept in proportion,
    // the side that meets the frame first decides.
    const double factor =
        std::min(1.0, fit == PictureFit::Stretch ? std::max(wide, high) : std::min(wide, high));
    return QSize(std::max(1, int(std::ceil(size.width() * factor))),
                 std::max(1, int(std::ceil(size.height() * factor))));
}

} // namespace

QImage DecodePictureData(const QByteArray& data)
{
    QByteArrayView rest(data);
    QByteArrayView name;
    QByteArrayView probe(data);
    if (takeShortString(probe, &name) && name == DataProperty) {
        if (!probe.isEmpty() && probe.at(0) == BinaryValue)
            probe = probe.sliced(1);
        if (probe.size() >= 4) {
            const quint32 size = readUInt32(probe);
            probe = probe.sliced(4);
            rest = probe.first(qsizetype(std::min<quint64>(size, quint64(probe.size()))));
        }
    }
    QByteArrayView graphic = rest;
    if (takeShortString(graphic, &name) && isClassName(name)) {
        const QImage image = decodeGraphic(graphic, formatOfClass(name));
        if (!image.isNull())
            return image;
    }
    return decodeGraphic(rest, nullptr);
}

QByteArray EmbedPictureFile(const QByteArray& fileBytes, const QSizeF& frameMm, PictureFit fit)
{
    QBuffer buffer;
    buffer.setData(fileBytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format().toLower();
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return QByteArray();
    const bool jpeg = format == "jpeg" || format == "jpg";
    const bool asItIs =
        (format == "png" || jpeg) && reader.transformation() == QImageIOHandler::TransformationNone;
    const QSize size = neededSize(image.size(), frameMm, fit);
    if (asItIs && size == image.size())
        return jpeg ? wrap(JpegClass, fileBytes, true) : wrap(PngClass, fileBytes, false);
    const QImage picture =
        size == image.size() ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (jpeg) {
        const QByteArray bytes = encoded(picture, "JPEG");
        return bytes.isEmpty() ? QByteArray() : wrap(JpegClass, bytes, true);
    }
    return EncodePictureData(picture);
}

QByteArray EncodePictureData(const QImage& image)
{
    if (image.isNull())
        return QByteArray();
    const QByteArray bytes = encoded(image, "PNG");
    return bytes.isEmpty() ? QByteArray() : wrap(PngClass, bytes, false);
}

} // namespace report
