// A ZIP archive written on zlib: small entries deflated at once, and one long entry deflated in pieces by several
// threads while its text is still being made.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <string_view>
#include <vector>

namespace docreg {

/// Entries are written in the order given; every write error is a failWriting naming the file. Entries and the
/// archive stay under 4 GiB (no ZIP64): a larger one is an error.
class ZipArchive {
public:
    /// Creates (or truncates) `file`.
    explicit ZipArchive(std::filesystem::path file);
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    ~ZipArchive();

    /// An entry held whole in memory.
    void add(const std::string& name, std::string_view data);

    /// Starts an entry whose text is given in pieces (write) after a head of exactly `headSize` bytes that is known
    /// only at its end (finishEntry): the head is kept uncompressed in front, so that it can be written last.
    void beginEntry(const std::string& name, size_t headSize);
    /// The next piece of the entry's text; deflated on another thread while the next one is made.
    void write(std::string piece);
    /// Ends the entry, its head now known; `head` must be as long as beginEntry said.
    void finishEntry(std::string_view head);

    /// Writes the central directory and closes the file.
    void close();

private:
    struct Entry {
        std::string name;
        uint32_t crc = 0;
        uint64_t compressedSize = 0;
        uint64_t size = 0;
        uint64_t offset = 0;
    };
    struct Piece {
        std::string data;
        uint32_t crc = 0;
        uint64_t size = 0;
    };

    /// What a local header and the central directory both say of an entry, from the version needed on.
    static void putEntryFields(std::string& out, const Entry& entry);
    void writeBytes(std::string_view bytes);
    void writeLocalHeader(const Entry& entry);
    /// Writes the oldest piece in flight.
    void drainOne();
    uint64_t position();
    void check();

    std::filesystem::path file_;
    std::ofstream out_;
    std::vector<Entry> entries_;
    std::vector<std::future<Piece>> inFlight_; ///< oldest first
    size_t headSize_ = 0;
    uint64_t headOffset_ = 0; ///< where the entry's head goes
    uint32_t bodyCrc_ = 0;
};

} // namespace docreg
