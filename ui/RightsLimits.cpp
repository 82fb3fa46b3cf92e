// Disabling the assignment buttons of both registers for a role that may not change documents, and the numbering
// rules' menu item for one that may not set them.
#include "ui/RightsLimits.h"

#include "store/Unit3.h"
#include "ui/DocumentMenu.h"
#include "ui/Unit1.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace docreg {

void limitActionsToRights(TForm1& form, TDM& dm) {
    const std::pair<QPushButton*, const DataSource*> buttons[] = {
        {form.Button1, &dm.DataSourceVhodMakers},
        {form.Button2, &dm.DataSourceVhodMakers},
        {form.Button3, &dm.DataSourceVihodMakers},
        {form.Button4, &dm.DataSourceVihodMakers},
    };
    for (const auto& [button, source] : buttons) {
        if (source->allowedChanges() != DataSource::Changes::None)
            continue;
        button->setEnabled(false);
        button->setToolTip(QString::fromStdString(source->limitReason()));
    }
    if (!dm.rights().changeNumbering) {
        QAction* numbering = form.documentMenu->numberingAction;
        numbering->setEnabled(false);
        QString role = dm.rights().changeDocuments ? QStringLiteral("«Регистратор»") : QStringLiteral("«Читатель»");
        numbering->setToolTip(QStringLiteral("Ваша роль на сервере — %1: правила нумерации меняет только "
                                             "администратор.")
                                  .arg(role));
        form.documentMenu->menu->setToolTipsVisible(true);
    }
}

} // namespace docreg
