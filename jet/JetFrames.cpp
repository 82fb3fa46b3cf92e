// The frames between a Jet file's reader process and the tool, written and checked.
#include "jet/JetFrames.h"

#include "db/DatabaseError.h"

#include <cerrno>
#include <limits>
#include <unistd.h>

namespace docreg {

// Writes and parses frames whose numbers go least significant byte first, whatever the machine's
// byte order: a length of 300 is 2C 01 00 00. JetFrameWriter collects the payload and puts the
// header before it in frame(), once the length is known. JetFrameReader eats its payload from the
// front through take(), so values must be read in the order they were added.
void appendLength(std::string& out, uint32_t length) {
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((length >> shift) & 0xFF);
}

uint32_t readLength(const char* bytes) {
    uint32_t length = 0;
    // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the
    // higher bits.
    for (int i = 0; i < 4; ++i)
        length |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return length;
}

void JetFrameWriter::addInteger(int64_t value) {
    // Shifted as unsigned bits, so negative values travel in two's complement: -1 is eight FF
    // bytes.
    auto bits = static_cast<uint64_t>(value);
    for (int shift = 0; shift < 64; shift += 8)
        payload_ += static_cast<char>((bits >> shift) & 0xFF);
}

void JetFrameWriter::addCount(size_t count) {
    appendLength(payload_, static_cast<uint32_t>(count));
}

void JetFrameWriter::addString(std::string_view text) {
    appendLength(payload_, static_cast<uint32_t>(text.size()));
    payload_ += text;
}

std::string JetFrameWriter::frame() const {
    std::string out(1, static_cast<char>(type_));
    appendLength(out, static_cast<uint32_t>(payload_.size()));
    return out + payload_;
}

bool JetFrameWriter::send(int fd) const {
    std::string out = frame();
    size_t sent = 0;
    while (sent < out.size()) {
        ssize_t written = ::write(fd, out.data() + sent, out.size() - sent);
        // A signal arrived before anything was written; the same bytes are tried again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        sent += static_cast<size_t>(written);
    }
    return true;
}

// Every read passes through this one bounds check. The part returned is a view into the caller's
// buffer, not a copy.
std::string_view JetFrameReader::take(size_t size) {
    if (size > payload_.size())
        fail();
    std::string_view part = payload_.substr(0, size);
    payload_.remove_prefix(size);
    return part;
}

uint8_t JetFrameReader::byte() {
    return static_cast<uint8_t>(take(1)[0]);
}

int64_t JetFrameReader::integer() {
    std::string_view bytes = take(8);
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return static_cast<int64_t>(bits);
}

std::string JetFrameReader::string(size_t longest) {
    uint32_t size = readLength(take(4).data());
    // The stated size is held against the limit here and against the bytes present in take(), both
    // before a string is allocated.
    if (size > longest)
        fail();
    return std::string(take(size));
}

uint32_t JetFrameReader::count(size_t smallestItem) {
    uint32_t items = readLength(take(4).data());
    // Dividing avoids the overflow a product could have, and a smallestItem of 0 skips the check.
    // With 100 bytes left and items of 16, at most 6 pass.
    if (smallestItem && items > payload_.size() / smallestItem)
        fail();
    return items;
}

void JetFrameReader::requireEnd() const {
    if (!payload_.empty())
        fail();
}

void JetFrameReader::fail() const {
    throw DatabaseError(malformed_);
}

} // namespace docreg
