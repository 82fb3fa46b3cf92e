// The text of the documents' files read in the background by the running program: a PDF's text layer, Russian
// text recognised on a scanned image and on a PDF that holds only a scan; a file of another kind keeps none.
#include "tests/ui/UiFixture.h"

#include "store/DocumentFiles.h"
#include "workflow/TextSearch.h"

#include <gmock/gmock.h>

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>

#include <sstream>

namespace docreg::test {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

/// A white page at 300 dpi with lines of large black text, as a scanner gives a typed letter.
QImage scannedPage(const QStringList& lines) {
    QImage page(1654, 1000, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(64);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QPoint(120, 200 + i * 120), lines[i]);
    return page;
}

QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// A one-page PDF: text drawn as text (a text layer), or a scanned image alone.
QByteArray pdf(const QString& text, const QImage& scan = {}) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    QPainter painter(&writer);
    if (!scan.isNull()) {
        painter.drawImage(QRect(QPoint(0, 0), scan.size()), scan);
    } else {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(14);
        painter.setFont(font);
        painter.drawText(QPoint(200, 400), text);
    }
    painter.end();
    return bytes;
}

class FileTextReaderTest : public ProgramTest {
protected:
    int64_t add(const std::string& name, const QByteArray& bytes, FileTextState state) {
        std::istringstream content(bytes.toStdString());
        NewFile file(name, "anna");
        file.textState = state;
        return DocumentFiles(*seat).add({"vhod", kMixed}, file, content).id;
    }
    std::string textOf(int64_t id) { return DocumentFiles(*seat).text(id); }
    /// The incoming documents the text search finds for `words`.
    std::vector<int64_t> incomingFound(const std::string& words) {
        std::vector<int64_t> numbers;
        for (const SearchHit& hit : searchDocuments(*seat, parseSearchQuery(words), SearchOrder::Newest, 10))
            if (hit.incoming)
                numbers.push_back(hit.number);
        return numbers;
    }
};

TEST_F(FileTextReaderTest, ReadsTextLayersAndRecognisesScansInTheBackground) {
    int64_t layered =
        add("письмо.pdf", pdf(QStringLiteral("Входящее письмо о поставке бумаги")), FileTextState::Pending);
    int64_t scan = add("скан.png", png(scannedPage({QStringLiteral("Счёт на оплату"), QStringLiteral("услуг связи")})),
                       FileTextState::Pending);
    int64_t scannedPdf =
        add("скан.pdf", pdf({}, scannedPage({QStringLiteral("Приказ о проведении проверки")})), FileTextState::Pending);
    int64_t sheet = add("опись.xlsx", "PK", FileTextState::None);
    // Other forms of the words on the files, and none of them in the document's own text.
    const std::vector<std::string> otherForms = {"поставки бумага", "счета связь", "приказа проверка"};
    for (const std::string& words : otherForms)
        ASSERT_THAT(incomingFound(words), ::testing::IsEmpty()) << words;

    startProgram();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return databaseInteger("SELECT count(*) FROM doc_file WHERE text_state = 'pending'") == 0; }, 60000));
    EXPECT_TRUE(boxes.errors().empty());

    EXPECT_THAT(textOf(layered), HasSubstr("Входящее письмо о поставке бумаги"));
    EXPECT_THAT(textOf(scan), AllOf(HasSubstr("Счёт"), HasSubstr("оплату"), HasSubstr("связи")));
    EXPECT_THAT(textOf(scannedPdf), AllOf(HasSubstr("Приказ"), HasSubstr("проверки")));
    EXPECT_EQ(textOf(sheet), "");
    DocumentFiles files(*seat);
    for (int64_t id : {layered, scan, scannedPdf}) {
        EXPECT_EQ(files.file(id).textState, FileTextState::Done);
        EXPECT_EQ(files.file(id).pages, 1);
    }
    EXPECT_EQ(files.file(sheet).textState, FileTextState::None);
    for (const std::string& words : otherForms)
        EXPECT_THAT(incomingFound(words), ::testing::ElementsAre(kMixed)) << words;
}

} // namespace
} // namespace docreg::test
