// Pages scanned through SANE, the scanner interface of the desktop: the devices there are, and one page from one
// of them at a chosen resolution, in grey or in colour.
#pragma once

#include "capture/PageImage.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace docreg {

struct ScanDevice {
    std::string name;        ///< SANE's name, as the settings remember it ("test:0", "epson2:libusb:001:004")
    std::string description; ///< vendor and model (UTF-8), as the clerk chooses it
};

struct ScanSettings {
    std::string device;
    int dotsPerInch = 300;
    bool colour = false;
};

/// SANE is called from one thread at a time: the caller keeps every call on its worker. Errors are exceptions
/// naming what failed, in the clerk's words.
class SaneScanner {
public:
    /// The scanners SANE finds now (local ones only: no scanner on the network is asked).
    static std::vector<ScanDevice> devices();
    /// Scans one page, in grey or in colour as asked (line art comes as grey). `progress` gets the share read so
    /// far, 0 to 100; a `cancel` set meanwhile drops the page (read to its end, as the backend needs) and returns a
    /// null page.
    static PageImage scanPage(const ScanSettings& settings, const std::function<void(int)>& progress,
                              const std::atomic<bool>& cancel);
};

} // namespace docreg
