// The search by document number.
#include "workflow/RegisterSearch.h"

#include <algorithm>

namespace docreg {

bool findByNumber(TDM& dm, const RegisterSide& side, std::string_view text) {
    bool plainNumber =
        !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    // 0153 is all digits and is looked for in number; 2026/0153 has a slash and goes to reg_index.
    // Empty text is sent to number as well.
    return side.registerDataset(dm).locate(plainNumber || text.empty() ? "number" : "reg_index", text,
                                           LocateOptions{.caseInsensitive = true, .partialKey = false});
}

} // namespace docreg
