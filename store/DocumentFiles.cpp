// Adding, reading and changing the documents' files over the file tables.
#include "store/DocumentFiles.h"

#include "db/DatabaseError.h"
#include "db/DateTime.h"
#include "db/Text.h"
#include "store/FileRefusal.h"
#include "store/FileSchema.h"
#include "store/Sha256.h"

namespace docreg {
namespace {

// Keeps each file as one row of the file table and its content as numbered chunks. Adding writes
// the row, then the chunks, then the size and SHA-256, all in one transaction; a row without a
// hash is unfinished, and the listing queries leave it out. Reading walks the chunks in order and
// checks them against the stored size and hash. Adding and removing also touch the document's own
// row or the database's write lock, because another desk may be saving that document.
const std::string kFiles = kFileTable;
const std::string kChunks = kFileChunkTable;
// select() reads these columns by position, 0 to 9, so a change of order here must be made there
// too. The text ends with the FROM clause, ready for a WHERE.
const std::string kColumns =
    "id, register_name, document, name, size, sha256, pages, added_at, added_by, text_state FROM " + kFiles;

// These words are stored in text_state and read back by stateOf; the query in nextPendingText
// spells 'pending' itself, so the three must change together.
const char* stateName(FileTextState state) {
    switch (state) {
    case FileTextState::Pending:
        return "pending";
    case FileTextState::Done:
        return "done";
    case FileTextState::None:
        return "none";
    }
    return "pending";
}

// An unknown word counts as pending.
FileTextState stateOf(std::string_view name) {
    return name == "done" ? FileTextState::Done : name == "none" ? FileTextState::None : FileTextState::Pending;
}

// The trimmed form is what gets stored, and a name of blanks alone is refused.
std::string requiredName(const std::string& name) {
    std::string trimmed(trim(name));
    if (trimmed.empty())
        throw FileRefusal(FileRefusalKind::BadName, "A file needs a name");
    return trimmed;
}

FileRefusal noFile(int64_t id) {
    return FileRefusal(FileRefusalKind::NoFile, "There is no file " + std::to_string(id));
}

FileRefusal documentBusy(const StoredFile& stored) {
    return FileRefusal(FileRefusalKind::DocumentBusy,
                       "The document " + std::to_string(stored.document.number) + " is being saved at another desk",
                       stored.name);
}

/// How long a removal on a file database waits for the database's write lock: another desk's ordinary statement
/// ends well within it, and a lock held longer is a save under way.
const std::chrono::milliseconds kRemovalLockWait(200);

/// Runs `change` as a transaction of its own, begun by `begin`.
template <typename Change, typename Begin>
auto inTransaction(Connection& connection, Change change, Begin begin) {
    // Begun outside the try: when the begin itself fails, there is no transaction of this
    // function's to roll back.
    begin();
    try {
        // A void change has no result to hold across the commit, so it needs a branch of its own.
        if constexpr (std::is_void_v<decltype(change())>) {
            change();
            connection.commit();
        } else {
            // The result is held until the commit succeeds, so a caller never receives one from
            // work that was rolled back.
            auto result = change();
            connection.commit();
            return result;
        }
    } catch (...) {
        connection.rollback();
        throw;
    }
}

template <typename Change>
auto inTransaction(Connection& connection, Change change) {
    return inTransaction(connection, change, [&] { connection.beginTransaction(); });
}

/// A file database has one write lock, which a desk saving a document holds until its save ends: taken with a
/// short wait, a lock still held is refused as the server refuses a document's row being saved.
void beginUnlessSaving(Connection& connection, const StoredFile& stored) {
    try {
        connection.beginTransactionWaitingAtMost(kRemovalLockWait);
    } catch (const DatabaseError& error) {
        if (error.kind() == DatabaseErrorKind::Failure)
            throw documentBusy(stored);
        throw;
    }
}

/// Fills `buffer` from the stream up to its capacity or the stream's end; how many bytes it holds.
size_t readChunk(std::istream& content, std::string& buffer) {
    // Back to full length each time, since the previous call may have cut the buffer short and the
    // caller may have moved its content away.
    buffer.resize(kFileChunkBytes);
    size_t filled = 0;
    // One read may bring less than asked; at the end of the stream it also sets the fail state,
    // which ends the loop after gcount has added the last bytes.
    while (filled < buffer.size() && content) {
        content.read(buffer.data() + filled, static_cast<std::streamsize>(buffer.size() - filled));
        filled += static_cast<size_t>(content.gcount());
    }
    // Reaching the end sets eof and fail but not bad. Without this check a broken read would look
    // like a short file and be stored as complete.
    if (content.bad())
        throw std::runtime_error("The file could not be read to its end");
    buffer.resize(filled);
    return filled;
}

} // namespace

// The result is pasted into SQL as a table name, in remove for one, so only these two names may
// pass. Folding first lets "VHOD" through as "vhod".
std::string fileRegisterName(std::string_view registerName) {
    std::string name = foldCase(registerName);
    if (name != "vhod" && name != "vihod")
        throw DatabaseError("There is no register " + std::string(registerName) + " to keep files in");
    return name;
}

// Keeps a reference, so the connection must outlive this object.
DocumentFiles::DocumentFiles(Connection& connection, int64_t sizeLimit)
    : connection_(connection), sizeLimit_(sizeLimit) {}

StoredFile DocumentFiles::add(const DocumentRef& document, const NewFile& file, std::istream& content) {
    const std::string registerName = fileRegisterName(document.registerName);
    const std::string name = requiredName(file.name);
    auto tooLarge = [&] {
        return FileRefusal(FileRefusalKind::TooLarge,
                           "The file " + name + " is larger than " + std::to_string(sizeLimit_) + " bytes", name,
                           sizeLimit_);
    };
    // An announced size spares reading content that is bound to be refused. It is optional and not
    // relied on: the loop below counts the real bytes.
    if (file.size && *file.size > sizeLimit_)
        throw tooLarge();
    // Finds a finished file of the same document with this hash. The row being added does not
    // match itself, because its own hash is still null when this runs inside the transaction.
    auto sameContent = [&](const std::string& sha256) {
        auto rows =
            connection_.query("SELECT name FROM " + kFiles + " WHERE register_name = ? AND document = ? AND sha256 = ?",
                              {Value::text(registerName), Value::integer(document.number), Value::text(sha256)});
        if (rows->next())
            throw FileRefusal(FileRefusalKind::AlreadyAttached,
                              "The document holds this file already, as " + std::string(rows->textAt(0)),
                              std::string(rows->textAt(0)));
    };
    // Declared outside the try so that the handler can tell how far the add came: empty means it
    // failed before the content was hashed.
    std::string sha256;
    try {
        return inTransaction(connection_, [&] {
            std::string addedAt = DateTime::now().toIsoString();
            // The row goes in first because the chunks need its id. Its size is 0 and its hash
            // null until the whole content has been read.
            connection_.execute("INSERT INTO " + kFiles +
                                    " (register_name, document, name, size, pages, added_at, added_by, text_state)"
                                    " VALUES (?, ?, ?, 0, ?, ?, ?, ?)",
                                {Value::text(registerName), Value::integer(document.number), Value::text(name),
                                 file.pages ? Value::integer(*file.pages) : Value(), Value::text(addedAt),
                                 Value::text(file.addedBy), Value::text(stateName(file.textState))});
            StoredFile stored{connection_.lastInsertId(kFiles),
                              {registerName, document.number},
                              name,
                              0,
                              {},
                              file.pages,
                              addedAt,
                              file.addedBy,
                              file.textState};
            Sha256 hash;
            std::string chunk;
            // Empty content runs no pass: the file is stored with size 0, no chunks and the hash
            // of no bytes.
            for (int64_t seq = 0; readChunk(content, chunk) > 0; ++seq) {
                // Checked before the chunk is written. With a limit of 1000, a total of exactly
                // 1000 passes and 1001 throws, and the rollback takes back the row and the chunks
                // already written.
                stored.size += static_cast<int64_t>(chunk.size());
                if (stored.size > sizeLimit_)
                    throw tooLarge();
                // Must come before the insert, which moves the chunk's bytes away.
                hash.add(chunk);
                connection_.execute("INSERT INTO " + kChunks + " (file_id, seq, data) VALUES (?, ?, ?)",
                                    {Value::integer(stored.id), Value::integer(seq), Value::blob(std::move(chunk))});
                // A moved-from string has no specified content, so a fresh one takes its place.
                chunk = std::string();
            }
            stored.sha256 = sha256 = hash.hexDigest();
            sameContent(stored.sha256);
            // Setting the hash is what makes the file count as finished; other desks see it once
            // the transaction commits.
            connection_.execute("UPDATE " + kFiles + " SET size = ?, sha256 = ? WHERE id = ?",
                                {Value::integer(stored.size), Value::text(stored.sha256), Value::integer(stored.id)});
            // Last, so that a save of the document at another desk waits for this add only a moment.
            if (!connection_.lockRow(registerName, "number", Value::integer(document.number)))
                throw FileRefusal(FileRefusalKind::NoDocument,
                                  "There is no document " + std::to_string(document.number) + " in " + registerName);
            return stored;
        });
    } catch (const DatabaseError&) {
        // Another desk added the same content at the same moment: its file won the unique key.
        if (!sha256.empty())
            sameContent(sha256);
        // Reached when no twin was found, so the database's own error goes on to the caller.
        throw;
    }
}

// `where` is pasted in after an AND and ends the statement. It may carry ORDER BY and LIMIT, but a
// bare OR would get round the check for finished files; values belong in `parameters`.
std::vector<StoredFile> DocumentFiles::select(const std::string& where, const std::vector<Value>& parameters) {
    std::vector<StoredFile> files;
    auto rows = connection_.query("SELECT " + kColumns + " WHERE sha256 IS NOT NULL AND " + where, parameters);
    while (rows->next()) {
        StoredFile file;
        file.id = rows->integerAt(0);
        file.document = {std::string(rows->textAt(1)), rows->integerAt(2)};
        file.name = rows->textAt(3);
        file.size = rows->integerAt(4);
        file.sha256 = rows->textAt(5);
        // A null page count leaves `pages` empty, which keeps "unknown" apart from 0.
        if (!rows->isNull(6))
            file.pages = static_cast<int>(rows->integerAt(6));
        file.addedAt = rows->textAt(7);
        file.addedBy = rows->textAt(8);
        file.textState = stateOf(rows->textAt(9));
        files.push_back(std::move(file));
    }
    return files;
}

std::vector<StoredFile> DocumentFiles::list(const DocumentRef& document) {
    return select("register_name = ? AND document = ? ORDER BY id",
                  {Value::text(fileRegisterName(document.registerName)), Value::integer(document.number)});
}

// A row whose hash is not set yet is reported as no file.
StoredFile DocumentFiles::file(int64_t id) {
    std::vector<StoredFile> files = select("id = ?", {Value::integer(id)});
    if (files.empty())
        throw noFile(id);
    return files.front();
}

// `write` receives the bytes before the final check can judge them, so a caller must discard what
// it has written when this throws.
void DocumentFiles::read(int64_t id, const std::function<void(std::string_view)>& write) {
    StoredFile stored = file(id);
    Sha256 hash;
    int64_t size = 0;
    // One chunk per statement: however large the file, one chunk is in memory at a time.
    for (int64_t seq = 0;; ++seq) {
        auto rows = connection_.query("SELECT data FROM " + kChunks + " WHERE file_id = ? AND seq = ?",
                                      {Value::integer(id), Value::integer(seq)});
        // The first missing number ends the content. With chunks 0, 1 and 3 the walk stops at 2,
        // and the size comparison below reports the gap.
        if (!rows->next())
            break;
        std::string_view bytes = rows->textAt(0);
        size += static_cast<int64_t>(bytes.size());
        hash.add(bytes);
        write(bytes);
    }
    if (size != stored.size || hash.hexDigest() != stored.sha256)
        throw FileRefusal(FileRefusalKind::Damaged,
                          "The file " + stored.name + " read back differs from what was stored (" +
                              std::to_string(size) + " of " + std::to_string(stored.size) + " bytes)",
                          stored.name);
}

void DocumentFiles::rename(int64_t id, const std::string& name) {
    std::string newName = requiredName(name);
    inTransaction(connection_, [&] {
        // No row changed means the id is unknown or its file is unfinished; either is refused as
        // no file.
        if (connection_.execute("UPDATE " + kFiles + " SET name = ? WHERE id = ? AND sha256 IS NOT NULL",
                                {Value::text(newName), Value::integer(id)}) == 0)
            throw noFile(id);
    });
}

// Both engines end in the same delete but notice a save under way differently: SQLite by its
// single write lock, PostgreSQL by the lock on the document's row.
void DocumentFiles::remove(int64_t id) {
    auto removal = [&] {
        if (connection_.execute("DELETE FROM " + kFiles + " WHERE id = ?", {Value::integer(id)}) == 0)
            throw noFile(id);
    };
    if (connection_.dialect() == SqlDialect::Sqlite) {
        // Read before the transaction begins, because a refusal for a held lock needs the
        // document's number and the file's name. Should the file vanish in between, the delete
        // changes no row and reports it.
        StoredFile stored = file(id);
        inTransaction(connection_, removal, [&] { beginUnlessSaving(connection_, stored); });
        return;
    }
    inTransaction(connection_, [&] {
        // A desk saving the document holds its row until its save ends.
        StoredFile stored = file(id);
        std::string registerName = fileRegisterName(stored.document.registerName);
        // SKIP LOCKED returns at once with no row where a plain FOR UPDATE would wait for the
        // other desk's save. A row that is returned stays locked until this transaction ends, so
        // no save can start on it during the removal.
        auto free = connection_.query("SELECT number FROM " + registerName + " WHERE number = ? FOR UPDATE SKIP LOCKED",
                                      {Value::integer(stored.document.number)});
        if (!free->next()) {
            // No row above means either locked or absent. A plain count is not held up by row
            // locks: 1 means the document is being saved, 0 means it is gone and its file may
            // still be removed.
            auto held = connection_.query("SELECT count(*) FROM " + registerName + " WHERE number = ?",
                                          {Value::integer(stored.document.number)});
            if (held->next() && held->integerAt(0) > 0)
                throw documentBusy(stored);
        }
        removal();
    });
}

// Documents without finished files get no entry in the map, so a caller must take a missing number
// as zero.
std::map<int64_t, int64_t> DocumentFiles::fileCounts(std::string_view registerName,
                                                     const std::vector<int64_t>& documents) {
    std::map<int64_t, int64_t> counts;
    // Without documents the list would be `IN ()`, which PostgreSQL rejects as a syntax error.
    if (documents.empty())
        return counts;
    std::vector<Value> parameters{Value::text(fileRegisterName(registerName))};
    std::string marks;
    for (int64_t document : documents) {
        // Three documents give "?, ?, ?". The values follow in the same order after the register
        // name, which fills the first mark of the query.
        marks += marks.empty() ? "?" : ", ?";
        parameters.push_back(Value::integer(document));
    }
    auto rows = connection_.query("SELECT document, count(*) FROM " + kFiles +
                                      " WHERE register_name = ? AND sha256 IS NOT NULL AND document IN (" + marks +
                                      ") GROUP BY document",
                                  parameters);
    while (rows->next())
        counts[rows->integerAt(0)] = rows->integerAt(1);
    return counts;
}

// Empty `pages` is passed as null, and coalesce then keeps the stored count. An unknown id changes
// nothing and raises no error, unlike rename and remove.
void DocumentFiles::setText(int64_t id, const std::string& text, FileTextState state, std::optional<int> pages) {
    connection_.execute("UPDATE " + kFiles +
                            " SET content_text = ?, text_state = ?, pages = coalesce(?, pages) WHERE id = ?",
                        {Value::text(text), Value::text(stateName(state)), pages ? Value::integer(*pages) : Value(),
                         Value::integer(id)});
}

// Looks the row up by id alone, without the check for a finished file that select() applies.
std::string DocumentFiles::text(int64_t id) {
    auto rows = connection_.query("SELECT content_text FROM " + kFiles + " WHERE id = ?", {Value::integer(id)});
    if (!rows->next())
        throw noFile(id);
    return std::string(rows->textAt(0));
}

// Takes the lowest id first. Nothing marks the file as taken, so the same one comes back until
// setText gives it a state other than pending.
std::optional<StoredFile> DocumentFiles::nextPendingText() {
    std::vector<StoredFile> files = select("text_state = 'pending' ORDER BY id LIMIT 1", {});
    if (files.empty())
        return std::nullopt;
    return files.front();
}

} // namespace docreg
