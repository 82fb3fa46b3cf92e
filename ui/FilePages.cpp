// Drawing and reading the pages of PDFs and images.
#include "ui/FilePages.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>

namespace docreg {
namespace {

/// A PDF's page is drawn onto transparency; shown and recognised, it wants the white of the paper.
QImage onPaper(const QImage& page) {
    // The format has no alpha channel, and a new QImage starts with undefined pixels, so the white
    // must be laid down before the page is drawn.
    QImage paper(page.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    // The painter is a temporary and ends with this statement, before the image is returned.
    QPainter(&paper).drawImage(0, 0, page);
    return paper;
}

bool isPdf(const QString& fileName) {
    // Goes by the part after the last dot in any case, so "scan.PDF" counts; the content is not
    // looked at.
    return QFileInfo(fileName).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
}

bool isImage(const QString& fileName) {
    // Qt lists its formats in lower case, hence the conversion before the lookup.
    QByteArray suffix = QFileInfo(fileName).suffix().toLower().toLatin1();
    return !suffix.isEmpty() && QImageReader::supportedImageFormats().contains(suffix);
}

QImage imageFrame(const QString& path, int frame) {
    QImageReader reader(path);
    // An image saved under another image type's suffix is still read.
    reader.setDecideFormatFromContent(true);
    // Frame 0 is read without a jump, because image formats holding a single picture may not
    // support jumping.
    if (frame > 0 && !reader.jumpToImage(frame))
        return {};
    return reader.read();
}

} // namespace

bool hasPages(const QString& fileName) {
    return isPdf(fileName) || isImage(fileName);
}

std::optional<int> pageCount(const QString& path, const QString& fileName) {
    if (isPdf(fileName)) {
        QPdfDocument document;
        if (document.load(path) != QPdfDocument::Error::None)
            return std::nullopt;
        return document.pageCount();
    }
    if (isImage(fileName)) {
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        if (!reader.canRead())
            return std::nullopt;
        // Qt gives 0 for formats that cannot tell their count; a readable image has at least one
        // page.
        return std::max(1, reader.imageCount());
    }
    return std::nullopt;
}

std::vector<QImage> firstPages(const QString& path, const QString& fileName, int pages, QSize box) {
    std::vector<QImage> images;
    if (isPdf(fileName)) {
        QPdfDocument document;
        if (document.load(path) != QPdfDocument::Error::None)
            return images;
        for (int page = 0; page < std::min(pages, document.pageCount()); ++page) {
            // The page is rendered at its final size: 595 by 842 points in a box of 220 by 300
            // gives 211 by 300. A page smaller than the box is enlarged to it.
            QSize size = document.pagePointSize(page).toSize().scaled(box, Qt::KeepAspectRatio);
            images.push_back(onPaper(document.render(page, size)));
        }
        return images;
    }
    if (!isImage(fileName))
        return images;
    for (int frame = 0; frame < pages; ++frame) {
        QImage image = imageFrame(path, frame);
        // The frames are not counted beforehand; the first that cannot be read ends the list, and
        // those before it are kept.
        if (image.isNull())
            break;
        images.push_back(image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    return images;
}

QImage pageImage(const QString& path, const QString& fileName, int page, int dotsPerInch) {
    if (isPdf(fileName)) {
        QPdfDocument document;
        if (document.load(path) != QPdfDocument::Error::None || page >= document.pageCount())
            return {};
        QSizeF points = document.pagePointSize(page);
        // A point is 1/72 inch, so 595 by 842 points at 300 dots per inch make 2479 by 3508
        // pixels.
        QSize pixels = (points * dotsPerInch / 72.0).toSize();
        return onPaper(document.render(page, pixels));
    }
    // An image frame comes in its own pixels, and `dotsPerInch` plays no part.
    return isImage(fileName) ? imageFrame(path, page) : QImage();
}

QString pageText(const QString& path, const QString& fileName, int page) {
    if (!isPdf(fileName))
        return {};
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None || page >= document.pageCount())
        return {};
    return document.getAllText(page).text();
}

} // namespace docreg
