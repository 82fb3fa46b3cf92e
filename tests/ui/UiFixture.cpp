// The widget tests' shared fixture and helpers.
#include "tests/ui/UiFixture.h"

#include "ui/DBGrid.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

namespace docreg::test {

BoxRecorder::BoxRecorder() {
    MessageBox::setAnswerer([this](const MessageBox::Request& request) {
        boxes_.push_back(request);
        if (request.icon != QMessageBox::Question)
            return QMessageBox::Ok;
        if (answers_.empty())
            return QMessageBox::Cancel;
        QMessageBox::StandardButton answer = answers_.front();
        answers_.pop_front();
        return answer;
    });
}

BoxRecorder::~BoxRecorder() {
    MessageBox::setAnswerer({});
}

std::vector<QString> BoxRecorder::errors() const {
    std::vector<QString> texts;
    for (const MessageBox::Request& box : boxes_)
        if (box.icon == QMessageBox::Critical)
            texts.push_back(box.text);
    return texts;
}

int BoxRecorder::questionCount() const {
    int count = 0;
    for (const MessageBox::Request& box : boxes_)
        count += box.icon == QMessageBox::Question;
    return count;
}

void seedDocuments(Connection& c) {
    for (const char* name : {"Бумага", "Факс"})
        insertRow(c, "nosit", "name", {Value::text(name)});
    for (const char* name : {"Письмо", "Приказ"})
        insertRow(c, "type_doc", "name", {Value::text(name)});
    for (const char* name : {"ООО «Вектор»", "Администрация"})
        insertRow(c, "source", "name", {Value::text(name)});
    insertRow(c, "place", "name", {Value::text("Архив")});
    for (const char* name : {"Иванов И. П.", "Петрова А. С."})
        insertRow(c, "makers", "FIO", {Value::text(name)});
    const char* columns = "date_control, date_priem, id_type_1, id_type, id_source, id_palce, tema, descr, IsDo";
    insertRow(c, "vhod", columns,
              {Value::text("2024-03-05"), Value::text("2024-03-01"), Value::integer(1), Value::integer(1),
               Value::integer(1), Value::integer(1), Value::text("Первый"), Value::text("Содержание первого"),
               Value::integer(0)});
    insertRow(c, "vhod", columns,
              {Value(), Value(), Value::integer(2), Value::integer(2), Value::integer(2), Value::integer(1),
               Value::text("Второй"), Value(), Value::integer(0)});
    insertRow(c, "vhod", columns,
              {Value(), Value(), Value(), Value(), Value(), Value(), Value::text("Третий"), Value(), Value()});
    insertRow(c, "VhodMakers", "id_vhod, id_makers, date2, IsDo",
              {Value::integer(1), Value::integer(1), Value::text("2024-03-06"), Value::integer(0)});
    insertRow(c, "VhodMakers", "id_vhod, id_makers, date2, IsDo",
              {Value::integer(1), Value::integer(2), Value::text("2024-03-07"), Value::integer(1)});
    insertRow(c, "vihod", "tema, id_vhod, IsDo", {Value::text("Ответ"), Value::integer(2), Value::integer(0)});
}

void ProgramTest::SetUp() {
    database = std::make_unique<DocumentDatabase>(Engine::Sqlite, DocumentDatabase::Contents::EmptyTables);
    seat = database->connect();
    seedDocuments(*seat);
}

void ProgramTest::TearDown() {
    program.reset();
    workingDirectory.reset();
}

void ProgramTest::startProgram() {
    workingDirectory = std::make_unique<WorkingDirectory>(database->dir());
    program = std::make_unique<Program>();
    showActive(Form1);
}

int64_t ProgramTest::databaseRowCount(const std::string& table) {
    return databaseInteger("SELECT COUNT(*) FROM " + table);
}

int64_t ProgramTest::databaseInteger(const std::string& sql) {
    auto rows = seat->query(sql);
    EXPECT_TRUE(rows->next()) << sql << " gave no row";
    return rows->isNull(0) ? 0 : rows->integerAt(0);
}

std::string ProgramTest::databaseText(const std::string& sql) {
    auto rows = seat->query(sql);
    EXPECT_TRUE(rows->next()) << sql << " gave no row";
    return rows->isNull(0) ? std::string() : std::string(rows->textAt(0));
}

void showActive(QWidget* window) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

void clickCell(DBGrid* grid, int row, int column) {
    QModelIndex index = grid->model()->index(row, column);
    ASSERT_TRUE(index.isValid()) << "no cell " << row << ", " << column;
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
}

int columnOf(DBGrid* grid, const std::string& field) {
    const auto& columns = grid->datasetModel()->columns();
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].fieldName == field)
            return static_cast<int>(i);
    ADD_FAILURE() << "the grid has no column " << field;
    return -1;
}

QString cellText(DBGrid* grid, int row, int column) {
    return grid->model()->index(row, column).data().toString();
}

void typeText(QWidget* widget, const QString& text) {
    // QTest's key clicks know only ASCII; a key event carrying the text is what a keyboard layout delivers.
    for (QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(widget, &press);
        QCoreApplication::sendEvent(widget, &release);
    }
}

void typeIntoCell(DBGrid* grid, int row, int column, const QString& text) {
    // A click on the current cell would start the view's delayed editing, which F2 cannot then open.
    if (grid->currentIndex() != grid->model()->index(row, column))
        clickCell(grid, row, column);
    QTest::keyClick(grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "F2 opened no line editor";
    editor->selectAll();
    typeText(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

} // namespace docreg::test
