// Disabling the assignment buttons of both registers for a role that may not change documents.
#include "ui/RightsLimits.h"

#include "store/Unit3.h"
#include "ui/Unit1.h"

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
}

} // namespace docreg
