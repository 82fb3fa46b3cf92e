// Tesseract fed with a page's 8-bit pixels.
#include "capture/TextRecognition.h"

#include "db/Text.h"

#include <tesseract/baseapi.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace docreg {
namespace {

constexpr const char* kLanguages = "rus+eng";

tesseract::TessBaseAPI& recogniser() {
    // Loading the language data takes most of a second: once per thread, kept for the pages after.
    thread_local std::unique_ptr<tesseract::TessBaseAPI> api;
    if (!api) {
        auto made = std::make_unique<tesseract::TessBaseAPI>();
        if (made->Init(nullptr, kLanguages) != 0)
            throw std::runtime_error("Распознавание текста недоступно: не установлены данные Tesseract для русского и "
                                     "английского языков (пакеты tesseract-ocr-rus и tesseract-ocr-eng).");
        api = std::move(made);
    }
    return *api;
}

} // namespace

std::string recognisedText(const PageImage& page) {
    if (page.isNull())
        return {};
    if (page.pixels.size() < page.bytesPerLine() * static_cast<size_t>(page.height))
        throw std::invalid_argument("A page of " + std::to_string(page.width) + "×" + std::to_string(page.height) +
                                    " pixels holds only " + std::to_string(page.pixels.size()) + " bytes");
    tesseract::TessBaseAPI& api = recogniser();
    api.SetImage(page.pixels.data(), page.width, page.height, page.bytesPerPixel(),
                 static_cast<int>(page.bytesPerLine()));
    api.SetSourceResolution(300);
    std::unique_ptr<char[]> text(api.GetUTF8Text());
    api.Clear();
    // Tesseract ends a page with a blank line.
    return text ? std::string(trim(text.get())) : std::string();
}

} // namespace docreg
