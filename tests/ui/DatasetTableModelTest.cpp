// The table model over a dataset: Qt's model checks through every kind of change, columns by field name, and
// a view that reads only the rows it shows.
#include "tests/ui/UiFixture.h"

#include "store/Unit3.h"
#include "ui/DBGrid.h"
#include "ui/DatasetTableModel.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

namespace docreg::test {
namespace {

// Runs the model over the data module's own datasets, without the main window. The tests change
// the dataset, or the tables behind it through `seat`, and then ask the model what a view would
// ask: row counts, cell data by role, flags and headers.
class DatasetTableModelTest : public ModuleTest {};

// Field names paired with titles. The order matters to the tests below, which address the subject
// as column 1.
std::vector<GridColumn> registerColumns() {
    return {{"number", "Номер"}, {"tema", "Тема"}, {"Source", "Отправитель"}, {"date_control", "Дата контроля"}};
}

TEST_F(DatasetTableModelTest, PassesQtsModelChecksThroughEveryKindOfChange) {
    openModule();
    DatasetTableModel documents;
    documents.setColumns(registerColumns());
    documents.setDataSource(&dm.DataSourceVhod);
    DatasetTableModel assignments;
    assignments.setColumns({{"MakersFIO", "ФИО"}, {"IsDo", "Выполнено"}});
    assignments.setDataSource(&dm.DataSourceVhodMakers);
    // The testers listen to the models' signals and check their consistency at each change; in
    // Fatal mode a broken rule ends the whole run rather than failing one expectation. They are
    // attached before the first change, so each step below passes through them.
    QAbstractItemModelTester documentsTester(&documents, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester assignmentsTester(&assignments, QAbstractItemModelTester::FailureReportingMode::Fatal);

    Dataset& vhod = dm.ADOTableVhod;
    // The assignments belong to the current document, so their expected count is taken from their
    // own dataset at each step, and is 0 while that dataset is closed.
    auto expectRows = [&](int rows, const char* step) {
        EXPECT_EQ(documents.rowCount(), rows) << step;
        EXPECT_EQ(assignments.rowCount(), dm.ADOTableVhodMakers.active() ? dm.ADOTableVhodMakers.recordCount() : 0)
            << step;
    };
    expectRows(kSeededDocuments, "opened");
    vhod.moveTo(1);
    expectRows(kSeededDocuments, "moved");
    // The new row counts in the model from the moment it is begun, before it is posted.
    vhod.insert();
    expectRows(kSeededDocuments + 1, "inserting");
    vhod.fieldByName("tema").setString("Новый");
    vhod.post();
    expectRows(kSeededDocuments + 1, "posted and reopened");
    vhod.edit();
    vhod.fieldByName("tema").setString("Другой");
    vhod.cancel();
    expectRows(kSeededDocuments + 1, "edit cancelled");
    vhod.last();
    vhod.deleteRecord();
    expectRows(kSeededDocuments, "deleted");
    vhod.setFilterText("tema = 'Второй'");
    expectRows(1, "filtered");
    vhod.setFilterText("");
    // Closed and opened again with no event processed in between: the model must end with the full
    // rows and not be left with those of the closed dataset.
    vhod.close();
    vhod.open();
    expectRows(kSeededDocuments, "closed and opened at once");
    vhod.close();
    // Here the pending events do run, so the model has the chance to settle on a closed dataset
    // before its rows are expected to be gone.
    QCoreApplication::processEvents();
    expectRows(0, "closed");
    vhod.open();
    expectRows(kSeededDocuments, "reopened");
    // Another desk's rows merged in place: one gone, one changed, two new, a new assignment of the current one.
    seat->execute("DELETE FROM vhod WHERE number = ?", {Value::integer(kSingleOpen)});
    seat->execute("UPDATE vhod SET tema = 'Правка соседа' WHERE number = ?", {Value::integer(kDone)});
    for (const char* subject : {"Пятый", "Шестой"})
        insertRow(*seat, "vhod", "tema", {Value::text(subject)});
    insertRow(*seat, "VhodMakers", "id_vhod, id_makers", {Value::integer(kMixed), Value::integer(3)});
    EXPECT_TRUE(dm.mergeOthersChanges());
    // One row removed and two added: kSeededDocuments - 1 + 2. The second document is gone, so the
    // neighbour's changed row is now at index 1, and the last added subject is at index 4.
    expectRows(kSeededDocuments + 1, "merged");
    EXPECT_EQ(documents.index(1, 1).data().toString(), QStringLiteral("Правка соседа"));
    EXPECT_EQ(documents.index(4, 1).data().toString(), QStringLiteral("Шестой"));
    documents.setDataSource(nullptr);
    EXPECT_EQ(documents.rowCount(), 0) << "unbound";
}

TEST_F(DatasetTableModelTest, ColumnsAreFieldsFoundByNameWithTheirTitles) {
    openModule();
    DatasetTableModel model;
    model.setDataSource(&dm.DataSourceVhod);
    // Set after the data source here, while the other tests set the columns first; either order
    // has to work. The list holds a field shown by lookup, a name the dataset lacks and a name in
    // another case.
    model.setColumns({{"Source", "Отправитель"}, {"NoSuchField", "Нет"}, {"NUMBER", "Номер"}});
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Отправитель"));
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("ООО «Вектор»"));
    // The cell shows the sender's name, while this role gives the number stored in the document.
    EXPECT_EQ(model.index(0, 0).data(DatasetTableModel::LookupKeyRole).toLongLong(), 1);
    EXPECT_EQ(model.index(2, 0).data().toString(), QString()) << "a sender number naming no sender shows empty";
    // A column without a field keeps its title and its place, but its cells have no data and
    // cannot be edited.
    EXPECT_FALSE(model.index(0, 1).data().isValid());
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_EQ(model.index(2, 2).data().toString(), QStringLiteral("3")) << "field names match without regard to case";
    // Tested as a flag, because the alignment may also carry a vertical part.
    EXPECT_TRUE(model.index(2, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
}

TEST_F(DatasetTableModelTest, ColumnsOfAClosedDatasetShowTheirTitlesAndNoRows) {
    DatasetTableModel model;
    model.setColumns(registerColumns());
    model.setDataSource(&dm.DataSourceVhod);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Тема"));
    // The model was bound while the dataset was closed; opening it must fill the rows without
    // binding again.
    openModule();
    EXPECT_EQ(model.rowCount(), kSeededDocuments) << "fills once the dataset opens";
}

TEST_F(DatasetTableModelTest, RowIndicatorMarksTheCurrentRowAndFollowsIt) {
    openModule();
    DatasetTableModel model;
    model.setColumns(registerColumns());
    model.setDataSource(&dm.DataSourceVhod);
    // Collects each row whose vertical header has an icon, so a mark left behind on the former row
    // fails the comparison as surely as a missing one.
    auto marked = [&] {
        std::vector<int> rows;
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.headerData(row, Qt::Vertical, Qt::DecorationRole).isValid())
                rows.push_back(row);
        return rows;
    };
    EXPECT_EQ(marked(), std::vector<int>{0});
    dm.ADOTableVhod.moveTo(2);
    EXPECT_EQ(marked(), std::vector<int>{2});
    // The new row takes index 2, the place of the row that was current, so the mark keeps its
    // number though it stands on another row. Cancelling gives the place back.
    dm.ADOTableVhod.insert();
    EXPECT_EQ(marked(), std::vector<int>{2});
    dm.ADOTableVhod.cancel();
    EXPECT_EQ(marked(), std::vector<int>{2});
}

/// Records which rows a view asks for.
TEST_F(DatasetTableModelTest, AViewOfAMillionDocumentsReadsOnlyTheRowsItShows) {
    const int documents = 1000000;
    // Generates documents - kSeededDocuments rows inside the database, so that the table holds
    // exactly a million with the seeded ones. It runs before the module opens, and the first read
    // already meets them.
    seat->execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                  std::to_string(documents - kSeededDocuments) +
                  ") INSERT INTO vhod (tema, id_source) SELECT 'Документ', 1 FROM n");
    openModule();
    DatasetTableModel model;
    model.setColumns(registerColumns());
    model.setDataSource(&dm.DataSourceVhod);
    ASSERT_EQ(model.rowCount(), documents);

    ShownRows recorder;
    recorder.setSourceModel(&model);
    QTableView view;
    // Fixed heights spare the view from measuring cells, which would ask for data of its own, and
    // make the row count computed below hold.
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.setModel(&recorder);
    view.resize(600, 400);
    showActive(&view);
    // Two more than the whole rows that fit, for those cut off at the top and bottom. With rows 30
    // pixels high that would be 400 / 30 + 2 = 15.
    const int shown = 400 / view.verticalHeader()->defaultSectionSize() + 2;
    EXPECT_FALSE(recorder.rows.empty());
    EXPECT_LE(recorder.rows.size(), static_cast<size_t>(shown));

    // Forgets the first screenful, so that the rows counted next are those read after the jump to
    // the end.
    recorder.rows.clear();
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QTest::qWait(50);
    ASSERT_FALSE(recorder.rows.empty());
    EXPECT_LE(recorder.rows.size(), static_cast<size_t>(shown));
    EXPECT_EQ(*recorder.rows.rbegin(), documents - 1);
    // Documents are numbered from 1 without gaps, so the last row shows the total itself.
    EXPECT_EQ(view.model()->index(documents - 1, 0).data().toString(), QString::number(documents));

    // The program's grid over the same register moves the dataset to the last row as directly.
    DBGrid grid;
    grid.setColumns(registerColumns());
    grid.setDataSource(&dm.DataSourceVhod);
    grid.resize(600, 400);
    showActive(&grid);
    grid.scrollToBottom();
    clickCell(&grid, documents - 1, 1);
    EXPECT_EQ(dm.ADOTableVhod.currentIndex(), documents - 1);
}

} // namespace
} // namespace docreg::test
