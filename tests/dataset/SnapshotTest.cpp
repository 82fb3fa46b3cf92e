// The rows a dataset read: found by key before and after inserts and deletes, and kept when a reload fails.
#include "dataset/Snapshot.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"

#include <gtest/gtest.h>

namespace docreg {
namespace {

/// Rows of (number, tema); fails on reaching row `failAt`, as a connection lost in mid-read does.
class FakeRows : public ResultSet {
public:
    explicit FakeRows(std::vector<std::pair<int64_t, std::string>> rows, size_t failAt = SIZE_MAX)
        : rows_(std::move(rows)), failAt_(failAt) {}
    int columnCount() const override { return 2; }
    std::string columnName(int column) const override { return column == 0 ? "number" : "tema"; }
    bool next() override {
        if (++row_ == failAt_)
            throw DatabaseError("connection lost");
        return row_ < rows_.size();
    }
    bool isNull(int) const override { return false; }
    int64_t integerAt(int) const override { return rows_[row_].first; }
    std::string_view textAt(int) const override { return rows_[row_].second; }

private:
    std::vector<std::pair<int64_t, std::string>> rows_;
    size_t failAt_;
    size_t row_ = SIZE_MAX; ///< before the first row
};

class SnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        snapshot.setLayout({true, false}, 0);
        FakeRows rows({{2, "Второй"}, {5, "Пятый"}, {9, "Девятый"}});
        snapshot.load(&rows);
    }

    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (size_t row = 0; row < snapshot.rowCount(); ++row)
            out.push_back(snapshot.valueAt(row, 1).asText());
        return out;
    }

    Snapshot snapshot;
};

TEST_F(SnapshotTest, FindsRowsByKeyAlsoAfterAnInsertOutOfOrderAndADelete) {
    EXPECT_EQ(snapshot.findKey(5), 1u);
    EXPECT_EQ(snapshot.findKey(4), std::nullopt);
    EXPECT_EQ(snapshot.findKey(10), std::nullopt);

    FakeRows inserted({{3, "Третий"}}); // another seat's number came first: the rows are out of key order now
    ASSERT_TRUE(inserted.next());
    EXPECT_EQ(snapshot.append(inserted), 3u);
    EXPECT_EQ(snapshot.findKey(3), 3u);
    EXPECT_EQ(snapshot.findKey(9), 2u);

    snapshot.markDeleted(1);
    EXPECT_EQ(snapshot.findKey(5), std::nullopt);
    EXPECT_EQ(snapshot.findKey(2), 0u);
}

TEST_F(SnapshotTest, AFailedLoadKeepsTheRowsHeldAndTheNextLoadReplacesThem) {
    FakeRows failing({{2, "Иной"}, {7, "Седьмой"}}, 1);
    EXPECT_THROW(snapshot.load(&failing), DatabaseError);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Второй", "Пятый", "Девятый"}));
    EXPECT_EQ(snapshot.findKey(9), 2u);

    FakeRows fresh({{7, "Седьмой"}});
    snapshot.load(&fresh);
    EXPECT_EQ(texts(), std::vector<std::string>{"Седьмой"});
    snapshot.load(nullptr);
    EXPECT_EQ(snapshot.rowCount(), 0u);
    snapshot.clear();
    EXPECT_EQ(snapshot.findKey(7), std::nullopt);
}

/// A position as a change feed gives one; the snapshot only keeps it.
class SomePosition : public ChangePosition {};

TEST_F(SnapshotTest, APatchRewritesAddsInKeyOrderAndDeletesByWhatTheDatabaseStillHas) {
    EXPECT_FALSE(snapshot.patchable()) << "read without a position";
    FakeRows rows({{2, "Второй"}, {5, "Пятый"}, {9, "Девятый"}});
    snapshot.load(&rows, std::make_unique<SomePosition>());
    ASSERT_TRUE(snapshot.patchable());

    // 3 and 12 are new, 5 changed, 9 is gone; 7 was named but is neither held nor read (inserted and deleted).
    FakeRows changed({{3, "Третий"}, {5, "Пятый, правка"}, {12, "Двенадцатый"}});
    SnapshotPatch done;
    snapshot.patch({3, 5, 7, 9, 12}, changed, done);
    EXPECT_EQ(done.added, (std::vector<size_t>{1, 4}));
    EXPECT_EQ(done.rewritten, std::vector<size_t>{2});
    EXPECT_EQ(done.removed, std::vector<size_t>{3});
    EXPECT_EQ(texts(), (std::vector<std::string>{"Второй", "Третий", "Пятый, правка", "Девятый", "Двенадцатый"}));
    EXPECT_EQ(snapshot.findKey(9), std::nullopt);
    EXPECT_EQ(snapshot.findKey(12), 4u);

    // A key deleted before and read again (written back with its old number) is the same row once more.
    FakeRows back({{9, "Девятый снова"}});
    SnapshotPatch again;
    snapshot.patch({9}, back, again);
    EXPECT_TRUE(again.added.empty());
    EXPECT_EQ(again.rewritten, std::vector<size_t>{3});
    EXPECT_EQ(snapshot.findKey(9), 3u);
    EXPECT_EQ(snapshot.rowCount(), 5u);

    // Rows out of key order cannot be patched in key order: the next read is whole.
    FakeRows early({{4, "Четвёртый"}});
    ASSERT_TRUE(early.next());
    snapshot.append(early);
    EXPECT_FALSE(snapshot.patchable());
    snapshot.clear();
    EXPECT_EQ(snapshot.position(), nullptr);
}

} // namespace
} // namespace docreg
