// Copying pixels row by row, Qt's rows being padded and the buffers' not.
#include "ui/PageImages.h"

#include <cstring>

namespace docreg {

// Converts pages to and from QImage, in three bytes a pixel for colour and one for grey, with a
// null input giving a null result either way.
QImage toQImage(const PageImage& page) {
    if (page.isNull())
        return {};
    QImage image(page.width, page.height, page.colour ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    for (int y = 0; y < page.height; ++y)
        std::memcpy(image.scanLine(y), page.pixels.data() + size_t(y) * page.bytesPerLine(), page.bytesPerLine());
    return image;
}

PageImage greyPageOf(const QImage& picture) {
    if (picture.isNull())
        return {};
    QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    PageImage page{grey.width(), grey.height(), false, {}};
    // The buffer gets its full size first, since the copies below write straight into it and do
    // not grow it.
    page.pixels.resize(page.bytesPerLine() * size_t(page.height));
    for (int y = 0; y < page.height; ++y)
        std::memcpy(page.pixels.data() + size_t(y) * page.bytesPerLine(), grey.constScanLine(y), page.bytesPerLine());
    return page;
}

} // namespace docreg
