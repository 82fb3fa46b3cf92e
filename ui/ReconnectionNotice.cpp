// The check after every action: has the connection come back, and if so, catch up and say so.
#include "ui/ReconnectionNotice.h"

#include "store/Unit3.h"
#include "ui/ErrorGuard.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QGuiApplication>

namespace docreg {

const char* const kConnectionBackText = "Связь с сервером базы данных восстановлена. Окна снова показывают то, что "
                                        "сейчас в базе; введённое вами не потеряно.";

void watchReconnections(TDM* dm) {
    if (!dm)
        return setAfterEachAction({});
    setAfterEachAction([dm] {
        if (!dm->catchUpAfterReconnection())
            return;
        MessageBox::Request request{QMessageBox::Information, QGuiApplication::applicationDisplayName(),
                                    QString::fromUtf8(kConnectionBackText), QMessageBox::Ok};
        MessageBox::show(QApplication::activeWindow(), request, QMessageBox::Ok);
    });
}

} // namespace docreg
