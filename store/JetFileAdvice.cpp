// The advice for an old Jet file (the command that converts it and the configuration line for the new file), and
// for a file or database that is none of the program's.
#include "store/JetFileAdvice.h"

#include <filesystem>

namespace docreg {

// The old name keeps its folder and stem and only its last extension changes: "reg.2019.mdb" gives
// "reg.2019.sqlite", and a name with no extension gets ".sqlite" added.
JetConversion jetConversion(const std::string& path) {
    std::filesystem::path converted = path;
    converted.replace_extension(".sqlite");
    // The command quotes both paths, so that a folder name with blanks stays one argument; the ini
    // line takes the path as it is, without quotes.
    return {.command = "docreg-db import \"" + path + "\" \"" + converted.string() + "\"",
            .optionsLine = "ConnectionString=Provider=SQLite;Data Source=" + converted.string()};
}

std::string jetFileAdvice(const std::string& path) {
    JetConversion conversion = jetConversion(path);
    return "'" + path +
           "' is a database of the old format (Microsoft Jet), which this program does not open. Convert it once "
           "with\n    " +
           conversion.command + "\nand name the new file in options.ini:\n    " + conversion.optionsLine;
}

std::string foreignDatabaseAdvice(const DatabaseError& error) {
    // An empty answer means there is no advice to give, so a caller can pass in whatever
    // DatabaseError it caught.
    if (error.kind() != DatabaseErrorKind::NotADatabase)
        return {};
    // Begins with a blank because it is appended straight after the full stop of either message
    // below.
    const std::string whatToDo = " Укажите в options.ini (строка ConnectionString) базу "
                                 "данных этой программы, а если её ещё нет, создайте новую командой docreg-db create.";
    if (error.notADatabaseReason() == NotADatabaseReason::OtherContent)
        return "Файл «" + error.path() +
               "» — не база данных этой программы, да и вообще не база данных: это не файл SQLite и не база "
               "старого формата (Microsoft Jet). Программа такой файл не открывает." +
               whatToDo;
    if (error.notADatabaseReason() == NotADatabaseReason::OtherProgram)
        return "«" + error.path() +
               "» — база данных другой программы, а не этой: в ней нет журналов входящих и исходящих документов. "
               "Программа такую базу не открывает и ничего в ней не "
               "меняет." +
               whatToDo;
    // The remaining reasons, JetFile among them, are not advised on here: an old file of the
    // program's own is to be converted, which jetFileAdvice explains.
    return {};
}

} // namespace docreg
