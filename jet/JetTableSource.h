// The old format's database files (Jet 3 and Jet 4 .mdb) read as a table source, on libmdb.
#pragma once

#include "db/DatabaseError.h"
#include "db/TableSource.h"

#include <filesystem>
#include <memory>
#include <string>

namespace docreg {

/// Read-only. Columns take the kinds the engines use: yes/no as Boolean, byte/integer/long as Integer (an
/// autonumber as Counter), date/time as DateTime, text as Text of its width, memo as Memo; other types (currency,
/// numbers with a fraction, GUIDs) read as the text libmdb prints for them, OLE objects and binary data as
/// upper-case hexadecimal. Dates are decoded from their stored values, every year Jet keeps (100 to 9999); a row
/// holding one outside is an error naming the table, the row and its key, as is a value longer than `longestValue`
/// bytes, so that nothing is ever read wrong or cut short. Jet keeps no counter apart from its rows, so
/// counterValue gives nothing.
class JetTableSource final : public TableSource {
public:
    /// The code page of a Russian office's Jet 3 files; Jet 4 files keep their text in Unicode.
    static constexpr const char* kDefaultJet3Encoding = "CP1251";
    static constexpr size_t kLongestValue = 1 << 20;

    /// Opens `file`; an error when it is missing or no Jet database. `jet3Encoding` names the code page of a Jet 3
    /// file's text, as iconv knows it ("CP1251", "CP1252"...).
    explicit JetTableSource(const std::filesystem::path& file, const std::string& jet3Encoding = kDefaultJet3Encoding,
                            size_t longestValue = kLongestValue);
    ~JetTableSource() override;
    JetTableSource(const JetTableSource&) = delete;
    JetTableSource& operator=(const JetTableSource&) = delete;

    /// "Jet 3", "Jet 4" or "ACE" (the .accdb format), for messages.
    std::string formatName() const;

    /// The user tables, in the file's catalog order.
    std::vector<std::string> tableNames() override;
    std::vector<ColumnInfo> tableColumns(std::string_view table) override;
    int64_t rowCount(std::string_view table) override;
    std::optional<int64_t> counterValue(std::string_view table, std::string_view column) override;
    std::unique_ptr<ResultSet> readRows(std::string_view table, const std::vector<std::string>& columns) override;

    struct File;

private:
    std::unique_ptr<File> file_;
};

} // namespace docreg
