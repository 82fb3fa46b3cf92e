// Mapping of connection string keys to libpq's keywords.
#include "db/PostgresParameters.h"

#include "db/ConnectionString.h"
#include "db/Text.h"

namespace docreg {

std::vector<std::pair<std::string, std::string>> libpqParameters(const ConnectionString& settings) {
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
    parameters.emplace_back("client_encoding", "UTF8");
    parameters.emplace_back("options", "-c DateStyle=ISO,YMD");
    parameters.emplace_back("fallback_application_name", "docreg");
    return parameters;
}

} // namespace docreg
