// Text recognised on a scanned page by Tesseract, in Russian and English.
#pragma once

#include "capture/PageImage.h"

#include <string>

namespace docreg {

/// The page's text in UTF-8, without the blank lines around it; empty when nothing was recognised or the page is
/// null. The recogniser is made once per thread, on its first page. An error when Tesseract or its Russian or
/// English data are not installed.
std::string recognisedText(const PageImage& page);

} // namespace docreg
