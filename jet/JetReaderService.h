// The reader process's side of a guarded Jet read: the file opened through libmdb, its tables answered over a socket.
#pragma once

#include <string>

namespace docreg {

/// Opens the Jet `file` (Jet 3 text in `jet3Encoding`) and sends its catalog on `channel`, then answers each request
/// for a table's rows until the other side closes it. An error it can word is sent as a Failure frame. Returns the
/// process's exit code: 0 when the other side ended the talk, 1 after a failure.
int serveJetFile(const std::string& file, const std::string& jet3Encoding, int channel);

} // namespace docreg
