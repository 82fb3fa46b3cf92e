// The menu "Отчёты" driven as a user drives it, on the reports' data set with a fixed today: the overdue and load
// windows with what they show, the load report's period, saving as CSV, XLSX and PDF (the PDF read back with
// poppler), the print preview, and the export of the active tab's register with its filter.
#include "tests/common/FixedClock.h"
#include "tests/common/ProgramRun.h"
#include "tests/common/ReportData.h"
#include "tests/common/ReportFiles.h"
#include "tests/common/TestDatabase.h"
#include "tests/ui/UiFixture.h"

#include "reports/RegisterExport.h"
#include "ui/DBGrid.h"
#include "ui/ReportFiles.h"
#include "ui/ReportPrinter.h"
#include "ui/ReportWindow.h"
#include "ui/ReportsMenu.h"
#include "ui/SaveFileDialog.h"
#include "ui/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

#include <deque>
#include <fstream>
#include <regex>
#include <sstream>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

/// Answers the save dialog in place of the user with queued answers, and keeps what it was asked.
class FileAnswers {
public:
    // The answerer is set through a static function and holds this object's address, so copying is
    // deleted: a copy would not be the object the lambda writes to. While this object lives, each
    // dialog's request is recorded first and then answered from the front of the queue.
    FileAnswers() {
        SaveFileDialog::setAnswerer([this](const SaveFileDialog::Request& request) {
            requests.push_back(request);
            // With nothing queued the dialog gets a default-made answer, the same as an explicit
            // `{}` in the queue. The tests use both to stand for a user who cancels, so a dialog
            // that a test did not expect saves nothing, but still shows up in `requests`.
            if (answers.empty())
                return SaveFileDialog::Answer{};
            SaveFileDialog::Answer answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    // An empty function takes the lambda out again; left in place, it would point to a destroyed
    // object when the next dialog asks.
    ~FileAnswers() { SaveFileDialog::setAnswerer({}); }
    FileAnswers(const FileAnswers&) = delete;
    FileAnswers& operator=(const FileAnswers&) = delete;

    // One answer is used up per dialog, in order. Tests assign the whole list, which also drops
    // answers left over from an earlier step.
    std::deque<SaveFileDialog::Answer> answers;
    // This grows for the life of the fixture and is not cleared when new answers are assigned, so
    // a test with several steps reads the latest request with `back()`.
    std::vector<SaveFileDialog::Request> requests;
};

/// Each row of a view's model as its cells' texts joined by " | ".
std::vector<std::string> shownRows(QTableView* table) {
    // The texts come from the model and not from the painted view, so rows scrolled out of sight
    // and hidden columns count too. An empty cell still takes its place: two empty neighbours read
    // as " |  |  | ", which is how a missing correspondent and executor appear in the expected
    // rows.
    std::vector<std::string> rows;
    QAbstractItemModel* model = table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells.push_back(model->index(row, column).data().toString());
        rows.push_back(cells.join(QStringLiteral(" | ")).toStdString());
    }
    return rows;
}

class ReportWindowsTest : public ProgramTest {
protected:
    // The order matters. The rows are seeded before the program starts, so its first reads already
    // find them; the clock is set on Form1 once the program has started and before any report is
    // opened, since titles, overdue days and the default period are expected to follow the fixed
    // day.
    void SetUp() override {
        database = std::make_unique<DocumentDatabase>(Engine::Sqlite, DocumentDatabase::Contents::EmptyTables);
        seat = database->connect();
        seedReportData(*seat);
        startProgram();
        Form1->setClock(clock);
    }

    // Puts the files a test saves into its own database's directory, so tests with the same file
    // names don't meet. Names are UTF-8, Cyrillic included, and `fromStdString` reads the path
    // back as UTF-8.
    QString file(const char* name) const { return QString::fromStdString((database->dir() / name).string()); }
    ReportsMenu& menu() { return *Form1->reportsMenu; }

    // As a fixture member this is built before SetUp and destroyed after TearDown, so the answerer
    // is in place the whole time the program runs.
    FileAnswers files;
    FixedClock clock{kReportDay};
};

TEST_F(ReportWindowsTest, TheMenuComesAfterTheReferenceListsWithItsThreeItems) {
    QList<QAction*> bar = Form1->menuBar()->actions();
    // The menus added since follow it, before "Выход" (MainWindowTest).
    ASSERT_GE(bar.size(), 3);
    // Only the first two places and the last are pinned. With just three menus `back()` is the
    // third, and a menu added in between leaves the test passing.
    EXPECT_EQ(bar[0], Form1->N3);
    EXPECT_EQ(bar[1]->menu(), menu().menu);
    EXPECT_EQ(shownCaption(bar[1]->text()), QStringLiteral("Отчёты"));
    EXPECT_EQ(bar.back(), Form1->N1);
    // Separators are skipped, so the items may be regrouped freely, but their captions and their
    // order are fixed.
    QStringList items;
    for (QAction* item : menu().menu->actions())
        if (!item->isSeparator())
            items.push_back(shownCaption(item->text()));
    EXPECT_EQ(items, (QStringList{QStringLiteral("Просроченные документы"), QStringLiteral("Нагрузка исполнителей"),
                                  QStringLiteral("Экспорт реестра…")}));
}

TEST_F(ReportWindowsTest, OverdueDocumentsWindow) {
    menu().overdueReportAction->trigger();
    // The pointer is read after the action has run, and the assertion ends the test before a null
    // one could be used.
    ReportWindow* window = menu().overdueWindow;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Просроченные документы"));
    EXPECT_EQ(window->titleLabel->text(), QStringLiteral("Просроченные документы на 12.03.2026"));
    EXPECT_EQ(window->table->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Просрочено, дн."));
    // Days are counted from the control date to the fixed day: 10.02 to 12.03.2026 is 18 days left
    // of February plus 12 of March, so 30, and 11.03 gives 1. Number 1 appears twice because the
    // two registers number their documents separately. The longest overdue come first, and a
    // document without executors is still listed.
    EXPECT_THAT(
        shownRows(window->table),
        ElementsAre("Входящие | 1 | 10.02.2026 | Просрочен давно | ООО «Вектор» | Иванов И. П., Сидоров В. В. | 30",
                    "Исходящие | 1 | 10.02.2026 | Ответ просрочен | ООО «Вектор» | Петрова А. С. | 30",
                    "Входящие | 2 | 11.03.2026 | Просрочен вчера |  |  | 1"));
    // The value is masked because a cell's alignment may carry a vertical flag as well, and a
    // plain comparison would then fail.
    EXPECT_EQ(window->table->model()->index(0, 6).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);

    // Shown again, it is computed again: another desk marked document 1's last executors done meanwhile.
    seat->execute("UPDATE VhodMakers SET IsDo = '1' WHERE id_vhod = 1");
    // The change goes straight to the database past the program, so the drop from three rows to
    // two can come only from a new query. The window itself must be the same object, reused.
    seat->execute("UPDATE vhod SET IsDo = '1' WHERE number = 1");
    menu().overdueReportAction->trigger();
    EXPECT_EQ(menu().overdueWindow, window);
    EXPECT_EQ(window->table->model()->rowCount(), 2);
    EXPECT_TRUE(boxes.errors().empty());
}

TEST_F(ReportWindowsTest, LoadWindowCountsThisMonthAndThePeriodChosen) {
    menu().loadReportAction->trigger();
    ExecutorLoadWindow* window = menu().loadWindow;
    ASSERT_NE(window, nullptr);
    // Before the user picks anything, the period is the whole calendar month of the fixed day,
    // 12.03.2026, its last day included.
    EXPECT_EQ(window->fromDate->date(), QDate(2026, 3, 1));
    EXPECT_EQ(window->toDate->date(), QDate(2026, 3, 31));
    // The columns are open assignments, those on overdue documents, and those done in the period.
    // The total counts assignments and not documents: incoming 1 is overdue for both Иванов and
    // Сидоров and outgoing 1 for Петрова, which makes 3, while overdue incoming 2 has no executor
    // and adds nothing.
    EXPECT_THAT(shownRows(window->table),
                ElementsAre("Белова Е. Н. | 0 | 0 | 0", "Иванов И. П. | 2 | 1 | 1", "Петрова А. С. | 2 | 1 | 1",
                            "Сидоров В. В. | 1 | 1 | 2", "Итого | 5 | 3 | 4"));

    // A period of one day is valid and is not empty: it still finds one assignment done. The first
    // two totals stay 5 and 3, because they describe the state on the report day and don't depend
    // on the period.
    window->fromDate->setDate(QDate(2026, 3, 12));
    window->toDate->setDate(QDate(2026, 3, 12));
    QTest::mouseClick(window->showButton, Qt::LeftButton);
    EXPECT_EQ(window->titleLabel->text(),
              QStringLiteral("Нагрузка исполнителей на 12.03.2026, выполнено с 12.03.2026 по 12.03.2026"));
    EXPECT_THAT(shownRows(window->table).back(), "Итого | 5 | 3 | 1");
    // Opened again from the menu, it keeps the period chosen.
    menu().loadReportAction->trigger();
    EXPECT_EQ(window->fromDate->date(), QDate(2026, 3, 12));
    EXPECT_THAT(shownRows(window->table).back(), "Итого | 5 | 3 | 1");

    // A period that ends before it begins is refused in the error box, and nothing is left to print or save.
    window->fromDate->setDate(QDate(2026, 3, 13));
    QTest::mouseClick(window->showButton, Qt::LeftButton);
    ASSERT_EQ(boxes.errors().size(), 1u);
    EXPECT_EQ(boxes.errors()[0], QStringLiteral("Период задан неверно: 13.03.2026 позже, чем 12.03.2026."));
    // The rows of the last good period must go too. If they stayed, the window would show and save
    // figures that don't belong to the dates in its fields.
    EXPECT_EQ(window->table->model()->rowCount(), 0);
    EXPECT_FALSE(window->printButton->isEnabled());
    EXPECT_FALSE(window->saveButton->isEnabled());
}

TEST_F(ReportWindowsTest, EnterInAPeriodFieldShowsThatPeriodAndPrintsNothing) {
    menu().loadReportAction->trigger();
    ExecutorLoadWindow* window = menu().loadWindow;
    // The window has to be active before `setFocus` and the key press, because keyboard focus
    // takes effect in the active window.
    showActive(window);
    bool previewOpened = false;
    // Queued before the key press on purpose. Should Enter open a modal preview, the key press
    // would not return until it closes; the timer fires inside the preview's own event loop, notes
    // it and closes it, so the test fails instead of hanging.
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            previewOpened = true;
            modal->close();
        }
    });
    window->fromDate->setDate(QDate(2026, 3, 12));
    window->toDate->setDate(QDate(2026, 3, 12));
    window->toDate->setFocus();
    QTest::keyClick(window->toDate, Qt::Key_Return);
    // With no modal window the timer may still be waiting. It runs here, while the locals it
    // captured by reference exist and before the flag is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(previewOpened);
    EXPECT_EQ(window->titleLabel->text(),
              QStringLiteral("Нагрузка исполнителей на 12.03.2026, выполнено с 12.03.2026 по 12.03.2026"));
}

TEST_F(ReportWindowsTest, PrintingPrintsThePeriodShownNotOneTypedSinceWithoutShow) {
    // The window prints what it shows, its title naming the period; new dates in the fields show with «Показать».
    menu().loadReportAction->trigger();
    ExecutorLoadWindow* window = menu().loadWindow;
    showActive(window);
    const std::string shown = "выполнено с 01.03.2026 по 31.03.2026";
    ASSERT_THAT(window->titleLabel->text().toStdString(), HasSubstr(shown));
    // From here the fields and the report disagree: the fields say January, the table and title
    // still say March, as the show button was not pressed.
    window->fromDate->setDate(QDate(2026, 1, 1));
    window->toDate->setDate(QDate(2026, 1, 31));
    const QString pdf = file("нагрузка.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(reportPageLayout());
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // Painting straight to a PDF printer runs the preview's painting without opening a dialog, and
    // gives a file whose text can be read back.
    window->paintPreview(&printer);

    std::string printed = pdfText(pdf.toStdString());
    EXPECT_THAT(printed, HasSubstr(shown));
    EXPECT_THAT(printed, Not(HasSubstr("01.01.2026")));
    // Checked again after printing, because printing that recomputed the report from the fields
    // would change the title on screen as well as the page.
    EXPECT_THAT(window->titleLabel->text().toStdString(), HasSubstr(shown)) << "printing changed what is shown";
    EXPECT_TRUE(boxes.errors().empty());
}

TEST_F(ReportWindowsTest, APeriodFieldTakesDigitsTypedAtTheCursorOverThoseThere) {
    menu().loadReportAction->trigger();
    ExecutorLoadWindow* window = menu().loadWindow;
    showActive(window);
    // The cursor and the selection belong to the line edit inside the date field, which
    // QAbstractSpinBox exposes only to subclasses, so it is looked up as a child.
    auto* line = window->fromDate->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    struct Case {
        int cursor; ///< where the cursor stands in «01.03.2026»; -1: all selected, as Tab leaves it
        const char* typed;
        QDate expected;
    };
    // Each case starts from 01.03.2026 and changes only the part typed over. Cursor 2 stands just
    // before the first dot, so "04" has to skip it and land in the month, giving 01.04.2026. With
    // everything selected, "12042026" fills day, month and year without the dots being typed.
    const Case cases[] = {
        {0, "15", QDate(2026, 3, 15)}, {2, "04", QDate(2026, 4, 1)}, // over the dot, into the month
        {3, "12", QDate(2026, 12, 1)}, {6, "2025", QDate(2025, 3, 1)}, {-1, "12042026", QDate(2026, 4, 12)},
    };
    window->fromDate->setFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The date is reset for each case, otherwise a case would start from the result of the one
        // before it.
        window->fromDate->setDate(QDate(2026, 3, 1));
        if (c.cursor < 0)
            line->selectAll();
        else
            line->setCursorPosition(c.cursor);
        QTest::keyClicks(window->fromDate, QString::fromLatin1(c.typed));
        EXPECT_EQ(window->fromDate->date(), c.expected);
    }
}

TEST_F(ReportWindowsTest, SavesWhatItShowsAsCsvXlsxOrPdf) {
    menu().loadReportAction->trigger();
    ExecutorLoadWindow* window = menu().loadWindow;
    // The file types on offer; a name typed without its extension gets the chosen type's.
    files.answers = {{file("нагрузка"), QStringLiteral("Текст CSV (*.csv)")},
                     {file("нагрузка.xlsx"), QStringLiteral("Книга Excel (*.xlsx)")},
                     {file("нагрузка.pdf"), QStringLiteral("Документ PDF (*.pdf)")},
                     {}};
    // One click takes one queued answer. The first name has no extension and has to become
    // нагрузка.csv; the fourth answer is a cancel, which must raise no error.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(window->saveButton, Qt::LeftButton);
    // Indexing the list in the message is sound because gtest evaluates the streamed part only
    // when the check fails, and then the list has at least one entry.
    EXPECT_TRUE(boxes.errors().empty()) << boxes.errors()[0].toStdString();
    ASSERT_EQ(files.requests.size(), 4u);
    EXPECT_EQ(files.requests[0].suggestedFile, QStringLiteral("Нагрузка исполнителей.pdf"));
    EXPECT_EQ(files.requests[0].filters.size(), 3);

    // The bytes are compared whole, so this pins the format as well as the figures: a UTF-8 byte
    // order mark, semicolons between cells, CRLF after each row including the last, and the total
    // as an ordinary last row.
    EXPECT_EQ(
        fileBytes(file("нагрузка.csv").toStdString()),
        "\xEF\xBB\xBF"
        "Исполнитель;Открытые поручения;Из них по просроченным документам;Выполнено за период\r\n"
        "Белова Е. Н.;0;0;0\r\nИванов И. П.;2;1;1\r\nПетрова А. С.;2;1;1\r\nСидоров В. В.;1;1;2\r\nИтого;5;3;4\r\n");
    // The headings take row 1 and the four executors rows 2 to 5, so the total is in row 6. Its
    // label is an inline string, but 5 is stored as a number, so a spreadsheet can calculate with
    // it.
    EXPECT_THAT(zipMember(file("нагрузка.xlsx").toStdString(), "xl/worksheets/sheet1.xml"),
                HasSubstr("<c r=\"A6\" t=\"inlineStr\"><is><t>Итого</t></is></c><c r=\"B6\"><v>5</v>"));

    std::string text = pdfText(file("нагрузка.pdf").toStdString());
    EXPECT_THAT(text, HasSubstr("Нагрузка исполнителей на 12.03.2026, выполнено с 01.03.2026 по 31.03.2026"));
    // The text read back from a PDF pads columns with a varying number of spaces, so the gaps are
    // matched with " +".
    EXPECT_THAT(text, ::testing::ContainsRegex("Сидоров В. В. +1 +1 +2"));
    EXPECT_THAT(text, HasSubstr("Страница 1 из 1"));
    // A4 is 595 by 842 points; the larger number first means the page is landscape.
    ProgramRun info = runProgram({"/usr/bin/pdfinfo", file("нагрузка.pdf").toStdString()});
    EXPECT_THAT(info.output, ::testing::ContainsRegex("Page size: +842 x 595 pts \\(A4\\)"));
}

TEST_F(ReportWindowsTest, ANameTypedWithTheExtensionOfAnotherTypeOnOfferSavesThatType) {
    menu().overdueReportAction->trigger();
    const QString pdf = QStringLiteral("Документ PDF (*.pdf)");
    // PDF is the chosen type each time, so the result depends on the typed name alone. A known
    // extension wins, whatever its letter case, and the name is kept as typed; ".txt" belongs to
    // no type on offer, so the file becomes overdue.txt.pdf.
    files.answers = {{file("overdue.xlsx"), pdf}, {file("overdue.CSV"), pdf}, {file("overdue.txt"), pdf}};
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(menu().overdueWindow->saveButton, Qt::LeftButton);
    EXPECT_TRUE(boxes.errors().empty()) << boxes.errors()[0].toStdString();
    // Reading the file as a zip archive shows that its content is a workbook too, and not a PDF
    // under another name.
    EXPECT_THAT(zipMember(file("overdue.xlsx").toStdString(), "xl/worksheets/sheet1.xml"),
                HasSubstr("Просрочен давно"));
    EXPECT_FALSE(QFileInfo::exists(file("overdue.xlsx.pdf")));
    EXPECT_THAT(fileBytes(file("overdue.CSV").toStdString()), HasSubstr("Просрочен давно"));
    EXPECT_THAT(pdfText(file("overdue.txt.pdf").toStdString()), HasSubstr("Просрочен давно"))
        << "an extension no type has keeps the chosen one";
}

TEST_F(ReportWindowsTest, TheOverdueWindowKeepsItsColumnsWhileItsSpreadsheetsCarryTheIndex) {
    // These fields are added after the program has started but before the report is opened, which
    // is early enough because the report is computed when its action runs.
    seedReportCardFields(*seat);
    menu().overdueReportAction->trigger();
    ReportWindow* window = menu().overdueWindow;
    // The on-screen table keeps seven columns. The index is an eighth that goes into the
    // spreadsheet, so code that takes the table's column count for the saved file's would lose it.
    ASSERT_EQ(window->table->model()->columnCount(), 7);
    EXPECT_EQ(window->table->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Просрочено, дн."));
    files.answers = {{file("просрочено.csv"), csvFilter()}, {file("просрочено.pdf"), pdfFilter()}};
    QTest::mouseClick(window->saveButton, Qt::LeftButton);
    QTest::mouseClick(window->saveButton, Qt::LeftButton);
    EXPECT_TRUE(boxes.errors().empty());
    std::string csv = fileBytes(file("просрочено.csv").toStdString());
    EXPECT_THAT(csv, HasSubstr(";Просрочено, дн.;Рег. индекс\r\n"));
    EXPECT_THAT(csv, HasSubstr("\r\nВходящие;1;10.02.2026;Просрочен давно;ООО «Вектор»;Иванов И. П., Сидоров В. В.;30;"
                               "Вх-2026/0001\r\n"));
    EXPECT_THAT(csv, HasSubstr("\r\nИсходящие;1;10.02.2026;Ответ просрочен;ООО «Вектор»;Петрова А. С.;30;1-исх\r\n"));
    // The PDF is the window's page, as printed.
    std::string pdf = pdfText(file("просрочено.pdf").toStdString());
    // The absence checks below would also pass on an empty page, so a row known to be there is
    // looked for first.
    EXPECT_THAT(pdf, HasSubstr("Просрочен давно"));
    EXPECT_THAT(pdf, Not(HasSubstr("Рег. индекс")));
    EXPECT_THAT(pdf, Not(HasSubstr("Вх-2026/0001")));
}

TEST_F(ReportWindowsTest, APdfOfManyPagesRepeatsTheColumnTitlesOnEachPage) {
    // Enough overdue documents for several pages.
    for (int i = 0; i < 80; ++i)
        insertRow(*seat, "vhod", "tema, date_control, IsDo",
                  {Value::text("Документ " + std::to_string(i)), Value::text("2026-01-05"), Value::integer(0)});
    // Added before the window opens, so the rows are in its first computation; a control date of
    // 05.01.2026 makes each of them overdue on the fixed day.
    menu().overdueReportAction->trigger();
    files.answers = {{file("просрочено.pdf"), QStringLiteral("Документ PDF (*.pdf)")}};
    QTest::mouseClick(menu().overdueWindow->saveButton, Qt::LeftButton);
    ProgramRun info = runProgram({"/usr/bin/pdfinfo", file("просрочено.pdf").toStdString()});
    std::smatch pages;
    ASSERT_TRUE(std::regex_search(info.output, pages, std::regex("Pages: +([0-9]+)"))) << info.output;
    int count = std::stoi(pages[1]);
    EXPECT_GE(count, 2);
    int rowsSeen = 0;
    for (int page = 1; page <= count; ++page) {
        SCOPED_TRACE(page);
        std::string number = std::to_string(page);
        // Each page is read by itself, so headings and page numbers can be checked page by page.
        std::string text = pdfText(file("просрочено.pdf").toStdString(), page);
        EXPECT_THAT(text, ::testing::ContainsRegex("Реестр +Номер +Дата контроля +Тема"));
        EXPECT_THAT(text, HasSubstr("Страница " + number + " из " + std::to_string(count)));
        // The report's title belongs to page 1 alone, unlike the column titles and the footer.
        EXPECT_EQ(text.find("Просроченные документы на") != std::string::npos, page == 1);
        std::istringstream lines(text);
        // The search is case-sensitive and includes the space, so it matches the 80 added subjects
        // but neither the "документы" in the title nor the seeded rows. A row lost at a page
        // break, or printed on both sides of it, would change the sum.
        for (std::string line; std::getline(lines, line);)
            rowsSeen += line.find("Документ ") != std::string::npos;
    }
    EXPECT_EQ(rowsSeen, 80) << "every row printed once";
}

TEST_F(ReportWindowsTest, ALongPrintShowsItsProgressRepaintsAndStopsAtOtmenaLeavingNoFile) {
    const int documents = 3000;
    // A recursive query inserts the documents in one statement, which is far quicker than 3000
    // separate inserts.
    seat->execute("INSERT INTO vhod (tema, date_control, IsDo) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + "
                  "1 FROM n WHERE i < " +
                  std::to_string(documents) + ") SELECT 'Документ ' || i, '2026-01-05', 0 FROM n");
    menu().overdueReportAction->trigger();
    ReportWindow* window = menu().overdueWindow;
    // The progress label gives the report's own row count, which is more than 3000 because the
    // seeded overdue documents are in it too.
    const auto rows = static_cast<int64_t>(window->report().rows.size());
    ASSERT_GT(rows, documents);
    // These rows are painted in less than the half second a clerk waits before the progress shows.
    window->printProgressAfterMs = 0;
    int paints = 0;
    struct PaintCounter : QObject {
        explicit PaintCounter(int& paints) : paints_(paints) {}
        // Returns false so that each event still reaches the table; the filter counts paints
        // without stopping them.
        bool eventFilter(QObject*, QEvent* event) override {
            paints_ += event->type() == QEvent::Paint;
            return false;
        }
        int& paints_;
    } counter(paints);
    window->table->viewport()->installEventFilter(&counter);
    // Both runs print to the same path. The cancelled one goes first and must leave no file, so
    // the text found after the second run can come only from that run.
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "to the end");
        const QString pdf = file("печать.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(reportPageLayout());
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        boxes.clear();
        QString label;
        int paintsBefore = 0;
        QTimer watch;
        // Runs only when the printing code lets events through. The first tick that finds the
        // progress dialog keeps its label and asks the table to repaint; a later tick presses the
        // button, and only once that repaint has been counted. Cancelling at once would stop the
        // print before the repaint could be seen.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (label.isEmpty()) {
                label = dialog->labelText();
                paintsBefore = paints;
                window->table->viewport()->update();
                return;
            }
            if (cancel && paints > paintsBefore)
                QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
        });
        watch.start(20);
        window->paintPreview(&printer);
        watch.stop();

        EXPECT_THAT(label.toStdString(), ::testing::StartsWith("Строк на страницах: ")) << "no progress shown";
        EXPECT_THAT(label.toStdString(), ::testing::EndsWith(" из " + std::to_string(rows)));
        EXPECT_GT(paints, paintsBefore) << "the window did not repaint while printing";
        // Stopping is the user's own choice, so it must not be reported in a box; a finished print
        // is silent as well.
        EXPECT_TRUE(boxes.boxes().empty());
        if (cancel) {
            EXPECT_FALSE(QFileInfo::exists(pdf)) << "half a report left in the file printed to";
        } else {
            EXPECT_THAT(pdfText(pdf.toStdString()), HasSubstr("Документ " + std::to_string(documents)));
        }
    }
}

TEST_F(ReportWindowsTest, PrintsThroughThePreview) {
    menu().overdueReportAction->trigger();
    // A value no page count can have, so a preview that never opened is not taken for one without
    // pages.
    int pages = -1;
    QString caption;
    // Set up before the click, because the click does not return while the modal preview is open.
    // The timer fires inside the preview's event loop, reads what is needed and rejects the
    // dialog, which lets the click finish.
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!preview)
            return;
        caption = preview->windowTitle();
        if (auto* widget = preview->findChild<QPrintPreviewWidget*>())
            pages = widget->pageCount();
        preview->reject();
    });
    QTest::mouseClick(menu().overdueWindow->printButton, Qt::LeftButton);
    EXPECT_EQ(caption, QStringLiteral("Печать: Просроченные документы"));
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(boxes.errors().empty());
}

TEST_F(ReportWindowsTest, ExportsTheActiveTabsRegisterWithItsFilter) {
    seedReportCardFields(*seat);
    // Incoming, with the not-done filter on.
    QTest::mouseClick(Form1->CheckBox2, Qt::LeftButton);
    files.answers = {{file("входящие.csv"), QStringLiteral("Текст CSV (*.csv)")}};
    menu().exportRegisterAction->trigger();
    ASSERT_EQ(files.requests.size(), 1u);
    // The suggested name is built from the active tab and its filter, and its type is XLSX, where
    // the load window suggests PDF.
    EXPECT_EQ(files.requests[0].suggestedFile, QStringLiteral("Входящие — невыполненные.xlsx"));
    std::string csv = fileBytes(file("входящие.csv").toStdString());
    EXPECT_THAT(csv, ::testing::StartsWith("\xEF\xBB\xBFНомер;Дата контроля;Дата;Тема;"));
    EXPECT_THAT(csv, HasSubstr("\r\n1;10.02.2026;01.02.2026;Просрочен давно;Бумага;Письмо;ООО «Вектор»;Архив;Исх. 5;"
                               "Вх-2026/0001;12/345;28.01.2026;5;"));
    EXPECT_THAT(csv, Not(HasSubstr("Выполнен;")));
    // Unlike saving from a report window, a finished export tells the user how many documents were
    // written and where.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Документов в файле: 4.\n") + file("входящие.csv"));

    // Outgoing, unfiltered, as a workbook.
    Form1->PageControl1->setCurrentWidget(Form1->TabSheet2);
    files.answers = {{file("исходящие.xlsx"), QStringLiteral("Книга Excel (*.xlsx)")}};
    menu().exportRegisterAction->trigger();
    EXPECT_EQ(files.requests.back().suggestedFile, QStringLiteral("Исходящие.xlsx"));
    EXPECT_THAT(zipMember(file("исходящие.xlsx").toStdString(), "xl/workbook.xml"),
                HasSubstr("<sheet name=\"Исходящие\""));
    std::vector<std::vector<std::string>> sheet = xlsxRows(file("исходящие.xlsx").toStdString());
    // One heading row and two documents, matching the count in the box.
    ASSERT_EQ(sheet.size(), 3u);
    // Index 9 is the tenth column, the first of those that follow the grid's own; a column added
    // to the grid moves it.
    EXPECT_EQ(sheet[0][9], "Рег. индекс");
    EXPECT_EQ(sheet[1][9], "1-исх");
    EXPECT_EQ(boxes.boxes().back().text, QStringLiteral("Документов в файле: 2.\n") + file("исходящие.xlsx"));

    // Cancelled: no file, no box.
    boxes.clear();
    // The answer queue is empty by now, so the dialog reports a cancel.
    menu().exportRegisterAction->trigger();
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ReportWindowsTest, ALongExportShowsItsProgressAndStopsAtOtmenaLeavingTheFileAsItWas) {
    seat->execute("INSERT INTO vhod (tema) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                  "400000) SELECT 'Документ ' || i FROM n");
    // Counted after the insert, so it includes the seeded documents, and the number in the final
    // box can be compared exactly.
    const int64_t documents = databaseRowCount("vhod");
    // These rows are written in less than the half second a clerk waits before the progress shows.
    menu().exportProgressAfterMs = 0;
    struct Case {
        bool cancel;
    };
    for (Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.cancel ? "cancelled" : "to the end");
        // The temporary stream closes at the end of this statement, so the export finds a complete
        // file already there. After a cancel it must hold the same bytes, so the export may not
        // write into the target before it is finished.
        std::ofstream(file("реестр.xlsx").toStdString()) << "before";
        files.answers = {{file("реестр.xlsx"), QStringLiteral("Книга Excel (*.xlsx)")}};
        boxes.clear();
        QString label;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            // The stored label also marks that the dialog was seen, so the button is pressed at
            // most once.
            if (!dialog || !label.isEmpty())
                return;
            label = dialog->labelText();
            if (c.cancel)
                QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
        });
        watch.start(20);
        menu().exportRegisterAction->trigger();
        watch.stop();
        EXPECT_THAT(label.toStdString(), ::testing::StartsWith("Записано строк: ")) << "no progress shown";
        if (c.cancel) {
            // Compared inside EXPECT_TRUE so that a failure prints the short message and not the
            // bytes of a whole workbook.
            EXPECT_TRUE(fileBytes(file("реестр.xlsx").toStdString()) == "before") << "the file was replaced";
            EXPECT_TRUE(boxes.boxes().empty());
        } else {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text,
                      QStringLiteral("Документов в файле: %1.\n").arg(documents) + file("реестр.xlsx"));
        }
    }
}

/// A session in another region: its short date format, as the grids show it and as the reports must.
struct Region {
    QLocale locale;
    const char* controlDate; ///< document 1's, 2026-02-10
    const char* today;       ///< the report day, 2026-03-12
    // The period fields show a four-digit year even where the region's short format has two:
    // 3/1/2026 here against 3/12/26 in the title.
    const char* monthStart;  ///< 2026-03-01 in the load window's period box
    const char* spreadsheet; ///< the XLSX date cells' number format
};

// gtest finds this by its name and signature in Region's namespace, and prints the locale name
// instead of the object's raw bytes when a case fails.
void PrintTo(const Region& region, std::ostream* out) {
    *out << region.locale.name().toStdString();
}

class RegionalReportsTest : public ReportWindowsTest, public ::testing::WithParamInterface<Region> {
protected:
    // The locale has to be set before the base SetUp, because the program starts there and its
    // widgets take the default locale when they are created.
    void SetUp() override {
        QLocale::setDefault(GetParam().locale);
        ReportWindowsTest::SetUp();
    }
    // In reverse order to SetUp: the program is taken down while its region still holds, and then
    // the old default returns so that later tests are not affected.
    void TearDown() override {
        ReportWindowsTest::TearDown();
        QLocale::setDefault(before_);
    }

private:
    // A default-made QLocale copies the current default. The fixture is constructed before SetUp
    // runs, so this keeps the locale from before the change.
    const QLocale before_;
};

TEST_P(RegionalReportsTest, TheGridTheReportWindowThePrintAndTheFilesShowTheRegionsDates) {
    const Region& region = GetParam();
    const std::string controlDate = region.controlDate;
    EXPECT_EQ(cellText(Form1->DBGrid1, 0, columnOf(Form1->DBGrid1, "date_control")).toStdString(), controlDate);

    menu().overdueReportAction->trigger();
    ReportWindow* window = menu().overdueWindow;
    EXPECT_EQ(window->titleLabel->text().toStdString(), std::string("Просроченные документы на ") + region.today);
    EXPECT_THAT(shownRows(window->table)[0], HasSubstr("| " + controlDate + " | Просрочен давно"));

    files.answers = {{file("просрочено.csv"), csvFilter()},
                     {file("просрочено.xlsx"), xlsxFilter()},
                     {file("просрочено.pdf"), pdfFilter()}};
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(window->saveButton, Qt::LeftButton);
    EXPECT_TRUE(boxes.errors().empty()) << boxes.errors()[0].toStdString();
    EXPECT_THAT(fileBytes(file("просрочено.csv").toStdString()),
                HasSubstr("\r\nВходящие;1;" + controlDate + ";Просрочен давно;"));
    // The workbook keeps the date as a number and leaves its look to the cell style, so the region
    // shows only in this format code.
    EXPECT_THAT(zipMember(file("просрочено.xlsx").toStdString(), "xl/styles.xml"),
                HasSubstr(std::string("formatCode=\"") + region.spreadsheet + "\""));
    // 46063 is the spreadsheet day number of 10.02.2026: 01.01.2026 is 46023, and 40 days follow.
    // It is the same in each region; a date written as text would have no such value.
    EXPECT_THAT(zipMember(file("просрочено.xlsx").toStdString(), "xl/worksheets/sheet1.xml"),
                HasSubstr("<c r=\"C2\" s=\"2\"><v>46063</v></c>"))
        << "the date a date cell";
    std::string printed = pdfText(file("просрочено.pdf").toStdString());
    EXPECT_THAT(printed, HasSubstr(std::string("Просроченные документы на ") + region.today));
    // The dots of a date are escaped so that they match only dots in the regular expression; the
    // American form with slashes passes through unchanged.
    EXPECT_THAT(printed,
                ::testing::ContainsRegex("Входящие +1 +" + std::regex_replace(controlDate, std::regex("\\."), "\\.")));

    files.answers = {{file("входящие.csv"), csvFilter()}};
    menu().exportRegisterAction->trigger();
    EXPECT_THAT(fileBytes(file("входящие.csv").toStdString()), HasSubstr("\r\n1;" + controlDate + ";"));

    menu().loadReportAction->trigger();
    EXPECT_EQ(menu().loadWindow->fromDate->text().toStdString(), region.monthStart);
    EXPECT_THAT(menu().loadWindow->titleLabel->text().toStdString(), HasSubstr(std::string("на ") + region.today));
}

INSTANTIATE_TEST_SUITE_P(
    Regions, RegionalReportsTest,
    ::testing::Values(
        Region{QLocale(QLocale::English, QLocale::UnitedStates), "2/10/26", "3/12/26", "3/1/2026", "m/d/yy"},
        Region{QLocale(QLocale::German, QLocale::Germany), "10.02.26", "12.03.26", "01.03.2026", "dd.mm.yy"},
        Region{QLocale(QLocale::Russian, QLocale::Russia), "10.02.2026", "12.03.2026", "01.03.2026", "dd.mm.yyyy"}),
    [](const ::testing::TestParamInfo<Region>& info) { return info.param.locale.name().toStdString(); });

/// The export of each register tab: its grid and the side it shows.
class RegisterExportTitlesTest : public ReportWindowsTest, public ::testing::WithParamInterface<bool> {
protected:
    // The parameter is true for incoming and false for outgoing, and `side()` takes the same
    // value, so the grid and the export compared belong to the same register.
    DBGrid* grid() const { return GetParam() ? Form1->DBGrid1 : Form1->DBGrid4; }
    const RegisterSide& side() const { return RegisterSide::of(GetParam()); }
};

TEST_P(RegisterExportTitlesTest, TheExportHasTheGridsColumnTitlesThenTheCards) {
    QStringList gridTitles, exportTitles;
    for (int column = 0; column < grid()->model()->columnCount(); ++column)
        gridTitles.push_back(grid()->model()->headerData(column, Qt::Horizontal).toString());
    // `columns` is a data member, so the loop keeps a temporary report alive while it runs; going
    // through a function that returns a reference would not.
    for (const ReportColumn& column : registerExport(*seat, side(), false).columns)
        exportTitles.push_back(QString::fromStdString(column.title));
    // Also guards the index used at the end, which is the first place past the grid's own columns.
    ASSERT_GT(exportTitles.size(), gridTitles.size());
    // Titles must match in text and in order, so a column added, renamed or moved in the grid has
    // to change in the export too.
    EXPECT_EQ(exportTitles.mid(0, gridTitles.size()), gridTitles);
    EXPECT_EQ(exportTitles[gridTitles.size()], QStringLiteral("Рег. индекс"));
}

INSTANTIATE_TEST_SUITE_P(Sides, RegisterExportTitlesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "incoming" : "outgoing");
                         });

} // namespace
} // namespace docreg::test
