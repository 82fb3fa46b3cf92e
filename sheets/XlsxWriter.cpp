// The workbook's parts: its one sheet's XML made row by row, the styles with the date format, and the package
// around them, written into a ZIP archive.
#include "sheets/XlsxWriter.h"

#include "db/Text.h"
#include "sheets/OutputFile.h"
#include "sheets/ZipArchive.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

namespace docreg {
namespace {

// Column widths in characters of the default font: room for the content, not a sheet of empty margins.
constexpr double kWidthPadding = 2;
// Caps the column's width, not its text: a 200-character value is written whole in a column made
// for 60 characters plus the padding.
constexpr size_t kMaxWidth = 60;
// A date with two-digit day and month, as wide as a date in its format gets.
const DateTime kWidestDate{2000, 12, 28};
// A sheet's name: at most 31 characters, none of these.
constexpr size_t kMaxSheetName = 31;
constexpr std::string_view kForbiddenInSheetName = "[]:*?/\\";
/// The sheet's text goes to the deflating threads in pieces of about this size.
constexpr size_t kPieceBytes = 1 << 20;
/// Room for one column's width in the sheet's head, whatever the content makes it.
constexpr size_t kWidthRoom = 24;
// Excel's widths are in characters of the default font, whose digits are 7 pixels wide, plus 5 pixels of margin.
constexpr double kDigitPixels = 7;
constexpr double kMarginPixels = 5;
// The cell formats of styles.xml, by their place in its cellXfs.
constexpr std::string_view kBoldStyle = "1";
// This and the bold style are positions in the cellXfs list of stylesXml, counted from 0;
// reordering that list restyles the cells.
constexpr std::string_view kDateStyle = "2";
// Day 0 of Excel's dates is 31 December 1899, and it counts a 29 February 1900 that never was.
const int64_t kExcelDayZero = DateTime{1899, 12, 31}.dayNumber();
// 1 March 1900 is 60 days after day 0, but Excel gives 60 to its false 29 February, so from here
// on each day number is one higher.
constexpr int64_t kFirstDayAfterFalseLeapDay = 60;
constexpr double kSecondsPerDay = 86400;

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Walks the name by UTF-8 characters, so that the cut at 31 never splits one: the lead byte tells
// the length, 2 bytes for a Cyrillic letter. Each forbidden character becomes an underscore, "a/b"
// giving "a_b", and an empty name gets a default, as a sheet must have one.
std::string sheetName(const std::string& name) {
    std::string result;
    size_t characters = 0;
    for (size_t i = 0; i < name.size() && characters < kMaxSheetName;) {
        size_t length = 1;
        auto byte = static_cast<unsigned char>(name[i]);
        if (byte >= 0xF0)
            length = 4;
        else if (byte >= 0xE0)
            length = 3;
        else if (byte >= 0xC0)
            length = 2;
        std::string character = name.substr(i, length);
        result += kForbiddenInSheetName.find(character) == std::string_view::npos || length > 1 ? character : "_";
        i += length;
        ++characters;
    }
    return result.empty() ? "Лист1" : result;
}

/// Appends `text` as XML character data, or as an attribute's value with its quotes escaped too; a control
/// character XML cannot carry is written as Excel writes it, _xHHHH_.
void appendEscaped(std::string& out, std::string_view text, bool attribute = false) {
    // Start of the run not yet copied. Ordinary characters only lengthen the run; a replaced one
    // flushes it and moves the start past itself. For "a<b" that appends "a", then "&lt;", and the
    // tail "b" after the loop.
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, or where char is signed the bytes of non-ASCII text would be negative and pass
        // for control characters below 0x20.
        auto c = static_cast<unsigned char>(text[i]);
        std::string_view replacement;
        // Exactly enough for seven characters such as _x001F_ and the terminator. It is declared
        // outside the branch because the replacement points into it until it is appended.
        char control[8];
        if (c == '&')
            replacement = "&amp;";
        else if (c == '<')
            replacement = "&lt;";
        else if (c == '>')
            replacement = "&gt;";
        else if (c == '"' && attribute)
            replacement = "&quot;";
        else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            replacement =
                std::string_view(control, static_cast<size_t>(std::snprintf(control, sizeof control, "_x%04X_", c)));
        else
            continue;
        out.append(text.substr(from, i - from));
        out.append(replacement);
        from = i + 1;
    }
    out.append(text.substr(from));
}

// Escapes quotes too, so the result fits both an attribute's value and element text.
std::string escaped(std::string_view text) {
    std::string out;
    appendEscaped(out, text, true);
    return out;
}

// Appends in place without a temporary string, as this runs for every row and cell reference. The
// longest int64_t takes 20 characters, so the buffer cannot run out.
void appendInteger(std::string& out, int64_t value) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// Sixteen significant digits leave a five-digit day number eleven decimals, far finer than a
// second, which is about 0.0000116 of a day. The longest such output, with sign and exponent, is
// 23 characters and fits the buffer.
void appendDouble(std::string& out, double value) {
    char digits[32];
    int length = std::snprintf(digits, sizeof digits, "%.16g", value);
    out.append(digits, static_cast<size_t>(length));
}

/// A 0-based column's letters: A to Z, then AA and on.
std::string columnLetters(size_t column) {
    std::string letters;
    // There is no zero digit in this numbering, hence the n - 1 in both steps. Column 27 starts
    // with n = 28: 27 % 26 gives B, n becomes 1, which gives A, so the result is AB.
    for (size_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

/// A width in characters as Excel stores it: whole pixels, in 256ths of a character.
double excelWidth(double characters) {
    // Both casts cut off the fraction. For 12 characters: 84 pixels plus 5 is 89, and 89 / 7 * 256
    // is 3254.86, cut to 3254, so the stored width is 12.7109375.
    double pixels = static_cast<double>(static_cast<uint32_t>(characters * kDigitPixels + 0.5)) + kMarginPixels;
    return static_cast<double>(static_cast<uint32_t>(pixels / kDigitPixels * 256.0)) / 256.0;
}

// The parts refer to each other by position or id: the second font is the bold one used by cell
// format 1, and cell format 2 uses number format 164, the first id free for custom formats. The
// counts must match the elements listed. The date format is escaped because it may hold quotes
// around literal text.
std::string stylesXml(const std::string& dateFormat) {
    std::string xml(kXmlDeclaration);
    xml += "<styleSheet xmlns=\"" + std::string(kMainNamespace) +
           "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"" + escaped(dateFormat) +
           "\"/></numFmts><fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
           "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts><fills count=\"2\">"
           "<fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
           "</fills><borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
           "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
           "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
           "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
           "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
           "</styleSheet>";
    return xml;
}

// In a reference the sheet's name stands in apostrophes with its own doubled, so a'b becomes
// 'a''b'!$A$1:$C$11. XML escaping is applied on top of that, to the finished reference. The hidden
// name repeats the range of the sheet's autoFilter, so it can only be made once the number of rows
// is known.
std::string workbookXml(const std::string& sheet, const std::string& filterRange) {
    std::string quoted = "'";
    for (char c : sheet)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    quoted += "'";
    std::string xml(kXmlDeclaration);
    xml += "<workbook xmlns=\"" + std::string(kMainNamespace) + "\" xmlns:r=\"" + std::string(kRelationshipsNamespace) +
           "\"><bookViews><workbookView/></bookViews><sheets><sheet name=\"" + escaped(sheet) +
           "\" sheetId=\"1\" r:id=\"rId1\"/></sheets><definedNames><definedName name=\"_xlnm._FilterDatabase\" "
           "localSheetId=\"0\" hidden=\"1\">" +
           escaped(quoted + "!" + filterRange) + "</definedName></definedNames></workbook>";
    return xml;
}

std::string coreXml(const std::string& title) {
    std::string xml(kXmlDeclaration);
    xml += "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
           "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>" +
           escaped(title) + "</dc:title></cp:coreProperties>";
    return xml;
}

// Adds the parts that do not depend on the report. The content types and relationships name the
// workbook, sheet, styles and core properties by path, so those paths must match the names under
// which Sheet and writeXlsxFile add them; a part renamed in one place only leaves a workbook that
// does not open properly.
void addPackageParts(ZipArchive& zip) {
    const std::string package = "http://schemas.openxmlformats.org/package/2006";
    const std::string office = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string type = "application/vnd.openxmlformats-";
    zip.add("[Content_Types].xml",
            std::string(kXmlDeclaration) + "<Types xmlns=\"" + package +
                "/content-types\"><Default Extension=\"rels\" ContentType=\"" + type +
                "package.relationships+xml\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
                type +
                "officedocument.spreadsheetml.sheet.main+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" "
                "ContentType=\"" +
                type +
                "officedocument.spreadsheetml.worksheet+xml\"/><Override PartName=\"/xl/styles.xml\" "
                "ContentType=\"" +
                type +
                "officedocument.spreadsheetml.styles+xml\"/><Override PartName=\"/docProps/core.xml\" "
                "ContentType=\"" +
                type + "package.core-properties+xml\"/><Override PartName=\"/docProps/app.xml\" ContentType=\"" + type +
                "officedocument.extended-properties+xml\"/></Types>");
    zip.add("_rels/.rels", std::string(kXmlDeclaration) + "<Relationships xmlns=\"" + package +
                               "/relationships\"><Relationship Id=\"rId1\" Type=\"" + office +
                               "/officeDocument\" Target=\"xl/workbook.xml\"/><Relationship Id=\"rId2\" Type=\"" +
                               package +
                               "/relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
                               "<Relationship Id=\"rId3\" Type=\"" +
                               office + "/extended-properties\" Target=\"docProps/app.xml\"/></Relationships>");
    // The workbook's r:id="rId1" is looked up here, which is how it finds its sheet.
    zip.add("xl/_rels/workbook.xml.rels",
            std::string(kXmlDeclaration) + "<Relationships xmlns=\"" + package +
                "/relationships\"><Relationship Id=\"rId1\" Type=\"" + office +
                "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + office +
                "/styles\" Target=\"styles.xml\"/></Relationships>");
    zip.add("docProps/app.xml",
            std::string(kXmlDeclaration) +
                "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
                "<Application>docreg</Application></Properties>");
}

/// The sheet's XML, made row by row and handed to the archive in pieces; its head with the columns' widths comes
/// last, in the room kept for it.
class Sheet {
public:
    // Opens the sheet's entry and writes the title row, so no other entry may be added to the
    // archive until finish. The report's columns are kept by reference and must outlive this
    // object.
    Sheet(ZipArchive& zip, const Report& report)
        : zip_(zip), columns_(report.columns), dateWidth_(utf8Length(report.dates.text(kWidestDate))) {
        for (size_t i = 0; i < columns_.size(); ++i)
            letters_.push_back(columnLetters(i));
        // Zero widths are left out by head, so this measures the head without any width and then
        // adds room for each. The size is fixed from here on, and beginEntry refuses more than
        // 65535 bytes, which limits the number of columns.
        headSize_ = head(std::vector<double>(columns_.size(), 0)).size() + kWidthRoom * columns_.size();
        zip_.beginEntry("xl/worksheets/sheet1.xml", headSize_);
        // The extra eighth takes in the row that carries the piece over its size, so the string
        // seldom has to grow.
        piece_.reserve(kPieceBytes + kPieceBytes / 8);
        piece_ += "<sheetData>";
        widths_.resize(columns_.size());
        beginRow(1);
        for (size_t i = 0; i < columns_.size(); ++i) {
            writeText(i, 1, columns_[i].title, kBoldStyle);
            widths_[i] = utf8Length(columns_[i].title);
        }
        piece_ += "</row>";
    }

    // `row` is the sheet's own row number, so the first data row is 2. Cells beyond the columns
    // are ignored, and a shorter row just ends early.
    void writeRow(int64_t row, const std::vector<Value>& cells) {
        beginRow(row);
        for (size_t i = 0; i < cells.size() && i < columns_.size(); ++i)
            writeCell(row, i, cells[i]);
        piece_ += "</row>";
        // Checked only between rows, so a piece may exceed the size by its last row. The archive
        // takes the buffer over to deflate it on another thread, and the next rows go into a new
        // one.
        if (piece_.size() >= kPieceBytes) {
            zip_.write(std::move(piece_));
            piece_.clear();
            piece_.reserve(kPieceBytes + kPieceBytes / 8);
        }
    }

    // Called once, after the last row; `rows` leaves out the title row, hence the + 1. With 3
    // columns and 10 rows the filter covers A1:C11.
    void finish(int64_t rows) {
        std::string range = "A1:" + (letters_.empty() ? std::string("A") : letters_.back()) + std::to_string(rows + 1);
        piece_ += "</sheetData><autoFilter ref=\"" + range +
                  "\"/><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
                  "footer=\"0.3\"/></worksheet>";
        // The remaining text must go out before finishEntry, which waits for the pieces, ends the
        // compressed data and then goes back to write the head.
        zip_.write(std::move(piece_));
        std::vector<double> widths;
        for (size_t width : widths_)
            widths.push_back(excelWidth(static_cast<double>(std::min(width, kMaxWidth)) + kWidthPadding));
        std::string text = head(widths);
        // Fills the unused room with blanks. They fall between the head's last element and
        // <sheetData>, where XML ignores whitespace, and finishEntry demands exactly the reserved
        // length.
        text.resize(headSize_, ' ');
        zip_.finishEntry(text);
        filterRange_ =
            "$A$1:$" + (letters_.empty() ? std::string("A") : letters_.back()) + "$" + std::to_string(rows + 1);
    }

    /// The filter's range as the workbook names it, once finished.
    const std::string& filterRange() const { return filterRange_; }

private:
    /// The sheet's XML before its rows, with these widths (kWidthRoom more bytes per column at most than zeros).
    std::string head(const std::vector<double>& widths) const {
        std::string xml(kXmlDeclaration);
        xml += "<worksheet xmlns=\"" + std::string(kMainNamespace) + "\" xmlns:r=\"" +
               std::string(kRelationshipsNamespace) +
               "\"><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"><pane ySplit=\"1\" "
               "topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/><selection pane=\"bottomLeft\"/>"
               "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
        // With no columns the element is left out, since <cols> may not be empty.
        if (!widths.empty()) {
            xml += "<cols>";
            for (size_t i = 0; i < widths.size(); ++i) {
                xml += "<col min=\"" + std::to_string(i + 1) + "\" max=\"" + std::to_string(i + 1) + "\" width=\"";
                // A zero leaves the attribute's value empty; that happens only when the
                // constructor measures the head. Real widths are above zero because the padding is
                // always added.
                if (widths[i] > 0)
                    appendDouble(xml, widths[i]);
                xml += "\" customWidth=\"1\"/>";
            }
            xml += "</cols>";
        }
        return xml;
    }

    void beginRow(int64_t row) {
        piece_ += "<row r=\"";
        appendInteger(piece_, row);
        piece_ += "\">";
    }

    // Each optional attribute first closes the quote of the one before it, and the last line
    // closes whichever came last. Column 1, row 3 with style 1 and type inlineStr gives <c r="B3"
    // s="1" t="inlineStr">.
    void beginCell(size_t column, int64_t row, std::string_view style, std::string_view type) {
        piece_ += "<c r=\"";
        piece_ += letters_[column];
        appendInteger(piece_, row);
        if (!style.empty()) {
            piece_ += "\" s=\"";
            piece_ += style;
        }
        if (!type.empty()) {
            piece_ += "\" t=\"";
            piece_ += type;
        }
        piece_ += "\">";
    }

    // The text is stored in the cell itself, so no table of shared strings has to be gathered in
    // memory and the rows can be written as they come. It does not touch the column's width; the
    // callers do.
    void writeText(size_t column, int64_t row, std::string_view text, std::string_view style = {}) {
        beginCell(column, row, style, "inlineStr");
        auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
        // Without xml:space="preserve" a reader may drop blanks at the ends of the text. The check
        // for empty text must come first, as front and back need a character.
        piece_ +=
            !text.empty() && (space(text.front()) || space(text.back())) ? "<is><t xml:space=\"preserve\">" : "<is><t>";
        appendEscaped(piece_, text);
        piece_ += "</t></is></c>";
    }

    // Tries a date, then an integer, then text, and widens the column to what was written. A null
    // writes no cell at all; the later cells keep their place because each carries its own
    // reference.
    void writeCell(int64_t row, size_t column, const Value& cell) {
        if (cell.isNull())
            return;
        if (columns_[column].kind == ReportCellKind::Date && cell.isText()) {
            // Text that is not a date, or a date before 1900, falls through and is written as
            // plain text, so the value is kept.
            if (auto date = DateTime::parse(cell.asText())) {
                // 1 January 1900 gives 1 and 28 February gives 59. 1 March gives 60 and is raised
                // to 61 below.
                int64_t day = date->dayNumber() - kExcelDayZero;
                // Excel has no day before its first.
                if (day >= 1) {
                    if (day >= kFirstDayAfterFalseLeapDay)
                        ++day;
                    beginCell(column, row, kDateStyle, {});
                    piece_ += "<v>";
                    // The time is the fraction of the day: 18:00 is 64800 / 86400, or 0.75. The
                    // cell's format decides whether it is shown.
                    if (date->hasTime())
                        appendDouble(piece_,
                                     static_cast<double>(day) +
                                         (date->hour * 3600 + date->minute * 60 + date->second) / kSecondsPerDay);
                    else
                        appendInteger(piece_, day);
                    piece_ += "</v></c>";
                    // The cell holds a number, so the width comes from the widest date in the
                    // report's format, not from the digits written.
                    widths_[column] = std::max(widths_[column], dateWidth_);
                    return;
                }
            }
        }
        if (cell.isInteger()) {
            beginCell(column, row, {}, {});
            piece_ += "<v>";
            // The growth of the piece is the number's length, sign included: -120 counts 4.
            size_t before = piece_.size();
            appendInteger(piece_, cell.asInteger());
            widths_[column] = std::max(widths_[column], piece_.size() - before);
            piece_ += "</v></c>";
            return;
        }
        writeText(column, row, cell.asText());
        widths_[column] = std::max(widths_[column], utf8Length(cell.asText()));
    }

    ZipArchive& zip_;
    // Refers to the report's own list.
    const std::vector<ReportColumn>& columns_;
    size_t dateWidth_;
    size_t headSize_ = 0;
    // Made once per column, as each cell's reference needs them.
    std::vector<std::string> letters_;
    // The longest title or value so far in characters; the cap, the padding and Excel's units are
    // applied only in finish.
    std::vector<size_t> widths_;
    std::string piece_;
    std::string filterRange_;
};

} // namespace

// Pulls the rows from the report one at a time, so the whole sheet is never in memory. An
// exception leaves before commit. The archive is then destroyed before `output`, and its
// destructor waits for the deflating threads first.
int64_t writeXlsxFile(Report& report, const std::filesystem::path& file) {
    OutputFile output(file);
    int64_t rows = 0;
    {
        ZipArchive zip(output.temporary());
        addPackageParts(zip);
        std::string name = sheetName(report.name);
        // From here to finish the archive is in the middle of the sheet's entry, which it takes to
        // be its last one; an add in between would have the pieces counted to the wrong entry.
        Sheet sheet(zip, report);
        std::vector<Value> row;
        while (report.rows->next(row)) {
            // Tested after a row was fetched and before it is counted, so exactly kXlsxMaxRows
            // rows pass and only one more fails. With the title row that fills Excel's 1048576
            // rows.
            if (rows == kXlsxMaxRows)
                failWriting(file, "лист Excel вмещает не более " + std::to_string(kXlsxMaxRows) +
                                      " строк, а в отчёте их больше; сохраните его в CSV");
            ++rows;
            sheet.writeRow(rows + 1, row);
        }
        sheet.finish(rows);
        // Must follow finish, as the filter's range is empty until then.
        zip.add("xl/workbook.xml", workbookXml(name, sheet.filterRange()));
        zip.add("xl/styles.xml", stylesXml(report.dates.spreadsheetFormat()));
        zip.add("docProps/core.xml", coreXml(report.title));
        zip.close();
    }
    // Comes after the block so that the archive's stream is closed, with its write errors
    // reported, before the file takes its final place.
    output.commit();
    return rows;
}

} // namespace docreg
