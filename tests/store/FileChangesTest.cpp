// Which documents' files changed, read from the change log on every engine: another desk's adds, renames and
// removals named by register and document, nothing told while nothing changed, any document when the log cannot
// tell, and a listener that stopped told nothing.
#include "store/FileChanges.h"

#include "store/ChangeLog.h"
#include "store/ChangeLogSchema.h"
#include "store/DocumentFiles.h"
#include "tests/common/DocumentDatabase.h"
#include "tests/common/SeedData.h"

#include <gmock/gmock.h>

#include <sstream>

namespace docreg::test {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::IsEmpty;

// Plays two desks on one database: otherDesk writes, while changes reads the log through desk.
// Members are destroyed in reverse order, so changes goes before the log it follows, and the
// connections close before the database.
class FileChangesTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        // follow() gets a bare pointer; the fixture keeps ownership of the log. Following starts
        // before a test writes anything, so the first read has nothing to tell.
        changes.follow(log.get());
        changes.listen([this](const FileChange& change) { told.push_back(change); });
    }
    // The file's content is its own name, which is enough here, since the tests look at the
    // register and document and never at the bytes.
    StoredFile addAtOtherDesk(const std::string& registerName, int64_t document, const std::string& name) {
        std::istringstream content(name);
        return DocumentFiles(*otherDesk).add({registerName, document}, {name, "boris"}, content);
    }
    /// What read() tells, each change as "register: documents" or "register: any".
    std::vector<std::string> readTold() {
        // Emptied first, so the result holds this read alone. The listener set up in SetUp() fills
        // it again while read() runs.
        told.clear();
        changes.read();
        std::vector<std::string> out;
        for (const FileChange& change : told) {
            std::string text = change.registerName + ":";
            if (change.anyDocument)
                text += " any";
            for (int64_t document : change.documents)
                text += " " + std::to_string(document);
            out.push_back(text);
        }
        return out;
    }

    DocumentDatabase database{GetParam()};
    std::unique_ptr<Connection> desk = database.connect();
    std::unique_ptr<Connection> otherDesk = database.connect();
    std::unique_ptr<ChangeLog> log = ChangeLog::forEngine(*desk);
    FileChanges changes;
    std::vector<FileChange> told;
};

TEST_P(FileChangesTest, AnotherDesksChangesAreToldByRegisterAndDocumentAndNothingWhenNothingChanged) {
    EXPECT_THAT(readTold(), IsEmpty()) << "nothing changed since following began";

    StoredFile scan = addAtOtherDesk("vhod", kMixed, "скан.pdf");
    addAtOtherDesk("vhod", kDone, "ответ.pdf");
    addAtOtherDesk("vihod", kSingleOpen, "исходящее.pdf");
    // Two adds in vhod come back as one change with both documents, 1 for kMixed and 3 for kDone;
    // vihod has a change of its own.
    EXPECT_THAT(readTold(), ElementsAre("vhod: 1 3", "vihod: 2"));
    EXPECT_THAT(readTold(), IsEmpty()) << "each change told once";

    DocumentFiles(*otherDesk).rename(scan.id, "скан письма.pdf");
    EXPECT_THAT(readTold(), ElementsAre("vhod: 1"));
    DocumentFiles(*otherDesk).remove(scan.id);
    EXPECT_THAT(readTold(), ElementsAre("vhod: 1"));
    // A document's row that changed is no change of its files.
    otherDesk->execute("UPDATE vhod SET tema = 'Другая тема' WHERE number = ?", {Value::integer(kSingleOpen)});
    EXPECT_THAT(readTold(), IsEmpty());
}

TEST_P(FileChangesTest, ALogStartedAfreshTellsAnyDocumentOnceAndThenFollowsAgain) {
    addAtOtherDesk("vhod", kMixed, "до копии.pdf");
    restartChangeLog(*otherDesk);
    EXPECT_THAT(readTold(), ElementsAre("vhod: any", "vihod: any"));
    // told still holds the last read's changes. kUnassigned had no file added, yet a change for
    // any document touches it.
    EXPECT_TRUE(told.front().touches(kUnassigned));
    EXPECT_THAT(readTold(), IsEmpty());
    addAtOtherDesk("vihod", kDone, "после копии.pdf");
    EXPECT_THAT(readTold(), ElementsAre("vihod: 3"));
    // The change now names document 3 alone, so document 1 is untouched again.
    EXPECT_FALSE(told.front().touches(kMixed));
}

TEST_P(FileChangesTest, AListenerThatStoppedAndAFeedNoLongerFollowedTellNothing) {
    std::vector<FileChange> second;
    int id = changes.listen([&](const FileChange& change) { second.push_back(change); });
    addAtOtherDesk("vhod", kMixed, "обоим.pdf");
    changes.read();
    EXPECT_THAT(second, ElementsAre(Field(&FileChange::registerName, "vhod")));
    changes.stopListening(id);
    addAtOtherDesk("vhod", kDone, "первому.pdf");
    EXPECT_THAT(readTold(), ElementsAre("vhod: 3"));
    // Still the one change from before stopListening(), while the fixture's own listener went on
    // being told.
    EXPECT_EQ(second.size(), 1u);

    // The listener stays registered; with no log to follow, read() finds nothing to pass on.
    changes.follow(nullptr);
    addAtOtherDesk("vhod", kSingleOpen, "никому.pdf");
    EXPECT_THAT(readTold(), IsEmpty());
}

// Runs the whole suite once for each engine that testEngines() returns.
INSTANTIATE_TEST_SUITE_P(Engines, FileChangesTest, ::testing::ValuesIn(testEngines()), engineTestName);

} // namespace
} // namespace docreg::test
