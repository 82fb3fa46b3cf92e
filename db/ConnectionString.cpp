// Parsing of connection strings and the default one.
#include "db/ConnectionString.h"

#include "db/DatabaseError.h"
#include "db/QuotedText.h"
#include "db/Text.h"

namespace docreg {

// Turns a connection string into an ordered list of key and value pairs, answers lookups on it and
// writes it back as text. parse walks the string once, ending a key at the next '=' and a value at
// the next ';' outside its quotes, and either returns the full list or throws. Writing back, the
// password check and hidePasswords share isPasswordKey, so one rule decides which values count as
// secret.
ConnectionString ConnectionString::parse(std::string_view text) {
    ConnectionString result;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t equals = text.find('=', pos);
        size_t semicolon = text.find(';', pos);
        // A ';' before the next '=' ends a piece without a key. In `A=1;;B=2` the second round
        // starts at 4, finds ';' at 4 and '=' at 6, skips the empty piece and goes on at 5.
        if (equals == std::string_view::npos || (semicolon != std::string_view::npos && semicolon < equals)) {
            std::string_view piece =
                trim(text.substr(pos, semicolon == std::string_view::npos ? text.size() - pos : semicolon - pos));
            // The message gives the place, counted from 1, and not the text, since the piece may
            // be the tail of an unquoted password: `Password=a;b` is reported at character 12.
            if (!piece.empty())
                throw DatabaseError("The connection string has a part without '=' at character " +
                                    std::to_string(pos + 1) + ".");
            if (semicolon == std::string_view::npos)
                break;
            pos = semicolon + 1;
            continue;
        }
        std::string key(trim(text.substr(pos, equals - pos)));
        pos = equals + 1;
        // Blanks go first so that the quote in `Key= "a;b"` is seen as an opening one; otherwise
        // the value would end at the inner ';'.
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        std::string value;
        if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
            std::optional<QuotedRun> quoted = readQuoted(text, pos);
            if (!quoted)
                throw DatabaseError("The connection string has an unclosed quote in the value of \"" + key + "\"");
            value = std::move(quoted->body);
            pos = quoted->end;
            size_t end = text.find(';', pos);
            if (!trim(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos)).empty())
                throw DatabaseError("The connection string has text after the quoted value of \"" + key + "\"");
            pos = end == std::string_view::npos ? text.size() : end + 1;
        } else {
            size_t end = text.find(';', pos);
            value =
                std::string(trim(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos)));
            pos = end == std::string_view::npos ? text.size() : end + 1;
        }
        // A repeated key stays as a further pair: value returns the earlier one, while
        // hidePasswords goes through them all.
        result.pairs_.emplace_back(std::move(key), std::move(value));
    }
    return result;
}

std::optional<std::string> ConnectionString::value(std::string_view key) const {
    for (const auto& [name, value] : pairs_)
        if (equalsIgnoreCase(name, key))
            return value;
    return std::nullopt;
}

std::string ConnectionString::firstValue(std::initializer_list<std::string_view> keys) const {
    // The order of `keys` decides, not that of the string, and a key present with an empty value
    // still ends the search.
    for (std::string_view key : keys)
        if (auto found = value(key))
            return *found;
    return {};
}

std::string ConnectionString::textWithoutPasswords() const {
    std::string out;
    for (const auto& [key, value] : pairs_) {
        if (isPasswordKey(key))
            continue;
        // Unquoted, `a;b` would be cut at the ';' when parsed again, and outer blanks would be
        // trimmed away.
        bool plain = value.find_first_of(";'\"") == std::string::npos && trim(value) == value;
        out += (out.empty() ? "" : ";") + key + "=" + (plain ? value : quotedRun(value, '\''));
    }
    return out;
}

std::string ConnectionString::textWithPassword(std::string_view password) const {
    std::string out = textWithoutPasswords();
    // The password is quoted whatever it holds. Pairs under other password keys, such as "Jet
    // OLEDB:Database Password", were dropped above and do not come back.
    return out + (out.empty() ? "" : ";") + "Password=" + quotedRun(password, '\'');
}

bool ConnectionString::holdsPassword() const {
    for (const auto& [key, value] : pairs_)
        if (isPasswordKey(key) && !value.empty())
            return true;
    return false;
}

bool isPasswordKey(std::string_view key) {
    return foldCase(key).find("password") != std::string::npos;
}

const std::string& defaultConnectionString() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. openByProvider reads only Provider and Data Source from it.
    static const std::string text = "Provider=Microsoft.Jet.OLEDB.4.0;"
                                    "Password=\"\";"
                                    "User ID=Admin;"
                                    "Data Source=docs.mdb;"
                                    "Mode=Share Deny None;"
                                    "Extended Properties=\"\";"
                                    "Jet OLEDB:System database=\"\";"
                                    "Jet OLEDB:Registry Path=\"\";"
                                    "Jet OLEDB:Database Password=\"\";"
                                    "Jet OLEDB:Engine Type=5;"
                                    "Jet OLEDB:Database Locking Mode=1;"
                                    "Jet OLEDB:Global Partial Bulk Ops=2;"
                                    "Jet OLEDB:Global Bulk Transactions=1;"
                                    "Jet OLEDB:New Database Password=\"\";"
                                    "Jet OLEDB:Create System Database=False;"
                                    "Jet OLEDB:Encrypt Database=False;"
                                    "Jet OLEDB:Don't Copy Locale on Compact=False;"
                                    "Jet OLEDB:Compact Without Replica Repair=False;"
                                    "Jet OLEDB:SFP=False";
    return text;
}

} // namespace docreg
