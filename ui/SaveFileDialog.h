// The program's "save as" dialog, behind one seam so that tests name the file in place of a modal window.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace docreg {

class SaveFileDialog {
public:
    struct Request {
        QString caption;
        QString suggestedFile; ///< a name, or a path
        QStringList filters;   ///< "Книга Excel (*.xlsx)" and so on; the first is chosen at first
    };
    struct Answer {
        QString file;   ///< empty when the user cancelled
        QString filter; ///< the filter chosen, one of the request's
    };
    /// Answers in place of the user; the dialog is then never shown.
    using Answerer = std::function<Answer(const Request&)>;

    /// Asks for a file to save to. The file has the chosen filter's extension, added when the user left it out; a
    /// name typed with the extension of another filter on offer chooses that filter instead.
    static Answer ask(QWidget* parent, const Request& request);

    /// Every dialog from now on goes to `answerer`; an empty one shows dialogs on the screen again.
    static void setAnswerer(Answerer answerer);
};

} // namespace docreg
