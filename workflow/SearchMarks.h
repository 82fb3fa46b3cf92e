// Where a text holds the words a search query asks for, so that a found document's subject shows them marked.
#pragma once

#include "workflow/SearchQuery.h"

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace docreg {

/// The byte ranges [begin, end) of the words of `text` that a term of `query` (not an excluded one) asks for: a
/// typed word in any of its forms, a phrase's and a prefix's words as written; in the order they stand.
std::vector<std::pair<size_t, size_t>> matchedWords(std::string_view text, const SearchQuery& query);

} // namespace docreg
