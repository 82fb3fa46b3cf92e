// The controls of one data source asked in the order they were bound, whatever their places in memory: who takes
// the keyboard for a new row, who writes what it holds before a navigator's move.
#include "tests/ui/UiFixture.h"

#include "ui/DBGrid.h"
#include "ui/DBNavigator.h"
#include "ui/DatasetTableModel.h"

#include <QApplication>
#include <QVBoxLayout>

#include <cstddef>
#include <memory>
#include <new>

namespace docreg::test {
namespace {

using Names = std::vector<std::string>;

/// Two table models made in storage of the test's own: the one made first sits at the higher address, where an
/// order by address would ask it last.
class TwoModels {
public:
    TwoModels() {
        first_ = new (slots_[1]) DatasetTableModel;
        second_ = new (slots_[0]) DatasetTableModel;
    }
    ~TwoModels() {
        destroyFirst();
        second_->~DatasetTableModel();
    }
    TwoModels(const TwoModels&) = delete;
    TwoModels& operator=(const TwoModels&) = delete;

    DatasetTableModel& first() const { return *first_; }
    DatasetTableModel& second() const { return *second_; }
    void destroyFirst() {
        if (first_)
            first_->~DatasetTableModel();
        first_ = nullptr;
    }

private:
    alignas(DatasetTableModel) std::byte slots_[2][sizeof(DatasetTableModel)];
    DatasetTableModel* first_;
    DatasetTableModel* second_;
};

class DataLinkTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        openModule();
        navigator.setDataSource(&dm.DataSourceVhod);
    }

    /// Binds `model` to the register; its handlers note `name` in `takers` and `writers` and answer `takes` and
    /// `writes`.
    void bind(DatasetTableModel& model, const std::string& name, bool takes = true, bool writes = true) {
        model.setInputHandler([this, name, takes] {
            takers.push_back(name);
            return takes;
        });
        model.setUpdateHandler([this, name, writes] {
            writers.push_back(name);
            return writes;
        });
        model.setDataSource(&dm.DataSourceVhod);
    }

    /// Starts a new row with the navigator and gives it up again; returns who was asked to take it.
    Names whoIsAskedToTakeANewRow() {
        takers.clear();
        navigator.click(DBNavigator::Insert);
        EXPECT_EQ(dm.ADOTableVhod.state(), DatasetState::Insert);
        dm.ADOTableVhod.cancel();
        return takers;
    }

    DBNavigator navigator;
    Names takers;
    Names writers;
};

TEST_F(DataLinkTest, TheControlBoundFirstIsAskedFirstWhereverItLies) {
    struct Case {
        const char* name;
        bool firstTakes;
        Names asked;
    };
    const Case cases[] = {
        {"the first takes the row", true, {"first"}},
        {"the first cannot, the next one can", false, {"first", "second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoModels models;
        ASSERT_GT(static_cast<void*>(&models.first()), static_cast<void*>(&models.second()));
        bind(models.first(), "first", c.firstTakes);
        bind(models.second(), "second");
        EXPECT_EQ(whoIsAskedToTakeANewRow(), c.asked);
    }
}

TEST_F(DataLinkTest, BeforeAMoveEveryControlWritesInOrderAndOneThatCannotStopsTheMove) {
    struct Case {
        const char* name;
        bool firstWrites;
        int rowAfter;
    };
    const Case cases[] = {
        {"both write", true, 1},
        {"the first cannot", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoModels models;
        bind(models.first(), "first", true, c.firstWrites);
        bind(models.second(), "second");
        dm.ADOTableVhod.first();
        writers.clear();
        navigator.click(DBNavigator::Next);
        EXPECT_EQ(writers, (Names{"first", "second"})) << "the second is asked all the same";
        EXPECT_TRUE(takers.empty());
        EXPECT_EQ(dm.ADOTableVhod.currentIndex(), c.rowAfter);
    }
}

TEST_F(DataLinkTest, AControlBoundAgainComesLastAndOneDestroyedIsNoLongerAsked) {
    TwoModels models;
    bind(models.first(), "first");
    bind(models.second(), "second", false);
    models.first().setDataSource(nullptr);
    EXPECT_EQ(whoIsAskedToTakeANewRow(), (Names{"second"})) << "unbound";
    models.first().setDataSource(&dm.DataSourceVhod);
    EXPECT_EQ(whoIsAskedToTakeANewRow(), (Names{"second", "first"})) << "bound again";
    models.destroyFirst();
    EXPECT_EQ(whoIsAskedToTakeANewRow(), (Names{"second"})) << "destroyed";
}

TEST_F(DataLinkTest, TheNavigatorsNewRowGoesToTheFirstGridThatCanTakeIt) {
    struct Case {
        const char* name;
        bool firstShown;
        int focused; ///< which grid, by the order they were made
    };
    const Case cases[] = {
        {"both shown: the one made first", true, 0},
        {"the first hidden: the other", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        DBGrid* grids[2];
        for (DBGrid*& grid : grids) {
            grid = new DBGrid(&window);
            grid->setColumns({{"tema", QStringLiteral("Тема")}});
            grid->setDataSource(&dm.DataSourceVhod);
            layout->addWidget(grid);
        }
        showActive(&window);
        grids[0]->setVisible(c.firstShown);
        navigator.click(DBNavigator::Insert);
        EXPECT_EQ(QApplication::focusWidget(), grids[c.focused]);
        EXPECT_EQ(grids[c.focused]->currentIndex().row(), dm.ADOTableVhod.displayCurrentRow());
        dm.ADOTableVhod.cancel();
    }
}

} // namespace
} // namespace docreg::test
