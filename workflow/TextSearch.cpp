// The text search's statements on each engine, and the merge of the two registers' hits.
#include "workflow/TextSearch.h"

#include "store/TextSearchSchema.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace docreg {
namespace {

/// The register's matches as (number, score), ready to be joined to the register for what a hit shows.
std::string sqliteMatches(const SearchedRegister& documents, SearchOrder order, std::vector<Value>& parameters,
                          const SearchQuery& query, size_t limit) {
    parameters = {Value::text(fts5Query(query)), Value::integer(static_cast<int64_t>(limit))};
    const std::string& index = documents.index;
    // FTS5 walks its rowids backwards for ORDER BY rowid DESC, so the newest come without sorting every match.
    return order == SearchOrder::Newest ? "SELECT rowid AS number, 0.0 AS score FROM " + index + " WHERE " + index +
                                              " MATCH ? ORDER BY rowid DESC LIMIT ?"
                                        : "SELECT rowid AS number, -rank AS score FROM " + index + " WHERE " + index +
                                              " MATCH ? ORDER BY rank LIMIT ?";
}

/// The server's planner takes the newest matches for a walk down the key that stops at the `limit`-th match: quick
/// for a common word, a read of the whole index for a rare one. So the newest rows are looked at first, and only
/// where fewer match are all the matches taken from the GIN index and sorted (`+ 0` keeps the planner off the key).
enum class PostgresScope {
    NewestRows, ///< the kNewestRows newest documents
    AllMatches, ///< every match, through the GIN index
};
constexpr int kNewestRows = 2000;

std::string postgresMatches(const SearchedRegister& documents, SearchOrder order, PostgresScope scope,
                            std::vector<Value>& parameters, const SearchQuery& query, size_t limit) {
    PostgresSearchQuery asked = postgresQuery(query);
    std::vector<std::pair<std::string, std::string>> matches; // the column and its tsquery
    if (!asked.stems.empty())
        matches.emplace_back("stems", "to_tsquery('" + std::string(kPostgresStemConfig) + "', ?)");
    if (!asked.forms.empty())
        matches.emplace_back("forms", "to_tsquery('simple', ?)");
    auto bindAll = [&] {
        if (!asked.stems.empty())
            parameters.push_back(Value::text(asked.stems));
        if (!asked.forms.empty())
            parameters.push_back(Value::text(asked.forms));
    };
    std::string score = "0.0";
    if (order == SearchOrder::Relevance) {
        score.clear();
        for (const auto& [column, tsquery] : matches)
            score += (score.empty() ? "" : " + ") + ("ts_rank(w." + column + ", " + tsquery + ")");
        bindAll();
    }
    std::string condition;
    for (const auto& [column, tsquery] : matches)
        condition += (condition.empty() ? "" : " AND ") + ("w." + column + " @@ " + tsquery);
    bindAll();
    parameters.push_back(Value::integer(static_cast<int64_t>(limit)));
    std::string source =
        scope == PostgresScope::NewestRows
            ? "(SELECT * FROM " + documents.index + " ORDER BY number DESC LIMIT " + std::to_string(kNewestRows) + ")"
            : documents.index;
    std::string ordering = order == SearchOrder::Relevance      ? "score DESC"
                           : scope == PostgresScope::NewestRows ? "w.number DESC"
                                                                : "w.number + 0 DESC";
    return "SELECT w.number, " + score + " AS score FROM " + source + " w WHERE " + condition + " ORDER BY " +
           ordering + " LIMIT ?";
}

bool newerFirst(const SearchHit& a, const SearchHit& b) {
    if (a.date != b.date)
        return a.date > b.date;
    if (a.number != b.number)
        return a.number > b.number;
    return a.incoming && !b.incoming;
}

} // namespace

std::vector<SearchHit> searchDocuments(Connection& connection, const SearchQuery& query, SearchOrder order,
                                       size_t limit) {
    std::vector<SearchHit> hits;
    for (const SearchedRegister& documents : searchedRegisters()) {
        std::vector<SearchHit> found;
        auto read = [&](const std::string& matches, const std::vector<Value>& parameters) {
            found.clear();
            auto rows = connection.query("SELECT d.number, d.date_priem, s.name, d.tema, m.score FROM (" + matches +
                                             ") m JOIN " + documents.table +
                                             " d ON d.number = m.number LEFT JOIN source s ON s.number = d.id_source",
                                         parameters);
            while (rows->next()) {
                SearchHit hit;
                hit.incoming = documents.table == searchedRegisters().front().table;
                hit.number = rows->integerAt(0);
                if (!rows->isNull(1))
                    hit.date = DateTime::parse(rows->textAt(1));
                hit.sender = rows->isNull(2) ? "" : std::string(rows->textAt(2));
                hit.subject = rows->isNull(3) ? "" : std::string(rows->textAt(3));
                std::string_view score = rows->textAt(4);
                // Not strtod, which reads the decimal sign of the session's region.
                std::from_chars(score.data(), score.data() + score.size(), hit.score);
                found.push_back(std::move(hit));
            }
        };
        std::vector<Value> parameters;
        if (connection.dialect() == SqlDialect::Sqlite) {
            std::string matches = sqliteMatches(documents, order, parameters, query, limit);
            read(matches, parameters);
        } else {
            PostgresScope scope = order == SearchOrder::Newest ? PostgresScope::NewestRows : PostgresScope::AllMatches;
            std::string matches = postgresMatches(documents, order, scope, parameters, query, limit);
            read(matches, parameters);
            if (scope == PostgresScope::NewestRows && found.size() < limit) {
                parameters.clear();
                matches = postgresMatches(documents, order, PostgresScope::AllMatches, parameters, query, limit);
                read(matches, parameters);
            }
        }
        hits.insert(hits.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    if (order == SearchOrder::Newest)
        std::sort(hits.begin(), hits.end(), newerFirst);
    else
        std::stable_sort(hits.begin(), hits.end(), [](const SearchHit& a, const SearchHit& b) {
            return a.score != b.score ? a.score > b.score : newerFirst(a, b);
        });
    if (hits.size() > limit)
        hits.resize(limit);
    return hits;
}

} // namespace docreg
