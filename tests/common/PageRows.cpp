// The page size the suites' datasets and data modules are made with.
#include "tests/common/PageRows.h"

#include "dataset/PageCache.h"

#include <algorithm>

namespace docreg::test {

namespace {

size_t pageRowsOfTests = PageCache::kDefaultPageRows;

} // namespace

size_t pageRows() {
    return pageRowsOfTests;
}

void setPageRows(size_t rows) {
    pageRowsOfTests = std::max<size_t>(rows, 1);
}

} // namespace docreg::test
