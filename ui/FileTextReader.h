// The text of the documents' files read for the search in the background: a PDF's text layer, and for scans the
// text Tesseract recognises, one page at a time.
#pragma once

#include <QObject>

#include <memory>

class QTimer;

namespace docreg {

class FileWorker;
class TDM;

/// One per desk. Takes the oldest file whose text is not read yet (of any desk), reads it page by page on a thread
/// of its own, keeps the text in the file's row and goes on to the next; with none left it looks again every few
/// seconds. A file that cannot be read keeps no text and is not tried again.
class FileTextReader : public QObject {
    Q_OBJECT
public:
    /// Starts reading at once; `dm` outlives the reader.
    FileTextReader(TDM& dm, QObject* parent);
    ~FileTextReader() override;

    /// Whether a file is being read now.
    bool reading() const;

private:
    void readNext();

    TDM& dm_;
    std::unique_ptr<FileWorker> worker_;
    QTimer* idle_;
};

} // namespace docreg
