// Switching a register's not-done filter on and off.
#include "workflow/RegisterFilter.h"

namespace docreg {

void toggleNotDoneFilter(TDM& dm, const RegisterSide& side) {
    Dataset& documents = side.registerDataset(dm);
    documents.setFilterText(documents.filterText().empty() ? kNotDoneFilter : "");
}

} // namespace docreg
