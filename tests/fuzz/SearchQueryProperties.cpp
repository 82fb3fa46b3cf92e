// What holds for any text typed into the text search: it parses or is refused with a SearchQueryError, never
// otherwise; a parsed query has a word to look for and at most kMaxSearchQueryWords words; SQLite's index takes its
// query without a syntax error; and, where nothing is excluded, a document made of the query's own words is found.
#include "db/SqliteSearchTokenizer.h"
#include "tests/fuzz/FuzzTargets.h"
#include "workflow/SearchQuery.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>

namespace docreg::test {
namespace {

/// An index in memory with one document of the query's words, made once and refilled per input.
class MemoryIndex {
public:
    MemoryIndex() {
        sqlite3_open(":memory:", &db_);
        registerSearchTokenizer(db_);
        run(std::string("CREATE VIRTUAL TABLE words USING fts5(body, tokenize = '") + kSqliteSearchTokenizer + "')");
    }
    ~MemoryIndex() { sqlite3_close(db_); }

    /// Whether `match` finds `body` (empty for none), or the engine's error.
    std::string found(const std::string& body, const std::string& match) {
        run("DELETE FROM words");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db_, "INSERT INTO words (rowid, body) VALUES (1, ?)", -1, &insert, nullptr);
        sqlite3_bind_text(insert, 1, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
        int inserted = sqlite3_step(insert);
        sqlite3_finalize(insert);
        require(inserted == SQLITE_DONE, std::string("the document is not indexed: ") + sqlite3_errmsg(db_));
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db_, "SELECT rowid FROM words WHERE words MATCH ?", -1, &select, nullptr);
        sqlite3_bind_text(select, 1, match.data(), static_cast<int>(match.size()), SQLITE_TRANSIENT);
        int step = sqlite3_step(select);
        std::string outcome = step == SQLITE_ROW    ? "found"
                              : step == SQLITE_DONE ? ""
                                                    : std::string("error: ") + sqlite3_errmsg(db_);
        sqlite3_finalize(select);
        return outcome;
    }

private:
    void run(const std::string& sql) {
        char* error = nullptr;
        int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
        std::string message = error ? error : "";
        sqlite3_free(error);
        require(rc == SQLITE_OK, "the index in memory failed: " + message);
    }

    sqlite3* db_ = nullptr;
};

} // namespace

void checkSearchQuery(std::string_view input) {
    SearchQuery query;
    try {
        query = parseSearchQuery(input);
    } catch (const SearchQueryError& refusal) {
        require(std::string_view(refusal.what()).size() > 0, "a refusal without a message");
        return;
    }
    size_t words = 0;
    bool wanted = false;
    bool excluded = false;
    std::string body;
    for (const SearchTerm& term : query.terms) {
        require(!term.forms.empty(), "a term without words");
        words += term.forms.size();
        wanted = wanted || !term.excluded;
        excluded = excluded || term.excluded;
        for (const std::string& form : term.forms)
            body += form + " ";
        body += "\n";
    }
    require(wanted, "a query without a word to look for");
    require(words <= kMaxSearchQueryWords, "more words than a query may hold");

    static MemoryIndex index;
    std::string outcome = index.found(body, fts5Query(query));
    require(outcome.rfind("error: ", 0) != 0, "SQLite refused the query: " + outcome);
    if (!excluded)
        require(outcome == "found", "a document of the query's own words is not found");
}

} // namespace docreg::test
