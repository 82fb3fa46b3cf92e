// A Jet file read as a table source by a process of its own, so that a damaged file ends in a message, never in a
// crash, a hang or a flood of the tool.
#pragma once

#include "db/TableSource.h"
#include "jet/JetReaderProcess.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace docreg {

/// Reads as JetTableSource does, through a reader process started with `readerCommand` followed by the file and the
/// code page (a program that runs serveJetFile on them, such as `docreg-db jet-reader`). Every failure names the
/// file, and the table where one was being read. One result at a time, as the interface says; destroying one
/// before its end stops the reader, so the source reads no more after that.
class GuardedJetSource final : public TableSource {
public:
    GuardedJetSource(const std::filesystem::path& file, const std::vector<std::string>& readerCommand,
                     const std::string& jet3Encoding, const JetReaderLimits& limits = {});
    ~GuardedJetSource() override;

    /// "Jet 3", "Jet 4" or "ACE", as the reader found it.
    const std::string& formatName() const { return format_; }

    std::vector<std::string> tableNames() override;
    std::vector<ColumnInfo> tableColumns(std::string_view table) override;
    int64_t rowCount(std::string_view table) override;
    std::optional<int64_t> counterValue(std::string_view table, std::string_view column) override;
    std::unique_ptr<ResultSet> readRows(std::string_view table, const std::vector<std::string>& columns) override;

    struct Table {
        std::string name;
        int64_t rows = 0;
        std::vector<ColumnInfo> columns;
    };

private:
    friend class GuardedJetRows;
    const Table& table(std::string_view name) const;
    void readCatalog(const JetReaderProcess::Frame& frame);

    std::string path_;
    std::unique_ptr<JetReaderProcess> reader_;
    std::string format_;
    std::vector<Table> tables_;
    bool reading_ = false;
};

} // namespace docreg
