#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace TestSupport {

// A picture of the given size, one colour, as the bytes of a file of `format`.
inline QByteArray pictureBytes(int width, int height, const char* format, QColor colour = QColor(200, 30, 40))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline QByteArray pngBytes(int width, int height, QColor colour = QColor(200, 30, 40))
{
    return pictureBytes(width, height, "PNG", colour);
}
inline QByteArray jpegBytes(int width, int height) { return pictureBytes(width, height, "JPEG"); }
inline QByteArray bmpBytes(int width, int height) { return pictureBytes(width, height, "BMP"); }

} // namespace TestSupport
