// The guarded Jet reader: the same tables and values as a direct read, and every way a reader process can fail
// (played by small shell scripts in its place) ending in a message naming the file, with the reader gone.
#include "jet/GuardedJetSource.h"
#include "jet/JetTableSource.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/TestDatabase.h"

#include <gmock/gmock.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sys/wait.h>

namespace docreg::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The sample .mdb files sit in a directory fixed at build time, so the tests do not depend on the
// working directory.
const std::filesystem::path kFixtures = DOCREG_JET_FIXTURES;
// Program and first argument of the real reader process. The scripted cases further down put
// /bin/sh in its place.
const std::vector<std::string> kReader = {DOCREG_DB_TOOL, "jet-reader"};

/// Every row of every table, each value as text (NULL as "<NULL>").
std::vector<std::vector<std::string>> everyRow(TableSource& source) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& table : source.tableNames()) {
        std::vector<std::string> columns;
        for (const ColumnInfo& column : source.tableColumns(table))
            columns.push_back(column.name);
        // The table's name and row count go in ahead of its values, so two sources also compare
        // unequal when they differ in table order, in a row count or in an empty table, not only
        // in a cell.
        rows.push_back({table, std::to_string(source.rowCount(table))});
        auto result = source.readRows(table, columns);
        while (result->next()) {
            std::vector<std::string> row;
            for (int i = 0; i < result->columnCount(); ++i)
                row.push_back(result->isNull(i) ? "<NULL>" : std::string(result->textAt(i)));
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

// With -1 and WNOHANG, waitpid returns 0 while a child still runs and a process id for one that
// ended but was not waited for; it fails with ECHILD when the process has no child at all. True
// therefore means the readers were both ended and reaped. A call that finds a dead child reaps it,
// so a second call may pass where the first did not.
bool noChildLeft() {
    return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

TEST(GuardedJetSource, ReadsEveryTableColumnAndValueAsTheDirectReadDoes) {
    for (const char* name : {"nwind.mdb", "DateTestDatabase.mdb"}) {
        SCOPED_TRACE(name);
        JetTableSource direct(kFixtures / name, "CP1252");
        GuardedJetSource guarded(kFixtures / name, kReader, "CP1252");
        EXPECT_EQ(guarded.formatName(), direct.formatName());
        for (const std::string& table : direct.tableNames()) {
            std::vector<ColumnInfo> expected = direct.tableColumns(table), got = guarded.tableColumns(table);
            // The loop below runs to the size of one list and indexes both, so a difference in
            // length has to end the test here.
            ASSERT_EQ(got.size(), expected.size()) << table;
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].name, expected[i].name);
                EXPECT_EQ(got[i].kind, expected[i].kind) << got[i].name;
                EXPECT_EQ(got[i].size, expected[i].size) << got[i].name;
            }
        }
        // The loop above takes its table names from the direct source; here the guarded source
        // lists its own, so the names and their order are compared too.
        EXPECT_EQ(everyRow(guarded), everyRow(direct));
    }
    // An integer column's value comes as the integer too, not only as its text.
    GuardedJetSource northwind(kFixtures / "nwind.mdb", kReader, "CP1252");
    auto shippers = northwind.readRows("Shippers", {"ShipperID"});
    std::vector<int64_t> keys;
    while (shippers->next())
        keys.push_back(shippers->integerAt(0));
    EXPECT_EQ(keys, (std::vector<int64_t>{1, 2, 3}));
}

// The source is a temporary that dies at the end of its statement with no row asked for, so its
// destruction alone has to end and reap the reader.
TEST(GuardedJetSource, EveryReaderIsGoneWithItsSource) {
    { GuardedJetSource(kFixtures / "DateTestDatabase.mdb", kReader, "CP1252"); }
    EXPECT_TRUE(noChildLeft());
}

TEST(GuardedJetSource, TheReadersOwnErrorsComeAsTheyAre) {
    TempDir dir;
    const std::string missing = (dir.path() / "docs.mdb").string();
    // The whole message is compared: what the reader itself reports arrives without the "probably
    // damaged" prefix that failures of the process get.
    EXPECT_EQ(errorMessage([&] { GuardedJetSource(missing, kReader, "CP1251"); }),
              "Could not find file '" + missing + "'.");
    EXPECT_EQ(errorMessage([&] { GuardedJetSource(kFixtures / "nwind.mdb", kReader, "CP9999"); }),
              "Unknown text encoding \"CP9999\"; name a code page such as CP1251 or CP1252");
    {
        // Both questions go to one source, so a refused table name must leave it able to answer
        // the next call. The block ends before the check for children, as the source owns a reader
        // while it lives.
        GuardedJetSource northwind(kFixtures / "nwind.mdb", kReader, "CP1252");
        EXPECT_THAT(errorMessage([&] { northwind.tableColumns("vhod"); }), HasSubstr("has no table \"vhod\""));
        EXPECT_EQ(errorMessage([&] { northwind.readRows("Shippers", {"tema"}); }),
                  "The table \"Shippers\" has no column \"tema\"");
    }
    EXPECT_TRUE(noChildLeft());
}

TEST(GuardedJetSource, AReaderThatFailsEndsInAMessageNamingTheFileAndTheReaderIsGone) {
    TempDir dir;
    // The file is never created: no script opens it, and its path matters just for the message.
    const std::filesystem::path file = dir.path() / "docs.mdb";
    const std::string prefix = "'" + file.string() + "' cannot be read, the file is probably damaged: ";
    JetReaderLimits limits;
    // Short enough that the silent script fails quickly; the message gives it as "0.5 s".
    limits.silence = std::chrono::milliseconds(500);
    limits.memoryBytes = size_t{64} << 20;
    // 65536 bytes, less than one MiB, which is why the expected message says "more than 0 MiB".
    limits.errorOutputBytes = 64 << 10;
    // The frames a reader writes for a table "T" of 2 rows with one integer column "n", kept in files for the
    // scripts to send.
    auto frameFile = [&](const std::string& name, const JetFrameWriter& frame) {
        // The temporary stream closes at the end of this statement, so the frame is complete
        // before a script can send it. The returned command ends in "; " so that such pieces can
        // be joined into one script.
        std::ofstream(dir.path() / name, std::ios::binary) << frame.frame();
        return "cat '" + (dir.path() / name).string() + "' >&3; ";
    };
    // The order of the fields matters: format name, number of tables, then the table's name, rows
    // and number of columns, then the column's name, kind and size. The kind is left open so that
    // the same frame can carry 9, which must be refused.
    auto catalogOf = [](uint8_t kind) {
        JetFrameWriter catalog(JetFrameType::Catalog);
        catalog.addString("Jet 4");
        catalog.addCount(1);
        catalog.addString("T");
        catalog.addInteger(2);
        catalog.addCount(1);
        catalog.addString("n");
        catalog.addByte(kind);
        catalog.addInteger(0);
        return catalog;
    };
    const std::string catalog = frameFile("catalog", catalogOf(static_cast<uint8_t>(FieldKind::Integer)));
    const std::string unknownKind = frameFile("unknown-kind", catalogOf(9));
    JetFrameWriter request(JetFrameType::Request);
    request.addString("T");
    request.addCount(1);
    request.addString("n");
    // The request is built just for its length: the script takes that many bytes from descriptor 3
    // and so answers after it was asked, without comparing what was asked.
    const std::string readRequest = "head -c " + std::to_string(request.frame().size()) + " <&3 >/dev/null; ";
    JetFrameWriter row(JetFrameType::Row);
    row.addByte(static_cast<uint8_t>(JetCell::Integer));
    row.addInteger(7);
    const std::string goodRow = frameFile("row", row);
    JetFrameWriter badRow(JetFrameType::Row);
    badRow.addByte(7);
    const std::string unknownCell = frameFile("unknown-cell", badRow);
    struct Case {
        std::string what;
        std::string script; ///< run by sh with the file and the code page as $1 and $2
        std::string said;
    };
    // A script without a sound catalog fails while the list of tables is read; one that sends it
    // gets as far as the request, and its message names the table "T" instead. Where exec is used,
    // the command takes the shell's place and is itself the process to be stopped.
    const Case cases[] = {
        {"a crash", "kill -SEGV $$", "the reader crashed (Segmentation fault) (while reading its list of tables)"},
        {"silence", "exec sleep 60", "the reader gave no answer for 0.5 s (while reading its list of tables)"},
        {"a flood of warnings", "yes 'Warning: unsupported data type 0.' >&2",
         "the reader printed more than 0 MiB of warnings, the first \"Warning: unsupported data type 0.\""},
        {"too much memory", "exec awk 'BEGIN { s = \"x\"; while (1) s = s s }'",
         "reading it needed more than the 64 MiB of memory allowed (while reading its list of tables)"},
        {"an exit with words", "echo 'cannot open' >&2; exit 3",
         "the reader stopped with exit code 3, saying \"cannot open\" (while reading its list of tables)"},
        {"a frame longer than any", R"(printf 'C\377\377\377\177' >&3; exec sleep 60)",
         "the reader sent an answer that makes no sense (while reading its list of tables)"},
        {"a count promising more than is there", R"(printf 'C\010\0\0\0\0\0\0\0\377\377\377\377' >&3; sleep 60)",
         "the reader sent an answer that makes no sense (while reading its list of tables)"},
        {"an unknown column kind", unknownKind + "exec sleep 60",
         "the reader sent an answer that makes no sense (while reading its list of tables)"},
        {"a row with an unknown cell", catalog + readRequest + unknownCell + "exec sleep 60",
         "the reader sent an answer that makes no sense (while reading the table \"T\")"},
        {"a crash amid the rows", catalog + readRequest + goodRow + "kill -BUS $$",
         "the reader crashed (Bus error) (while reading the table \"T\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // awk keeps to an address space limit, not to the sanitizer's bound of a sanitized reader.
        if (c.what == "too much memory" && !kReaderAddressSpaceBounded)
            continue;
        auto started = std::chrono::steady_clock::now();
        std::string message = errorMessage([&] {
            // sh takes the word after the script as $0, here "reader", which leaves $1 and $2 for
            // the file and the code page.
            GuardedJetSource source(file, {"/bin/sh", "-c", c.script, "reader"}, "CP1251", limits);
            auto rows = source.readRows("T", {"n"});
            while (rows->next())
                EXPECT_EQ(rows->integerAt(0), 7);
        });
        EXPECT_THAT(message, StartsWith(prefix));
        EXPECT_THAT(message, HasSubstr(c.said));
        // The warnings case prints over 64 KiB, of which the message may quote no more than a
        // little.
        EXPECT_LT(message.size(), 1000u);
        // Far below the scripts' 60 s of sleep, so passing means the reader was stopped and not
        // waited out.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        // Checked after each case: if the constructor throws, the destructor of source does not
        // run, so the reader has to be reaped on that path too.
        EXPECT_TRUE(noChildLeft());
    }
}

TEST(GuardedJetSource, AResultLeftBeforeItsEndStopsTheReader) {
    GuardedJetSource source(kFixtures / "nwind.mdb", kReader, "CP1252");
    {
        // The result is dropped after one row while the source lives on, so the reader must be
        // gone before the source is.
        auto rows = source.readRows("Orders", {"OrderID"});
        ASSERT_TRUE(rows->next());
    }
    EXPECT_TRUE(noChildLeft());
    // The source does not start a second reader: once a result was abandoned, later reads are
    // refused with this message.
    EXPECT_THAT(errorMessage([&] { source.readRows("Shippers", {"ShipperID"}); }),
                HasSubstr("the reader has already stopped (while reading the table \"Shippers\")"));
}

} // namespace
} // namespace docreg::test
