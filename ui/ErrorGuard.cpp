// The error box and the guard around every handler.
#include "ui/ErrorGuard.h"

#include "dataset/SaveDeclined.h"
#include "ui/ErrorText.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QGuiApplication>

#include <exception>

namespace docreg {

// Runs handlers so that no exception leaves them, and shows failures in a modal box. guard passes
// the action to runShowingErrors, which keeps silent on SaveDeclined and words the rest, then runs
// the check held in afterEachAction the same way, after success and failure alike.
void showErrorBox(const QString& message) {
    MessageBox::Request request{QMessageBox::Critical, QGuiApplication::applicationDisplayName(), message,
                                QMessageBox::Ok};
    MessageBox::show(QApplication::activeWindow(), request, QMessageBox::Ok);
}

namespace {

std::function<void()>& afterEachAction() {
    static std::function<void()> check;
    return check;
}

bool runShowingErrors(const std::function<void()>& action) noexcept {
    try {
        action();
        return true;
    } catch (const SaveDeclined&) {
        // The clerk was asked and chose not to save: nothing more to say.
    } catch (const std::exception& error) {
        showErrorBox(errorText(error));
    } catch (...) {
        showErrorBox(QStringLiteral("An unknown error occurred."));
    }
    return false;
}

} // namespace

bool guard(const std::function<void()>& action) noexcept {
    // Shared by all calls: a guard called from within the check sees it set and skips the check,
    // which would otherwise call itself without end.
    static bool checking = false;
    bool ran = runShowingErrors(action);
    if (afterEachAction() && !checking) {
        checking = true;
        runShowingErrors(afterEachAction());
        checking = false;
    }
    // A check that fails shows its own box but does not alter this result.
    return ran;
}

void setAfterEachAction(std::function<void()> check) {
    afterEachAction() = std::move(check);
}

} // namespace docreg
