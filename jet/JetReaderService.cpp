// The reader process of a guarded Jet read: everything libmdb does with a file happens here, apart from the tool.
#include "jet/JetReaderService.h"

#include "db/DatabaseError.h"
#include "jet/JetFrames.h"
#include "jet/JetTableSource.h"

#include <cerrno>
#include <unistd.h>

namespace docreg {
namespace {

/// Reads exactly `size` bytes; false at the end of the talk.
bool readExactly(int fd, char* out, size_t size) {
    // Counts the bytes gathered so far, since one read on a socket may return fewer than asked
    // for: a 10-byte payload can arrive as 4 and then 6.
    size_t done = 0;
    while (done < size) {
        ssize_t got = ::read(fd, out + done, size - done);
        // A signal that interrupts the wait is not the end of the talk, so the read is tried
        // again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

/// The next request's table and columns; false when the tool has closed its side.
bool nextRequest(int channel, std::string& table, std::vector<std::string>& columns) {
    char header[kJetFrameHeader];
    // A close here is the normal way to finish: serveJetFile leaves its loop and returns 0.
    if (!readExactly(channel, header, sizeof header))
        return false;
    std::string payload(readLength(header + 1), '\0');
    // Once a header has arrived, its payload must follow; a close in between is an error, not a
    // normal end.
    if (header[0] != static_cast<char>(JetFrameType::Request) || !readExactly(channel, payload.data(), payload.size()))
        throw DatabaseError("The tool sent the reader a request it does not know");
    JetFrameReader request(payload, "The tool sent the reader a malformed request");
    table = request.string(payload.size());
    columns.resize(request.count(4));
    for (std::string& column : columns)
        column = request.string(payload.size());
    request.requireEnd();
    return true;
}

// Table descriptions come from what the source gathered when it opened the file, so no table's
// rows are read here.
void sendCatalog(JetTableSource& source, int channel) {
    JetFrameWriter catalog(JetFrameType::Catalog);
    catalog.addString(source.formatName());
    std::vector<std::string> tables = source.tableNames();
    catalog.addCount(tables.size());
    for (const std::string& table : tables) {
        catalog.addString(table);
        catalog.addInteger(source.rowCount(table));
        std::vector<ColumnInfo> columns = source.tableColumns(table);
        catalog.addCount(columns.size());
        for (const ColumnInfo& column : columns) {
            catalog.addString(column.name);
            catalog.addByte(static_cast<uint8_t>(column.kind));
            catalog.addInteger(column.size);
        }
    }
    catalog.send(channel);
}

/// Sends the rows of one table; false when the tool is gone.
bool sendRows(JetTableSource& source, const std::string& table, const std::vector<std::string>& columns, int channel) {
    std::vector<ColumnInfo> kinds = source.tableColumns(table);
    // Runs parallel to `columns`: entry i tells how cell i of each row is sent, so every requested
    // name must add exactly one entry.
    std::vector<bool> integer;
    for (const std::string& name : columns) {
        bool found = false;
        for (const ColumnInfo& column : kinds)
            if (column.name == name) {
                integer.push_back(storedAsInteger(column.kind));
                found = true;
                break;
            }
        if (!found)
            integer.push_back(false); // readRows below refuses the column, naming it
    }
    // An unknown table or column throws before any row is sent. The result also holds the source's
    // one reading slot until this function returns, which frees it for the next request.
    auto rows = source.readRows(table, columns);
    while (rows->next()) {
        JetFrameWriter row(JetFrameType::Row);
        for (int i = 0; i < rows->columnCount(); ++i) {
            // Tested first because textAt gives empty text for a NULL too: the values 7, NULL and
            // "" go out as Integer 7, Null and an empty Text.
            if (rows->isNull(i)) {
                row.addByte(static_cast<uint8_t>(JetCell::Null));
            } else if (integer[static_cast<size_t>(i)]) {
                row.addByte(static_cast<uint8_t>(JetCell::Integer));
                row.addInteger(rows->integerAt(i));
            } else {
                row.addByte(static_cast<uint8_t>(JetCell::Text));
                row.addString(rows->textAt(i));
            }
        }
        // A row is sent only when all its cells are in, so an error while decoding never leaves
        // half a row on the channel.
        if (!row.send(channel))
            return false;
    }
    // A table without rows still gets its End frame.
    return JetFrameWriter(JetFrameType::End).send(channel);
}

} // namespace

int serveJetFile(const std::string& file, const std::string& jet3Encoding, int channel) {
    try {
        JetTableSource source(file, jet3Encoding);
        sendCatalog(source, channel);
        std::string table;
        std::vector<std::string> columns;
        while (nextRequest(channel, table, columns))
            if (!sendRows(source, table, columns, channel))
                return 1;
        return 0;
    } catch (const std::exception& e) {
        // Can take the place of the catalog, or of End after some rows have gone out; no further
        // request is answered.
        JetFrameWriter failure(JetFrameType::Failure);
        failure.addString(e.what());
        failure.send(channel);
        return 1;
    }
}

} // namespace docreg
