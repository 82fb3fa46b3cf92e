// What the user is told of an old Jet file, or of anything else that is no database of the program, named where
// one was expected.
#pragma once

#include "db/DatabaseError.h"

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

/// Says in Russian, for the windows and the terminal alike, that what a NotADatabase error of the reason
/// OtherContent or OtherProgram names is no database of the program, and what to do; empty for any other error.
std::string foreignDatabaseAdvice(const DatabaseError& error);

} // namespace docreg
