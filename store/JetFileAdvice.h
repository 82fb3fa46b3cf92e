// What the user is told of an old Jet file named where a database of the program was expected.
#pragma once

#include <string>

namespace docreg {

/// Says what the file at `path` (absolute) is and gives the docreg-db command that converts it, with the
/// options.ini line that then names the new file. The windows and the tool both give it, in these words.
std::string jetFileAdvice(const std::string& path);

} // namespace docreg
