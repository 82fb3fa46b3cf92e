// Tesseract fed with a page as 8-bit grey pixels.
#include "ui/TextRecognition.h"

#include <tesseract/baseapi.h>

#include <memory>
#include <stdexcept>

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

QString recognisedText(const QImage& page) {
    if (page.isNull())
        return {};
    QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    tesseract::TessBaseAPI& api = recogniser();
    api.SetImage(grey.constBits(), grey.width(), grey.height(), 1, static_cast<int>(grey.bytesPerLine()));
    api.SetSourceResolution(300);
    std::unique_ptr<char[]> text(api.GetUTF8Text());
    api.Clear();
    return text ? QString::fromUtf8(text.get()).trimmed() : QString();
}

} // namespace docreg
