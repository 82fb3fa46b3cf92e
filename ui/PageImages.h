// Pages between Qt's images and the raw pixel buffers that scanning gives and recognition takes.
#pragma once

#include "capture/PageImage.h"

#include <QImage>

namespace docreg {

/// The page as Qt's image, its pixels copied.
QImage toQImage(const PageImage& page);
/// The picture's pixels in grey, as recognition reads them; a null page for a null picture.
PageImage greyPageOf(const QImage& picture);

} // namespace docreg
