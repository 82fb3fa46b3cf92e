// docreg-db run by the tool tests.
#include "tests/tools/ToolRun.h"

#include <algorithm>
#include <sstream>

namespace docreg::test {

// Puts the tool's path in front of the arguments and hands them to runProgram; the string form
// splits its text first and then calls the vector form, while filesIn lets a test compare a
// folder's whole content.
ProgramRun runTool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), DOCREG_DB_TOOL);
    return runProgram(arguments);
}

ProgramRun runTool(const std::string& arguments) {
    std::vector<std::string> words;
    std::istringstream in(arguments);
    // There is no quoting: a path with a blank in it would arrive as two arguments, so such a call
    // needs the vector form.
    for (std::string word; in >> word;)
        words.push_back(word);
    return runTool(words);
}

std::vector<std::string> filesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order; callers compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace docreg::test
