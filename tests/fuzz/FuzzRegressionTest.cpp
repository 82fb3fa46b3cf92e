// Every input kept for a fuzz target, the seeds and the crashers found, checked again in every build (g++ too): a
// fault a fuzzer once found stays caught by the plain suites.
#include "tests/common/TestDatabase.h"
#include "tests/fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace docreg::test {

void PrintTo(const FuzzTarget& target, std::ostream* out) {
    *out << target.name;
}

namespace {

std::vector<std::filesystem::path> inputsIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().filename() != "README.md")
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzInputTest : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzInputTest, EveryKeptInputHoldsTheProperties) {
    const FuzzTarget& target = GetParam();
    const std::filesystem::path root = DOCREG_FUZZ_INPUTS;
    const auto seeds = inputsIn(root / "corpus" / target.name);
    ASSERT_FALSE(seeds.empty()) << "no seed inputs in " << (root / "corpus" / target.name);
    auto inputs = inputsIn(root / "regressions" / target.name);
    inputs.insert(inputs.end(), seeds.begin(), seeds.end());
    for (const auto& file : inputs) {
        try {
            target.check(fileBytes(file));
        } catch (const std::exception& e) {
            ADD_FAILURE() << file << ": " << e.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzInputTest, ::testing::ValuesIn(fuzzTargets().begin(), fuzzTargets().end()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace docreg::test
