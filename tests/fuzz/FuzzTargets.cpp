// The table of fuzz targets.
#include "tests/fuzz/FuzzTargets.h"

namespace docreg::test {

void require(bool holds, const std::string& what) {
    if (!holds)
        throw PropertyViolation(what);
}

std::span<const FuzzTarget> fuzzTargets() {
    // Static, so the span returned here and the reference fuzzTarget() picks out of it stay valid
    // until the program ends. Each name also becomes a gtest parameter name, so it must be unique
    // and hold only letters, digits and underscores.
    static const FuzzTarget targets[] = {
        {"connection_string", checkConnectionString},
        {"ini_text", checkIniText},
        {"filter_expression", checkFilterExpression},
        {"jet_statement", checkJetStatement},
        {"jet_file", checkJetFile},
        {"search_query", checkSearchQuery},
    };
    return targets;
}

const FuzzTarget& fuzzTarget(std::string_view name) {
    for (const FuzzTarget& target : fuzzTargets())
        if (target.name == name)
            return target;
    throw std::out_of_range("no fuzz target named " + std::string(name));
}

} // namespace docreg::test
