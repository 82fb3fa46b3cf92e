// What the widget tests share: answered message boxes, a seeded database, a data module alone or the running
// program.
#pragma once

#include "app/Program.h"
#include "store/Unit3.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/SeedData.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <QIdentityProxyModel>
#include <QModelIndex>

#include <deque>
#include <memory>
#include <set>
#include <vector>

class QWidget;

namespace docreg {

class DBGrid;

namespace test {

/// Answers every message box in place of the user and keeps what each asked. Questions take the queued
/// answers; with none queued a question is answered "Cancel" and any other box "OK".
class BoxRecorder {
public:
    BoxRecorder();
    ~BoxRecorder();
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    void answerNext(QMessageBox::StandardButton answer) { answers_.push_back(answer); }
    /// From now on each box is also shown, modal, for a moment before it is answered, so that it takes the focus
    /// and the activation from the window behind it as a real one does.
    void showBoxes() { showing_ = true; }
    const std::vector<MessageBox::Request>& boxes() const { return boxes_; }
    /// The texts of the error boxes shown so far.
    std::vector<QString> errors() const;
    int questionCount() const;
    void clear() { boxes_.clear(); }

private:
    std::vector<MessageBox::Request> boxes_;
    std::deque<QMessageBox::StandardButton> answers_;
    bool showing_ = false;
};

/// A data module of the test's own on the seed data set (SQLite), in the database's folder, without the program's
/// windows; it connects and opens its datasets in openModule.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void openModule() { dm.DataModuleCreate(); }

    std::unique_ptr<DocumentDatabase> database;
    std::unique_ptr<Connection> seat; ///< a connection of the test's own, to seed and to check
    std::unique_ptr<WorkingDirectory> cwd;
    TDM dm;
};

/// The program started on the seed data set (tests/common/SeedData.h), in the database's folder, its main window shown
/// and active.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    /// The engine of the database; a test of several desks runs on each (see DeskTest).
    virtual Engine engine() const { return Engine::Sqlite; }
    void TearDown() override;

    /// Starts the program in the database's folder and shows the main window.
    void startProgram();
    /// Rows of `table` in the database itself, not in a dataset.
    int64_t databaseRowCount(const std::string& table);
    /// The first column of the first row of `sql`, read straight from the database; NULL reads 0 or "".
    int64_t databaseInteger(const std::string& sql);
    std::string databaseText(const std::string& sql);
    /// The clerk types a new subject for the current document in «Тема», over what it held.
    void typeSubject(const QString& subject);
    /// A click on the navigator's ✓.
    void clickPost();
    /// The subject of the incoming document `number`, read straight from the database.
    std::string storedSubject(int64_t number);

    BoxRecorder boxes;
    std::unique_ptr<DocumentDatabase> database;
    std::unique_ptr<Connection> seat; ///< a connection of the test's own, to seed and to check
    std::unique_ptr<WorkingDirectory> workingDirectory;
    std::unique_ptr<Program> program;
};

/// The program on a server database of its own: skipped unless the test script started a server.
class ServerProgramTest : public ProgramTest {
protected:
    Engine engine() const override { return Engine::Postgres; }
    void SetUp() override;
};

/// The program as one desk, the test's own connection as another, on each engine.
class DeskTest : public ProgramTest, public ::testing::WithParamInterface<Engine> {
protected:
    Engine engine() const override { return GetParam(); }
};

/// Notes the rows of its source that a view asked for, to show them or to size them.
class ShownRows : public QIdentityProxyModel {
public:
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole)
            rows.insert(index.row());
        return QIdentityProxyModel::data(index, role);
    }
    // An item delegate asks for all its roles at once.
    void multiData(const QModelIndex& index, QModelRoleDataSpan roles) const override {
        rows.insert(index.row());
        QIdentityProxyModel::multiData(index, roles);
    }
    mutable std::set<int> rows;
};

/// Shows `window` and waits until it is exposed and active, so focus and keys behave as for a user.
void showActive(QWidget* window);

/// A caption as the user sees it: without the "&" that marks its mnemonic.
QString shownCaption(const QString& caption);
/// Presses Alt and `letter` on `widget`, as for a mnemonic.
void pressMnemonic(QWidget* widget, QChar letter);

/// Makes (row, column) the grid's current cell by a mouse click, as a user does.
void clickCell(DBGrid* grid, int row, int column);
/// The column of the grid that shows `field`.
int columnOf(DBGrid* grid, const std::string& field);
/// The text the grid shows in a cell.
QString cellText(DBGrid* grid, int row, int column);
/// Types `text` into `widget`, one key event per character.
void typeText(QWidget* widget, const QString& text);
/// Types `text` as a keyboard does, each key going to whatever has the focus when it is pressed.
void typeIntoFocus(const QString& text);
/// Opens the cell's editor with F2, replaces its text with `text` by typing, and closes it with Enter.
void typeIntoCell(DBGrid* grid, int row, int column, const QString& text);

} // namespace test
} // namespace docreg
