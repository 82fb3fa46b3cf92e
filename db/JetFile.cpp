// The old format's file signature.
#include "db/JetFile.h"

#include <fstream>
#include <string_view>

namespace docreg {

// Tests a file's opening bytes for a Jet or ACE signature, and uses that test to give a refused
// database file a more exact error. The file is read only when the error is of a kind that such a
// file can cause.
bool isJetDatabaseFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char header[20] = {};
    in.read(header, sizeof header);
    // A file that cannot be opened or is shorter than 20 bytes ends here.
    if (in.gcount() < static_cast<std::streamsize>(sizeof header))
        return false;
    // The 15 characters compared are bytes 4 to 18.
    std::string_view signature(header + 4, 15);
    return signature == "Standard Jet DB" || signature == "Standard ACE DB";
}

DatabaseError recogniseJetFile(const DatabaseError& error) {
    bool refusedFile =
        error.kind() == DatabaseErrorKind::ReadOnly || (error.kind() == DatabaseErrorKind::NotADatabase &&
                                                        error.notADatabaseReason() == NotADatabaseReason::OtherContent);
    if (refusedFile && isJetDatabaseFile(error.path()))
        return DatabaseError::notADatabase(error.path(), NotADatabaseReason::JetFile, error.what());
    return error;
}

} // namespace docreg
