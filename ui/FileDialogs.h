// The questions the files tab asks and the desktop program it opens a file with, behind one seam so that tests
// answer in place of a modal window.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace docreg {

class FileDialogs {
public:
    /// The files chosen to add (several at once); empty when the user cancelled.
    static QStringList chooseFilesToAdd(QWidget* parent);
    /// A new name for a file called `current`; nothing when the user cancelled.
    static std::optional<QString> askNewName(QWidget* parent, const QString& current);
    /// Opens the file on disk with the desktop's program for its type.
    static void openWithDesktop(const QString& path);

    /// From now on each goes to its replacement; an empty one asks the user (or the desktop) again.
    static void setFilesAnswerer(std::function<QStringList()> answerer);
    static void setNameAnswerer(std::function<std::optional<QString>(const QString& current)> answerer);
    static void setOpener(std::function<void(const QString& path)> opener);
};

} // namespace docreg
