/*
 * Encodes a QImage into a memory buffer with libjpeg, then writes that buffer to the file in one
 * piece. The image is first converted to packed RGB888, whose rows match the three-component
 * JCS_RGB input that the encoder is told to expect. A failure to open, write or close the file
 * gives false and sets error. The encoder's own errors go to jpeg_std_error's handler.
 */
#include "JpegWrite.h"

#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace schema {

bool WriteJpeg(const QImage& image, const QString& path, int quality, QString& error) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // jpeg_mem_dest allocates and grows buffer itself. The buffer is released with free once the
    // file is written.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(rgb.width());
    info.image_height = static_cast<JDIMENSION>(rgb.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // 300 dots per inch: the picture prints on A4 landscape.
    info.density_unit = 1;
    info.X_density = 300;
    info.Y_density = 300;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is non-const, so the const pointer from constScanLine is cast. Rows
        // go in one at a time, from next_scanline 0 to image_height - 1.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);

    bool ok = false;
    if (FILE* file = std::fopen(path.toLocal8Bit().constData(), "wb")) {
        ok = std::fwrite(buffer, 1, size, file) == size;
        // A failed fclose also counts, because buffered bytes can first fail at close.
        ok = std::fclose(file) == 0 && ok;
    }
    std::free(buffer);
    if (!ok) error = QStringLiteral("cannot write ") + path;
    return ok;
}

}  // namespace schema
