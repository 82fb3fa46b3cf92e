// The grids' cells painted from their kept text layouts look exactly as the style paints them: plain, elided,
// right-aligned, decorated, selected, in an active and an inactive window, after values and widths change.
#include "tests/common/FixedClock.h"
#include "tests/ui/UiFixture.h"

#include "ui/DBGrid.h"
#include "ui/DatasetItemDelegate.h"
#include "ui/Unit1.h"

#include <QImage>
#include <QSet>
#include <QTest>

namespace docreg::test {
namespace {

/// The grid's own delegate, but every cell painted by the style's own paint of the same cell.
class StylePaintedCells : public DatasetItemDelegate {
public:
    using DatasetItemDelegate::DatasetItemDelegate;
    // Names the base class to pass over DatasetItemDelegate's own paint. Its other overrides still
    // apply, as Qt's paint calls the virtual initStyleOption, so both pictures start from the same
    // texts and colours.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
    }
};

class CellPaintTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The rows go in before startProgram, so that the grids show them from the start. Against
        // the fixed date of 12 March 2026 this one, due on 10 February, is overdue, and the one
        // below is due that very day.
        int64_t overdue =
            insertRow(*seat, "vhod", "tema, date_control, IsDo",
                      {Value::text("Просроченный документ с длинной темой, которая не помещается в столбце"),
                       Value::text("2026-02-10"), Value::integer(0)});
        for (int executor : {1, 2})
            insertRow(*seat, "VhodMakers", "id_vhod, id_makers, date2, IsDo",
                      {Value::integer(overdue), Value::integer(executor), Value::text("2026-02-11"),
                       Value::integer(executor == 2)});
        // One assignment of the overdue document is open and the other done, which gives the
        // second grid both states.
        insertRow(*seat, "vhod", "tema, date_control, IsDo",
                  {Value::text("Срок сегодня"), Value::text("2026-03-12"), Value::integer(0)});
        startProgram();
        Form1->setClock(clock);
    }

    static QImage painted(DBGrid* grid) {
        // Lets pending layout and repaint events run, so that the picture shows the state after
        // the last action.
        QCoreApplication::processEvents();
        return grid->viewport()->grab().toImage();
    }

    /// Compares the grid as it paints itself with the grid painted by the style, cell by cell.
    static void expectStyleLook(DBGrid* grid) {
        QImage own = painted(grid);
        QAbstractItemDelegate* delegate = grid->itemDelegate();
        StylePaintedCells styled(*grid->datasetModel());
        // The view does not own its delegate, so a local object will do, but it must be replaced
        // before this function ends.
        grid->setItemDelegate(&styled);
        QImage reference = painted(grid);
        // Put back before the first ASSERT, which would return early and leave the grid with a
        // delegate that no longer exists.
        grid->setItemDelegate(delegate);
        ASSERT_EQ(own.size(), reference.size());
        // Every second pixel in both directions is sample enough to prove that the reference is no
        // blank picture; two blank ones would compare equal.
        QSet<QRgb> colours;
        for (int y = 0; y < reference.height(); y += 2)
            for (int x = 0; x < reference.width(); x += 2)
                colours.insert(reference.pixel(x, y));
        ASSERT_GT(colours.size(), 8) << "the reference shows text and colours";
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x)
                if (own.pixel(x, y) != reference.pixel(x, y)) {
                    // FAIL leaves the function at the first differing pixel; row and column are -1
                    // where no cell lies.
                    QModelIndex cell = grid->indexAt(QPoint(x, y));
                    FAIL() << "pixel " << x << "," << y << " (row " << cell.row() << ", column " << cell.column()
                           << ") differs from the style's paint";
                }
    }

    FixedClock clock{DateTime{2026, 3, 12, 10, 0, 0}};
};

TEST_F(CellPaintTest, CellsLookAsTheStylePaintsThem) {
    DBGrid* documents = Form1->DBGrid1;
    DBGrid* assignments = Form1->DBGrid3;
    const int tema = columnOf(documents, "tema");
    // Rows count from 0, so the number of seeded documents is the row of the first one added in
    // SetUp.
    const int overdue = kSeededDocuments;
    QWidget otherWindow;
    otherWindow.resize(100, 100);
    struct Step {
        const char* what;
        std::function<void()> action;
    };
    // The steps build on each other: the 180 pixel column, for instance, shows texts just elided
    // at 70, so a layout kept for the old width would be seen.
    const Step steps[] = {
        {"as started", [] {}},
        {"a decorated row current, its cell selected",
         [&] { clickCell(documents, overdue, columnOf(documents, "number")); }},
        {"a narrow subject column eliding its texts", [&] { documents->setColumnWidth(tema, 70); }},
        {"the same texts in a wider column", [&] { documents->setColumnWidth(tema, 180); }},
        {"a value changed and saved",
         [&] {
             typeIntoCell(documents, overdue, tema, QStringLiteral("Тема после правки"));
             // Leaving the row saves the edit.
             QTest::keyClick(documents, Qt::Key_Down);
         }},
        {"the whole row of an assignment selected", [&] { clickCell(assignments, 0, 0); }},
        {"the window inactive", [&] { showActive(&otherWindow); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.action();
        // Both grids are compared after each step, as an action in one can change what the other
        // shows.
        for (DBGrid* grid : {documents, assignments})
            expectStyleLook(grid);
    }
}

} // namespace
} // namespace docreg::test
