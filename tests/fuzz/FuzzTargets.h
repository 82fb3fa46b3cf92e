// The fuzz targets: each reads any input as one kind of outside text and checks what must hold for every input.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace docreg::test {

/// An input broke a property of its target. An exception other than DatabaseError escaping a check is a fault too.
class PropertyViolation : public std::logic_error {
public:
    explicit PropertyViolation(const std::string& what) : std::logic_error(what) {}
};

/// Throws PropertyViolation with `what` unless `holds`.
void require(bool holds, const std::string& what);

struct FuzzTarget {
    std::string_view name; ///< also the name of its folders under tests/fuzz/corpus and tests/fuzz/regressions
    void (*check)(std::string_view input);
};

/// A connection string: ConnectionString::parse, libpqParameters, hidePasswords.
void checkConnectionString(std::string_view input);
/// The bytes of an options.ini file: readIniText.
void checkIniText(std::string_view input);
/// A register's filter text: FilterExpression::parse and matches.
void checkFilterExpression(std::string_view input);
/// What a clerk types into the text search: parseSearchQuery, and its query on SQLite's index.
void checkSearchQuery(std::string_view input);
/// A statement of the command query: translateJetStatement, then numberPlaceholders as PostgreSQL's engine does.
void checkJetStatement(std::string_view input);

/// A recipe of damage to one of the public Jet files: the damaged copy read whole through GuardedJetSource.
void checkJetFile(std::string_view recipe);

std::span<const FuzzTarget> fuzzTargets();
/// The target of that name; std::out_of_range when there is none.
const FuzzTarget& fuzzTarget(std::string_view name);

} // namespace docreg::test
