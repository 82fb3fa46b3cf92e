// The question before a new incoming document is saved that may repeat one registered already.
#pragma once

class QWidget;

namespace docreg {

class TDM;

/// From now on a new incoming document of `dm`, saved from any window, is first checked (store/DuplicateCheck.h);
/// where it may repeat one, the clerk is told which (its index, or its number, and date) and asked whether to save it
/// all the same. "Нет" leaves it unsaved, as typed. In either register a registration index typed on the card that
/// another document has is refused before the save. `window` is the question's parent.
void askBeforeSavingADuplicate(TDM& dm, QWidget* window);

} // namespace docreg
