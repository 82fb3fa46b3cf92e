// Writing ZIP entries: local headers, raw deflate data from zlib, the central directory.
#include "sheets/ZipArchive.h"

#include "sheets/OutputFile.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace docreg {
namespace {

/// Chosen on a register export of a million rows (see the README's Speed section): with the pieces deflated
/// side by side, level 3 keeps the export well within its time for a file under a tenth larger than at zlib's
/// default.
constexpr int kPieceLevel = 3;
/// The small entries are deflated as well as zlib can by default; they take no time.
constexpr int kSmallEntryLevel = Z_DEFAULT_COMPRESSION;
/// Enough threads that deflating keeps up with making the text; more gain nothing.
constexpr unsigned kMaxThreads = 8;
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint16_t kVersionNeeded = 20; // deflate
constexpr uint16_t kUtf8Names = 0x0800;
constexpr uint16_t kDeflated = 8;
/// 1 January 1980, the first day a ZIP entry can carry: the files do not depend on when they were written.
constexpr uint16_t kDosDate = (1 << 5) | 1;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCrcField = 14; ///< offset of the CRC, then the two sizes, in a local header
constexpr uint64_t kZipLimit = 0xFFFFFFFFu;
/// A final deflate block of fixed codes holding only its end: what ends the pieces' stream.
constexpr char kFinalEmptyBlock[] = {0x03, 0x00};

void put16(std::string& out, uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void put32(std::string& out, uint32_t value) {
    put16(out, static_cast<uint16_t>(value & 0xFFFF));
    put16(out, static_cast<uint16_t>(value >> 16));
}

/// Raw deflate data (no zlib header) of `data`: a whole stream ended with Z_FINISH, or with Z_SYNC_FLUSH a run of
/// blocks ending on a byte boundary, which the next piece's blocks may follow.
std::string deflateRaw(std::string_view data, int level, int flush) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib cannot start deflating");
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    do {
        if (stream.total_out == out.size())
            out.resize(out.size() * 2);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + stream.total_out);
        stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
        result = deflate(&stream, flush);
    } while (result == Z_OK && (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END)));
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_OK && result != Z_STREAM_END)
        throw std::runtime_error("zlib failed to deflate");
    return out;
}

uint32_t crcOf(std::string_view data) {
    return static_cast<uint32_t>(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

unsigned threads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
}

} // namespace

ZipArchive::ZipArchive(std::filesystem::path file)
    : file_(std::move(file)), out_(file_, std::ios::binary | std::ios::trunc) {
    check();
}

ZipArchive::~ZipArchive() {
    // A failed export leaves its pieces unwritten; their threads end before the file goes.
    for (auto& piece : inFlight_)
        if (piece.valid())
            piece.wait();
}

void ZipArchive::check() {
    if (!out_)
        failWriting(file_, "ошибка записи");
}

uint64_t ZipArchive::position() {
    auto at = static_cast<uint64_t>(out_.tellp());
    check();
    if (at > kZipLimit)
        failWriting(file_, "книга больше 4 ГБ");
    return at;
}

void ZipArchive::writeBytes(std::string_view bytes) {
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    check();
}

void ZipArchive::putEntryFields(std::string& out, const Entry& entry) {
    put16(out, kVersionNeeded);
    put16(out, kUtf8Names);
    put16(out, kDeflated);
    put16(out, 0); // time of day
    put16(out, kDosDate);
    put32(out, entry.crc);
    put32(out, static_cast<uint32_t>(entry.compressedSize));
    put32(out, static_cast<uint32_t>(entry.size));
    put16(out, static_cast<uint16_t>(entry.name.size()));
    put16(out, 0); // extra field
}

void ZipArchive::writeLocalHeader(const Entry& entry) {
    std::string header;
    put32(header, kLocalHeaderSignature);
    putEntryFields(header, entry);
    header += entry.name;
    writeBytes(header);
}

void ZipArchive::add(const std::string& name, std::string_view data) {
    std::string deflated = deflateRaw(data, kSmallEntryLevel, Z_FINISH);
    Entry entry{name, crcOf(data), deflated.size(), data.size(), position()};
    writeLocalHeader(entry);
    writeBytes(deflated);
    entries_.push_back(std::move(entry));
}

void ZipArchive::beginEntry(const std::string& name, size_t headSize) {
    if (headSize > 0xFFFF)
        throw std::logic_error("a ZIP entry's head is longer than a stored block holds");
    entries_.push_back(Entry{name, 0, 0, 0, position()});
    writeLocalHeader(entries_.back());
    // The head goes in a stored block of its own, so that its bytes can be put in place at the end.
    std::string stored(1, '\0');
    put16(stored, static_cast<uint16_t>(headSize));
    put16(stored, static_cast<uint16_t>(~headSize));
    writeBytes(stored);
    headOffset_ = position();
    headSize_ = headSize;
    writeBytes(std::string(headSize, ' '));
    bodyCrc_ = crcOf({});
}

void ZipArchive::write(std::string piece) {
    if (piece.empty())
        return;
    if (inFlight_.size() >= threads())
        drainOne();
    inFlight_.push_back(std::async(std::launch::async, [piece = std::move(piece)] {
        return Piece{deflateRaw(piece, kPieceLevel, Z_SYNC_FLUSH), crcOf(piece), piece.size()};
    }));
}

void ZipArchive::drainOne() {
    Piece piece = inFlight_.front().get();
    inFlight_.erase(inFlight_.begin());
    writeBytes(piece.data);
    Entry& entry = entries_.back();
    bodyCrc_ = static_cast<uint32_t>(crc32_combine(bodyCrc_, piece.crc, static_cast<z_off_t>(piece.size)));
    entry.size += piece.size;
    if (entry.size > kZipLimit)
        failWriting(file_, "лист больше 4 ГБ");
}

void ZipArchive::finishEntry(std::string_view head) {
    if (head.size() != headSize_)
        throw std::logic_error("a ZIP entry's head is not as long as reserved");
    while (!inFlight_.empty())
        drainOne();
    writeBytes(std::string_view(kFinalEmptyBlock, sizeof kFinalEmptyBlock));
    Entry& entry = entries_.back();
    uint64_t end = position();
    entry.compressedSize = end - entry.offset - kLocalHeaderSize - entry.name.size();
    entry.crc = static_cast<uint32_t>(crc32_combine(crcOf(head), bodyCrc_, static_cast<z_off_t>(entry.size)));
    entry.size += head.size();
    out_.seekp(static_cast<std::streamoff>(headOffset_));
    writeBytes(head);
    std::string sizes;
    put32(sizes, entry.crc);
    put32(sizes, static_cast<uint32_t>(entry.compressedSize));
    put32(sizes, static_cast<uint32_t>(entry.size));
    out_.seekp(static_cast<std::streamoff>(entry.offset + kCrcField));
    writeBytes(sizes);
    out_.seekp(static_cast<std::streamoff>(end));
    check();
}

void ZipArchive::close() {
    uint64_t directoryOffset = position();
    std::string directory;
    for (const Entry& entry : entries_) {
        put32(directory, kCentralHeaderSignature);
        put16(directory, kVersionNeeded); // made by
        putEntryFields(directory, entry);
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, static_cast<uint32_t>(entry.offset));
        directory += entry.name;
    }
    writeBytes(directory);
    std::string end;
    put32(end, kEndSignature);
    put16(end, 0);
    put16(end, 0);
    put16(end, static_cast<uint16_t>(entries_.size()));
    put16(end, static_cast<uint16_t>(entries_.size()));
    put32(end, static_cast<uint32_t>(directory.size()));
    put32(end, static_cast<uint32_t>(directoryOffset));
    put16(end, 0);
    writeBytes(end);
    out_.close();
    check();
}

} // namespace docreg
