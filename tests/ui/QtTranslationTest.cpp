// Qt's own texts in the windows' language: the save dialog's buttons and an edit box's context menu are Russian in
// a session that names no language, and follow the session's language otherwise.
#include "tests/ui/UiFixture.h"

#include "ui/QtTranslation.h"
#include "ui/SaveFileDialog.h"
#include "ui/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include <memory>

namespace docreg::test {
namespace {

// Checks Qt's own texts at two levels: on the widgets of a started program, and straight from
// qtTranslation. The fixture starts the program before each of its tests, which then read captions
// from a line edit's context menu and from an open save dialog. The last test needs no program and
// looks up one string per locale. The menu helper drops separators and whatever follows a tab in
// an action's text, so shortcut hints don't enter the comparison.
QStringList menuTexts(QMenu& menu) {
    QStringList texts;
    for (QAction* action : menu.actions())
        if (!action->isSeparator())
            texts << shownCaption(action->text().section(QLatin1Char('\t'), 0, 0));
    return texts;
}

class QtTranslationTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
    }
};

TEST_F(QtTranslationTest, AnEditBoxsContextMenuIsRussian) {
    std::unique_ptr<QMenu> menu(Form1->Edit1->createStandardContextMenu());
    EXPECT_EQ(menuTexts(*menu),
              (QStringList{QStringLiteral("Отменить действие"), QStringLiteral("Повторить действие"),
                           QStringLiteral("Вырезать"), QStringLiteral("Копировать"), QStringLiteral("Вставить"),
                           QStringLiteral("Удалить"), QStringLiteral("Выделить всё")}));
}

TEST_F(QtTranslationTest, TheSaveDialogsButtonsAreRussian) {
    QStringList buttons;
    // Queued before ask(), which blocks while its dialog is open: the lambda runs inside that
    // wait, reads the captions and rejects the dialog so that ask() can return.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "no save dialog shown";
        for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons())
            buttons << shownCaption(button->text());
        dialog->reject();
    });
    SaveFileDialog::ask(
        Form1,
        {QStringLiteral("Сохранить отчёт"), QStringLiteral("overdue.pdf"), {QStringLiteral("Документ PDF (*.pdf)")}});
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Сохранить"), QStringLiteral("Отмена")}));
}

TEST(QtTranslation, FollowsTheLanguageOfTheWindows) {
    struct Case {
        QLocale locale;
        const char* copy; ///< the context menu's "&Copy", or null for no translation
    };
    const Case cases[] = {
        {QLocale(QLocale::Russian, QLocale::Russia), "&Копировать"},
        {QLocale(QLocale::German, QLocale::Germany), "&Kopieren"},
        {QLocale(QLocale::Ukrainian, QLocale::Ukraine), "&Копіювати"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        std::unique_ptr<QTranslator> translator = qtTranslation(c.locale);
        ASSERT_NE(translator, nullptr);
        // The expected text is held as UTF-8 bytes, hence fromUtf8; the ampersand is part of both
        // the lookup key and the translation.
        EXPECT_EQ(translator->translate("QLineEdit", "&Copy"), QString::fromUtf8(c.copy));
    }
    // A language without a Qt translation gives a null pointer, not an empty translator, so
    // callers have to check.
    EXPECT_EQ(qtTranslation(QLocale(QLocale::Swahili, QLocale::Kenya)), nullptr) << "Qt has no Swahili";
}

} // namespace
} // namespace docreg::test
