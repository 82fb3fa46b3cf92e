// Finding documents of both registers by the words of their text, through the database's text index
// (store/TextSearchSchema): the newest first, or the best matches first.
#pragma once

#include "db/Connection.h"
#include "db/DateTime.h"
#include "workflow/SearchQuery.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace docreg {

enum class SearchOrder {
    Newest,    ///< by registration date, the latest first; within a register the highest number first
    Relevance, ///< by how well the document matches (the engine's own measure), the best first
};

/// A document found.
struct SearchHit {
    bool incoming = true; ///< of the incoming register, else of the outgoing
    int64_t number = 0;
    std::optional<DateTime> date; ///< the registration date (date_priem)
    std::string sender;           ///< the sender's name
    std::string subject;          ///< the subject (tema)
    double score = 0;             ///< the engine's measure of the match under Relevance, higher is better; 0 otherwise
};

/// The first `limit` documents of both registers that `query` finds, in `order`. Each register is asked for its
/// own first `limit` through its index, without reading every match.
std::vector<SearchHit> searchDocuments(Connection& connection, const SearchQuery& query, SearchOrder order,
                                       size_t limit);

} // namespace docreg
