// Building the insert statement of a new assignment.
#include "workflow/AssignmentStatement.h"

namespace docreg {

std::string assignmentDateText(const DateTime& date) {
    return date.toIsoDate();
}

std::string insertAssignmentStatement(const RegisterSide& side, std::string_view documentNumber,
                                      std::string_view makerNumber, const DateTime& date) {
    // The command query takes no parameters, so the values are joined into the text. They are the integer keys
    // of the current rows read as text, never what the user typed; the date travels as a double-quoted text.
    std::string statement = "Insert into ";
    statement += side.assignmentTable();
    statement += " (";
    statement += side.documentKeyColumn();
    statement += ",id_makers,date2) values (";
    statement += documentNumber;
    statement += ",";
    statement += makerNumber;
    statement += ",\"";
    statement += assignmentDateText(date);
    statement += "\")";
    return statement;
}

} // namespace docreg
