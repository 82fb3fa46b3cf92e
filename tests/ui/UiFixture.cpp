// The widget tests' shared fixture and helpers.
#include "tests/ui/UiFixture.h"

#include "ui/DBEdit.h"
#include "ui/DBGrid.h"
#include "ui/DBNavigator.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>

namespace docreg::test {

// Installs a callback that records each request before answering it. The callback holds this
// object's address, so it must not outlive the recorder.
BoxRecorder::BoxRecorder() {
    MessageBox::setAnswerer([this](const MessageBox::Request& request) {
        boxes_.push_back(request);
        QMessageBox::StandardButton answer = QMessageBox::Ok;
        if (request.icon == QMessageBox::Question) {
            // Only a question takes from the queue; an answer queued ahead stays there while error
            // or information boxes pass.
            answer = answers_.empty() ? QMessageBox::Cancel : answers_.front();
            if (!answers_.empty())
                answers_.pop_front();
        }
        if (showing_) {
            QMessageBox box(request.icon, request.title, request.text, request.buttons, QApplication::activeWindow());
            // The timer is set before exec(), which blocks in its own event loop until done()
            // closes the box. With the box as context, the timer cannot fire on a box already
            // destroyed.
            QTimer::singleShot(50, &box, [&box, answer] { box.done(answer); });
            box.exec();
        }
        return answer;
    });
}

// Takes the callback away, since it would otherwise point to a destroyed recorder.
BoxRecorder::~BoxRecorder() {
    MessageBox::setAnswerer({});
}

// Returns copies in the order the boxes came, counted from the start or from the last clear().
std::vector<QString> BoxRecorder::errors() const {
    std::vector<QString> texts;
    for (const MessageBox::Request& box : boxes_)
        if (box.icon == QMessageBox::Critical)
            texts.push_back(box.text);
    return texts;
}

int BoxRecorder::questionCount() const {
    int count = 0;
    // The comparison adds 1 for a question and 0 for any other box.
    for (const MessageBox::Request& box : boxes_)
        count += box.icon == QMessageBox::Question;
    return count;
}

// The database comes first because the connection and the working directory are both taken from
// it. The module stays unopened, so a test can seed rows through the seat before calling
// openModule.
void ModuleTest::SetUp() {
    database = std::make_unique<DocumentDatabase>(Engine::Sqlite);
    seat = database->connect();
    cwd = std::make_unique<WorkingDirectory>(database->dir());
}

// Prepares the database and the test's connection but does not start the program, which leaves
// room to seed before startProgram. The virtual engine() picks the database, so a derived fixture
// changes it by overriding that alone.
void ProgramTest::SetUp() {
    database = std::make_unique<DocumentDatabase>(engine());
    // SQLite's file is docs.mdb in the folder, which the default connection string opens.
    if (engine() != Engine::Sqlite)
        database->writeOptions();
    seat = database->connect();
}

// The skip returns from here before the base set-up runs, so no database is created without a
// server.
void ServerProgramTest::SetUp() {
    if (!std::getenv("DOCREG_TEST_PG"))
        GTEST_SKIP() << "needs a PostgreSQL server: run the tests through tools/with-test-postgres.sh";
    ProgramTest::SetUp();
}

// The program goes first, while its working directory, the database and the box recorder still
// exist.
void ProgramTest::TearDown() {
    program.reset();
    workingDirectory.reset();
}

void ProgramTest::startProgram() {
    // The folder must be current before the program is built, because the default connection
    // string finds docs.mdb there.
    workingDirectory = std::make_unique<WorkingDirectory>(database->dir());
    program = std::make_unique<Program>();
    showActive(Form1);
}

int64_t ProgramTest::databaseRowCount(const std::string& table) {
    return databaseInteger("SELECT COUNT(*) FROM " + table);
}

// A missing row is reported as a test failure, while a NULL in the first column quietly reads as
// 0.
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

// Selecting everything first makes the first typed character replace the old subject. Nothing is
// posted here; that takes clickPost.
void ProgramTest::typeSubject(const QString& subject) {
    Form1->DBEdit2->setFocus();
    Form1->DBEdit2->selectAll();
    typeText(Form1->DBEdit2, subject);
}

void ProgramTest::clickPost() {
    QTest::mouseClick(Form1->DBNavigator1->button(DBNavigator::Post), Qt::LeftButton);
}

std::string ProgramTest::storedSubject(int64_t number) {
    return databaseText("SELECT tema FROM vhod WHERE number = " + std::to_string(number));
}

// The assertions return from this function only, so a caller that must stop has to check for the
// failure itself.
void showActive(QWidget* window) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// Drops each "&" and keeps the character after it, so "&Save" gives "Save" and "A && B" gives "A &
// B". An "&" at the very end has nothing to mark and is kept.
QString shownCaption(const QString& caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        shown += caption[i];
    }
    return shown;
}

// For example, "ж" (U+0436) is sent with the key code of "Ж" (U+0416), while the event's text
// stays as given.
void pressMnemonic(QWidget* widget, QChar letter) {
    // A letter's key code is its capital's code point, as a Cyrillic keyboard layout reports it.
    QTest::sendKeyEvent(QTest::Click, widget, static_cast<Qt::Key>(letter.toUpper().unicode()), QString(letter),
                        Qt::AltModifier);
}

void clickCell(DBGrid* grid, int row, int column) {
    QModelIndex index = grid->model()->index(row, column);
    ASSERT_TRUE(index.isValid()) << "no cell " << row << ", " << column;
    // A cell scrolled out of view has its rectangle outside the viewport, where the click would
    // miss it.
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
}

// Compares field names, not the captions shown. An unknown field fails the test and gives -1,
// which makes an invalid index, so clickCell stops on it.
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

// Sends the events straight to the widget, whether or not it has the focus, and each is handled
// before the next is sent.
void typeText(QWidget* widget, const QString& text) {
    // QTest's key clicks know only ASCII; a key event carrying the text is what a keyboard layout delivers.
    for (QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(widget, &press);
        QCoreApplication::sendEvent(widget, &release);
    }
}

void typeIntoFocus(const QString& text) {
    for (QChar character : text) {
        // Looked up again for each character, because a key may move the focus, as when it opens a
        // cell editor.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "nothing has the focus";
        typeText(focus, QString(character));
    }
}

void typeIntoCell(DBGrid* grid, int row, int column, const QString& text) {
    // A click on the current cell would start the view's delayed editing, which F2 cannot then open.
    if (grid->currentIndex() != grid->model()->index(row, column))
        clickCell(grid, row, column);
    QTest::keyClick(grid, Qt::Key_F2);
    // The open editor is found through the focus, so the assertion also catches a cell that did
    // not go into editing.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "F2 opened no line editor";
    editor->selectAll();
    typeText(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt's item delegates commit and close on Enter through a queued call, so the events must run
    // before the caller reads the cell.
    QCoreApplication::processEvents();
}

} // namespace docreg::test
