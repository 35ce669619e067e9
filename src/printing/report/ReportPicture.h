#pragma once

// Pictures embedded in a template: a picture view's Picture.PropData.
//
// The format stores the picture as the one property of a picture holder, in
// the binary property stream of its toolkit: the property name "Data" as a
// short string (a length byte, then the bytes), the value type "binary"
// (0x0A), a 32-bit little-endian size, and then that many bytes: the
// picture's class name as a short string ("TPngImage", "TJPEGImage",
// "TBitmap" …) followed by what that class writes of itself. A bitmap and a
// JPEG write their size (32 bits) before their bytes; a PNG writes its file
// as it is.

#include <QByteArray>
#include <QImage>
#include <QSizeF>

namespace report {

// The picture of a Picture.PropData in the format's own layout, or in the
// shorter one of earlier files of ours (the class name and the picture,
// without the property around them). Null when no picture can be read.
QImage DecodePictureData(const QByteArray& data);

// How a picture view fills its frame; it decides how many pixels are worth keeping.
enum class PictureFit
{
    OriginalSize, // drawn at its own size (96 pixels an inch): kept as it is
    Stretch,      // stretched to the frame
    KeepAspect,   // scaled into the frame, its proportions kept
};

// Frames print at up to this resolution; more pixels only make the template larger.
inline constexpr double PictureDpi = 300;

// Picture.PropData in the format's own layout for the bytes of a picture
// file shown in a frame of `frameMm`. PNG and JPEG keep their own
// compression (the file's bytes as they are when nothing has to change);
// other kinds become PNG. A picture with more pixels than the frame shows at
// PictureDpi is scaled down to that. Empty when the bytes are no picture.
QByteArray EmbedPictureFile(const QByteArray& fileBytes, const QSizeF& frameMm, PictureFit fit);

// Picture.PropData in the format's own layout for a picture in memory, as PNG.
QByteArray EncodePictureData(const QImage& image);

} // namespace report
