// A found document made current: looked for as it is shown, then in the register read again, then without the filter.
#include "workflow/FoundDocument.h"

#include "workflow/RegisterFilter.h"
#include "workflow/RegisterSearch.h"

#include <string>

namespace docreg {

FoundDocumentShown makeFoundDocumentCurrent(TDM& dm, const RegisterSide& side, int64_t number) {
    std::string key = std::to_string(number);
    if (findByNumber(dm, side, key))
        return FoundDocumentShown::Current;
    Dataset& documents = side.registerDataset(dm);
    documents.close();
    documents.open();
    if (findByNumber(dm, side, key))
        return FoundDocumentShown::Current;
    if (documents.filterText().empty())
        return FoundDocumentShown::Gone;
    toggleNotDoneFilter(dm, side);
    if (findByNumber(dm, side, key))
        return FoundDocumentShown::FilterSwitchedOff;
    // Nothing of the filter's doing: it stays as the clerk left it.
    toggleNotDoneFilter(dm, side);
    return FoundDocumentShown::Gone;
}

} // namespace docreg
