// CSV fields, quoting and lines.
#include "sheets/CsvWriter.h"

#include "sheets/BlockPipeline.h"
#include "sheets/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

namespace docreg {
namespace {

constexpr char kSeparator = ';';
constexpr const char* kLineEnd = "\r\n";
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";
constexpr size_t kWriteBuffer = 1 << 20;
// Rows read at a time; their lines go to the stream in one piece, about 650 KB for a register's 22 columns. Smaller
// blocks cost more hand-overs than they save.
constexpr size_t kBlockRows = 4096;
// A register of a SQLite file is read by three connections at once, faster than one thread makes its lines; a third
// thread added nothing measurable.
constexpr int kFormattingThreads = 2;

constexpr char kQuotedBy[] = {kSeparator, '"', '\r', '\n', '\0'};

/// Whether the field needs quotes; `text` must be followed by a terminating zero, as a std::string's text is, for the
/// C library's vectorised scan.
bool needsQuotes(std::string_view text) {
    for (size_t at = 0; (at += std::strcspn(text.data() + at, kQuotedBy)) < text.size(); ++at)
        if (text[at] != '\0')
            return true;
    return false;
}

/// Quotes the field at the end of the text being built, from `start`, where it must be.
void appendField(std::string& line, size_t start) {
    std::string_view field(line.data() + start, line.size() - start);
    if (!needsQuotes(field))
        return;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    line.replace(start, std::string::npos, quoted);
}

} // namespace

int64_t writeCsv(Report& report, std::ostream& out) {
    out << kByteOrderMark;
    std::string line;
    for (size_t i = 0; i < report.columns.size(); ++i) {
        if (i)
            line += kSeparator;
        size_t start = line.size();
        line += report.columns[i].title;
        appendField(line, start);
    }
    out << line << kLineEnd;

    const DateFormat& dates = report.dates;
    BlockPipeline pipeline(
        kFormattingThreads,
        [&dates](const RowBlock& block, std::string& lines) {
            RowBlock::Reader cells(block);
            for (size_t row = 0; row < block.rows(); ++row) {
                for (size_t i = 0; i < block.columns(); ++i) {
                    if (i)
                        lines += kSeparator;
                    size_t start = lines.size();
                    appendBlockCellText(lines, cells.next(), dates);
                    appendField(lines, start);
                }
                lines += kLineEnd;
            }
        },
        [&out](const std::string& lines) { out.write(lines.data(), static_cast<std::streamsize>(lines.size())); });
    int64_t rows = 0;
    for (size_t read = kBlockRows; read == kBlockRows;) {
        read = report.rows->nextRows(pipeline.emptyBlock(), report.columns, kBlockRows);
        if (read > 0)
            pipeline.hand();
        rows += static_cast<int64_t>(read);
    }
    pipeline.finish();
    return rows;
}

int64_t writeCsvFile(Report& report, const std::filesystem::path& file) {
    OutputFile output(file);
    // A register of a million rows goes out in pieces of a megabyte, not of the stream's default few kilobytes,
    // each a call of the system.
    std::vector<char> buffer(kWriteBuffer);
    std::ofstream out;
    out.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    out.open(output.temporary(), std::ios::binary);
    if (!out)
        failWriting(file, std::strerror(errno));
    int64_t rows = writeCsv(report, out);
    out.close();
    if (!out)
        failWriting(file, std::strerror(errno));
    output.commit();
    return rows;
}

} // namespace docreg
