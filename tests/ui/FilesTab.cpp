// Reaching the card's files tab from the main window, and the PDF the tests add there.
#include "tests/ui/FilesTab.h"

#include "tests/ui/UiFixture.h"
#include "ui/DocumentFilesView.h"
#include "ui/DocumentMenu.h"
#include "ui/RegistrationCard.h"
#include "ui/Unit1.h"

#include <QPainter>
#include <QPdfWriter>
#include <QTabWidget>
#include <QTest>

namespace docreg::test {

DocumentFilesView* openFilesTab(RegistrationCard*& card) {
    QTest::keyClick(Form1, Qt::Key_Return, Qt::ControlModifier);
    // The card goes out through the reference before any check, so a null return can still leave
    // the caller with an open card that has no files tab.
    card = Form1->documentMenu->card;
    if (!card) {
        ADD_FAILURE() << "Ctrl+Enter opens no card";
        return nullptr;
    }
    showActive(card);
    auto* view = card->findChild<DocumentFilesView*>();
    if (!view) {
        ADD_FAILURE() << "the card has no files tab";
        return nullptr;
    }
    card->tabs->setCurrentWidget(view);
    return view;
}

QString makePdf(const QString& path, const QString& text) {
    QPdfWriter writer(path);
    // At 150 dots per inch the text's baseline starts two thirds of an inch right (100 / 150) and
    // two inches down (300 / 150) from the origin of the painted area.
    writer.setResolution(150);
    QPainter painter(&writer);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(28);
    painter.setFont(font);
    painter.drawText(QPoint(100, 300), text);
    painter.end();
    return path;
}

} // namespace docreg::test
