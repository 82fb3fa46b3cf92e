// Reading back the files the reports write: a member of an XLSX's zip, a PDF page's text.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace docreg::test {

/// A member of a zip file (an XLSX's "xl/worksheets/sheet1.xml"), as unzip gives it; a test failure when unzip fails.
std::string zipMember(const std::filesystem::path& file, const std::string& member);

/// The cells of an XLSX's first sheet by row and column, as a spreadsheet program reads the sheet's XML: a text cell's
/// text, a number's (and a date's serial number's) digits, "" where a row has no cell in a column.
std::vector<std::vector<std::string>> xlsxRows(const std::filesystem::path& file);

/// The fields of a CSV file of `;`-separated lines ending in CRLF, after its byte-order mark, with quoted fields read
/// back as a spreadsheet program reads them.
std::vector<std::vector<std::string>> csvRows(const std::filesystem::path& file);

/// The text of a PDF, laid out as on the page, from pdftotext; all pages, or page `page` alone.
std::string pdfText(const std::filesystem::path& file, int page = 0);

} // namespace docreg::test
