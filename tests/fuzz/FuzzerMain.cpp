// libFuzzer's entry into one fuzz target, the one named when the fuzzer is built: a broken property or an exception
// other than DatabaseError aborts, and libFuzzer keeps the input that did it.
#include "tests/fuzz/FuzzTargets.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const docreg::test::FuzzTarget& target = docreg::test::fuzzTarget(DOCREG_FUZZ_TARGET);
    try {
        target.check(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", DOCREG_FUZZ_TARGET, e.what());
        std::abort();
    }
    return 0;
}
