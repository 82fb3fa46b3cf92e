// A clerk typing at speed: a seeded random run of key presses and clicks (on cells, on rows' indicators, on the
// edited cell's grid line) in the main window's register and in the reference window's senders, each a real event
// 20–100 ms after the last, checked after every step against the test's own account of what the database should
// hold, of the row being edited and of the grid's current cell.
#include "tests/ui/UiFixture.h"

#include "store/Unit3.h"
#include "ui/DBGrid.h"
#include "ui/DBNavigator.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace docreg::test {
namespace {

/// Documents added to the seed so that the register scrolls.
const int kExtraDocuments = 40;
/// Senders of the seed data set, each named by documents.
const int kSeededSenders = 2;
/// Steps of one run; DOCREG_TYPING_STEPS runs longer (or shorter) ones.
const int kDefaultSteps = 250;

int stepsToRun() {
    const char* steps = std::getenv("DOCREG_TYPING_STEPS");
    return steps ? std::atoi(steps) : kDefaultSteps;
}

/// What the test expects a grid to be doing: the row in edit and its editor.
struct EditingRow {
    DatasetState state = DatasetState::Browse;
    std::optional<int> inserted; ///< display row of the row being inserted
    bool modified = false;       ///< whether a value was written into the row
    bool editorOpen = false;
    QString typed; ///< what the open line editor holds

    /// Whether the open line editor's text would change the row once written.
    bool typing() const { return editorOpen && !typed.isEmpty(); }
};

/// The random clerk: keys and clicks, each after a pause as a fast typist leaves.
class Clerk {
public:
    /// `log` is the run so far, for the message when a key finds nothing to go to.
    Clerk(unsigned seed, const QString& log) : random_(seed), log_(log) {}

    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
    bool chance(int percent) { return pick(100) < percent; }

    void pause() { QTest::qWait(std::uniform_int_distribution<int>(20, 100)(random_)); }

    /// A short word whose first letter other rows' names share, so that a keyboard search would find them.
    QString word() {
        static const QString first = QStringLiteral("АОИВП");
        static const QString rest = QStringLiteral("абвгдеклмнопрст");
        QString text(first[pick(static_cast<int>(first.size()))]);
        int length = 1 + pick(4);
        for (int i = 0; i < length; ++i)
            text += rest[pick(static_cast<int>(rest.size()))];
        return text;
    }

    void type(const QString& text) {
        for (QChar character : text) {
            pause();
            ASSERT_NE(QApplication::focusWidget(), nullptr) << "nothing has the focus after" << log_.toStdString();
            typeIntoFocus(QString(character));
        }
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        pause();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "nothing has the focus after" << log_.toStdString();
        QTest::keyClick(focus, key, modifiers);
    }

    void click(DBGrid* grid, int row, int column) {
        pause();
        clickCell(grid, row, column);
    }

    void click(QToolButton* button) {
        pause();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    /// A click anywhere on a row's indicator, its edges too.
    void clickIndicator(DBGrid* grid, int row) {
        pause();
        grid->scrollTo(grid->model()->index(row, 0));
        QHeaderView* indicators = grid->verticalHeader();
        int y = indicators->sectionViewportPosition(row) + pick(indicators->sectionSize(row));
        QTest::mouseClick(indicators->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(indicators->width() / 2, y));
    }

    /// A press on the grid line of the cell being edited, which its editor leaves uncovered, and a shake of the
    /// hand before the release.
    void pressOnEditedCellsGridLine(DBGrid* grid) {
        pause();
        QRect cell = grid->visualRect(grid->currentIndex());
        QPoint line(cell.right() + 1, cell.center().y());
        QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, line);
        QTest::mouseMove(grid->viewport(), line - QPoint(2, 0), 20);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, line - QPoint(2, 0), 20);
    }

private:
    std::mt19937 random_;
    const QString& log_;
};

std::string describe(DatasetState state) {
    switch (state) {
    case DatasetState::Browse:
        return "browse";
    case DatasetState::Edit:
        return "edit";
    case DatasetState::Insert:
        return "insert";
    default:
        return "other";
    }
}

bool editorOpen(DBGrid* grid) {
    return grid->indexWidget(grid->currentIndex()) != nullptr;
}

class ClerkTypingTest : public ProgramTest, public ::testing::WithParamInterface<std::tuple<Engine, unsigned>> {
protected:
    Engine engine() const override { return std::get<0>(GetParam()); }
    unsigned seed() const {
        const char* chosen = std::getenv("DOCREG_TYPING_SEED");
        return chosen ? static_cast<unsigned>(std::strtoul(chosen, nullptr, 10)) : std::get<1>(GetParam());
    }

    void SetUp() override {
        ProgramTest::SetUp();
        for (int i = 0; i < kExtraDocuments; ++i)
            insertRow(*seat, "vhod", "tema", {Value::text("Документ " + std::to_string(i + 1))});
        startProgram();
        clerk = std::make_unique<Clerk>(seed(), log);
    }

    /// Where a failure says how to rerun it.
    std::string rerun() const {
        std::ostringstream text;
        text << "seed " << seed() << " (rerun: DOCREG_TYPING_SEED=" << seed() << "), step " << step << ": "
             << log.toStdString();
        return text.str();
    }

    /// The grid's current row and the dataset's are the expected one, the grid shows it, and the row's state and
    /// editor are as expected.
    void checkGrid(DBGrid* grid, int row, std::optional<int> column, const EditingRow& editing) {
        Dataset& data = *grid->dataset();
        ASSERT_EQ(describe(data.state()), describe(editing.state)) << rerun();
        ASSERT_EQ(data.displayCurrentRow(), row) << rerun();
        ASSERT_EQ(grid->currentIndex().row(), row) << rerun();
        if (column) {
            ASSERT_EQ(grid->currentIndex().column(), *column) << rerun();
        }
        ASSERT_EQ(editorOpen(grid), editing.editorOpen) << rerun();
        QRect shown = grid->visualRect(grid->currentIndex());
        ASSERT_TRUE(grid->viewport()->rect().intersects(shown))
            << "the current row is scrolled out of sight, " << rerun();
    }

    /// The rows the database holds by the test's account.
    virtual int storedRows() const = 0;
    int displayRows() const { return storedRows() + (editing.inserted ? 1 : 0); }
    /// Whether the open editor's text is written into the row when it closes.
    virtual bool typingWrites() const = 0;
    /// Saves the row in edit, or drops it unchanged, as a move off it does (`always`: saves it as ✓ does);
    /// returns whether the dataset reopened on its first row.
    virtual bool finishRow(bool always) = 0;
    /// The current stored row goes, as Ctrl+Delete answered OK does.
    virtual void deleteStored() = 0;

    void cancelRow() {
        if (editing.inserted && row >= storedRows())
            row = std::max(0, storedRows() - 1);
        editing = {};
    }

    void post() {
        bool emptyInsert = editing.state == DatasetState::Insert && !editing.modified && !typingWrites();
        if (editing.state == DatasetState::Browse || emptyInsert)
            return;
        log += QStringLiteral(" ✓");
        clerk->click(navigator->button(DBNavigator::Post));
        finishRow(true);
    }

    void cancel() {
        if (editing.state == DatasetState::Browse)
            return;
        log += QStringLiteral(" ✗");
        clerk->click(navigator->button(DBNavigator::Cancel));
        cancelRow();
    }

    /// Ctrl+Delete, answered either way; the editor's text is dropped.
    void deleteRow() {
        if (editing.state == DatasetState::Edit || storedRows() == 0)
            return;
        bool yes = clerk->chance(30);
        log += yes ? QStringLiteral(" Ctrl+Delete yes") : QStringLiteral(" Ctrl+Delete no");
        boxes.answerNext(yes ? QMessageBox::Ok : QMessageBox::Cancel);
        errorsBeforeDelete = boxes.errors().size();
        clerk->key(Qt::Key_Delete, Qt::ControlModifier);
        editing.editorOpen = false;
        if (!yes)
            return;
        if (editing.inserted) {
            cancelRow();
            return;
        }
        deleteStored();
        row = std::min(row, storedRows() - 1);
    }

    std::unique_ptr<Clerk> clerk;
    int step = 0;
    QString log; ///< the steps of the run so far
    DBGrid* grid = nullptr;
    DBNavigator* navigator = nullptr;
    int row = 0;
    EditingRow editing;
    size_t errorsBeforeDelete = 0;
};

/// The register's subject and medium as the test expects the database to hold them, in the order of their numbers.
struct Document {
    std::string subject;
    int64_t medium = 0; ///< 0: none
};

class RegisterTyping : public ClerkTypingTest {
protected:
    void SetUp() override {
        ClerkTypingTest::SetUp();
        grid = Form1->DBGrid1;
        navigator = Form1->DBNavigator1;
        subject = columnOf(grid, "tema");
        medium = columnOf(grid, "TypeNosit");
        number = columnOf(grid, "number");
        column = subject;
        auto rows = seat->query("SELECT tema, id_type_1 FROM vhod ORDER BY number");
        while (rows->next())
            documents.push_back({std::string(rows->textAt(0)), rows->isNull(1) ? 0 : rows->integerAt(1)});
        clickCell(grid, 0, subject);
    }

    std::vector<Document> stored() {
        std::vector<Document> list;
        auto rows = seat->query("SELECT tema, id_type_1 FROM vhod ORDER BY number");
        while (rows->next())
            list.push_back({rows->isNull(0) ? std::string() : std::string(rows->textAt(0)),
                            rows->isNull(1) ? 0 : rows->integerAt(1)});
        return list;
    }

    void check() {
        std::vector<Document> actual = stored();
        ASSERT_EQ(actual.size(), documents.size()) << rerun();
        for (size_t i = 0; i < actual.size(); ++i) {
            ASSERT_EQ(actual[i].subject, documents[i].subject) << "document " << i << ", " << rerun();
            ASSERT_EQ(actual[i].medium, documents[i].medium) << "document " << i << ", " << rerun();
        }
        checkGrid(grid, row, column, editing);
    }

    int storedRows() const override { return static_cast<int>(documents.size()); }
    bool typingWrites() const override { return editing.typing() && column == subject; }
    void deleteStored() override { documents.erase(documents.begin() + row); }

    void beginRowEdit() {
        if (editing.state == DatasetState::Browse) {
            editing.state = DatasetState::Edit;
            pending = documents[row];
        }
    }

    /// Writes what the open subject editor holds into the row.
    void writeEditor() {
        if (editing.typing() && column == subject) {
            pending.subject = editing.typed.toStdString();
            editing.modified = true;
        }
        editing.editorOpen = false;
    }

    /// Saves the row in edit, or drops it unchanged, as a move off it does (`always`: saves it as ✓ does); the
    /// register reopens on its first row after a save.
    bool finishRow(bool always) override {
        writeEditor();
        bool saved = editing.state != DatasetState::Browse && (editing.modified || always);
        if (saved && editing.state == DatasetState::Insert)
            documents.push_back(pending);
        else if (saved)
            documents[row] = pending;
        if (!saved)
            cancelRow();
        editing = {};
        if (saved)
            row = 0;
        return saved;
    }

    /// Moves to another display row, saving the row in edit first.
    void moveTo(int target) {
        // The rows below a row being inserted move up one once it is saved or dropped.
        int from = row;
        bool inserting = editing.inserted.has_value();
        if (!finishRow(false))
            row = inserting && target > from ? target - 1 : target;
    }

    void typeSubject() {
        QString text = clerk->word();
        log += QStringLiteral(" type «%1»").arg(text);
        clerk->type(text);
        beginRowEdit();
        editing.typed = editing.editorOpen ? editing.typed + text : text;
        editing.editorOpen = true;
    }

    void chooseMedium() {
        // «Бу» and «Фа» find a medium; «Щ» finds none, and the cell keeps its value.
        static const QString typed[] = {QStringLiteral("Бу"), QStringLiteral("Фа"), QStringLiteral("Щ")};
        int which = clerk->pick(3);
        bool byTab = clerk->chance(50);
        log += QStringLiteral(" choose «%1» %2").arg(typed[which], byTab ? "Tab" : "Enter");
        clerk->type(typed[which]);
        clerk->key(byTab ? Qt::Key_Tab : Qt::Key_Return);
        // Enter in the offered list takes the choice and leaves the editor open; with none offered it closes the
        // editor once the event loop comes round again.
        if (!byTab)
            QCoreApplication::processEvents();
        int64_t shown = editing.state == DatasetState::Browse ? documents[row].medium : pending.medium;
        if (which < 2 && shown != which + 1) {
            beginRowEdit();
            pending.medium = which + 1;
            editing.modified = true;
        }
        // Tab goes on to the next cell's editor.
        editing.editorOpen = byTab || which < 2;
        editing.typed.clear();
        if (byTab)
            ++column;
    }

    void run() {
        for (step = 0; step < stepsToRun(); ++step) {
            act();
            if (HasFatalFailure())
                return;
            check();
            if (HasFatalFailure())
                return;
        }
    }

    void act() {
        bool inEdit = editing.state != DatasetState::Browse;
        switch (clerk->pick(10)) {
        case 0: // Insert, in browse
            if (inEdit || editing.editorOpen)
                return;
            log += QStringLiteral(" Insert");
            clerk->key(Qt::Key_Insert);
            editing = {
                .state = DatasetState::Insert, .inserted = row, .modified = false, .editorOpen = false, .typed = {}};
            pending = {};
            return;
        case 1:
        case 2: // type into the subject, choose a medium, or type digits on the number
            if (column == subject) {
                typeSubject();
            } else if (column == medium) {
                chooseMedium();
            } else if (column == number) {
                typeOnNumber();
            } else {
                log += QStringLiteral(" Esc");
                escape();
            }
            return;
        case 3: // Tab on from the subject
            if (column != subject)
                return;
            log += QStringLiteral(" Tab");
            clerk->key(Qt::Key_Tab);
            {
                // From an open editor Tab goes on to the next cell's.
                bool wasOpen = editing.editorOpen;
                writeEditor();
                editing.editorOpen = wasOpen;
            }
            column = medium;
            return;
        case 4:
            log += QStringLiteral(" Esc");
            escape();
            return;
        case 5: { // a click on another cell, in the subject, the medium or the number, or on another row's indicator
            int target = clerk->pick(displayRows());
            if (target != row && clerk->chance(20)) {
                log += QStringLiteral(" indicator %1").arg(target);
                clerk->clickIndicator(grid, target);
                moveTo(target);
                return;
            }
            int clicked = clerk->chance(60) ? subject : clerk->chance(70) ? medium : number;
            bool currentCell = target == row && clicked == column;
            // A real click on the cell being edited lands in its editor, or beside it on the cell's grid line.
            if (currentCell && editing.editorOpen) {
                log += QStringLiteral(" press on the grid line");
                clerk->pressOnEditedCellsGridLine(grid);
                return;
            }
            log += QStringLiteral(" click %1:%2").arg(target).arg(clicked);
            clerk->click(grid, target, clicked);
            if (currentCell) {
                // A click on the current cell is for typing into it.
                typeOrChoose();
                return;
            }
            if (target == row) {
                writeEditor();
                column = clicked;
                return;
            }
            moveTo(target);
            column = clicked;
            return;
        }
        case 6: // Ctrl+End or Ctrl+Home, the editor closed
            if (editing.editorOpen)
                return;
            {
                bool toEnd = clerk->chance(50);
                log += toEnd ? QStringLiteral(" Ctrl+End") : QStringLiteral(" Ctrl+Home");
                clerk->key(toEnd ? Qt::Key_End : Qt::Key_Home, Qt::ControlModifier);
                int target = toEnd ? displayRows() - 1 : 0;
                if (target != row)
                    moveTo(target);
            }
            return;
        case 7:
            post();
            return;
        case 8:
            cancel();
            return;
        default:
            deleteRow();
            return;
        }
    }

    /// Digits on the number, which takes no typing: nothing changes, and the row stays where it is.
    void typeOnNumber() {
        QString digits = QString::number(1 + clerk->pick(kExtraDocuments));
        log += QStringLiteral(" type «%1»").arg(digits);
        clerk->type(digits);
    }

    void typeOrChoose() {
        if (column == subject)
            typeSubject();
        else if (column == medium)
            chooseMedium();
        else
            typeOnNumber();
    }

    void escape() {
        clerk->key(Qt::Key_Escape);
        if (editing.editorOpen) {
            editing.editorOpen = false;
            return;
        }
        if (editing.state != DatasetState::Browse)
            cancelRow();
    }

    int subject = 0;
    int medium = 0;
    int number = 0;
    int column = 0;
    Document pending; ///< the row in edit as it now stands
    std::vector<Document> documents;
};

TEST_P(RegisterTyping, WhatIsTypedLandsInTheRowShown) {
    run();
}

/// The senders, in the order they were added, as the test expects the database to hold them.
class SenderTyping : public ClerkTypingTest {
protected:
    void SetUp() override {
        ClerkTypingTest::SetUp();
        auto rows = seat->query("SELECT name FROM source ORDER BY number");
        while (rows->next())
            names.push_back(QString::fromStdString(std::string(rows->textAt(0))));
    }

    std::vector<QString> stored() {
        std::vector<QString> list;
        auto rows = seat->query("SELECT name FROM source ORDER BY number");
        while (rows->next())
            list.push_back(rows->isNull(0) ? QString() : QString::fromStdString(std::string(rows->textAt(0))));
        return list;
    }

    void check() {
        std::vector<QString> actual = stored();
        ASSERT_EQ(actual.size(), names.size()) << rerun();
        for (size_t i = 0; i < actual.size(); ++i)
            ASSERT_EQ(actual[i].toStdString(), names[i].toStdString()) << "sender " << i << ", " << rerun();
        checkGrid(grid, row, std::nullopt, editing);
    }

    int storedRows() const override { return static_cast<int>(names.size()); }
    bool typingWrites() const override { return editing.typing(); }
    void deleteStored() override {
        // A sender the seeded documents name stays, with an error box saying why.
        if (row < kSeededSenders) {
            ASSERT_EQ(boxes.errors().size(), errorsBeforeDelete + 1) << rerun();
            return;
        }
        names.erase(names.begin() + row);
    }

    void writeEditor() {
        if (editing.typing()) {
            pending = editing.typed;
            editing.modified = true;
        }
        editing.editorOpen = false;
    }

    bool finishRow(bool always) override {
        writeEditor();
        bool saved = editing.state != DatasetState::Browse && (editing.modified || always);
        bool insertSaved = saved && editing.state == DatasetState::Insert;
        if (insertSaved)
            names.push_back(pending);
        else if (saved)
            names[row] = pending;
        else
            cancelRow();
        editing = {};
        // A saved sender is shown last, where it stays current.
        if (insertSaved)
            row = static_cast<int>(names.size()) - 1;
        return false;
    }

    void typeName() {
        QString text = clerk->word();
        log += QStringLiteral(" type «%1»").arg(text);
        clerk->type(text);
        if (editing.state == DatasetState::Browse) {
            editing.state = DatasetState::Edit;
            pending = names[row];
        }
        editing.typed = editing.editorOpen ? editing.typed + text : text;
        editing.editorOpen = true;
    }

    void startInsert(bool byButton) {
        log += byButton ? QStringLiteral(" +") : QStringLiteral(" Insert");
        if (byButton)
            clerk->click(navigator->button(DBNavigator::Insert));
        else
            clerk->key(Qt::Key_Insert);
        editing = {.state = DatasetState::Insert, .inserted = row, .modified = false, .editorOpen = false, .typed = {}};
        pending.clear();
    }

    void act() {
        bool inEdit = editing.state != DatasetState::Browse;
        switch (clerk->pick(9)) {
        case 0: // Insert or "+", in browse
            if (inEdit || editing.editorOpen)
                return;
            startInsert(clerk->chance(50));
            return;
        case 1:
        case 2:
            typeName();
            return;
        case 3:
            // Escape in browse closes the window.
            if (!inEdit && !editing.editorOpen)
                return;
            log += QStringLiteral(" Esc");
            clerk->key(Qt::Key_Escape);
            if (editing.editorOpen)
                editing.editorOpen = false;
            else if (inEdit)
                cancelRow();
            return;
        case 4: { // a click on another row, or on the current one to type into it
            int target = clerk->pick(displayRows());
            // A real click on the cell being edited lands in its editor, or beside it on the cell's grid line.
            if (target == row && editing.editorOpen) {
                log += QStringLiteral(" press on the grid line");
                clerk->pressOnEditedCellsGridLine(grid);
                return;
            }
            bool byIndicator = target != row && clerk->chance(20);
            log += (byIndicator ? QStringLiteral(" indicator %1") : QStringLiteral(" click %1")).arg(target);
            if (byIndicator)
                clerk->clickIndicator(grid, target);
            else
                clerk->click(grid, target, 0);
            if (target == row) {
                typeName();
                return;
            }
            // The rows below a row being inserted move up one once it is saved or dropped.
            int from = row;
            bool inserting = editing.inserted.has_value();
            finishRow(false);
            row = inserting && target > from ? target - 1 : target;
            return;
        }
        case 5:
            post();
            return;
        case 6:
            cancel();
            return;
        default:
            deleteRow();
            return;
        }
    }

    void run() {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(SpravForm));
            SpravForm->PageControl1->setCurrentWidget(SpravForm->TabSheet3);
            grid = SpravForm->DBGrid3;
            navigator = SpravForm->DBNavigator3;
            clickCell(grid, 0, 0);
            for (step = 0; step < stepsToRun() && !HasFatalFailure(); ++step) {
                act();
                if (!HasFatalFailure())
                    check();
            }
            ran = true;
            if (SpravForm->isVisible())
                SpravForm->reject();
        });
        Form1->N3->trigger();
        EXPECT_TRUE(ran);
    }

    QString pending;
    std::vector<QString> names;
};

TEST_P(SenderTyping, WhatIsTypedLandsInTheRowShown) {
    run();
}

std::string seedTestName(const ::testing::TestParamInfo<std::tuple<Engine, unsigned>>& info) {
    return engineName(std::get<0>(info.param)) + "_seed" + std::to_string(std::get<1>(info.param));
}

// Each seed is a CTest entry of its own, so the runs go in parallel.
INSTANTIATE_TEST_SUITE_P(Seeds, RegisterTyping,
                         ::testing::Combine(::testing::ValuesIn(testEngines()), ::testing::Values(1u, 2u, 3u)),
                         seedTestName);
INSTANTIATE_TEST_SUITE_P(Seeds, SenderTyping,
                         ::testing::Combine(::testing::ValuesIn(testEngines()), ::testing::Values(1u, 2u, 3u)),
                         seedTestName);

} // namespace
} // namespace docreg::test
