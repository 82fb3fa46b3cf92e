// The workflow tests' parameters, and reading back what the actions wrote.
#include "tests/workflow/WorkflowFixture.h"

#include <stdexcept>

namespace docreg::test {

// Works with two connections to one database: the data module under test uses its own, while
// `other` inserts rows and reads back what was stored, so checks look at the database and not at
// what the module's datasets hold. SetUp has to run first, because it creates the connection the
// helpers use. Rows inserted through `other` reach the register when it is reopened. EventCounter
// subscribes to a dataset when built and unsubscribes when destroyed, so the dataset must outlive
// it.
EventCounter::EventCounter(Dataset& dataset)
    : dataset_(dataset), listener_(dataset.addListener([this](Dataset&, DatasetEvent event) { ++counts_[event]; })) {}

EventCounter::~EventCounter() {
    // The listener captured `this`, so it must be gone before counts_ is destroyed.
    dataset_.removeListener(listener_);
}

int EventCounter::count(DatasetEvent event) const {
    // An event that never came has no entry and counts as 0; find also keeps the method const,
    // where operator[] would insert one.
    auto it = counts_.find(event);
    return it == counts_.end() ? 0 : it->second;
}

namespace {

// Keeps NULL apart from false: NULL gives nothing, 0 gives false, and any other integer gives
// true.
std::optional<bool> flagAt(ResultSet& rows, int column) {
    if (rows.isNull(column))
        return std::nullopt;
    return rows.integerAt(column) != 0;
}

} // namespace

std::vector<EngineAndSide> enginesAndSides() {
    std::vector<EngineAndSide> params;
    // The engine is the outer loop, so two engines give four cases: both sides of the first, then
    // both sides of the second.
    for (Engine engine : testEngines())
        for (const RegisterSide* side : {&RegisterSide::incoming(), &RegisterSide::outgoing()})
            params.emplace_back(engine, side);
    return params;
}

std::string engineAndSideTestName(const ::testing::TestParamInfo<EngineAndSide>& info) {
    return engineName(std::get<0>(info.param)) + (std::get<1>(info.param)->isIncoming() ? "_incoming" : "_outgoing");
}

void WorkflowTest::SetUp() {
    database = std::make_unique<DocumentDatabase>(std::get<0>(GetParam()));
    other = database->connect();
    database->writeOptions();
    // DataModuleCreate runs while `cwd` is alive, after the options have been written.
    WorkingDirectory cwd(database->dir());
    dm.DataModuleCreate();
}

void WorkflowTest::goTo(int64_t number, const RegisterSide& on) {
    if (!documents(on).locate("number", std::to_string(number)))
        throw std::runtime_error("the register does not show document " + std::to_string(number));
}

int64_t WorkflowTest::currentNumber(const RegisterSide& on) {
    return documents(on).fieldByName("number").asInteger();
}

std::vector<int64_t> WorkflowTest::shownNumbers(const RegisterSide& on) {
    Dataset& register_ = documents(on);
    int numberField = register_.fieldByName("number").index();
    std::vector<int64_t> numbers;
    for (int row = 0; row < register_.displayRowCount(); ++row)
        numbers.push_back(register_.displayValue(row, numberField).asInteger());
    return numbers;
}

void WorkflowTest::reopen(const RegisterSide& on) {
    documents(on).close();
    documents(on).open();
}

// Works on the side under test. Flags {true, nullopt} add two assignments, one done and one with
// NULL; an empty list adds a document without assignments.
int64_t WorkflowTest::addDocument(std::optional<bool> done, const std::vector<std::optional<bool>>& assignmentFlags) {
    // The key returned by the insert links the assignments below to their document, so the
    // document has to go in first.
    int64_t number =
        insertRow(*other, documents().tableName(), "tema, IsDo", {Value::text("Добавленный"), flagValue(done)});
    for (std::optional<bool> flag : assignmentFlags)
        insertRow(*other, std::string(side().assignmentTable()),
                  std::string(side().documentKeyColumn()) + ", id_makers, date2, IsDo",
                  {Value::integer(number), Value::integer(1), Value::text("2026-02-01"), flagValue(flag)});
    reopen();
    return number;
}

std::optional<bool> WorkflowTest::storedDone(int64_t number) {
    auto rows =
        other->query("SELECT IsDo FROM " + documents().tableName() + " WHERE number = ?", {Value::integer(number)});
    // A missing document throws, so an empty result from this method can only mean a stored NULL.
    if (!rows->next())
        throw std::runtime_error("no document " + std::to_string(number) + " in " + documents().tableName());
    return flagAt(*rows, 0);
}

std::string WorkflowTest::storedTema(int64_t number) {
    auto rows =
        other->query("SELECT tema FROM " + documents().tableName() + " WHERE number = ?", {Value::integer(number)});
    if (!rows->next())
        throw std::runtime_error("no document " + std::to_string(number) + " in " + documents().tableName());
    return std::string(rows->textAt(0));
}

std::vector<std::optional<bool>> WorkflowTest::storedAssignments(int64_t number) {
    // Table and column names cannot be bound as parameters, so they are joined into the text,
    // while the number is bound. A document without assignments, or one that does not exist, gives
    // an empty list.
    auto rows = other->query("SELECT IsDo FROM " + std::string(side().assignmentTable()) + " WHERE " +
                                 std::string(side().documentKeyColumn()) + " = ? ORDER BY number",
                             {Value::integer(number)});
    std::vector<std::optional<bool>> flags;
    while (rows->next())
        flags.push_back(flagAt(*rows, 0));
    return flags;
}

std::vector<std::string> WorkflowTest::tableRows(std::string_view table) {
    return rowsAsText(*other, table);
}

std::vector<std::string> WorkflowTest::sideRows(const RegisterSide& on) {
    std::vector<std::string> rows = tableRows(documents(on).tableName());
    // The temporary vector lives until the loop ends, so its strings can be moved out. Register
    // rows come first, then assignment rows.
    for (std::string& row : tableRows(on.assignmentTable()))
        rows.push_back(std::move(row));
    return rows;
}

} // namespace docreg::test
