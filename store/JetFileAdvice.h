// What the user is told of an old Jet file named where a database of the program was expected.
#pragma once

#include <string>

namespace docreg {

/// How the old file at `path` (absolute) becomes a database of the program: the docreg-db command that converts
/// it, and the options.ini line that then names the new file.
struct JetConversion {
    std::string command;
    std::string optionsLine;
};
JetConversion jetConversion(const std::string& path);

/// Says in English, for the terminal, what the file at `path` is and how to convert it (see jetConversion).
/// The windows say the same in Russian.
std::string jetFileAdvice(const std::string& path);

} // namespace docreg
