// CSV fields, quoting and lines.
#include "sheets/CsvWriter.h"

#include "sheets/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace docreg {
namespace {

constexpr char kSeparator = ';';
constexpr const char* kLineEnd = "\r\n";
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

void writeField(std::ostream& out, const std::string& text) {
    if (text.find_first_of(";\"\r\n") == std::string::npos) {
        out << text;
        return;
    }
    out << '"';
    for (char c : text) {
        if (c == '"')
            out << '"';
        out << c;
    }
    out << '"';
}

} // namespace

int64_t writeCsv(Report& report, std::ostream& out) {
    out << kByteOrderMark;
    for (size_t i = 0; i < report.columns.size(); ++i) {
        if (i)
            out << kSeparator;
        writeField(out, report.columns[i].title);
    }
    out << kLineEnd;
    int64_t rows = 0;
    std::vector<Value> row;
    while (report.rows->next(row)) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i)
                out << kSeparator;
            writeField(out, reportCellText(row[i], report.columns[i].kind));
        }
        out << kLineEnd;
        ++rows;
    }
    return rows;
}

int64_t writeCsvFile(Report& report, const std::filesystem::path& file) {
    OutputFile output(file);
    std::ofstream out(output.temporary(), std::ios::binary);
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
