// The main of the suites that open registers: `--page-rows=N` runs them with pages of N rows, so that every read
// in parts (the first page at the open, the rest later, fields by page) is taken even on their few rows.
#include "tests/common/PageRows.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    const char* flag = "--page-rows=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0)
            docreg::test::setPageRows(static_cast<size_t>(std::atoi(argv[i] + std::strlen(flag))));
    return RUN_ALL_TESTS();
}
