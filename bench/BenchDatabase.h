// The benchmarks' databases: made once per run in a temporary folder, removed at exit.
#pragma once

#include "db/Connection.h"

#include <filesystem>
#include <functional>

namespace docreg {

/// A SQLite database with the document schema, filled by `fill` in one transaction, and an options.ini naming it.
class BenchDatabase {
public:
    explicit BenchDatabase(const std::function<void(Connection&)>& fill);
    ~BenchDatabase();
    BenchDatabase(const BenchDatabase&) = delete;
    BenchDatabase& operator=(const BenchDatabase&) = delete;

    std::filesystem::path file() const { return dir_ / "docs.mdb"; }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

/// Documents in the register benchmarks' database.
inline constexpr int kDocuments = 1'000'000;

/// kDocuments incoming documents, half of them done, all with one control date; no assignments.
BenchDatabase& database();

} // namespace docreg
