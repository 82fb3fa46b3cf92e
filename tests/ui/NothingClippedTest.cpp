// Nothing the windows show is clipped: captions, menu items, tabs, grid titles, dates and the usual reference
// names, in the windows' fixed geometry. The suite also runs at QT_SCALE_FACTOR 1.5 and 2.
#include "tests/ui/UiFixture.h"

#include "store/Unit3.h"
#include "ui/CardListsForm.h"
#include "ui/DBGrid.h"
#include "ui/DocumentMenu.h"
#include "ui/NumberingForm.h"
#include "ui/RegistrationCard.h"
#include "ui/ReportWindow.h"
#include "ui/ReportsMenu.h"
#include "ui/SearchWindow.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit4.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolTip>

namespace docreg::test {
namespace {

// Opens each window of the program and compares the width a text needs with the width its control,
// column or cell really has. The fixture first writes long names and wide dates into the rows the
// tests look at, and only then starts the program. The three expect helpers do the measuring, for
// captions, grid titles and grid cells; the tests bring up each window, tab or page in turn and
// hand it to them. A caption is measured only while its page is the one showing, so the page must
// be switched before each call.
class NothingClipped : public ProgramTest {
protected:
    void SetUp() override {
        // The base set-up runs first because the statements below already need its seat.
        ProgramTest::SetUp();
        // The longest of the usual names, and dates with two-digit days and months.
        seat->execute("UPDATE nosit SET name = 'Электронная почта' WHERE number = 1");
        seat->execute("UPDATE type_doc SET name = 'Распоряжение' WHERE number = 1");
        seat->execute("UPDATE place SET name = 'Приёмная директора' WHERE number = 1");
        seat->execute("UPDATE vhod SET date_control = '2026-12-28', date_priem = '2026-11-30' WHERE number = 1");
        seat->execute("UPDATE vihod SET date_control = '2026-12-28', date_priem = '2026-11-30' WHERE number = 1");
        seat->execute("UPDATE VhodMakers SET date2 = '2026-12-28' WHERE id_vhod = 1");
        // Started after the updates, so the windows read the long values from the outset. A test
        // that writes later has to refresh the datasets itself.
        startProgram();
    }
};

/// Every caption `window` shows now fits the control that shows it.
void expectCaptionsWhole(QWidget* window) {
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Pages of a tab widget that are not current count as hidden and are skipped, so one call
        // covers one page and the callers walk through the tabs.
        if (!widget->isVisibleTo(window))
            continue;
        SCOPED_TRACE(widget->objectName().toStdString());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
        } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            // The style gives the rectangle left for the text beside the tick mark, so the mark's
            // own width is not taken for room.
            QStyleOptionButton option;
            option.initFrom(box);
            QRect text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            EXPECT_LE(box->fontMetrics().horizontalAdvance(shownCaption(box->text())), text.width());
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            // Eight pixels are kept for the button's edges: a caption 60 pixels wide needs a
            // button of at least 68.
            EXPECT_LE(button->fontMetrics().horizontalAdvance(shownCaption(button->text())) + 8, button->width());
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            EXPECT_LE(group->minimumSizeHint().width(), group->width());
        } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                EXPECT_LE(tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)), tabs->tabRect(i).width());
        } else if (auto* date = qobject_cast<QDateEdit*>(widget)) {
            // The size hint counts the frame and the arrow button too, not the date's text alone.
            EXPECT_LE(date->sizeHint().width(), date->width());
        }
    }
}

/// Every column title of `grid` fits its column.
void expectTitlesWhole(DBGrid* grid) {
    SCOPED_TRACE(grid->objectName().toStdString());
    QHeaderView* titles = grid->horizontalHeader();
    // A hidden column passes by itself, since Qt gives 0 both as its hint and as its size.
    for (int column = 0; column < titles->count(); ++column)
        EXPECT_LE(titles->sectionSizeHint(column), titles->sectionSize(column))
            << grid->model()->headerData(column, Qt::Horizontal).toString().toStdString();
}

/// The cell of `field` in `row` shows its value whole: the delegate's own measure of text and margins fits the
/// cell, which is the column less its grid line.
void expectCellWhole(DBGrid* grid, int row, const std::string& field) {
    QModelIndex cell = grid->model()->index(row, columnOf(grid, field));
    QStyleOptionViewItem option;
    option.initFrom(grid->viewport());
    // The viewport may carry another font than the grid, so the grid's own is set after initFrom.
    option.font = grid->font();
    option.features |= QStyleOptionViewItem::HasDisplay;
    int needed = grid->itemDelegate()->sizeHint(option, cell).width();
    // With a column 80 pixels wide the value may take 79, the last one being the grid line.
    EXPECT_LE(needed, grid->columnWidth(cell.column()) - 1) << field << ": " << cell.data().toString().toStdString();
}

TEST_F(NothingClipped, CaptionsOfEveryWindowFit) {
    for (int tab = 0; tab < Form1->PageControl1->count(); ++tab) {
        Form1->PageControl1->setCurrentIndex(tab);
        expectCaptionsWhole(Form1);
    }
    // Menu items are actions, not child widgets, so the walk over the children does not meet them
    // and they are measured here.
    QMenuBar* menu = Form1->menuBar();
    for (QAction* item : menu->actions())
        EXPECT_LE(menu->fontMetrics().horizontalAdvance(shownCaption(item->text())),
                  menu->actionGeometry(item).width());

    showActive(SpravForm);
    for (int tab = 0; tab < SpravForm->PageControl1->count(); ++tab) {
        SpravForm->PageControl1->setCurrentIndex(tab);
        expectCaptionsWhole(SpravForm);
    }
    SpravForm->hide();
    showActive(SelectDateForm);
    // Two digits in both day and month make the date's text as long as it gets.
    SelectDateForm->DateTimePicker1->setDate(QDate(2026, 12, 28));
    expectCaptionsWhole(SelectDateForm);
    SelectDateForm->hide();
}

TEST_F(NothingClipped, TheRegistrationCardsCaptionsFitOnBothRegisters) {
    // The current tab decides which register the card is opened for, so the tab is set before
    // openCard and the card is fetched anew on each pass.
    for (QWidget* tab : {Form1->TabSheet1, Form1->TabSheet2}) {
        Form1->PageControl1->setCurrentWidget(tab);
        Form1->documentMenu->openCard();
        RegistrationCard* card = Form1->documentMenu->card;
        showActive(card);
        SCOPED_TRACE(card->table());
        expectCaptionsWhole(card);
        // Only the requisites page in use is looked at, and there only controls lying directly in
        // a group box: none may be squeezed below its own minimum width, whatever its type.
        for (QWidget* control : card->requisites->currentWidget()->findChildren<QWidget*>()) {
            if (control->isVisibleTo(card) && control->parentWidget()->inherits("QGroupBox")) {
                EXPECT_GE(control->width(), control->minimumSizeHint().width()) << control->objectName().toStdString();
            }
        }
        card->close();
    }
    // Lives on the stack though Form1 is its parent: it is destroyed at the end of the test and
    // takes itself off the parent's list of children.
    CardListsForm lists(*DM, Form1);
    for (int page = 0; page < lists.pages->count(); ++page) {
        lists.pages->setCurrentIndex(page);
        showActive(&lists);
        expectCaptionsWhole(&lists);
        expectTitlesWhole(page == 0 ? lists.accessMarks : lists.nomenclature);
    }
    lists.close();
    // The clock is fixed at 25 December 2026, so no text that depends on the date changes with the
    // day the test runs.
    NumberingForm numbering(
        *DM,
        [] {
            return DateTime{2026, 12, 25};
        },
        Form1);
    numbering.load();
    showActive(&numbering);
    expectCaptionsWhole(&numbering);
}

TEST_F(NothingClipped, GridTitlesDatesAndTheUsualNamesFit) {
    // Column widths can be read without showing the grid, so no tab is switched here.
    for (DBGrid* grid :
         {Form1->DBGrid1, Form1->DBGrid2, Form1->DBGrid3, Form1->DBGrid4, Form1->DBGrid5, Form1->DBGrid6,
          SpravForm->DBGrid1, SpravForm->DBGrid2, SpravForm->DBGrid3, SpravForm->DBGrid4, SpravForm->DBGrid5})
        expectTitlesWhole(grid);
    for (DBGrid* documents : {Form1->DBGrid1, Form1->DBGrid4}) {
        SCOPED_TRACE(documents->objectName().toStdString());
        for (const char* field : {"number", "date_control", "date_priem", "TypeNosit", "TypeDocum", "Source", "Place"})
            expectCellWhole(documents, 0, field);
    }
    for (const char* field : {"MakersFIO", "date2", "IsDo"})
        expectCellWhole(Form1->DBGrid3, 0, field);
}

/// The tool tip a grid's cell shows where the mouse rests on it; empty for none.
QString cellToolTip(DBGrid* grid, int row, int column) {
    // A tip left from an earlier call would otherwise be taken for this cell's.
    QToolTip::hideText();
    QRect cell = grid->visualRect(grid->model()->index(row, column));
    // The event goes straight to the viewport, without waiting for the mouse to rest. It carries
    // the cell's centre twice, in viewport and in screen coordinates.
    QHelpEvent help(QEvent::ToolTip, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
    QCoreApplication::sendEvent(grid->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(NothingClipped, ACellTooNarrowForItsTextShowsTheWholeTextInItsToolTip) {
    seat->execute("UPDATE type_doc SET name = 'Служебная записка о командировке' WHERE number = 1");
    seat->execute("UPDATE makers SET FIO = 'Константинопольская Александра Вячеславовна' WHERE number = 1");
    // The names were changed through the seat after the start, so the program's datasets still
    // hold the old ones until they are refreshed, the lookup tables before the registers that show
    // them.
    DM->ADOTableTypeDoc.refresh();
    DM->ADOTableVhod.refresh();
    DM->ADOTableMakers.refresh();
    DM->ADOTableVhodMakers.refresh();
    DBGrid* documents = Form1->DBGrid1;
    // The row's own tip (how near its control date is) follows beneath.
    int type = columnOf(documents, "TypeDocum");
    QString rowTip = documents->model()->index(0, type).data(Qt::ToolTipRole).toString();
    // With an empty row tip the comparisons below could not tell whether the cell's text and the
    // row's tip are both shown.
    ASSERT_FALSE(rowTip.isEmpty());
    EXPECT_EQ(cellToolTip(documents, 0, type), QStringLiteral("Служебная записка о командировке\n") + rowTip);
    EXPECT_EQ(cellToolTip(documents, 0, columnOf(documents, "tema")), rowTip) << "a text that fits";
    DBGrid* assignments = Form1->DBGrid3;
    EXPECT_EQ(cellToolTip(assignments, 0, 0), QStringLiteral("Константинопольская Александра Вячеславовна"));
}

TEST_F(NothingClipped, TheLoadReportsDatesKeepTheirDistanceFromTheArrow) {
    Form1->reportsMenu->loadReportAction->trigger();
    ExecutorLoadWindow* window = Form1->reportsMenu->loadWindow;
    for (QDateEdit* date : {window->fromDate, window->toDate}) {
        SCOPED_TRACE(date->objectName().toStdString());
        // The inner line edit is measured because its width leaves out the arrow, which the date
        // edit's own width includes.
        auto* line = date->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        QFontMetrics metrics(date->font());
        // A digit's width to spare, so that the last one does not touch the drop-down arrow.
        EXPECT_GE(line->width(), metrics.horizontalAdvance(date->text()) + metrics.horizontalAdvance(QLatin1Char('0')));
    }
    window->close();
}

TEST_F(NothingClipped, TheSearchWindowAndItsHitsFit) {
    Form1->findChild<QAction*>(QStringLiteral("TextSearchAction"))->trigger();
    auto* window = Form1->findChild<SearchWindow*>();
    ASSERT_NE(window, nullptr);
    showActive(window);
    window->wordsBox->setText(QStringLiteral("ООО"));
    window->findButton->click();
    // Without a hit the width checks on the columns would pass with no cell measured.
    ASSERT_GT(window->results->model()->rowCount(), 0);
    expectCaptionsWhole(window);
    QHeaderView* titles = window->results->horizontalHeader();
    // The last column is left out: of five columns, 0 to 3 are checked.
    for (int column = 0; column + 1 < titles->count(); ++column) {
        SCOPED_TRACE(column);
        EXPECT_LE(titles->sectionSizeHint(column), titles->sectionSize(column));
        // QTableView makes sizeHintForColumn protected, while it is public in QAbstractItemView.
        // The call is virtual, so the table's own measure still answers.
        EXPECT_LE(static_cast<QAbstractItemView*>(window->results)->sizeHintForColumn(column),
                  titles->sectionSize(column));
    }
    // Each entry must fit with 24 pixels of the box left over: a box of 200 takes a text of up to
    // 176.
    QComboBox* order = window->orderBox;
    for (int item = 0; item < order->count(); ++item)
        EXPECT_LE(order->fontMetrics().horizontalAdvance(order->itemText(item)), order->width() - 24);
}

} // namespace
} // namespace docreg::test
