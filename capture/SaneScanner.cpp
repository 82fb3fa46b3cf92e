// SANE's C interface: the library set up once, a device opened for each page, its options set by name.
#include "capture/SaneScanner.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace docreg {
namespace {

// Returns the exception instead of throwing it, so each caller writes its own `throw`; the text
// after the colon is SANE's message for the status.
std::runtime_error scanError(const std::string& what, SANE_Status status) {
    return std::runtime_error(what + ": " + sane_strstatus(status));
}

/// sane_init once for the process; sane_exit when it ends.
void initialiseSane() {
    struct Library {
        Library() {
            SANE_Int version = 0;
            SANE_Status status = sane_init(&version, nullptr);
            if (status != SANE_STATUS_GOOD)
                throw scanError("Сканирование недоступно", status);
        }
        ~Library() { sane_exit(); }
    };
    // Built on the first call. When the constructor throws, the static stays unbuilt: the next
    // call tries sane_init again, and no sane_exit runs for the failed one.
    static Library library;
}

using Device = std::unique_ptr<void, void (*)(SANE_Handle)>;

Device openDevice(const std::string& name) {
    SANE_Handle handle = nullptr;
    SANE_Status status = sane_open(name.c_str(), &handle);
    if (status != SANE_STATUS_GOOD)
        throw scanError("Не удалось открыть сканер " + name, status);
    // From here the handle closes itself on every way out of the caller, exceptions included.
    return Device(handle, &sane_close);
}

/// Sets the option of that name where the device has it and lets it be set; a word value (integer or fixed).
void setNumber(SANE_Handle device, const char* option, double value) {
    // Option 0 holds the number of options, so the search starts at 1; a null descriptor marks the
    // end, and a device without the option keeps its own setting.
    for (SANE_Int index = 1;; ++index) {
        const SANE_Option_Descriptor* descriptor = sane_get_option_descriptor(device, index);
        if (!descriptor)
            return;
        if (!descriptor->name || std::strcmp(descriptor->name, option) != 0 ||
            !SANE_OPTION_IS_ACTIVE(descriptor->cap) || !SANE_OPTION_IS_SETTABLE(descriptor->cap))
            continue;
        // Fixed options take 16.16 numbers: 300 is sent as 300 × 65536 = 19660800, to an integer
        // option as plain 300.
        SANE_Word word = descriptor->type == SANE_TYPE_FIXED ? SANE_FIX(value) : static_cast<SANE_Word>(value);
        sane_control_option(device, index, SANE_ACTION_SET_VALUE, &word, nullptr);
        return;
    }
}

void setText(SANE_Handle device, const char* option, const char* value) {
    for (SANE_Int index = 1;; ++index) {
        const SANE_Option_Descriptor* descriptor = sane_get_option_descriptor(device, index);
        if (!descriptor)
            return;
        if (!descriptor->name || std::strcmp(descriptor->name, option) != 0 || descriptor->type != SANE_TYPE_STRING ||
            !SANE_OPTION_IS_SETTABLE(descriptor->cap))
            continue;
        // The backend may write the value it really took back into the buffer, up to the option's
        // size, so the buffer is at least that long. The zero fill also ends the string, since
        // memcpy brings no terminator.
        std::string buffer(static_cast<size_t>(std::max<SANE_Int>(descriptor->size, SANE_Int(std::strlen(value) + 1))),
                           '\0');
        std::memcpy(buffer.data(), value, std::strlen(value));
        sane_control_option(device, index, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
        return;
    }
}

// `data` must hold at least `lines` full lines of `bytes_per_line`. Colour follows the format the
// device delivered, not the one asked for.
PageImage imageOf(const SANE_Parameters& parameters, const std::string& data, int lines) {
    PageImage image{parameters.pixels_per_line, lines, parameters.format == SANE_FRAME_RGB, {}};
    const size_t lineBytes = size_t(parameters.bytes_per_line);
    if (parameters.depth == 8 && (parameters.format == SANE_FRAME_GRAY || parameters.format == SANE_FRAME_RGB)) {
        image.pixels.resize(image.bytesPerLine() * size_t(lines));
        // Copied line by line because a device may pad its lines and PageImage has no padding: of
        // a 3004-byte line for 1001 colour pixels, 3003 bytes are kept.
        for (int y = 0; y < lines; ++y)
            std::memcpy(image.pixels.data() + size_t(y) * image.bytesPerLine(), data.data() + size_t(y) * lineBytes,
                        image.bytesPerLine());
        return image;
    }
    if (parameters.depth == 1 && parameters.format == SANE_FRAME_GRAY) {
        // SANE's line art marks black with 1, eight pixels a byte from the high bit: read into grey.
        image.pixels.resize(image.bytesPerLine() * size_t(lines));
        for (int y = 0; y < lines; ++y) {
            const auto* line = reinterpret_cast<const unsigned char*>(data.data()) + size_t(y) * lineBytes;
            unsigned char* out = image.pixels.data() + size_t(y) * image.bytesPerLine();
            // Pixel 10, for example, is in byte 1, shifted right by 7 - 2 = 5.
            for (int x = 0; x < image.width; ++x)
                out[x] = (line[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
        }
        return image;
    }
    // Reached by 16-bit samples, for one, and by scanners that send red, green and blue as
    // separate frames.
    throw std::runtime_error("Сканер передаёт изображение в виде, который программа не читает (глубина " +
                             std::to_string(parameters.depth) + " бит).");
}

} // namespace

std::vector<ScanDevice> SaneScanner::devices() {
    initialiseSane();
    const SANE_Device** list = nullptr;
    SANE_Status status = sane_get_devices(&list, SANE_TRUE);
    if (status != SANE_STATUS_GOOD)
        throw scanError("Не удалось найти сканеры", status);
    std::vector<ScanDevice> found;
    // The list ends with a null pointer and belongs to SANE, which may replace it at the next
    // search: the strings are copied out.
    for (const SANE_Device** device = list; device && *device; ++device)
        found.push_back({(*device)->name, std::string((*device)->vendor) + " " + (*device)->model});
    return found;
}

PageImage SaneScanner::scanPage(const ScanSettings& settings, const std::function<void(int)>& progress,
                                const std::atomic<bool>& cancel) {
    initialiseSane();
    Device device = openDevice(settings.device);
    // Mode goes first, since it can change which other options are active; all are set before
    // sane_start.
    setText(device.get(), SANE_NAME_SCAN_MODE,
            settings.colour ? SANE_VALUE_SCAN_MODE_COLOR : SANE_VALUE_SCAN_MODE_GRAY);
    setNumber(device.get(), SANE_NAME_BIT_DEPTH, 8);
    setNumber(device.get(), SANE_NAME_SCAN_RESOLUTION, settings.dotsPerInch);
    SANE_Status status = sane_start(device.get());
    if (status != SANE_STATUS_GOOD)
        throw scanError("Сканер не начал сканирование", status);
    SANE_Parameters parameters;
    // Asked after the start, when the values are exact and no longer an estimate.
    status = sane_get_parameters(device.get(), &parameters);
    if (status != SANE_STATUS_GOOD) {
        sane_cancel(device.get());
        throw scanError("Сканер не сообщил размер страницы", status);
    }
    // SANE gives -1 lines when the length is not known beforehand; `expected` is then 0, and
    // progress reports nothing but the final 100.
    const int64_t expected = parameters.lines > 0 ? int64_t(parameters.lines) * parameters.bytes_per_line : 0;
    std::string data;
    if (expected > 0)
        data.reserve(size_t(expected));
    SANE_Byte buffer[64 * 1024];
    for (;;) {
        if (cancel) {
            // sane_cancel during a pass stops the backend's reader thread asynchronously, which deadlocks the
            // process when the thread is inside malloc at that moment: the page is read to its end and dropped.
            SANE_Int dropped = 0;
            while (sane_read(device.get(), buffer, sizeof buffer, &dropped) == SANE_STATUS_GOOD) {
            }
            sane_cancel(device.get());
            return {};
        }
        SANE_Int read = 0;
        status = sane_read(device.get(), buffer, sizeof buffer, &read);
        if (status == SANE_STATUS_EOF)
            break;
        if (status != SANE_STATUS_GOOD) {
            sane_cancel(device.get());
            throw scanError("Сканирование прервалось", status);
        }
        data.append(reinterpret_cast<const char*>(buffer), size_t(read));
        // In 64 bits because the product outgrows 32: an A4 colour page at 300 dpi is 7440 × 3508
        // = 26099520 bytes, times 100 over 2.6 billion. The cap holds when more arrives than
        // announced.
        if (expected > 0 && progress)
            progress(int(std::min<int64_t>(100, int64_t(data.size()) * 100 / expected)));
    }
    sane_cancel(device.get());
    if (progress)
        progress(100);
    // Height comes from what arrived, not from what was announced. An incomplete last line is
    // dropped: 26000000 bytes at 7440 a line give 3494 lines.
    int lines = parameters.bytes_per_line > 0 ? int(data.size() / size_t(parameters.bytes_per_line)) : 0;
    if (lines == 0)
        throw std::runtime_error("Сканер не передал ни одной строки изображения.");
    return imageOf(parameters, data, lines);
}

} // namespace docreg
