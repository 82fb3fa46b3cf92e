// The file dialog, the name question and the desktop's opener, or the installed replacements.
#include "ui/FileDialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QUrl>

namespace docreg {
namespace {

// Asks the user for files or a new name and opens files on the desktop, unless a replacement is
// installed for that step. Each replacement lives in a function-local static, created empty at
// first use and shared by the whole process, and the setters assign to it through the returned
// reference. An empty function tests false, so setting one brings the real dialog or desktop back.
std::function<QStringList()>& filesAnswerer() {
    static std::function<QStringList()> instance;
    return instance;
}

std::function<std::optional<QString>(const QString&)>& nameAnswerer() {
    static std::function<std::optional<QString>(const QString&)> instance;
    return instance;
}

std::function<void(const QString&)>& opener() {
    static std::function<void(const QString&)> instance;
    return instance;
}

} // namespace

QStringList FileDialogs::chooseFilesToAdd(QWidget* parent) {
    if (filesAnswerer())
        return filesAnswerer()();
    return QFileDialog::getOpenFileNames(parent, QStringLiteral("Добавить файлы"), QString(),
                                         QStringLiteral("Все файлы (*);;PDF (*.pdf);;Изображения (*.png *.jpg "
                                                        "*.jpeg *.tif *.tiff)"));
}

std::optional<QString> FileDialogs::askNewName(QWidget* parent, const QString& current) {
    if (nameAnswerer())
        return nameAnswerer()(current);
    bool ok = false;
    QString name = QInputDialog::getText(parent, QStringLiteral("Переименовать"), QStringLiteral("Новое имя файла:"),
                                         QLineEdit::Normal, current, &ok);
    // The flag tells cancelling apart from confirming an empty name; the empty name is returned as
    // it is, for the caller to judge.
    if (!ok)
        return std::nullopt;
    return name;
}

void FileDialogs::openWithDesktop(const QString& path) {
    if (opener()) {
        opener()(path);
        return;
    }
    // fromLocalFile() keeps characters such as # and % in the path from being read as parts of a
    // URL. A refusal by the desktop becomes an exception, since the method returns nothing.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw std::runtime_error("Не удалось открыть файл: на компьютере нет программы для файлов этого типа.");
}

void FileDialogs::setFilesAnswerer(std::function<QStringList()> answerer) {
    filesAnswerer() = std::move(answerer);
}

void FileDialogs::setNameAnswerer(std::function<std::optional<QString>(const QString&)> answerer) {
    nameAnswerer() = std::move(answerer);
}

void FileDialogs::setOpener(std::function<void(const QString&)> replacement) {
    opener() = std::move(replacement);
}

} // namespace docreg
