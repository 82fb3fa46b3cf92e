// The demo database made by the tool, grown by one statement.
#include "tests/tools/LargeDatabase.h"

#include "db/SqliteConnection.h"
#include "tests/common/ProgramRun.h"

#include <stdexcept>

namespace docreg::test {

// Runs the tool to create the demo database, then opens the same file directly and adds the rows
// with one recursive query; a failed tool run throws with its output.
std::filesystem::path largeDatabase(const std::filesystem::path& dir, int documents) {
    std::filesystem::path file = dir / "large.db";
    ProgramRun made = runProgram({DOCREG_DB_TOOL, "create", "--demo", file.string()});
    if (made.exitCode != 0)
        throw std::runtime_error(made.output);
    SqliteConnection connection(file);
    // Counts from 1 while i is below the bound value: 3 gives 1, 2, 3, and 0 still gives one row.
    connection.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "INSERT INTO vhod (date_priem, tema, IsDo) SELECT '2026-01-26', printf('Письмо %d о поставке', "
                       "i), 0 FROM n",
                       {Value::integer(documents)});
    return file;
}

} // namespace docreg::test
