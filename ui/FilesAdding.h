// Files on disk added to a document in the background, as the files tab and the register rows take them.
#pragma once

#include "store/DocumentFiles.h"

#include <QStringList>

#include <functional>

class QMimeData;

namespace docreg {

class FileWorker;

/// The local files a drop or a paste carries.
QStringList localFiles(const QMimeData& data);

/// Adds each file to `document` as a job of `worker`, with its pages counted and its text marked to be read where it
/// has pages. After each job `afterEach` runs (if given), then its failure shows in the error box. A path that is no
/// file is refused before any job starts.
void addFilesInBackground(FileWorker& worker, const DocumentRef& document, const QStringList& paths,
                          std::function<void()> afterEach);

} // namespace docreg
