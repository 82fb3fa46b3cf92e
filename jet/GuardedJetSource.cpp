// The tool's side of a guarded Jet read: the reader's catalog and rows taken from its frames, each checked.
#include "jet/GuardedJetSource.h"

#include "db/DatabaseError.h"
#include "jet/MissingJetNames.h"

#include <algorithm>
#include <climits>

namespace docreg {
namespace {

/// Names, messages and values the reader sends are at most this long; a value is limited by the reader itself.
constexpr size_t kLongestName = 4096;
constexpr size_t kLongestMessage = 16384;
// 512 MiB, half of the longest frame JetReaderProcess accepts, so a value of this size still fits
// into one.
constexpr size_t kLongestValue = size_t{1} << 29;
constexpr const char* kReadingCatalog = "while reading its list of tables";

std::string whileReading(std::string_view table) {
    return "while reading the table \"" + std::string(table) + "\"";
}

/// Reads a frame's payload with `read`; a frame of another type is the reader's own failure message or a fault.
/// Whatever fails, the reader is stopped.
template <class Read>
void readFrame(const JetReaderProcess::Frame& frame, JetFrameType expected, JetReaderProcess& process,
               const std::string& malformed, Read read) {
    // The reader only views the payload, so the frame must outlive this call.
    JetFrameReader reader(frame.payload, malformed);
    try {
        if (frame.type == expected) {
            read(reader);
            reader.requireEnd();
            return;
        }
        // fail() does not return, so from here on the frame is a Failure and its payload is one
        // string.
        if (frame.type != JetFrameType::Failure)
            reader.fail();
        std::string message = reader.string(kLongestMessage);
        reader.requireEnd();
        // The reader's own wording goes out without the damaged-file prefix. It is thrown inside
        // the try so that this path stops the process too.
        throw DatabaseError(message);
    } catch (const DatabaseError&) {
        // After a bad frame the stream cannot be relied on to be in step, so the process ends here
        // and a later request fails as already stopped.
        process.stop();
        throw;
    }
}

/// How every fault of the reader's begins.
std::string damaged(const std::string& path) {
    return "'" + path + "' cannot be read, the file is probably damaged: ";
}

std::string malformedAnswer(const std::string& path, const std::string& doing) {
    return damaged(path) + "the reader sent an answer that makes no sense (" + doing + ")";
}

} // namespace

// A streaming result: each next() takes one frame from the source's process and refills the same
// cells. It works on the source's reader_ and reading_ directly, so the source must outlive it.
class GuardedJetRows final : public ResultSet {
public:
    GuardedJetRows(GuardedJetSource& source, std::string table, const std::vector<std::string>& columns)
        : source_(source), table_(std::move(table)), names_(columns), cells_(columns.size()) {}

    ~GuardedJetRows() override {
        // Rows not yet fetched would otherwise be taken for the answer to the next request. A
        // next() that threw also leaves ended_ false; stopping a second time does nothing, since
        // the descriptors and the process id are already cleared.
        if (!ended_)
            source_.reader_->stop();
        source_.reading_ = false;
    }

    int columnCount() const override { return static_cast<int>(names_.size()); }
    std::string columnName(int column) const override { return names_.at(column); }

    bool next() override {
        // After End the reader sends nothing until a new request, so another receive would only
        // wait until the silence limit.
        if (ended_)
            return false;
        std::string doing = whileReading(table_);
        JetReaderProcess::Frame frame = source_.reader_->receive(doing);
        if (frame.type == JetFrameType::End) {
            // End carries no data; the empty callback leaves it to requireEnd to refuse an End
            // frame with a payload.
            readFrame(frame, JetFrameType::End, *source_.reader_, malformedAnswer(source_.path_, doing),
                      [](JetFrameReader&) {});
            ended_ = true;
            source_.reading_ = false;
            return false;
        }
        readFrame(frame, JetFrameType::Row, *source_.reader_, malformedAnswer(source_.path_, doing),
                  [&](JetFrameReader& reader) {
                      // A Row frame does not say how many cells it has: the number of requested
                      // columns decides, and a row with fewer or more cells fails in take() or
                      // requireEnd().
                      for (Cell& cell : cells_) {
                          auto tag = static_cast<JetCell>(reader.byte());
                          cell.null = tag == JetCell::Null;
                          // Cells are reused from row to row, so the last row's value is wiped
                          // before the tag decides what to fill.
                          cell.integer = 0;
                          cell.text.clear();
                          if (tag == JetCell::Integer) {
                              cell.integer = reader.integer();
                              // Integers are kept as text too, so textAt works on them: 42 also
                              // reads as "42". A text cell has no such counterpart and gives 0
                              // from integerAt.
                              cell.text = std::to_string(cell.integer);
                          } else if (tag == JetCell::Text) {
                              cell.text = reader.string(kLongestValue);
                          } else if (tag != JetCell::Null) {
                              reader.fail();
                          }
                      }
                  });
        return true;
    }

    bool isNull(int column) const override { return cells_.at(column).null; }
    int64_t integerAt(int column) const override { return cells_.at(column).integer; }
    // The view points into the cell and holds until the following next(). NULL and empty text look
    // alike here; isNull tells them apart.
    std::string_view textAt(int column) const override {
        const Cell& cell = cells_.at(column);
        return cell.null ? std::string_view() : std::string_view(cell.text);
    }

private:
    struct Cell {
        bool null = true;
        int64_t integer = 0;
        std::string text;
    };

    GuardedJetSource& source_;
    std::string table_;
    std::vector<std::string> names_;
    std::vector<Cell> cells_;
    bool ended_ = false;
};

// Starts the process and waits for its catalog, so a file that cannot be read throws here and no
// half-opened source exists. path_ has to be set first, since the command and the prefix of the
// process's error messages are built from it.
GuardedJetSource::GuardedJetSource(const std::filesystem::path& file, const std::vector<std::string>& readerCommand,
                                   const std::string& jet3Encoding, const JetReaderLimits& limits) {
    std::error_code error;
    path_ = std::filesystem::absolute(file, error).string();
    std::vector<std::string> command = readerCommand;
    command.push_back(path_);
    command.push_back(jet3Encoding);
    reader_ = std::make_unique<JetReaderProcess>(command, limits, damaged(path_));
    readCatalog(reader_->receive(kReadingCatalog));
}

// Destroying reader_ closes the socket and gives the process up to five seconds to end by itself
// before it is killed.
GuardedJetSource::~GuardedJetSource() = default;

// Fields carry no names or tags, so they must be read in exactly the order the reader wrote them.
void GuardedJetSource::readCatalog(const JetReaderProcess::Frame& frame) {
    readFrame(frame, JetFrameType::Catalog, *reader_, malformedAnswer(path_, kReadingCatalog),
              [&](JetFrameReader& reader) {
                  format_ = reader.string(kLongestName);
                  // Each table takes at least a name's length, a row count and a column count; each column a name's
                  // length, a kind and a size.
                  tables_.resize(reader.count(4 + 8 + 4));
                  for (Table& table : tables_) {
                      table.name = reader.string(kLongestName);
                      table.rows = reader.integer();
                      if (table.rows < 0)
                          reader.fail();
                      table.columns.resize(reader.count(4 + 1 + 8));
                      for (ColumnInfo& column : table.columns) {
                          column.name = reader.string(kLongestName);
                          uint8_t kind = reader.byte();
                          int64_t size = reader.integer();
                          // Checked before the casts: a kind above Boolean is refused, so an
                          // enumerator added after Boolean needs this limit raised, and a size of
                          // 2147483648 fails instead of being cut to an int.
                          if (kind > static_cast<uint8_t>(FieldKind::Boolean) || size < 0 || size > INT_MAX)
                              reader.fail();
                          column.kind = static_cast<FieldKind>(kind);
                          column.size = static_cast<int>(size);
                      }
                  }
              });
}

// Names match exactly, case included. The reference stays good as long as the source, because
// tables_ is filled only during construction.
const GuardedJetSource::Table& GuardedJetSource::table(std::string_view name) const {
    for (const Table& candidate : tables_)
        if (candidate.name == name)
            return candidate;
    throw missingJetTable(path_, name);
}

std::vector<std::string> GuardedJetSource::tableNames() {
    std::vector<std::string> names;
    for (const Table& table : tables_)
        names.push_back(table.name);
    return names;
}

std::vector<ColumnInfo> GuardedJetSource::tableColumns(std::string_view name) {
    return table(name).columns;
}

// The count the reader gave in its catalog; like the names and columns it is answered from memory,
// even while rows are being read or after the process has stopped.
int64_t GuardedJetSource::rowCount(std::string_view name) {
    return table(name).rows;
}

// The catalog carries no counter values, so there is none to give.
std::optional<int64_t> GuardedJetSource::counterValue(std::string_view, std::string_view) {
    return std::nullopt;
}

std::unique_ptr<ResultSet> GuardedJetSource::readRows(std::string_view name, const std::vector<std::string>& columns) {
    // One socket carries all answers and rows do not name their table, so a second request may not
    // start before the first result is over.
    if (reading_)
        throw DatabaseError("A table of '" + path_ + "' is being read already");
    const Table& found = table(name);
    // Names are checked against the catalog before anything is sent, so a wrong one throws while
    // the reader stays usable.
    for (const std::string& column : columns)
        if (std::none_of(found.columns.begin(), found.columns.end(),
                         [&](const ColumnInfo& info) { return info.name == column; }))
            throw missingJetColumn(found.name, column);
    JetFrameWriter request(JetFrameType::Request);
    request.addString(found.name);
    request.addCount(columns.size());
    for (const std::string& column : columns)
        request.addString(column);
    reader_->send(request.frame(), whileReading(found.name));
    // Set only once the request is out: if send throws, no result exists that would clear the
    // flag.
    reading_ = true;
    return std::make_unique<GuardedJetRows>(*this, found.name, columns);
}

} // namespace docreg
