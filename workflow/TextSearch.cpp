// The text search's statements on each engine, and the merge of the two registers' hits.
#include "workflow/TextSearch.h"

#include "store/TextSearchSchema.h"

#include <algorithm>
#include <charconv>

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

std::string postgresMatches(const SearchedRegister& documents, SearchOrder order, std::vector<Value>& parameters,
                            const SearchQuery& query, size_t limit) {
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
    return "SELECT w.number, " + score + " AS score FROM " + documents.index + " w WHERE " + condition +
           (order == SearchOrder::Newest ? " ORDER BY w.number DESC" : " ORDER BY score DESC") + " LIMIT ?";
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
        std::vector<Value> parameters;
        std::string matches = connection.dialect() == SqlDialect::Sqlite
                                  ? sqliteMatches(documents, order, parameters, query, limit)
                                  : postgresMatches(documents, order, parameters, query, limit);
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
            hits.push_back(std::move(hit));
        }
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
