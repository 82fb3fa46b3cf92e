// The reference lists window.
#include "Unit2.h"

#include "FormFont.h"
#include "FormLayout.h"

namespace docreg {

TSpravForm* SpravForm = nullptr;

namespace {

const QSize kClientSize(611, 418);

} // namespace

TSpravForm::TSpravForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SpravForm"));
    setWindowTitle(QStringLiteral("Справочники"));
    setFont(formFont());
    resize(kClientSize);
    fixWindowFrame(this);
    centreOnScreen(this);
}

} // namespace docreg
