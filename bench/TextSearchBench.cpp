// The first 100 documents, newest first, that one word finds: through the text index, and by the scan of LIKE
// '%word%' (ILIKE on the server, which folds Cyrillic) over the very texts the index holds, with the same order and
// limit; and a save of a document whose file holds long text.
#include "bench/TextSearchBench.h"

#include "store/TextSearchSchema.h"
#include "workflow/TextSearch.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

namespace docreg {
namespace {

constexpr size_t kHits = 100;
/// Every document has it: the incoming subjects begin "Запрос сведений", the outgoing contents say "запрос".
constexpr const char* kCommonWord = "запрос";
/// One document of each register has it, as its number (the outgoing one as its link too).
constexpr const char* kRareWord = "654321";

void TextSearchAtMillion(benchmark::State& state, BenchDatabase& (*database)(), const char* word) {
    auto connection = database().connect();
    SearchQuery query = parseSearchQuery(word);
    size_t found = 0;
    for (auto _ : state)
        found = searchDocuments(*connection, query, SearchOrder::Newest, kHits).size();
    state.counters["hits"] = static_cast<double>(found);
}

void LikeScanAtMillion(benchmark::State& state, BenchDatabase& (*database)(), const char* word) {
    auto connection = database().connect();
    SqlDialect dialect = connection->dialect();
    std::vector<std::string> scans;
    for (const SearchedRegister& documents : searchedRegisters()) {
        std::string text;
        for (const std::string& part : searchedTextParts(dialect, documents))
            text += (text.empty() ? "" : " || ' ' || ") + ("coalesce(" + part + ", '')");
        scans.push_back("SELECT d.number FROM " + documents.table + " d WHERE " + text +
                        (dialect == SqlDialect::Sqlite ? " LIKE ?" : " ILIKE ?") + " ORDER BY d.number DESC LIMIT " +
                        std::to_string(kHits));
    }
    std::vector<Value> pattern = {Value::text(std::string("%") + word + "%")};
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const std::string& scan : scans)
            for (auto rows = connection->query(scan, pattern); rows->next();)
                ++found;
    }
    state.counters["hits"] = static_cast<double>(found);
}

/// Measured once: the pages of the index and of the registers with their own indexes, in MB.
void TextIndexSize(benchmark::State& state, BenchDatabase& (*database)()) {
    auto connection = database().connect();
    bool sqlite = connection->dialect() == SqlDialect::Sqlite;
    // SQLite: the tables named so and their indexes (an FTS5 table's are its shadow tables, "vhod_words_data" and
    // the like); the server: the tables with their indexes and TOAST.
    auto megabytes = [&](const std::string& pattern) {
        std::string sql = sqlite ? "SELECT coalesce(sum(pgsize), 0) FROM dbstat WHERE name IN (SELECT name FROM "
                                   "sqlite_master WHERE tbl_name LIKE ?)"
                                 : "SELECT coalesce(sum(pg_total_relation_size(c.oid)), 0)::bigint FROM pg_class c "
                                   "WHERE c.relkind = 'r' AND c.relname LIKE ?";
        auto rows = connection->query(sql, {Value::text(pattern)});
        rows->next();
        return static_cast<double>(rows->integerAt(0)) / 1e6;
    };
    for (auto _ : state) {
        state.counters["index_MB"] = megabytes("vhod_words%") + megabytes("vihod_words%");
        state.counters["registers_MB"] = megabytes("vhod") + megabytes("vihod");
    }
}

/// About 200 KB of words of 5,000 different ones, as the recognised text of a scan of many pages.
std::string longFileText() {
    const char* syllables[] = {"про", "ку", "ра", "ту",  "ре", "ст", "ни", "ко",
                               "ва",  "ло", "ми", "сте", "де", "па", "за", "тель"};
    const char* endings[] = {"ами", "ого", "ение", "ия", "ов", "ый", "ую", "ах", "", "ем"};
    std::minstd_rand random(7);
    auto any = [&](size_t count) { return static_cast<size_t>(random() % count); };
    std::vector<std::string> words;
    for (int i = 0; i < 5000; ++i) {
        std::string word;
        for (size_t syllable = 0, count = 2 + any(3); syllable < count; ++syllable)
            word += syllables[any(std::size(syllables))];
        words.push_back(word + endings[any(std::size(endings))]);
    }
    std::string text;
    while (text.size() < 200'000)
        text += words[any(words.size())] + (any(12) ? " " : ". ");
    return text;
}

/// A database of one incoming document with one whole file of longFileText's text, made once per engine.
BenchDatabase& longTextDatabase(SqlDialect dialect) {
    static std::map<SqlDialect, std::unique_ptr<BenchDatabase>> made;
    std::unique_ptr<BenchDatabase>& database = made[dialect];
    if (!database)
        database = std::make_unique<BenchDatabase>(
            [](Connection& connection) {
                connection.execute("INSERT INTO vhod (number, tema, IsDo) VALUES (1, 'Отчёт', FALSE)");
                connection.execute("INSERT INTO doc_file (register_name, document, name, size, sha256, added_at, "
                                   "added_by, content_text, text_state) VALUES ('vhod', 1, 'отчёт.pdf', 1, 'x', "
                                   "'2026-12-25', 'bench', ?, 'done')",
                                   {Value::text(longFileText())});
            },
            dialect);
    return *database;
}

/// One UPDATE of the subject of that document: its entry in the index written anew, the file's text with it.
void SaveWithLongFileText(benchmark::State& state, SqlDialect dialect) {
    auto connection = longTextDatabase(dialect).connect();
    static int64_t edit = 0;
    for (auto _ : state)
        connection->execute("UPDATE vhod SET tema = ? WHERE number = 1",
                            {Value::text("Отчёт, правка " + std::to_string(++edit))});
}

} // namespace

void registerTextSearchBenchmarks(const std::string& engine, BenchDatabase& (*database)()) {
    for (const auto& [suffix, word] : {std::pair{"", kCommonWord}, std::pair{"/rare", kRareWord}}) {
        benchmark::RegisterBenchmark(("TextSearchAtMillion/" + engine + suffix).c_str(), TextSearchAtMillion, database,
                                     word)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
        benchmark::RegisterBenchmark(("LikeScanAtMillion/" + engine + suffix).c_str(), LikeScanAtMillion, database,
                                     word)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    }
    benchmark::RegisterBenchmark(("TextIndexSize/" + engine).c_str(), TextIndexSize, database)
        ->Iterations(1)
        ->Repetitions(1);
    SqlDialect dialect = engine == "SQLite" ? SqlDialect::Sqlite : SqlDialect::Postgres;
    benchmark::RegisterBenchmark(("SaveWithLongFileText/" + engine).c_str(), SaveWithLongFileText, dialect)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5);
}

} // namespace docreg
