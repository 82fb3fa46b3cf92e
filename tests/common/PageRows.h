// The rows per page of the datasets and data modules the suites make: the program's own, unless the suite's main
// was given --page-rows=N.
#pragma once

#include <cstddef>

namespace docreg::test {

size_t pageRows();
void setPageRows(size_t rows);

} // namespace docreg::test
