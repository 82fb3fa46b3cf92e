// The pages of a stored file as pictures: a PDF's pages drawn by Qt PDF, an image's frames (a TIFF of several
// pages) read by Qt's image readers. Safe on any thread.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace docreg {

/// The card's preview: this many first pages, each scaled to fit this box.
inline constexpr int kPreviewPages = 2;
inline const QSize kPreviewBox(220, 300);

/// Whether the file is one whose pages the program draws and reads text from, by its name.
bool hasPages(const QString& fileName);

/// How many pages the file on disk has; nothing for a file without pages or one that cannot be read.
std::optional<int> pageCount(const QString& path, const QString& fileName);

/// Up to `pages` first pages, each scaled to fit `box`; none for a file without pages.
std::vector<QImage> firstPages(const QString& path, const QString& fileName, int pages, QSize box);

/// Page `page` (from 0) at `dotsPerInch`, for text recognition; a null image past the last page.
QImage pageImage(const QString& path, const QString& fileName, int page, int dotsPerInch);

/// The text layer of a PDF's page; empty for a scanned page or another kind of file.
QString pageText(const QString& path, const QString& fileName, int page);

} // namespace docreg
