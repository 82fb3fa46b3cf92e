// Seeding the workflow tests' database and reading it back.
#include "tests/workflow/WorkflowFixture.h"

#include <stdexcept>

namespace docreg::test {

EventCounter::EventCounter(Dataset& dataset)
    : dataset_(dataset), listener_(dataset.addListener([this](Dataset&, DatasetEvent event) { ++counts_[event]; })) {}

EventCounter::~EventCounter() {
    dataset_.removeListener(listener_);
}

int EventCounter::count(DatasetEvent event) const {
    auto it = counts_.find(event);
    return it == counts_.end() ? 0 : it->second;
}

namespace {

Value flagValue(std::optional<bool> flag) {
    return flag ? Value::integer(*flag ? 1 : 0) : Value();
}

void seedRegister(Connection& c, const std::string& table, const std::string& assignmentTable,
                  const std::string& keyColumn) {
    struct Document {
        const char* tema;
        std::optional<bool> done;
    };
    for (const Document& d : {Document{"Первый", false}, {"Второй", false}, {"Третий", true}, {"Четвёртый", {}}})
        insertRow(c, table, "tema, date_priem, IsDo",
                  {Value::text(d.tema), Value::text("2026-01-10"), flagValue(d.done)});
    const std::string columns = keyColumn + ", id_makers, date2, IsDo";
    struct Assignment {
        int64_t document;
        int64_t maker;
        bool done;
    };
    for (const Assignment& a : {Assignment{1, 1, false}, {1, 2, true}, {2, 3, false}, {3, 2, true}})
        insertRow(c, assignmentTable, columns,
                  {Value::integer(a.document), Value::integer(a.maker), Value::text("2026-01-12"), flagValue(a.done)});
}

std::optional<bool> flagAt(ResultSet& rows, int column) {
    if (rows.isNull(column))
        return std::nullopt;
    return rows.integerAt(column) != 0;
}

} // namespace

void WorkflowTest::SetUp() {
    database = std::make_unique<DocumentDatabase>(GetParam(), DocumentDatabase::Contents::EmptyTables);
    other = database->connect();
    for (const char* name : {"Иванов И. П.", "Петрова А. С.", "Сидоров В. В."})
        insertRow(*other, "makers", "FIO", {Value::text(name)});
    seedRegister(*other, "vhod", "VhodMakers", "id_vhod");
    seedRegister(*other, "vihod", "VihodMakers", "id_vihod");
    database->writeOptions();
    WorkingDirectory cwd(database->dir());
    dm.DataModuleCreate();
}

std::vector<const RegisterSide*> WorkflowTest::bothSides() {
    return {&RegisterSide::incoming(), &RegisterSide::outgoing()};
}

const char* WorkflowTest::sideName(const RegisterSide& side) {
    return side.isIncoming() ? "incoming" : "outgoing";
}

void WorkflowTest::goTo(const RegisterSide& side, int64_t number) {
    if (!documents(side).locate("number", std::to_string(number)))
        throw std::runtime_error("the register does not show document " + std::to_string(number));
}

int64_t WorkflowTest::currentNumber(const RegisterSide& side) {
    return documents(side).fieldByName("number").asInteger();
}

std::vector<int64_t> WorkflowTest::shownNumbers(const RegisterSide& side) {
    Dataset& register_ = documents(side);
    int numberField = register_.fieldByName("number").index();
    std::vector<int64_t> numbers;
    for (int row = 0; row < register_.displayRowCount(); ++row)
        numbers.push_back(register_.displayValue(row, numberField).asInteger());
    return numbers;
}

void WorkflowTest::reopen(const RegisterSide& side) {
    documents(side).close();
    documents(side).open();
}

int64_t WorkflowTest::addDocument(const RegisterSide& side, std::optional<bool> done,
                                  const std::vector<std::optional<bool>>& assignmentFlags) {
    int64_t number =
        insertRow(*other, documents(side).tableName(), "tema, IsDo", {Value::text("Добавленный"), flagValue(done)});
    for (std::optional<bool> flag : assignmentFlags)
        insertRow(*other, std::string(side.assignmentTable()),
                  std::string(side.documentKeyColumn()) + ", id_makers, date2, IsDo",
                  {Value::integer(number), Value::integer(1), Value::text("2026-02-01"), flagValue(flag)});
    reopen(side);
    return number;
}

std::optional<bool> WorkflowTest::storedDone(const RegisterSide& side, int64_t number) {
    auto rows =
        other->query("SELECT IsDo FROM " + documents(side).tableName() + " WHERE number = ?", {Value::integer(number)});
    if (!rows->next())
        throw std::runtime_error("no document " + std::to_string(number) + " in " + documents(side).tableName());
    return flagAt(*rows, 0);
}

std::string WorkflowTest::storedTema(const RegisterSide& side, int64_t number) {
    auto rows =
        other->query("SELECT tema FROM " + documents(side).tableName() + " WHERE number = ?", {Value::integer(number)});
    if (!rows->next())
        throw std::runtime_error("no document " + std::to_string(number) + " in " + documents(side).tableName());
    return std::string(rows->textAt(0));
}

std::vector<std::optional<bool>> WorkflowTest::storedAssignments(const RegisterSide& side, int64_t number) {
    auto rows = other->query("SELECT IsDo FROM " + std::string(side.assignmentTable()) + " WHERE " +
                                 std::string(side.documentKeyColumn()) + " = ? ORDER BY number",
                             {Value::integer(number)});
    std::vector<std::optional<bool>> flags;
    while (rows->next())
        flags.push_back(flagAt(*rows, 0));
    return flags;
}

std::vector<std::string> WorkflowTest::tableRows(std::string_view table) {
    auto rows = other->query("SELECT * FROM " + std::string(table) + " ORDER BY number");
    std::vector<std::string> out;
    while (rows->next()) {
        std::string line;
        for (int column = 0; column < rows->columnCount(); ++column)
            line += (rows->isNull(column) ? std::string("NULL") : std::string(rows->textAt(column))) + "|";
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> WorkflowTest::sideRows(const RegisterSide& side) {
    std::vector<std::string> rows = tableRows(documents(side).tableName());
    for (std::string& row : tableRows(side.assignmentTable()))
        rows.push_back(std::move(row));
    return rows;
}

} // namespace docreg::test
