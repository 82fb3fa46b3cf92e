// Copying the file tables row by row and chunk by chunk.
#include "store/FileTransfer.h"

#include "store/FileRefusal.h"
#include "store/FileSchema.h"
#include "store/Sha256.h"

#include <optional>
#include <string>
#include <vector>

namespace docreg {
namespace {

// Carries the files in two passes: all file rows are read into memory, then each is inserted and
// its chunks are streamed across while their size and hash are added up. The sums are compared
// with the row's own size and checksum once its last chunk is in. By then the target holds that
// file's rows, so undoing a failed copy rests on the caller rolling back.
const std::string kFiles = kFileTable;
const std::string kChunks = kFileChunkTable;
/// The columns copied, in this order; the integers travel as integers.
enum Column { Id, RegisterName, Document, Name, Size, Sha, Pages, AddedAt, AddedBy, ContentText, TextState, Count };
// Kept in the order of the enum, since the SELECT, the INSERT and the lookups such as `row[Sha]`
// all go by these positions.
const char* const kColumnNames[Count] = {"id",    "register_name", "document", "name",         "size",      "sha256",
                                         "pages", "added_at",      "added_by", "content_text", "text_state"};

bool isInteger(int column) {
    return column == Id || column == Document || column == Size || column == Pages;
}

std::string columnList() {
    std::string list;
    for (const char* name : kColumnNames)
        list += (list.empty() ? "" : ", ") + std::string(name);
    return list;
}

// NULL stays NULL, so an unknown page count does not turn into 0.
Value valueAt(ResultSet& rows, int column) {
    if (rows.isNull(column))
        return Value();
    return isInteger(column) ? Value::integer(rows.integerAt(column)) : Value::text(std::string(rows.textAt(column)));
}

} // namespace

int64_t copyDocumentFiles(Connection& source, Connection& target) {
    // The rows first, read whole: they are small, and the source's connection then serves the chunks.
    std::vector<std::vector<Value>> rows;
    {
        // Rows without a checksum are files still being added, so they are passed over together
        // with their chunks.
        auto read =
            source.query("SELECT " + columnList() + " FROM " + kFiles + " WHERE sha256 IS NOT NULL ORDER BY id");
        while (read->next()) {
            std::vector<Value> row;
            for (int column = 0; column < Count; ++column)
                row.push_back(valueAt(*read, column));
            rows.push_back(std::move(row));
        }
    }
    std::string marks;
    for (int column = 0; column < Count; ++column)
        marks += column ? ", ?" : "?";
    const std::string insert = "INSERT INTO " + kFiles + " (" + columnList() + ") VALUES (" + marks + ")";
    for (const std::vector<Value>& row : rows) {
        // The file's row goes in before its chunks, under the id it had in the source, so the
        // chunks' `file_id` needs no translation.
        target.execute(insert, row);
        const Value& id = row[Id];
        Sha256 hash;
        int64_t size = 0;
        // The first missing `seq` ends the file. A gap, say 0, 1, 3, stops after 1, and the size
        // check below then catches the shortfall.
        for (int64_t seq = 0;; ++seq) {
            auto chunk = source.query("SELECT data FROM " + kChunks + " WHERE file_id = ? AND seq = ?",
                                      {id, Value::integer(seq)});
            if (!chunk->next())
                break;
            std::string bytes(chunk->textAt(0));
            size += static_cast<int64_t>(bytes.size());
            hash.add(bytes);
            target.execute("INSERT INTO " + kChunks + " (file_id, seq, data) VALUES (?, ?, ?)",
                           {id, Value::integer(seq), Value::blob(std::move(bytes))});
        }
        if (size != row[Size].asInteger() || hash.hexDigest() != row[Sha].asText())
            throw FileRefusal(FileRefusalKind::Damaged,
                              "The file " + row[Name].asText() + " (id " + std::to_string(id.asInteger()) +
                                  ") differs from its checksum in the source; nothing was copied",
                              row[Name].asText());
    }
    // Taken from the source's counter, not the highest id copied, so ids of files deleted there
    // are not given out again.
    target.setCounterValue(kFiles, "id", source.counterValue(kFiles, "id"));
    return static_cast<int64_t>(rows.size());
}

} // namespace docreg
