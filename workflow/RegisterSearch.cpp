// The search by document number.
#include "workflow/RegisterSearch.h"

namespace docreg {

bool findByNumber(TDM& dm, const RegisterSide& side, std::string_view text) {
    return side.registerDataset(dm).locate("number", text, LocateOptions{.caseInsensitive = true, .partialKey = false});
}

} // namespace docreg
