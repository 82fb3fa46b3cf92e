// The windows' font.
#include "ui/FormFont.h"

namespace docreg {

namespace {

const int kPixelSize = 11;

} // namespace

QFont formFont() {
    QFont font(QStringLiteral("Liberation Sans Narrow"));
    font.setPixelSize(kPixelSize);
    return font;
}

} // namespace docreg
