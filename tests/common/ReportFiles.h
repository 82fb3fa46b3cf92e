// Reading back the files the reports write: a member of an XLSX's zip, a PDF page's text.
#pragma once

#include <filesystem>
#include <string>

namespace docreg::test {

/// A member of a zip file (an XLSX's "xl/worksheets/sheet1.xml"), as unzip gives it; a test failure when unzip fails.
std::string zipMember(const std::filesystem::path& file, const std::string& member);

/// The text of a PDF, laid out as on the page, from pdftotext; all pages, or page `page` alone.
std::string pdfText(const std::filesystem::path& file, int page = 0);

} // namespace docreg::test
