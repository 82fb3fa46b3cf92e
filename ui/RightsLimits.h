// The main window's actions limited to what the user's role allows, as the data sources limit their own controls.
#pragma once

namespace docreg {

class TForm1;
class TDM;

/// Disables the buttons that give and take assignments where the data module's sources of assignments allow no
/// change, and "Нумерация…" where the role may not set the numbering rules, each with a tool tip saying why. Runs once
/// the data module has read the rights (TDM::DataModuleCreate).
void limitActionsToRights(TForm1& form, TDM& dm);

} // namespace docreg
