// A TIFF of several pages, which Qt's image writer cannot make: uncompressed 8-bit grey, one strip a page, the
// pages chained in file order, for the tests and benchmarks of the files' pages.
#pragma once

#include <QImage>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace docreg::test {

/// The file's bytes; each page is taken in grey.
inline std::string multiPageTiff(const std::vector<QImage>& pages) {
    std::string out("II*\0", 4);
    auto put16 = [&](uint16_t value) { out.append(reinterpret_cast<const char*>(&value), 2); };
    auto put32 = [&](uint32_t value) { out.append(reinterpret_cast<const char*>(&value), 4); };
    size_t nextDirectory = out.size();
    put32(0);
    for (const QImage& picture : pages) {
        const QImage page = picture.convertToFormat(QImage::Format_Grayscale8);
        const uint32_t pixelsAt = uint32_t(out.size());
        for (int y = 0; y < page.height(); ++y)
            out.append(reinterpret_cast<const char*>(page.constScanLine(y)), size_t(page.width()));
        if (out.size() % 2)
            out.push_back('\0');
        const uint32_t directoryAt = uint32_t(out.size());
        std::memcpy(out.data() + nextDirectory, &directoryAt, 4);
        const uint16_t kShort = 3, kLong = 4;
        // Width, height, bits per sample, no compression, black is zero, the strip, one sample a pixel, rows per
        // strip, the strip's bytes: ascending by tag, as TIFF wants them.
        const std::vector<std::pair<uint16_t, std::pair<uint16_t, uint32_t>>> tags = {
            {256, {kLong, uint32_t(page.width())}},
            {257, {kLong, uint32_t(page.height())}},
            {258, {kShort, 8}},
            {259, {kShort, 1}},
            {262, {kShort, 1}},
            {273, {kLong, pixelsAt}},
            {277, {kShort, 1}},
            {278, {kLong, uint32_t(page.height())}},
            {279, {kLong, uint32_t(page.width()) * uint32_t(page.height())}}};
        put16(uint16_t(tags.size()));
        for (const auto& [tag, value] : tags) {
            put16(tag);
            put16(value.first);
            put32(1);
            if (value.first == kShort) {
                put16(uint16_t(value.second));
                put16(0);
            } else {
                put32(value.second);
            }
        }
        nextDirectory = out.size();
        put32(0);
    }
    return out;
}

} // namespace docreg::test
