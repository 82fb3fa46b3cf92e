// Windows made over data modules of a test's own, with no program running and DM unset: each shows and acts on the
// module it was given, and on no other.
#include "tests/ui/UiFixture.h"

#include "ui/DBGrid.h"
#include "ui/ReportWindow.h"
#include "ui/ReportsMenu.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace docreg::test {
namespace {

class OwnModulesTest : public ModuleTest {};

TEST_F(OwnModulesTest, TwoMainWindowsEachActOnTheirOwnModule) {
    ASSERT_EQ(DM, nullptr);
    BoxRecorder boxes;
    TDM other;
    TForm1 mine(dm);
    TForm1 theirs(other);
    TSpravForm lists(dm);
    openModule();
    other.DataModuleCreate();

    EXPECT_EQ(mine.DBGrid1->dataset(), &dm.ADOTableVhod);
    EXPECT_EQ(mine.DBGrid1->model()->rowCount(), kSeededDocuments);
    EXPECT_EQ(theirs.DBGrid4->dataset(), &other.ADOTableVihod);
    EXPECT_EQ(lists.DBGrid5->dataset(), &dm.ADOTableMakers);
    EXPECT_EQ(lists.DBGrid5->model()->rowCount(), kSeededExecutors);

    mine.Edit1->setText(QString::number(kDone));
    mine.Button5->click();
    EXPECT_EQ(dm.ADOTableVhod.fieldByName("number").asInteger(), kDone);
    EXPECT_EQ(other.ADOTableVhod.fieldByName("number").asInteger(), kMixed) << "the other window's register stays";

    theirs.CheckBox2->click();
    EXPECT_EQ(other.ADOTableVhod.filterText(), "[IsDO] = false");
    EXPECT_EQ(dm.ADOTableVhod.filterText(), "");

    mine.reportsMenu->overdueReportAction->trigger();
    ASSERT_NE(mine.reportsMenu->overdueWindow, nullptr);
    EXPECT_TRUE(mine.reportsMenu->overdueWindow->printButton->isEnabled()) << "built on the window's own connection";
    EXPECT_TRUE(boxes.errors().empty()) << (boxes.errors().empty() ? "" : boxes.errors()[0].toStdString());
}

} // namespace
} // namespace docreg::test
