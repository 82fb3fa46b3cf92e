// Reading the session's date format from the C library's locale of LC_TIME.
#include "tools/SessionDateFormat.h"

#include <langinfo.h>
#include <locale.h>

#include <string>
#include <string_view>

namespace docreg::tool {
namespace {

bool namesNoRegion(std::string_view name) {
    return name == "C" || name == "POSIX" || name.starts_with("C.");
}

} // namespace

DateFormat sessionDateFormat() {
    // The session's locale is taken for this one look and the tool's own put back, so nothing else it writes
    // changes with the session.
    const std::string toolsOwn = setlocale(LC_TIME, nullptr);
    const char* session = setlocale(LC_TIME, "");
    std::optional<DateFormat> format;
    if (session && !namesNoRegion(session))
        format = DateFormat::ofStrftime(nl_langinfo(D_FMT));
    setlocale(LC_TIME, toolsOwn.c_str());
    return format.value_or(DateFormat::russian());
}

} // namespace docreg::tool
