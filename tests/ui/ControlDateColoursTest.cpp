// The registers' rows coloured by their control dates against a fixed today: the colours and tool tips each
// row gets, a selected row that keeps its warning, and the repaint when the day changes at midnight.
#include "tests/common/FixedClock.h"
#include "tests/ui/UiFixture.h"

#include "ui/ControlDateColours.h"
#include "ui/DBGrid.h"
#include "ui/Unit1.h"

#include <QSignalSpy>
#include <QTest>

namespace docreg::test {
namespace {

class ControlDateColoursTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // Documents of the test's own, after the seeded ones.
        for (const Document& document : documents)
            numbers.push_back(
                insertRow(*seat, "vhod", "tema, date_control, IsDo",
                          {Value::text(document.subject), document.control, Value::integer(document.done)}));
        outgoing = insertRow(*seat, "vihod", "tema, date_control, IsDo",
                             {Value::text("Исходящий просроченный"), Value::text("2026-03-01"), Value::integer(0)});
        startProgram();
        Form1->setClock(clock);
    }

    struct Document {
        const char* subject;
        Value control;
        int done;
        const char* toolTip; ///< "" for a plain row
        QColor background;   ///< invalid for a plain row
    };

    int rowOf(int64_t number, DBGrid* grid = Form1->DBGrid1) {
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            if (cellText(grid, row, 0) == QString::number(number))
                return row;
        ADD_FAILURE() << "no row shows document " << number;
        return -1;
    }

    QVariant cell(DBGrid* grid, int row, const char* field, int role) {
        return grid->model()->index(row, columnOf(grid, field)).data(role);
    }
    std::string toolTip(DBGrid* grid, int row) {
        return cell(grid, row, "tema", Qt::ToolTipRole).toString().toStdString();
    }

    const QColor red{0xff, 0xc7, 0xce};
    const QColor amber{0xff, 0xeb, 0x9c};
    const std::vector<Document> documents = {
        {"Давно просрочен", Value::text("2026-02-10"), 0, "Просрочено на 30 дн.", red},
        {"Вчерашний", Value::text("2026-03-11 17:30:00"), 0, "Просрочено на 1 дн.", red},
        {"Сегодняшний", Value::text("2026-03-12"), 0, "Срок сегодня", amber},
        {"Через три дня", Value::text("2026-03-15"), 0, "Срок через 3 дн.", amber},
        {"Через четыре дня", Value::text("2026-03-16"), 0, "", {}},
        {"Без срока", Value(), 0, "", {}},
        {"Выполнен с опозданием", Value::text("2026-02-10"), 1, "", {}},
        {"Выполнен к сроку", Value::text("2026-03-13"), 1, "", {}},
    };
    std::vector<int64_t> numbers;
    int64_t outgoing = 0;
    FixedClock clock{DateTime{2026, 3, 12, 10, 0, 0}};
};

TEST_F(ControlDateColoursTest, EachRowShowsHowItStandsOnEveryColumn) {
    DBGrid* grid = Form1->DBGrid1;
    for (size_t i = 0; i < documents.size(); ++i) {
        const Document& document = documents[i];
        SCOPED_TRACE(document.subject);
        int row = rowOf(numbers[i]);
        for (const char* field : {"number", "date_control", "tema", "Source"}) {
            EXPECT_EQ(cell(grid, row, field, Qt::ToolTipRole).toString().toStdString(), document.toolTip) << field;
            QVariant background = cell(grid, row, field, Qt::BackgroundRole);
            EXPECT_EQ(background.isValid() ? background.value<QColor>() : QColor(), document.background) << field;
            EXPECT_EQ(cell(grid, row, field, Qt::ForegroundRole).isValid(), document.background.isValid()) << field;
        }
    }
    // The outgoing register is coloured the same way.
    EXPECT_EQ(toolTip(Form1->DBGrid4, rowOf(outgoing, Form1->DBGrid4)), "Просрочено на 11 дн.");
    // The assignment grids and executor lists are not.
    EXPECT_FALSE(Form1->DBGrid3->model()->index(0, 0).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(Form1->DBGrid2->model()->index(0, 0).data(Qt::BackgroundRole).isValid());
}

TEST_F(ControlDateColoursTest, TheStandingFollowsTheRowsOwnValuesAsTheyChange) {
    DBGrid* grid = Form1->DBGrid1;
    int row = rowOf(numbers[0]);
    clickCell(grid, row, columnOf(grid, "tema"));
    Dataset& vhod = *grid->dataset();
    ASSERT_EQ(vhod.fieldByName("number").asInteger(), numbers[0]);
    vhod.edit();
    vhod.fieldByName("date_control").setString("2026-03-14");
    // Still being edited, not yet saved: the row is drawn from what it holds now.
    EXPECT_EQ(toolTip(grid, row), "Срок через 2 дн.");
}

/// The colour of the middle of a cell's empty right end, as painted.
QColor paintedColour(DBGrid* grid, int row, int column) {
    QImage picture = grid->viewport()->grab().toImage();
    QRect cell = grid->visualRect(grid->model()->index(row, column));
    return picture.pixelColor(cell.right() - 4, cell.center().y());
}

/// Whether any pixel of the cell is within `tolerance` of `colour`: the text drawn in it, say.
bool cellHolds(DBGrid* grid, int row, int column, const QColor& colour, int tolerance) {
    QImage picture = grid->viewport()->grab().toImage();
    QRect cell = grid->visualRect(grid->model()->index(row, column));
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            QColor pixel = picture.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) <= tolerance &&
                std::abs(pixel.green() - colour.green()) <= tolerance &&
                std::abs(pixel.blue() - colour.blue()) <= tolerance)
                return true;
        }
    return false;
}

/// The style may shade a selected cell a little: near is what the eye cannot tell apart.
::testing::AssertionResult near(const QColor& painted, const QColor& expected) {
    int difference = std::max({std::abs(painted.red() - expected.red()), std::abs(painted.green() - expected.green()),
                               std::abs(painted.blue() - expected.blue())});
    if (difference <= 4)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "painted " << painted.name().toStdString() << ", expected "
                                         << expected.name().toStdString();
}

TEST_F(ControlDateColoursTest, ASelectedRowKeepsItsWarningWithWhiteText) {
    DBGrid* grid = Form1->DBGrid1;
    int overdue = rowOf(numbers[0]);
    int dueSoon = rowOf(numbers[3]);
    int plain = rowOf(numbers[4]);
    int subject = columnOf(grid, "tema");
    EXPECT_TRUE(near(paintedColour(grid, overdue, subject), red));
    EXPECT_TRUE(near(paintedColour(grid, dueSoon, subject), amber));
    EXPECT_TRUE(cellHolds(grid, overdue, subject, QColor(0x9c, 0x00, 0x06), 24)) << "dark red text";

    clickCell(grid, overdue, subject);
    EXPECT_TRUE(near(paintedColour(grid, overdue, subject), QColor(0xb3, 0x26, 0x1e)));
    // Small antialiased letters on a dark fill come out light rather than pure white.
    EXPECT_TRUE(cellHolds(grid, overdue, subject, Qt::white, 55)) << "white text";
    EXPECT_EQ(grid->model()->index(overdue, subject).data(DatasetTableModel::SelectedBackgroundRole).value<QColor>(),
              QColor(0xb3, 0x26, 0x1e));
    clickCell(grid, dueSoon, subject);
    EXPECT_TRUE(near(paintedColour(grid, dueSoon, subject), QColor(0x8a, 0x5a, 0x00)));
    EXPECT_TRUE(near(paintedColour(grid, overdue, subject), red));
    // A plain row selected looks as any selected cell does.
    clickCell(grid, plain, subject);
    EXPECT_TRUE(
        near(paintedColour(grid, plain, subject), grid->palette().color(QPalette::Active, QPalette::Highlight)));
}

/// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

TEST_F(ControlDateColoursTest, AtMidnightTheGridsRepaintForTheNewDay) {
    DBGrid* grid = Form1->DBGrid1;
    int row = rowOf(numbers[2]);
    clock.set(DateTime{2026, 3, 11, 23, 59, 59});
    Form1->setClock(clock);
    EXPECT_EQ(toolTip(grid, row), "Срок через 1 дн.");

    QSignalSpy dayChanged(Form1->controlDateColours, &ControlDateColours::dayChanged);
    // The timer fires a second later; a clock that still reads the old day is no new day.
    EXPECT_FALSE(dayChanged.wait(1500));
    clock.set(DateTime{2026, 3, 12, 0, 0, 0});
    PaintCounter paints(grid->viewport());
    ASSERT_TRUE(dayChanged.wait(3000));
    QTest::qWait(50);
    EXPECT_GT(paints.count, 0);
    EXPECT_EQ(toolTip(grid, row), "Срок сегодня");
}

} // namespace
} // namespace docreg::test
