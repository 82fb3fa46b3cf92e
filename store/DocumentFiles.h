// The files of the registers' documents: added, listed, read back, renamed and removed, each change in one
// transaction, the content streamed chunk by chunk so that no file is ever held whole in memory.
#pragma once

#include "db/Connection.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace docreg {

/// A document of a register: "vhod" or "vihod" (any case) and its `number`.
struct DocumentRef {
    std::string registerName;
    int64_t number = 0;
};

/// Where a file's text for the search stands.
enum class FileTextState {
    Pending, ///< not read yet
    Done,    ///< content_text holds what was read (possibly nothing)
    None,    ///< a kind of file the program reads no text from
};

struct StoredFile {
    int64_t id = 0;
    DocumentRef document;
    std::string name;
    int64_t size = 0;
    std::string sha256;
    std::optional<int> pages;
    std::string addedAt; ///< ISO date and time, local to the desk that added it
    std::string addedBy;
    FileTextState textState = FileTextState::Pending;
};

/// What a new file comes with besides its bytes.
struct NewFile {
    NewFile(std::string name, std::string addedBy, std::optional<int64_t> size = {})
        : name(std::move(name)), addedBy(std::move(addedBy)), size(size) {}

    std::string name;
    std::string addedBy;
    /// The size when the caller knows it (a file on disk): a larger one is refused before anything is read.
    std::optional<int64_t> size;
    std::optional<int> pages;
    FileTextState textState = FileTextState::Pending;
};

inline constexpr int64_t kFileSizeLimit = 200LL * 1024 * 1024;
inline constexpr size_t kFileChunkBytes = 1024 * 1024;

/// Every refusal is a FileRefusal; what the engine refuses is a DatabaseError. The connection must not be inside
/// a transaction when a change starts: each change is a transaction of its own.
class DocumentFiles {
public:
    /// `sizeLimit`: the largest file taken, in bytes.
    explicit DocumentFiles(Connection& connection, int64_t sizeLimit = kFileSizeLimit);

    /// Stores the stream's bytes up to its end as a new file of `document`, all or nothing: a failure, a
    /// refusal or a killed process leaves no trace of it. Refused when the document is not in its register, when
    /// the stream holds more than the limit, or when the document holds the same content already.
    StoredFile add(const DocumentRef& document, const NewFile& file, std::istream& content);
    /// The document's files in the order they were added.
    std::vector<StoredFile> list(const DocumentRef& document);
    StoredFile file(int64_t id);
    /// Hands the content to `write` chunk by chunk and checks it against its size and checksum at the end: a
    /// content that differs is refused as Damaged once every chunk was handed on.
    void read(int64_t id, const std::function<void(std::string_view)>& write);
    void rename(int64_t id, const std::string& name);
    /// Refused as DocumentBusy while another desk is saving the file's document: on a server while it holds the
    /// document's row, on a file database while it holds the database's write lock (after a wait of a fifth of a
    /// second that lets another desk's ordinary statement end).
    void remove(int64_t id);

    /// How many files each of the register's `documents` holds, read in one query; a document without files is
    /// absent.
    std::map<int64_t, int64_t> fileCounts(std::string_view registerName, const std::vector<int64_t>& documents);
    /// Keeps the text read from the file for the search; the file may have been removed meanwhile.
    void setText(int64_t id, const std::string& text, FileTextState state, std::optional<int> pages);
    /// The text kept for the file; empty while not read.
    std::string text(int64_t id);
    /// The oldest file whose text is not read yet, if any.
    std::optional<StoredFile> nextPendingText();

private:
    std::vector<StoredFile> select(const std::string& where, const std::vector<Value>& parameters);

    Connection& connection_;
    int64_t sizeLimit_;
};

/// The register's name as the file rows keep it ("vhod", "vihod"); an error for any other.
std::string fileRegisterName(std::string_view registerName);

} // namespace docreg
