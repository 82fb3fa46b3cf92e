// The framed form in which the reader process of a Jet file and the tool talk over their socket: a type byte and a
// payload length, then the payload of integers and length-prefixed strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace docreg {

/// What a frame holds. The reader sends the catalog once, then for each request the rows of one table and their end;
/// a failure it could word itself ends its run.
enum class JetFrameType : char {
    Catalog = 'C', ///< format name; tables with their row counts and columns
    Request = 'Q', ///< the tool asks for a table's rows: table, columns
    Row = 'R',     ///< one row, a cell per requested column
    End = 'E',     ///< the table's rows are all sent
    Failure = 'X', ///< the reader's own error message
};

/// The tag of a cell in a Row frame.
enum class JetCell : uint8_t { Null = 0, Integer = 1, Text = 2 };

/// Every frame's header: the type and a 32-bit payload length.
inline constexpr size_t kJetFrameHeader = 5;

/// Builds one frame's payload.
class JetFrameWriter {
public:
    explicit JetFrameWriter(JetFrameType type) : type_(type) {}
    void addByte(uint8_t value) { payload_ += static_cast<char>(value); }
    void addInteger(int64_t value);
    void addCount(size_t count);
    void addString(std::string_view text);
    /// The whole frame, header first.
    std::string frame() const;
    /// Writes the whole frame to `fd`, retrying short writes; false when the other side is gone.
    bool send(int fd) const;

private:
    JetFrameType type_;
    std::string payload_;
};

/// Reads a received payload. The other side is not trusted: anything short, out of range or left over is an error
/// (a DatabaseError with `malformed` as its message).
class JetFrameReader {
public:
    JetFrameReader(std::string_view payload, std::string malformed)
        : payload_(payload), malformed_(std::move(malformed)) {}
    uint8_t byte();
    int64_t integer();
    /// At most `longest` bytes.
    std::string string(size_t longest);
    /// A count of items that each take at least `smallestItem` bytes, so that no count can promise more than is there.
    uint32_t count(size_t smallestItem);
    /// Throws unless every byte was read.
    void requireEnd() const;
    [[noreturn]] void fail() const;

private:
    std::string_view take(size_t size);

    std::string_view payload_;
    std::string malformed_;
};

/// Encodes a 32-bit length as the header does.
void appendLength(std::string& out, uint32_t length);
/// Decodes a length written by appendLength from four bytes.
uint32_t readLength(const char* bytes);

} // namespace docreg
