// Moving the registers into a new database, on each engine, from a table source of known rows shaped like an
// old office file: keys, counters, dates, yes/no values and text arrive exactly, or nothing arrives at all.
#include "store/DocumentTransfer.h"
#include "db/ConnectionTableSource.h"
#include "db/DatabaseError.h"
#include "store/Schema.h"
#include "store/SchemaVersion.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/MemoryTableSource.h"
#include "tests/common/OlderSchema.h"
#include "tests/common/TableRows.h"
#include "tests/common/TestDatabase.h"

#include <gmock/gmock.h>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using K = FieldKind;

// Shorthand for a text cell. Dates go through it as well, since the tests write and compare them
// as text such as "2024-02-29".
Value t(std::string text) {
    return Value::text(std::move(text));
}
// Shorthand for keys, numbers and yes/no marks, which the tests compare as integers: 1 for yes, 0
// for no.
Value i(int64_t value) {
    return Value::integer(value);
}
// A default-built Value is the NULL cell. It must stay distinct from t(""): row 9 of vhod holds
// both, an empty descr and a null on_vihod, so a copy that merges the two is caught.
const Value null;

// About 170 characters, but over 300 bytes in UTF-8. It fits the 255 characters of
// referenceColumns, while a width check that counted bytes would wrongly refuse it.
const std::string kLongSender = "Министерство образования и науки области, департамент общего образования, отдел "
                                "лицензирования и государственной аккредитации образовательных учреждений, "
                                "сектор контроля";

std::vector<ColumnInfo> referenceColumns(std::string name) {
    // Jet's default text width, wider than the program's own.
    return {{"number", K::Counter, 0}, {std::move(name), K::Text, 255}};
}

// The two registers differ only in the tenth column and in how the yes/no is kept, so the caller
// supplies both. The tests reach columns by position (2 is date_priem, 7 is tema), so a new column
// belongs at the end or those indexes must move too.
std::vector<ColumnInfo> registerColumns(ColumnInfo related, K doneKind) {
    return {{"number", K::Counter, 0},      {"date_control", K::DateTime, 0},
            {"date_priem", K::DateTime, 0}, {"id_type_1", K::Integer, 0},
            {"id_type", K::Integer, 0},     {"id_source", K::Integer, 0},
            {"id_palce", K::Integer, 0},    {"tema", K::Text, 50},
            {"descr", K::Memo, 0},          std::move(related),
            {"IsDo", doneKind, 0}};
}

/// An office's registers as an old file holds them: keys with gaps, a counter further on than its highest key
/// (the last medium type was deleted), dates with and without a time, before 1900 and in 9999, a yes/no kept as
/// a number (-1 for yes), text with tabs, line breaks, backslashes and quotes, a column and a table of the
/// office's own; one assignment table without the done date that came later, the other with it.
MemoryTableSource officeFile() {
    auto vhod = registerColumns({"on_vihod", K::Text, 50}, K::Boolean);
    // Appended after IsDo so the shared positions stay valid. The program has no such column, so
    // its values are expected to be dropped and the column reported as vhod.remark.
    vhod.push_back({"remark", K::Memo, 0});
    // The number after the rows of nosit is the table's own counter: with 5 there the next key is
    // 6, although the highest key is 3. Tables without it continue after their highest key.
    return MemoryTableSource({
        {"nosit", referenceColumns("name"), {{i(1), t("Бумага")}, {i(3), t("Факс")}}, 5},
        {"type_doc", referenceColumns("name"), {{i(1), t("Письмо")}, {i(2), t("Приказ")}}},
        {"source", referenceColumns("name"), {{i(1), t("ООО «Вектор»")}, {i(2), t(kLongSender)}}},
        {"place", referenceColumns("name"), {{i(1), t("Архив")}}},
        {"makers", referenceColumns("FIO"), {{i(1), t("Иванов Иван Петрович")}, {i(4), t("Петрова А. С.")}}},
        {"vhod",
         vhod,
         {{i(7), t("2024-03-05 14:30:15"), t("2024-02-29"), i(1), i(1), i(2), i(1), t("Запрос «сведений»"),
           t("Строка 1\nСтрока 2\tс табуляцией, \\ и \"кавычками\"\r\n"), t("Исх. № 5"), i(0), t("своё")},
          {i(9), t("1898-01-01"), t("9999-12-31 23:59:59"), i(3), i(2), i(1), i(1), t("\\N"), t(""), null, i(1), null},
          {i(12), null, null, null, null, null, null, null, null, null, null, null}}},
        {"vihod",
         registerColumns({"id_vhod", K::Integer, 0}, K::Integer),
         {{i(2), t("2024-04-10"), t("2024-04-01 08:05:00"), i(1), i(2), i(1), i(1), t("Ответ"), t("Текст ответа"), i(7),
           i(-1)},
          {i(3), null, t("2024-04-02"), i(3), i(1), i(2), i(1), t("Уведомление"), null, null, i(0)}}},
        {"VhodMakers",
         {{"number", K::Counter, 0},
          {"id_vhod", K::Integer, 0},
          {"id_makers", K::Integer, 0},
          {"date2", K::DateTime, 0},
          {"IsDo", K::Boolean, 0}},
         {{i(1), i(7), i(1), t("2024-03-06 09:00:00"), i(0)},
          {i(2), i(7), i(4), t("2024-03-06"), i(1)},
          {i(5), i(9), i(1), t("2024-03-07"), i(1)}}},
        // As a newer database keeps it: with the date the assignment was done, and a change log.
        {"VihodMakers",
         {{"number", K::Counter, 0},
          {"id_makers", K::Integer, 0},
          {"date2", K::DateTime, 0},
          {"IsDo", K::Boolean, 0},
          {"id_vihod", K::Integer, 0},
          {"date_done", K::DateTime, 0}},
         {{i(3), i(1), t("2024-04-01"), i(1), i(2), t("2024-04-02 16:20:00")}}},
        {"change_log", {{"seq", K::Counter, 0}, {"row_key", K::Integer, 0}}, {{i(1), i(3)}}},
        {"Отчёты", {{"id", K::Integer, 0}}, {{i(1)}}},
    });
}

// Each test gets a fresh, empty database of the engine under test, and some tests rely on that
// emptiness to show that a refused transfer created no tables.
class DocumentTransferTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        database = std::make_unique<TestDatabase>(GetParam());
        target = database->connect();
    }

    // Declared before the connection on purpose: members are destroyed in reverse order, so target
    // closes before the database it belongs to goes away.
    std::unique_ptr<TestDatabase> database;
    std::unique_ptr<Connection> target;
};

// Compares the whole result of one transfer: the progress reports, the rows as another connection
// reads them, the counts per table, and the lists of what was not carried over.
TEST_P(DocumentTransferTest, CarriesEveryRowWithItsKeysDatesFlagsAndText) {
    MemoryTableSource source = officeFile();
    std::vector<std::string> lastReports;
    TransferResult result = transferDocuments(source, *target, [&](const TransferProgress& progress) {
        std::string report =
            progress.table + " " + std::to_string(progress.rowsCopied) + "/" + std::to_string(progress.rowsInSource);
        // A report with no rows copied opens a new entry and later ones overwrite it, so one line
        // per table remains, showing its last state. The zero report therefore has to come first
        // for each table, as back() needs an entry to replace.
        if (progress.rowsCopied == 0)
            lastReports.push_back(report);
        else
            lastReports.back() = report;
    });
    // The order matters as well as the totals: the reference tables come before the registers that
    // hold their ids, vhod before vihod, and both before the assignments that point at them.
    EXPECT_THAT(lastReports, ElementsAre("nosit 2/2", "type_doc 2/2", "source 2/2", "place 1/1", "makers 2/2",
                                         "vhod 3/3", "vihod 2/2", "VhodMakers 3/3", "VihodMakers 1/1"));

    // Reads through a second connection, which sees only committed data, so a transfer left
    // uncommitted would fail here.
    auto reopened = database->connect();
    EXPECT_EQ(tableRows(*reopened, schemaTable("nosit")), (Rows{{i(1), t("Бумага")}, {i(3), t("Факс")}}));
    EXPECT_EQ(tableRows(*reopened, schemaTable("source")), (Rows{{i(1), t("ООО «Вектор»")}, {i(2), t(kLongSender)}}));
    EXPECT_EQ(tableRows(*reopened, schemaTable("makers")),
              (Rows{{i(1), t("Иванов Иван Петрович")}, {i(4), t("Петрова А. С.")}}));
    // The old program's columns as they were; the card's came later, and the source has none of them.
    auto firstVersion = [](const std::string& name) {
        // The current vhod has further columns, which tableRows would return too. Taking the
        // definition from version 1 limits the comparison to the columns the source has.
        for (const TableDef& table : schemaTablesOf(1))
            if (table.name == name)
                return table;
        // A misspelt name ends the test with an exception instead of comparing against an empty
        // definition.
        throw std::logic_error("no table " + name);
    };
    // Row 7 checks tabs, line breaks, backslashes and quotes. In row 9 the subject \N is what
    // PostgreSQL's COPY text format uses for NULL, so it has to arrive as two plain characters.
    // Row 12 has nothing but its key.
    EXPECT_EQ(
        tableRows(*reopened, firstVersion("vhod")),
        (Rows{{i(7), t("2024-03-05 14:30:15"), t("2024-02-29"), i(1), i(1), i(2), i(1), t("Запрос «сведений»"),
               t("Строка 1\nСтрока 2\tс табуляцией, \\ и \"кавычками\"\r\n"), t("Исх. № 5"), i(0)},
              {i(9), t("1898-01-01"), t("9999-12-31 23:59:59"), i(3), i(2), i(1), i(1), t("\\N"), t(""), null, i(1)},
              {i(12), null, null, null, null, null, null, null, null, null, null}}));
    // A yes kept as -1 arrives as yes.
    EXPECT_EQ(tableRows(*reopened, firstVersion("vihod")),
              (Rows{{i(2), t("2024-04-10"), t("2024-04-01 08:05:00"), i(1), i(2), i(1), i(1), t("Ответ"),
                     t("Текст ответа"), i(7), i(1)},
                    {i(3), null, t("2024-04-02"), i(3), i(1), i(2), i(1), t("Уведомление"), null, null, i(0)}}));
    // Where the source has no done date the copy has none; where it has one, the copy keeps it.
    EXPECT_EQ(tableRows(*reopened, schemaTable("VhodMakers")),
              (Rows{{i(1), i(7), i(1), t("2024-03-06 09:00:00"), i(0), null},
                    {i(2), i(7), i(4), t("2024-03-06"), i(1), null},
                    {i(5), i(9), i(1), t("2024-03-07"), i(1), null}}));
    EXPECT_EQ(tableRows(*reopened, schemaTable("VihodMakers")),
              (Rows{{i(3), i(1), t("2024-04-01"), i(1), i(2), t("2024-04-02 16:20:00")}}));

    std::vector<std::string> counted;
    for (const TableCount& count : result.counts)
        counted.push_back(count.table + " " + std::to_string(count.source) + " " + std::to_string(count.target));
    EXPECT_THAT(counted, ElementsAre("nosit 2 2", "type_doc 2 2", "source 2 2", "place 1 1", "makers 2 2", "vhod 3 3",
                                     "vihod 2 2", "VhodMakers 3 3", "VihodMakers 1 1"));
    EXPECT_THAT(result.leftBehind, ElementsAre("column vhod.remark", "table Отчёты"));
    // The source's change_log has a row, yet the table appears neither in the counts nor in
    // leftBehind: the copy starts its own log.
    EXPECT_THAT(result.startedFresh, ElementsAre("change_log"));
}

// The expected number is one more than the larger of the highest key and the source's counter.
// Without moved counters, the first insert after the transfer could collide with a copied key.
TEST_P(DocumentTransferTest, CountersContinueAfterTheHighestKeyOrTheSourcesOwnCounter) {
    MemoryTableSource source = officeFile();
    transferDocuments(source, *target);

    struct NextNumber {
        std::string table;
        std::string columns;
        std::vector<Value> values;
        int64_t expected;
    };
    // VhodMakers has the keys 1, 2 and 5, so 6 comes next; vhod ends at 12, so 13. The assignment
    // rows name documents and makers that came with the copy.
    const NextNumber cases[] = {
        {"nosit", "name", {t("Курьер")}, 6}, // after the source's counter, not after the highest key 3
        {"type_doc", "name", {t("Акт")}, 3},
        {"source", "name", {t("ИП Смирнова")}, 3},
        {"place", "name", {t("Канцелярия")}, 2},
        {"makers", "FIO", {t("Сидоров А. Н.")}, 5},
        {"vhod", "tema", {t("Новый")}, 13},
        {"vihod", "tema", {t("Новый")}, 4},
        {"VhodMakers", "id_vhod, id_makers, date2", {i(12), i(1), t("2024-05-01")}, 6},
        {"VihodMakers", "id_vihod, id_makers, date2", {i(3), i(1), t("2024-05-01")}, 4},
    };
    auto desk = database->connect();
    for (const NextNumber& next : cases)
        EXPECT_EQ(insertRow(*desk, next.table, next.columns, next.values), next.expected) << next.table;
}

// Three effects are checked on the finished copy: deleting a document removes its assignments,
// clearing a done mark clears its date, and changes are logged. None of them may have been set off
// by the copying itself.
TEST_P(DocumentTransferTest, TriggersAndAFreshChangeLogComeOnceTheRowsAreIn) {
    MemoryTableSource source = officeFile();
    transferDocuments(source, *target);
    auto desk = database->connect();
    // Rows of kind 'S' are left out of the count, so their presence in the fresh log does not fail
    // the check.
    auto loggedChanges = [&] { return firstColumn(*desk, "SELECT count(*) FROM change_log WHERE change_kind <> 'S'"); };
    EXPECT_THAT(loggedChanges(), ElementsAre("0")) << "the copied rows are not changes";

    // Document 7 has the assignments 1 and 2, and document 9 has assignment 5, the only one that
    // may remain.
    desk->execute("DELETE FROM vhod WHERE number = 7");
    EXPECT_EQ(tableRows(*desk, schemaTable("VhodMakers")), (Rows{{i(5), i(9), i(1), t("2024-03-07"), i(1), null}}))
        << "a deleted document takes its assignments with it";
    // Assignment 3 arrived with the done date 2024-04-02 16:20:00, so the null read next can only
    // come from this update.
    desk->execute("UPDATE VihodMakers SET IsDo = ? WHERE number = 3", {i(0)});
    EXPECT_THAT(firstColumn(*desk, "SELECT date_done FROM VihodMakers"), ElementsAre("(null)"))
        << "the done date follows the done mark from now on";
    // Exactly one entry is expected for vhod, the deletion above. Inserts logged for the three
    // copied documents would show up here as extra entries.
    EXPECT_THAT(firstColumn(*desk, "SELECT change_kind FROM change_log WHERE table_name = 'vhod'"), ElementsAre("D"))
        << "the log records the changes made after the copy";
}

TEST_P(DocumentTransferTest, TheCopyRecordsTheCurrentSchemaVersion) {
    MemoryTableSource office = officeFile();
    transferDocuments(office, *target);
    EXPECT_EQ(storedSchemaVersion(*database->connect()), kSchemaVersion) << "from an old file, which records none";

    // A database of the program as the source: its record of the version is no table of the office's own.
    DocumentDatabase program(GetParam(), DocumentDatabase::Contents::EmptyTables);
    auto seat = program.connect();
    ConnectionTableSource source(*seat);
    TestDatabase copy(GetParam());
    // The temporary connection lives until the end of the full statement, so it stays open for the
    // whole transfer.
    TransferResult result = transferDocuments(source, *copy.connect());
    EXPECT_THAT(result.leftBehind, ElementsAre());
    EXPECT_EQ(storedSchemaVersion(*copy.connect()), kSchemaVersion);
}

// One source is spoilt in five ways at once, to show that the check gathers missing tables,
// missing columns and wrong kinds into a single message instead of stopping at the first.
TEST_P(DocumentTransferTest, RefusesASourceWithoutTheProgramsTablesAndColumnsNamingThemAll) {
    MemoryTableSource source = officeFile();
    auto& vhod = source.table("vhod").columns;
    // Only the column definition goes; the rows keep their cells and no longer line up with it.
    // The refusal has to come from the definitions alone.
    vhod.erase(vhod.begin() + 7); // tema
    auto& assignments = source.table("VhodMakers").columns;
    assignments.pop_back(); // IsDo
    // A renamed table counts as missing under its old name, and the message does not mention the
    // new one.
    source.table("place").name = "places";
    source.table("makers").name = "executors";
    // Text in place of a date is refused, while the same table's IsDo, kept as an integer instead
    // of a yes/no, draws no complaint.
    source.table("vihod").columns[2].kind = K::Text; // date_priem

    EXPECT_EQ(errorMessage([&] { transferDocuments(source, *target); }),
              "The source holds no registers of this program. It lacks the tables place, makers. It lacks the "
              "columns vhod.tema, VhodMakers.IsDo. Columns of another kind: vihod.date_priem is text, not date.");
    EXPECT_THAT(database->connect()->tableNames(), ElementsAre());
}

TEST_P(DocumentTransferTest, AFailureHalfwayLeavesTheTargetAsItWas) {
    struct Failure {
        std::string what;
        std::function<void(MemoryTableSource&)> spoil;
        std::string message;
    };
    // The failures strike at different points: while VhodMakers is read, after both registers have
    // been copied; on a value in vhod, where rows[1] is document 9 and 51 characters meet a limit
    // of 50; and in the count of vihod, where 3 are claimed and 2 arrive.
    const Failure failures[] = {
        {"a row that cannot be read", [](MemoryTableSource& source) { source.table("VhodMakers").failingRow = 2; },
         "the test source fails at row 2"},
        {"a text longer than its column",
         [](MemoryTableSource& source) { source.table("vhod").rows[1][7] = t(std::string(51, 'x')); },
         "vhod number 9: tema holds 51 characters, more than the 50 the column takes"},
        {"rows the source counts but does not give",
         [](MemoryTableSource& source) { source.table("vihod").claimedRows = 3; },
         "Rows went missing on the way: vihod (the source counts 3, 2 were read, the copy holds 2)"},
    };
    // All three cases use the same target, so each failed transfer must also leave the connection
    // fit for the next one.
    for (const Failure& failure : failures) {
        MemoryTableSource source = officeFile();
        failure.spoil(source);
        EXPECT_EQ(errorMessage([&] { transferDocuments(source, *target); }), failure.message) << failure.what;
        // No table may remain, not even an empty one, or the next attempt would meet a target that
        // is no longer empty.
        EXPECT_THAT(database->connect()->tableNames(), ElementsAre()) << failure.what;
    }
}

TEST_P(DocumentTransferTest, RefusesATargetThatHoldsTheRegistersAlready) {
    MemoryTableSource source = officeFile();
    transferDocuments(source, *target);
    MemoryTableSource again = officeFile();
    // The message also names tables the office file never had, such as numbering, because the
    // first transfer created the program's full set.
    EXPECT_THAT(errorMessage([&] { transferDocuments(again, *target); }),
                HasSubstr("The target already holds the tables nosit, type_doc, source, place, makers, access_mark, "
                          "nomenclature, numbering, numbering_counter, vhod, vihod, VhodMakers, VihodMakers"));
    // Still three documents: the second attempt added nothing.
    EXPECT_EQ(tableRows(*database->connect(), schemaTable("vhod")).size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Engines, DocumentTransferTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
