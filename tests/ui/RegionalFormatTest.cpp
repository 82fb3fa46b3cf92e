// Regional conventions: Russian ones where the session names no region, and the forms a typed date may take.
#include "tests/ui/UiFixture.h"

#include "store/Unit3.h"
#include "ui/DBGrid.h"
#include "ui/FieldFormat.h"
#include "ui/OfficeLocale.h"
#include "ui/Unit1.h"
#include "ui/Unit4.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QLocale>

namespace docreg::test {
namespace {

TEST(OfficeLocale, IsRussianWhereTheSessionNamesNoRegionAndTheUsersOwnOtherwise) {
    struct Case {
        const char* session;
        QLocale expected;
    };
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const Case cases[] = {
        {"C", russian},
        {"POSIX", russian},
        {"C.UTF-8", russian},
        {"de_DE", QLocale(QLocale::German, QLocale::Germany)},
        {"en_US", QLocale(QLocale::English, QLocale::UnitedStates)},
        {"uk_UA", QLocale(QLocale::Ukrainian, QLocale::Ukraine)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(officeLocale(QLocale(QString::fromLatin1(c.session))), c.expected) << c.session;
}

// The grids and the reports write dates through one format made from the session's; in every region Qt knows, it
// writes what Qt itself makes of that region's short format, digits and all.
TEST(ShownDateFormat, WritesWhatQtWritesInEveryRegion) {
    const QDate dates[] = {QDate(2026, 3, 5), QDate(1999, 12, 31), QDate(2005, 1, 9)};
    const QLocale before;
    int regions = 0;
    for (const QLocale& locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        if (locale.language() == QLocale::C)
            continue;
        QLocale::setDefault(locale);
        DateFormat format = shownDateFormat();
        for (const QDate& date : dates)
            EXPECT_EQ(QString::fromStdString(format.text(DateTime{date.year(), date.month(), date.day()})),
                      locale.toString(date, locale.dateFormat(QLocale::ShortFormat)))
                << locale.name().toStdString() << " " << locale.dateFormat(QLocale::ShortFormat).toStdString();
        ++regions;
    }
    QLocale::setDefault(before);
    EXPECT_GT(regions, 100) << "Qt's regions were all looked at";
}

// The widget tests run under LC_ALL=C, as on a fresh machine and under `make run`.
TEST_F(ProgramTest, UnderTheCLocaleTheWindowsShowRussianDatesAndCalendar) {
    ASSERT_EQ(QLocale::system().language(), QLocale::C);
    seat->execute("UPDATE vhod SET date_control = '2024-03-05' WHERE number = 1");
    seat->execute("UPDATE VhodMakers SET date2 = '2024-03-06' WHERE id_vhod = 1");
    startProgram();
    EXPECT_EQ(cellText(Form1->DBGrid1, 0, columnOf(Form1->DBGrid1, "date_control")), QStringLiteral("05.03.2024"));
    EXPECT_EQ(cellText(Form1->DBGrid3, 0, columnOf(Form1->DBGrid3, "date2")), QStringLiteral("06.03.2024"));

    QDateEdit* picker = SelectDateForm->DateTimePicker1;
    picker->setDate(QDate(2026, 1, 26));
    EXPECT_EQ(picker->text(), QStringLiteral("26.01.2026"));
    QCalendarWidget* calendar = picker->calendarWidget();
    EXPECT_EQ(calendar->locale().language(), QLocale::Russian);
    EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Monday);
    EXPECT_EQ(calendar->locale().standaloneMonthName(1), QStringLiteral("январь"));
}

TEST_F(ProgramTest, ATypedDateIsReadInEveryFormAClerkUses) {
    struct Case {
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {"17.04.2025", "2025-04-17"},                                // the regional short form
        {"7.4.2025", "2025-04-07"},                                  // one-digit day and month
        {"17.04.25", "2025-04-17"},                                  // a two-digit year: 00–49 are this century...
        {"01.01.49", "2049-01-01"},    {"31.12.50", "1950-12-31"},   // ...50–99 the last
        {"05.03.99", "1999-03-05"},    {"2025-04-17", "2025-04-17"}, // ISO
        {"  2.1.2026 ", "2026-01-02"},
    };
    startProgram();
    DBGrid* grid = Form1->DBGrid1;
    int column = columnOf(grid, "date_control");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        typeIntoCell(grid, 0, column, QString::fromUtf8(c.typed));
        clickCell(grid, 1, 0);
        EXPECT_EQ(databaseText("SELECT date_control FROM vhod WHERE number = 1"), c.stored);
    }
    EXPECT_TRUE(boxes.errors().empty()) << boxes.errors().front().toStdString();
}

} // namespace
} // namespace docreg::test
