// ADO-style connection strings: `key=value` pairs joined by `;`, keys matched without regard to case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace docreg {

class ConnectionString {
public:
    /// A value may be quoted with '"' or '\'' (a doubled quote inside stands for one), so that it can
    /// hold ';'; `""` is an empty value. Empty pieces between semicolons are skipped.
    static ConnectionString parse(std::string_view text);

    /// The value of the first pair with this key, unquoted; nothing when the key is absent.
    std::optional<std::string> value(std::string_view key) const;
    /// The value of the first of the keys present, or an empty string.
    std::string firstValue(std::initializer_list<std::string_view> keys) const;

    const std::vector<std::pair<std::string, std::string>>& pairs() const { return pairs_; }

    /// The pairs written back without those of a password key (see isPasswordKey), a value quoted where parse
    /// needs it: a string that can be shown or given on a command line.
    std::string textWithoutPasswords() const;
    /// As textWithoutPasswords, with `Password` set to `password`: for a connection, never to be shown.
    std::string textWithPassword(std::string_view password) const;
    /// Whether a password key holds a value that is not empty.
    bool holdsPassword() const;

private:
    std::vector<std::pair<std::string, std::string>> pairs_;
};

/// Whether `key` names a password: any key holding "password", in any case.
bool isPasswordKey(std::string_view key);

/// The connection string used when options.ini does not name one: a Jet database `docs.mdb` in the
/// working directory, opened shared, as the default user with an empty password.
const std::string& defaultConnectionString();

} // namespace docreg
