// What holds for any connection string: it parses or is refused with a DatabaseError; what it reads, written back
// with the quoting the parser documents, reads the same again; libpq's parameters come out of whatever parsed; and
// hiding the passwords leaves none of them in a message, at a size linear in the message's.
#include "db/ConnectionFactory.h"
#include "db/ConnectionString.h"
#include "db/DatabaseError.h"
#include "db/PostgresParameters.h"
#include "db/QuotedText.h"
#include "db/Text.h"
#include "tests/fuzz/FuzzTargets.h"

#include <optional>

namespace docreg::test {
namespace {

/// The value as a connection string holds it: bare where the parser reads it back as it is, quoted otherwise.
std::string written(const std::string& value) {
    const bool bare = !value.empty() && trim(value) == value && value.find(';') == std::string::npos &&
                      value.front() != '"' && value.front() != '\'';
    return bare ? value : quotedRun(value, '"');
}

std::optional<ConnectionString> parsed(std::string_view text) {
    try {
        return ConnectionString::parse(text);
    } catch (const DatabaseError&) {
        return std::nullopt;
    }
}

bool isPasswordKey(const std::string& key) {
    return foldCase(key).find("password") != std::string::npos;
}

} // namespace

void checkConnectionString(std::string_view input) {
    std::optional<ConnectionString> settings = parsed(input);
    if (!settings)
        return;

    std::string rewritten;
    for (const auto& [key, value] : settings->pairs())
        rewritten += key + "=" + written(value) + ";";
    std::optional<ConnectionString> again = parsed(rewritten);
    require(again.has_value(), "the pairs written back do not parse: " + rewritten);
    require(again->pairs() == settings->pairs(), "the pairs written back read differently: " + rewritten);

    for (const auto& [keyword, value] : libpqParameters(*settings))
        require(!keyword.empty() && !value.empty(), "libpq is given an empty keyword or value");

    // A message that quotes the string and each of its values, as an engine's error might.
    std::string message(input);
    for (const auto& [key, value] : settings->pairs())
        message += " (" + value + ")";
    const std::string hidden = hidePasswords(message, std::string(input));
    require(hidden.size() <= 3 * message.size(), "hiding the passwords made the message grow beyond three times");
    for (const auto& [key, value] : settings->pairs()) {
        // A password of stars may be read in the stars that stand for it.
        if (isPasswordKey(key) && !value.empty() && value.find('*') == std::string::npos)
            require(hidden.find(value) == std::string::npos, "the password of " + key + " shows in: " + hidden);
    }
}

} // namespace docreg::test
