// Text recognised on a scanned page by Tesseract, in Russian and English.
#pragma once

#include <QImage>
#include <QString>

namespace docreg {

/// The page's text; empty when nothing was recognised. The recogniser is made once per thread, on its first page.
/// An error when Tesseract or its Russian or English data are not installed.
QString recognisedText(const QImage& page);

} // namespace docreg
