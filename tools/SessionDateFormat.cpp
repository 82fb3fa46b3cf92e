// Reading the session's date format from the C library's locale of LC_TIME.
#include "tools/SessionDateFormat.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <string_view>

namespace docreg::tool {
namespace {

/// The locale LC_TIME falls back on, in the order the C library reads the variables.
std::string_view timeLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"})
        if (const char* value = std::getenv(variable); value && *value)
            return value;
    return {};
}

bool namesNoRegion(std::string_view name) {
    return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.");
}

} // namespace

DateFormat sessionDateFormat() {
    if (namesNoRegion(timeLocaleName()))
        return DateFormat::russian();
    locale_t locale = newlocale(LC_TIME_MASK, "", locale_t{});
    if (!locale)
        return DateFormat::russian();
    auto format = DateFormat::ofStrftime(nl_langinfo_l(D_FMT, locale));
    freelocale(locale);
    return format.value_or(DateFormat::russian());
}

} // namespace docreg::tool
