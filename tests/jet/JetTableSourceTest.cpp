// The Jet table source on two public Jet files, against what Debian's mdb-export prints for the same tables, and
// on what mdb-export gets wrong: dates before 1900 and in 9999, Jet 3 code pages.
#include "jet/JetTableSource.h"
#include "db/DateTime.h"
#include "jet/JetDate.h"
#include "tests/common/ErrorMessage.h"
#include "tests/common/ProgramRun.h"
#include "tests/common/TestDatabase.h"

#include <gmock/gmock.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

const std::filesystem::path kFixtures = DOCREG_JET_FIXTURES;
// Handed to mdb-export as its text for NULL, so that a NULL cell can be told from an empty text in
// the CSV.
const std::string kNull = "<<NULL>>";

/// A field of mdb-export's CSV: text between double quotes (a doubled quote standing for one, line breaks
/// kept), or bare text up to the next comma or line end.
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
    // One row is open from the start and fields go to the last row, so an empty text gives a
    // single row without fields.
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == '"') {
            for (++pos; pos < text.size(); ++pos) {
                if (text[pos] != '"') {
                    field += text[pos];
                } else if (pos + 1 < text.size() && text[pos + 1] == '"') {
                    // A doubled quote is one character of the field: the second is skipped here
                    // and the field goes on, so "a""b" in quotes reads as a"b.
                    field += '"';
                    ++pos;
                } else {
                    // Steps past the closing quote, which leaves pos on the comma or line end just
                    // as the bare branch does; the code after both relies on that.
                    ++pos;
                    break;
                }
            }
        } else {
            // Takes nothing when pos is already on a separator, so two commas in a row give an
            // empty field.
            while (pos < text.size() && text[pos] != ',' && text[pos] != '\n')
                field += text[pos++];
        }
        rows.back().push_back(std::move(field));
        // The string was moved from, and its content is unspecified until it is cleared.
        field.clear();
        // A line end opens a new row when more text follows. "a,b\n1,2\n" gives two rows, not a
        // third empty one, and callers count on this when they take the size less the header as
        // the number of rows.
        if (pos < text.size() && text[pos] == '\n' && pos + 1 < text.size())
            rows.emplace_back();
        ++pos;
    }
    return rows;
}

/// mdb-export's CSV of a table, with dates in ISO form, NULL as kNull, binary data in hexadecimal.
std::vector<std::vector<std::string>> mdbExport(const std::filesystem::path& file, const std::string& encoding,
                                                const std::string& table) {
    // The form DateTime::parse is given in the comparison below; it is set for both -D and -T so
    // that date columns come out alike with or without a time.
    const std::string iso = "%Y-%m-%d %H:%M:%S";
    // env sets the code page for this one run and leaves the test's own environment as it is.
    ProgramRun run = runProgram({"/usr/bin/env", "MDB_JET3_CHARSET=" + encoding, "mdb-export", "-0", kNull, "-b", "hex",
                                 "-D", iso, "-T", iso, file.string(), table});
    // Without this the output of a failed run would be parsed as if it were the table.
    if (run.exitCode != 0)
        throw std::runtime_error("mdb-export failed: " + run.output);
    return parseCsv(run.output);
}

// One name a line, in the order mdb-tables prints them; the test compares the order as well as the
// names.
std::vector<std::string> mdbTables(const std::filesystem::path& file, const std::string& encoding) {
    ProgramRun run = runProgram({"/usr/bin/env", "MDB_JET3_CHARSET=" + encoding, "mdb-tables", "-1", file.string()});
    std::vector<std::string> names;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        names.push_back(line);
    return names;
}

struct JetFile {
    std::string file;
    std::string encoding;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// JetFile; otherwise a failing parameter is printed in some generic form.
void PrintTo(const JetFile& file, std::ostream* out) {
    *out << file.file << " in " << file.encoding;
}

class JetTableSourceExportTest : public ::testing::TestWithParam<JetFile> {};

/// Every table, column and value as mdb-export prints them. Where mdb-export prints no real date ("1900-01-00"),
/// the cell is collected: those are the dates libmdb decodes wrong, checked against their stored values below.
TEST_P(JetTableSourceExportTest, EveryTableReadsAsMdbExportPrintsIt) {
    std::filesystem::path file = kFixtures / GetParam().file;
    JetTableSource source(file, GetParam().encoding);
    // The names below are passed on to mdb-export, so lists that differ end the test before any
    // table is compared.
    ASSERT_EQ(source.tableNames(), mdbTables(file, GetParam().encoding));
    // A set keeps its entries sorted, which gives the fixed order that ElementsAre expects at the
    // end.
    std::set<std::string> datesMdbExportCannotShow;
    for (const std::string& table : source.tableNames()) {
        SCOPED_TRACE(table);
        std::vector<ColumnInfo> columns = source.tableColumns(table);
        std::vector<std::vector<std::string>> exported = mdbExport(file, GetParam().encoding, table);
        std::vector<std::string> names;
        for (const ColumnInfo& column : columns)
            names.push_back(column.name);
        // Row 0 of the CSV is the header. The same names are then asked of readRows in the same
        // order, so cell c means the same column on both sides.
        ASSERT_EQ(exported.at(0), names);
        EXPECT_EQ(source.rowCount(table), static_cast<int64_t>(exported.size() - 1));

        auto rows = source.readRows(table, names);
        // Raised before use, so the first row read is 1, which is both its number in messages and
        // its index after the header.
        size_t row = 0;
        while (rows->next()) {
            ++row;
            // Guards the index into exported just below; a surplus row ends the test instead of
            // reading past the end.
            ASSERT_LT(row, exported.size()) << "more rows than mdb-export prints";
            for (size_t c = 0; c < columns.size(); ++c) {
                int column = static_cast<int>(c);
                const std::string& expected = exported[row].at(c);
                std::string where = "row " + std::to_string(row) + " " + columns[c].name;
                // NULL is settled first, since the comparisons below need a value on both sides.
                if (expected == kNull) {
                    EXPECT_TRUE(rows->isNull(column)) << where;
                    continue;
                }
                ASSERT_FALSE(rows->isNull(column)) << where;
                // These kinds are compared through integerAt, so the number itself is checked and
                // not the text made from it.
                if (storedAsInteger(columns[c].kind)) {
                    EXPECT_EQ(std::to_string(rows->integerAt(column)), expected) << where;
                } else if (columns[c].kind == FieldKind::DateTime) {
                    // Both sides are parsed, because a midnight reads as "2021-12-02" from the
                    // source while the format given to mdb-export prints a time as well. A text
                    // that is no date, such as one with day 00, gives nothing and is collected.
                    auto printed = DateTime::parse(expected);
                    if (!printed)
                        datesMdbExportCannotShow.insert(table + " " + where);
                    else
                        EXPECT_EQ(DateTime::parse(rows->textAt(column)), printed) << where;
                } else {
                    EXPECT_EQ(rows->textAt(column), expected) << where;
                }
            }
        }
        // The loop ends when the source does, so rows missing at the end show up just here.
        EXPECT_EQ(row, exported.size() - 1) << "fewer rows than mdb-export prints";
    }
    // The list is exact in both directions: a cell that mdb-export begins or ceases to print as a
    // date fails the test, and the other file may have none.
    if (GetParam().file == "DateTestDatabase.mdb")
        EXPECT_THAT(datesMdbExportCannotShow,
                    ElementsAre("DateTest row 2 DateCol", "DateTest row 2 DateTimeCol", "DateTest row 2 TimeCol",
                                "DateTest row 3 DateCol", "DateTest row 3 DateTimeCol", "DateTest row 4 DateCol",
                                "DateTest row 4 DateTimeCol", "DateTest row 4 TimeCol"));
    else
        EXPECT_THAT(datesMdbExportCannotShow, ElementsAre());
}

// nwind.mdb runs under two code pages because its text is Jet 3, where the same bytes read
// differently in each.
INSTANTIATE_TEST_SUITE_P(Files, JetTableSourceExportTest,
                         ::testing::Values(JetFile{"nwind.mdb", "CP1252"}, JetFile{"nwind.mdb", "CP1251"},
                                           JetFile{"DateTestDatabase.mdb", "CP1251"}),
                         [](const auto& info) {
                             // Test names may hold letters, digits and underscores, so the
                             // extension goes with its dot. The encoding keeps the two runs of one
                             // file apart: nwind_CP1252 and nwind_CP1251.
                             std::string name =
                                 info.param.file.substr(0, info.param.file.find('.')) + "_" + info.param.encoding;
                             return name;
                         });

// The result is gone on return, so the same source can be read again by the next call; a source
// refuses a second table while one is being read.
std::vector<std::string> readColumn(JetTableSource& source, const std::string& table, const std::string& column) {
    std::vector<std::string> values;
    auto rows = source.readRows(table, {column});
    while (rows->next())
        values.emplace_back(rows->isNull(0) ? "NULL" : std::string(rows->textAt(0)));
    return values;
}

TEST(JetTableSource, DecodesDatesBefore1900AndInYear9999FromTheStoredValue) {
    JetTableSource source(kFixtures / "DateTestDatabase.mdb");
    // The test file names each row's years in its text columns: row 2 "Year 9999", row 3 "Pre-1900 years",
    // row 4 "Pre-1000 years".
    EXPECT_THAT(readColumn(source, "DateTest", "DateTimeCol"),
                ElementsAre("2021-12-02", "9999-01-01", "1898-01-01", "0632-01-01", "2021-12-02", "2021-12-02"));
    // In rows 3 and 4 the year differs by column (1898, 1899, 1900 and 0632, 0633, 0634), so a
    // value taken from a neighbouring column would show.
    EXPECT_THAT(readColumn(source, "DateTest", "DateCol"),
                ElementsAre("2021-12-02", "9999-01-01", "1899-01-01", "0633-01-01", "2021-12-02", "2021-12-02"));
    EXPECT_THAT(readColumn(source, "DateTest", "TimeCol"),
                ElementsAre("2021-12-02", "9999-01-01", "1900-01-01", "0634-01-01", "2021-12-02", "2021-12-02"));
    // Row 5 holds backslashes and letters as plain characters, row 6 a real carriage return and
    // line feed; both must come through unchanged.
    EXPECT_THAT(readColumn(source, "DateTest", "LongTextCol"),
                ElementsAre("Hello", "Year 9999", "Pre-1900 years", "Pre-1000 years",
                            "Escaped new line \\r\\n in field", "New line\r\nin field"));
}

TEST(JetTableSource, DecodesAStoredDateToTheSecond) {
    struct Case {
        double stored;
        std::optional<std::string> date;
    };
    // The time is rounded to the nearest second. In 2958465.9999884 the fraction is 86398.998 s,
    // which becomes 23:59:59 and not :58; in 1.9999999 it is under a hundredth of a second short
    // of a full day and carries into the next. Dates from 0100-01-01 to 9999-12-31 decode, and one
    // day beyond either end gives nothing.
    const Case cases[] = {
        {0, "1899-12-30"},
        {1.25, "1899-12-31 06:00:00"},
        {-1.25, "1899-12-29 06:00:00"}, // the day counts back, the time of day still forward
        {-0.5, "1899-12-30 12:00:00"},
        {36526.75, "2000-01-01 18:00:00"},
        {45352 + (14 * 3600 + 30 * 60 + 15) / 86400.0, "2024-03-01 14:30:15"},
        {1.9999999, "1900-01-01"}, // a hair before midnight is midnight of the next day
        {2958465.9999884, "9999-12-31 23:59:59"},
        {-657434, "0100-01-01"},
        {2958466, std::nullopt}, // 10000-01-01
        {-657435, std::nullopt}, // 0099-12-31
        {NAN, std::nullopt},
        {INFINITY, std::nullopt},
    };
    for (const Case& c : cases) {
        auto decoded = decodeJetDate(c.stored);
        // Both sides are optionals, so values that must not decode go through the same comparison;
        // the stored number is printed on failure.
        EXPECT_EQ(decoded ? std::optional(decoded->toIsoString()) : std::nullopt, c.date) << c.stored;
    }
}

TEST(JetTableSource, Jet3TextIsReadInTheCodePageGiven) {
    // No code page is given here, so this source also checks the default. Table names are decoded
    // like cell values, and both are compared below.
    JetTableSource russian(kFixtures / "nwind.mdb");
    JetTableSource western(kFixtures / "nwind.mdb", "CP1252");
    // The same bytes: ä and í in the western code page are д and н in the Russian one, the default.
    EXPECT_EQ(russian.tableNames().back(), "Umsдtze");
    EXPECT_EQ(western.tableNames().back(), "Umsätze");
    EXPECT_EQ(readColumn(russian, "Customers", "CompanyName").at(2), "Antonio Moreno Taquerнa");
    EXPECT_EQ(readColumn(western, "Customers", "CompanyName").at(2), "Antonio Moreno Taquería");
}

TEST(JetTableSource, ColumnsTakeTheKindsOfTheEngines) {
    JetTableSource northwind(kFixtures / "nwind.mdb", "CP1252");
    JetTableSource dates(kFixtures / "DateTestDatabase.mdb");
    struct Case {
        // Being a reference, it lets a const Case call the source; the two sources are declared
        // above the table and so outlive it.
        JetTableSource& source;
        std::string table;
        std::string column;
        FieldKind kind;
        // Holds a length in characters for Text; the other kinds in the table below have 0.
        int size;
    };
    const Case cases[] = {
        {northwind, "Categories", "CategoryID", FieldKind::Counter, 0},
        {northwind, "Categories", "CategoryName", FieldKind::Text, 15},
        {northwind, "Categories", "Description", FieldKind::Memo, 0},
        {northwind, "Categories", "Picture", FieldKind::Memo, 0}, // an OLE object, in hexadecimal
        {northwind, "Products", "UnitsInStock", FieldKind::Integer, 0},
        {northwind, "Products", "UnitPrice", FieldKind::Memo, 0}, // currency, as printed
        {northwind, "Products", "Discontinued", FieldKind::Boolean, 0},
        {northwind, "Orders", "OrderDate", FieldKind::DateTime, 0},
        {dates, "DateTest", "IDCol", FieldKind::Integer, 0},
        {dates, "DateTest", "ShortTextCol", FieldKind::Text, 255}, // Jet 4 counts it in bytes, two a character
        {dates, "DateTest", "LongTextCol", FieldKind::Memo, 0},
    };
    for (const Case& c : cases) {
        std::vector<ColumnInfo> columns = c.source.tableColumns(c.table);
        auto found = std::find_if(columns.begin(), columns.end(), [&](auto& info) { return info.name == c.column; });
        // Ends the test before found is dereferenced if the column is missing.
        ASSERT_NE(found, columns.end()) << c.table << "." << c.column;
        EXPECT_EQ(found->kind, c.kind) << c.table << "." << c.column;
        EXPECT_EQ(found->size, c.size) << c.table << "." << c.column;
    }
    EXPECT_EQ(northwind.formatName(), "Jet 3");
    EXPECT_EQ(dates.formatName(), "Jet 4");
    // CategoryID is a Counter, yet this source has no next value to tell for it and answers with
    // nothing.
    EXPECT_EQ(northwind.counterValue("Categories", "CategoryID"), std::nullopt);
}

TEST(JetTableSource, ErrorsNameTheFileTableAndRow) {
    TempDir dir;
    std::ofstream(dir.path() / "notes.mdb") << std::string(4096, 'x');
    std::filesystem::path northwind = kFixtures / "nwind.mdb";
    // Cut short as by an incomplete copy: the first table's definition is beyond the end.
    std::filesystem::path cut = dir.path() / "cut.mdb";
    // Keeps the first 65536 bytes. The temporary stream closes with the statement, so the file is
    // complete before a case opens it.
    std::ofstream(cut, std::ios::binary) << fileBytes(northwind).substr(0, 64 << 10);
    // A byte changed in a column's description: the table's definition reads, its columns do not (under the
    // sanitizers, the definition read so far must not leak).
    std::filesystem::path changed = dir.path() / "changed.mdb";
    std::string bytes = fileBytes(northwind);
    // The offset fits this very nwind.mdb. If the fixture is ever replaced, a byte in the
    // description of a Categories column has to be found anew, or the case below tests something
    // else.
    bytes[47130] = static_cast<char>(0xFF);
    std::ofstream(changed, std::ios::binary) << bytes;
    struct Case {
        std::string what;
        // The actions run in the loop at the end, not where they are written, and use the paths
        // above by reference.
        std::function<void()> action;
        std::string message;
    };
    const Case cases[] = {
        {"a missing file", [&] { JetTableSource(dir.path() / "docs.mdb"); },
         "Could not find file '" + (dir.path() / "docs.mdb").string() + "'."},
        {"a file of another kind", [&] { JetTableSource(dir.path() / "notes.mdb"); },
         "'" + (dir.path() / "notes.mdb").string() + "' is no Jet (Access .mdb) database file"},
        {"an unknown code page", [&] { JetTableSource(northwind, "CP9999"); },
         "Unknown text encoding \"CP9999\"; name a code page such as CP1251 or CP1252"},
        {"a table whose definition is cut off", [&] { JetTableSource(cut, "CP1252"); },
         "The table \"Order Details\" of '" + cut.string() + "' cannot be read"},
        {"a table whose columns cannot be read", [&] { JetTableSource(changed, "CP1252"); },
         "The table \"Categories\" of '" + changed.string() + "' cannot be read"},
        {"a missing table", [&] { JetTableSource(northwind).tableColumns("vhod"); },
         "The file '" + northwind.string() + "' has no table \"vhod\""},
        {"a missing column", [&] { JetTableSource(northwind).readRows("Shippers", {"tema"}); },
         "The table \"Shippers\" has no column \"tema\""},
        {"a memo longer than is read",
         [&] {
             // The third argument caps a memo at 100 bytes. The error comes from next(), when the
             // row is read, and names the row by its EmployeeID although just Notes was asked for.
             JetTableSource source(northwind, "CP1252", 100);
             auto rows = source.readRows("Employees", {"Notes"});
             rows->next();
         },
         "Table \"Employees\", row 1 (EmployeeID 1): the value of Notes is longer than the 100 bytes that can be "
         "read"},
        {"two tables at once",
         [&] {
             JetTableSource source(northwind);
             // Holding the result is enough to keep the source busy: no row has been taken when
             // the second table is refused.
             auto shippers = source.readRows("Shippers", {"ShipperID"});
             source.readRows("Orders", {"OrderID"});
         },
         "A table of '" + northwind.string() + "' is being read already"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorMessage(c.action), c.message) << c.what;
}

} // namespace
} // namespace docreg::test
