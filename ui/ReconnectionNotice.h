// Telling the clerk that the connection to the server is back, once the windows show the database again.
#pragma once

namespace docreg {

class TDM;

/// From now on, after every action: when the data module's connection was made again since the last action, the
/// data module catches up (TDM::catchUpAfterReconnection) and an information box says that the connection is back.
/// `dm` must outlive the program's actions; watchReconnections(nullptr) stops it.
void watchReconnections(TDM* dm);

/// The information box's words.
extern const char* const kConnectionBackText;

} // namespace docreg
