// Mapping of connection string keys to libpq's keywords.
#include "db/PostgresParameters.h"

#include "db/ConnectionString.h"
#include "db/DatabaseError.h"
#include "db/Text.h"

#include <charconv>

namespace docreg {
namespace {

/// A key's whole seconds, or `fallback` where the key is absent or empty.
int secondsOf(const ConnectionString& settings, std::string_view key, int fallback) {
    std::string text = settings.firstValue({key});
    if (text.empty())
        return fallback;
    int seconds = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || seconds < 0 || seconds > 24 * 3600)
        throw DatabaseError("\"" + std::string(key) + "\" must be a number of seconds from 0 to 86400, not \"" + text +
                            "\"");
    return seconds;
}

} // namespace

SessionLimits sessionLimits(const ConnectionString& settings, const SessionLimits& defaults) {
    return {secondsOf(settings, "Lock Timeout", defaults.lockSeconds),
            secondsOf(settings, "Command Timeout", defaults.statementSeconds)};
}

std::vector<std::pair<std::string, std::string>> libpqParameters(const ConnectionString& settings,
                                                                 const SessionLimits& limits) {
    struct Key {
        const char* keyword;
        std::initializer_list<std::string_view> names;
    };
    const Key keys[] = {
        {"host", {"Data Source", "Server", "Host"}},
        {"port", {"Port"}},
        {"dbname", {"Initial Catalog", "Database"}},
        {"user", {"User ID"}},
        {"password", {"Password"}},
        {"sslmode", {"SSL Mode"}},
        {"connect_timeout", {"Timeout"}},
    };
    std::vector<std::pair<std::string, std::string>> parameters;
    for (const Key& key : keys) {
        std::string value = settings.firstValue(key.names);
        // Written "Require" or "VerifyFull" in the usual connection strings; libpq wants "require", "verify-full".
        if (std::string_view(key.keyword) == "sslmode") {
            value = foldCase(value);
            if (value.starts_with("verify") && value.size() > 6 && value[6] != '-')
                value = value.substr(0, 6) + "-" + value.substr(6);
        }
        if (!value.empty())
            parameters.emplace_back(key.keyword, value);
    }
    // An unreachable server would otherwise hold the program's start for minutes.
    if (settings.firstValue({"Timeout"}).empty())
        parameters.emplace_back("connect_timeout", "15");
    // Several servers (Server=db1,db2): the one that takes writes, the primary wherever it is now.
    if (settings.firstValue({"Data Source", "Server", "Host"}).find(',') != std::string::npos)
        parameters.emplace_back("target_session_attrs", "read-write");
    // A server that vanished from the network is noticed by the link itself: a probe after 10 s of silence, and
    // data left unacknowledged for 25 s ends the connection, both within the 30 s a desk may wait.
    parameters.emplace_back("keepalives", "1");
    parameters.emplace_back("keepalives_idle", "10");
    parameters.emplace_back("keepalives_interval", "5");
    parameters.emplace_back("keepalives_count", "3");
    parameters.emplace_back("tcp_user_timeout", "25000");
    parameters.emplace_back("client_encoding", "UTF8");
    SessionLimits bounds = sessionLimits(settings, limits);
    // Milliseconds; 0 is "no bound" to the server too.
    parameters.emplace_back("options",
                            "-c DateStyle=ISO,YMD -c lock_timeout=" + std::to_string(bounds.lockSeconds * 1000) +
                                " -c statement_timeout=" + std::to_string(bounds.statementSeconds * 1000));
    parameters.emplace_back("fallback_application_name", "docreg");
    return parameters;
}

} // namespace docreg
