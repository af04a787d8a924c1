#pragma once
// JPEG files written with libjpeg, so the program's own decoder reads exactly what the build made.

#include <QImage>
#include <QString>

namespace schema {

// Writes the image as a baseline RGB JPEG; false with error set when it fails.
bool WriteJpeg(const QImage& image, const QString& path, int quality, QString& error);

}  // namespace schema
