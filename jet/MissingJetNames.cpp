// The errors for a table or column a Jet file does not hold.
#include "jet/MissingJetNames.h"

namespace docreg {

DatabaseError missingJetColumn(std::string_view table, std::string_view column) {
    return DatabaseError("The table \"" + std::string(table) + "\" has no column \"" + std::string(column) + "\"");
}

DatabaseError missingJetTable(const std::string& path, std::string_view table) {
    return DatabaseError("The file '" + path + "' has no table \"" + std::string(table) + "\"");
}

} // namespace docreg
