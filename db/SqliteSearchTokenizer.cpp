// The tokenizer behind SQLite's text index: in a document each word gives its folded form and, at the same place,
// its stem marked by kStemMarker; in a query a marked stem is taken as it is and other text gives its forms.
#include "db/SqliteSearchTokenizer.h"

#include "db/DatabaseError.h"
#include "db/SearchWords.h"

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace docreg {
namespace {

using TokenCallback = int (*)(void*, int, const char*, int, int, int);

int emit(TokenCallback token, void* context, int flags, std::string_view text, size_t begin, size_t end) {
    return token(context, flags, text.data(), static_cast<int>(text.size()), static_cast<int>(begin),
                 static_cast<int>(end));
}

int tokenize(Fts5Tokenizer*, void* context, int flags, const char* text, int length, TokenCallback token) {
    std::string_view input(text, static_cast<size_t>(length));
    try {
        if ((flags & FTS5_TOKENIZE_QUERY) && !input.empty() && input.front() == kStemMarker)
            return emit(token, context, 0, input, 0, input.size());
        bool withStems = !(flags & FTS5_TOKENIZE_QUERY);
        SearchWordReader reader(input);
        SearchWord word;
        std::string stem;
        while (reader.next(word)) {
            if (int rc = emit(token, context, 0, word.form, word.begin, word.end); rc != SQLITE_OK)
                return rc == SQLITE_DONE ? SQLITE_OK : rc;
            if (!withStems)
                continue;
            stem.assign(1, kStemMarker);
            appendSearchStem(stem, word.form);
            if (int rc = emit(token, context, FTS5_TOKEN_COLOCATED, stem, word.begin, word.end); rc != SQLITE_OK)
                return rc == SQLITE_DONE ? SQLITE_OK : rc;
        }
        return SQLITE_OK;
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
}

int create(void*, const char**, int, Fts5Tokenizer** out) {
    // The tokenizer keeps no state; FTS5 only needs a pointer that is not null.
    static char instance;
    *out = reinterpret_cast<Fts5Tokenizer*>(&instance);
    return SQLITE_OK;
}

void destroy(Fts5Tokenizer*) {}

fts5_api* fts5Of(sqlite3* db) {
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK)
        throw DatabaseError(std::string("This SQLite library has no full-text search (FTS5): ") + sqlite3_errmsg(db));
    sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (!api)
        throw DatabaseError("This SQLite library has no full-text search (FTS5)");
    return api;
}

} // namespace

void registerSearchTokenizer(sqlite3* db) {
    static fts5_tokenizer tokenizer = {create, destroy, tokenize};
    fts5_api* api = fts5Of(db);
    if (api->xCreateTokenizer(api, kSqliteSearchTokenizer, nullptr, &tokenizer, nullptr) != SQLITE_OK)
        throw DatabaseError(std::string("The text search's tokenizer could not be registered: ") + sqlite3_errmsg(db));
}

} // namespace docreg
