// Reading Jet files through libmdb, with the library's known traps worked around where they are met.
#include "jet/JetTableSource.h"

#include "db/DatabaseError.h"
#include "db/JetFile.h"
#include "db/Text.h"
#include "jet/JetDate.h"
#include "jet/MissingJetNames.h"

// libmdb's header includes glib inside its extern "C" block, where glib's C++ parts do not compile: glib first.
#include <glib.h>
#include <mdbtools.h>

#include <iconv.h>

#include <cstdlib>
#include <optional>

namespace docreg {

/// A user table of the file, described once when the file is opened: reading a definition later would move the
/// page buffer that a result being read depends on.
struct JetTable {
    MdbCatalogEntry* entry;
    std::vector<ColumnInfo> columns;
    int64_t rows;
};

struct JetTableSource::File {
    std::string path;
    MdbHandle* mdb = nullptr;
    std::vector<JetTable> tables;
    size_t longestValue = 0;
    bool reading = false; ///< one result at a time: they share the handle's page buffer

    ~File() {
        if (mdb)
            mdb_close(mdb);
    }

    const JetTable& table(std::string_view name) const {
        for (const JetTable& candidate : tables)
            if (name == candidate.entry->object_name)
                return candidate;
        throw missingJetTable(path, name);
    }
};

namespace {

/// Sets an environment variable until destroyed: libmdb takes its code pages from the environment when a file
/// is opened, and nowhere else.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const std::string& value) : name_(name) {
        if (const char* previous = std::getenv(name))
            previous_ = previous;
        set(value.c_str());
    }
    ~EnvironmentOverride() { set(previous_ ? previous_->c_str() : nullptr); }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    void set(const char* value) {
#ifdef _WIN32
        _putenv_s(name_, value ? value : "");
#else
        if (value)
            setenv(name_, value, 1);
        else
            unsetenv(name_);
#endif
    }

    const char* name_;
    std::optional<std::string> previous_;
};

/// libmdb gives no error for a code page iconv does not know: it fails later, reading the first text.
void requireKnownEncoding(const std::string& encoding) {
    iconv_t converter = iconv_open("UTF-8", encoding.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        throw DatabaseError("Unknown text encoding \"" + encoding + "\"; name a code page such as CP1251 or CP1252");
    iconv_close(converter);
}

/// A table definition, freed with its columns.
struct TableDefinition {
    TableDefinition(MdbCatalogEntry* entry, const std::string& path) : table(mdb_read_table(entry)) {
        if (table && mdb_read_columns(table))
            return;
        // A throwing constructor runs no destructor: the definition read so far is freed here.
        if (table)
            mdb_free_tabledef(table);
        throw DatabaseError("The table \"" + std::string(entry->object_name) + "\" of '" + path + "' cannot be read");
    }
    ~TableDefinition() { mdb_free_tabledef(table); }
    TableDefinition(const TableDefinition&) = delete;
    TableDefinition& operator=(const TableDefinition&) = delete;

    MdbColumn* column(unsigned index) const {
        return static_cast<MdbColumn*>(g_ptr_array_index(table->columns, index));
    }

    MdbTableDef* table;
};

bool isJet3(MdbHandle* mdb) {
    return mdb->f->jet_version == MDB_VER_JET3;
}

ColumnInfo describe(MdbHandle* mdb, const MdbColumn& column) {
    ColumnInfo info{column.name, FieldKind::Memo, 0};
    switch (column.col_type) {
    case MDB_BOOL:
        info.kind = FieldKind::Boolean;
        break;
    case MDB_BYTE:
    case MDB_INT:
        info.kind = FieldKind::Integer;
        break;
    case MDB_LONGINT:
        info.kind = column.is_long_auto ? FieldKind::Counter : FieldKind::Integer;
        break;
    case MDB_DATETIME:
        info.kind = FieldKind::DateTime;
        break;
    case MDB_TEXT:
        // Jet 4 sizes text in bytes of UCS-2, two to a character.
        info.kind = FieldKind::Text;
        info.size = isJet3(mdb) ? column.col_size : column.col_size / 2;
        break;
    default:
        break;
    }
    return info;
}

void appendHex(std::string& out, const unsigned char* bytes, size_t size) {
    static const char digits[] = "0123456789ABCDEF";
    out.reserve(out.size() + size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
}

/// One requested column of a row being read.
struct Cell {
    MdbColumn* column = nullptr;
    unsigned index = 0; ///< in the table's columns, from 0 (libmdb's binding counts from 1)
    FieldKind kind = FieldKind::Memo;
    std::unique_ptr<char[]> bound; ///< the value as libmdb prints it, for the columns taken from there
    int boundLength = 0;
    bool null = false;
    int64_t integer = 0;
    std::string text; ///< for values decoded here (dates, hexadecimal)
    bool decodedText = false;
};

class JetRows final : public ResultSet {
public:
    JetRows(JetTableSource::File& file, MdbCatalogEntry* entry, const std::vector<std::string>& columns)
        : file_(file), definition_(entry, file.path), fields_(definition_.table->num_cols) {
        MdbTableDef* table = definition_.table;
        for (unsigned i = 0; i < table->num_cols; ++i)
            if (definition_.column(i)->is_long_auto && !key_)
                key_ = i;
        // Set only now: libmdb reads its own catalog with the bind size too, and fails below its default.
        mdb_set_bind_size(file_.mdb, bindSize());
        for (const std::string& name : columns)
            cells_.push_back(cellFor(name));
        // Bound only once the cells have their final place: libmdb keeps the addresses.
        for (Cell& cell : cells_) {
            // Dates are decoded from the stored value: libmdb's own text is wrong before 1900 and in 9999.
            if (cell.column->col_type == MDB_DATETIME)
                continue;
            cell.bound.reset(new char[bindSize() + 1]);
            mdb_bind_column(table, static_cast<int>(cell.index) + 1, cell.bound.get(), &cell.boundLength);
        }
        mdb_rewind_table(table);
        file_.reading = true;
    }

    ~JetRows() override {
        mdb_set_bind_size(file_.mdb, MDB_BIND_SIZE);
        file_.reading = false;
    }

    int columnCount() const override { return static_cast<int>(cells_.size()); }
    std::string columnName(int column) const override { return cells_.at(column).column->name; }

    bool next() override {
        MdbHandle* mdb = file_.mdb;
        MdbTableDef* table = definition_.table;
        if (!mdb_fetch_row(table))
            return false;
        ++row_;
        // The row's null flags, which the bound values do not show (an empty text and a NULL both bind as "").
        int start = 0;
        size_t length = 0;
        cracked_ = false;
        // A row written before a column was added has fewer fields; libmdb marks the missing ones NULL.
        if (mdb_find_row(mdb, static_cast<int>(table->cur_row) - 1, &start, &length) != 0 ||
            mdb_crack_row(table, start, length, fields_.data()) <= 0)
            throw DatabaseError(rowName() + " cannot be read");
        cracked_ = true;
        for (Cell& cell : cells_)
            decode(cell);
        // Last: reading an OLE object's pages moves the page buffer the rest was decoded from.
        for (Cell& cell : cells_)
            if (!cell.null && cell.column->col_type == MDB_OLE)
                readObject(cell);
        return true;
    }

    bool isNull(int column) const override { return cells_.at(column).null; }
    int64_t integerAt(int column) const override { return cells_.at(column).integer; }
    std::string_view textAt(int column) const override {
        const Cell& cell = cells_.at(column);
        if (cell.null)
            return {};
        if (cell.decodedText)
            return cell.text;
        return {cell.bound.get(), static_cast<size_t>(cell.boundLength)};
    }

private:
    /// One more than the longest value taken, so that a value cut at the bind size is told from one that fits.
    size_t bindSize() const { return file_.longestValue + 2; }

    Cell cellFor(const std::string& name) {
        MdbTableDef* table = definition_.table;
        for (unsigned i = 0; i < table->num_cols; ++i) {
            MdbColumn* column = definition_.column(i);
            if (name != column->name)
                continue;
            Cell cell;
            cell.column = column;
            cell.index = i;
            cell.kind = describe(file_.mdb, *column).kind;
            return cell;
        }
        throw missingJetColumn(table->name, name);
    }

    std::string rowName() const {
        std::string name = "Table \"" + std::string(definition_.table->name) + "\", row " + std::to_string(row_);
        if (key_ && cracked_ && !fields_[*key_].is_null)
            name += " (" + std::string(definition_.column(*key_)->name) + " " +
                    std::to_string(mdb_get_int32(file_.mdb->pg_buf, fields_[*key_].start)) + ")";
        return name;
    }

    void decode(Cell& cell) {
        const MdbField& field = fields_[cell.index];
        cell.decodedText = false;
        // A yes/no value lives in the row's null flags: a clear flag means no. It is never NULL.
        cell.null = field.is_null && cell.kind != FieldKind::Boolean;
        if (cell.null)
            return;
        switch (cell.column->col_type) {
        case MDB_BOOL:
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT: {
            std::string_view text(cell.bound.get(), static_cast<size_t>(cell.boundLength));
            std::optional<int64_t> value = parseInteger(text);
            if (!value)
                throw DatabaseError(rowName() + ": " + cell.column->name + " holds \"" + std::string(text) +
                                    "\", which is no whole number");
            cell.integer = *value;
            return;
        }
        case MDB_DATETIME:
            decodeDate(cell, field);
            return;
        case MDB_BINARY:
            cell.text.clear();
            appendHex(cell.text, reinterpret_cast<const unsigned char*>(cell.bound.get()),
                      static_cast<size_t>(cell.boundLength));
            cell.decodedText = true;
            return;
        default:
            if (static_cast<size_t>(cell.boundLength) > file_.longestValue)
                throw DatabaseError(rowName() + ": the value of " + cell.column->name + " is longer than the " +
                                    std::to_string(file_.longestValue) + " bytes that can be read");
            return;
        }
    }

    void decodeDate(Cell& cell, const MdbField& field) {
        double stored = mdb_get_double(file_.mdb->pg_buf, field.start);
        std::optional<DateTime> date = field.siz == 8 ? decodeJetDate(stored) : std::nullopt;
        if (!date)
            throw DatabaseError(rowName() + ": the date in " + cell.column->name +
                                " is not one of the years 100 to 9999 that Jet keeps (stored as " +
                                std::to_string(stored) + ")");
        cell.text = date->toIsoString();
        cell.decodedText = true;
    }

    void readObject(Cell& cell) {
        size_t size = 0;
        void* object = mdb_ole_read_full(file_.mdb, cell.column, &size);
        cell.text.clear();
        if (object)
            appendHex(cell.text, static_cast<const unsigned char*>(object), size);
        std::free(object);
        cell.decodedText = true;
    }

    JetTableSource::File& file_;
    TableDefinition definition_;
    std::vector<MdbField> fields_;
    std::vector<Cell> cells_;
    std::optional<unsigned> key_; ///< the autonumber column, which names a row in messages
    bool cracked_ = false;        ///< fields_ describe the current row
    int64_t row_ = 0;
};

} // namespace

JetTableSource::JetTableSource(const std::filesystem::path& path, const std::string& jet3Encoding, size_t longestValue)
    : file_(std::make_unique<File>()) {
    std::error_code error;
    file_->path = std::filesystem::absolute(path, error).string();
    file_->longestValue = longestValue;
    if (!std::filesystem::is_regular_file(path, error))
        throw DatabaseError("Could not find file '" + file_->path + "'.");
    if (!isJetDatabaseFile(path))
        throw DatabaseError("'" + file_->path + "' is no Jet (Access .mdb) database file");
    requireKnownEncoding(jet3Encoding);
    {
        EnvironmentOverride jet3("MDB_JET3_CHARSET", jet3Encoding);
        EnvironmentOverride target("MDBICONV", "UTF-8");
        file_->mdb = mdb_open(file_->path.c_str(), MDB_NOFLAGS);
    }
    if (!file_->mdb || !mdb_read_catalog(file_->mdb, MDB_TABLE))
        throw DatabaseError("'" + file_->path + "' cannot be read as a Jet database");
    mdb_set_boolean_fmt_numbers(file_->mdb);
    for (unsigned i = 0; i < file_->mdb->num_catalog; ++i) {
        auto entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(file_->mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
            continue;
        TableDefinition definition(entry, file_->path);
        std::vector<ColumnInfo> columns;
        for (unsigned c = 0; c < definition.table->num_cols; ++c)
            columns.push_back(describe(file_->mdb, *definition.column(c)));
        file_->tables.push_back({entry, std::move(columns), definition.table->num_rows});
    }
}

JetTableSource::~JetTableSource() = default;

std::string JetTableSource::formatName() const {
    switch (file_->mdb->f->jet_version) {
    case MDB_VER_JET3:
        return "Jet 3";
    case MDB_VER_JET4:
        return "Jet 4";
    default:
        return "ACE";
    }
}

std::vector<std::string> JetTableSource::tableNames() {
    std::vector<std::string> names;
    for (const JetTable& table : file_->tables)
        names.emplace_back(table.entry->object_name);
    return names;
}

std::vector<ColumnInfo> JetTableSource::tableColumns(std::string_view table) {
    return file_->table(table).columns;
}

int64_t JetTableSource::rowCount(std::string_view table) {
    return file_->table(table).rows;
}

std::optional<int64_t> JetTableSource::counterValue(std::string_view, std::string_view) {
    return std::nullopt;
}

std::unique_ptr<ResultSet> JetTableSource::readRows(std::string_view table, const std::vector<std::string>& columns) {
    if (file_->reading)
        throw DatabaseError("A table of '" + file_->path + "' is being read already");
    return std::make_unique<JetRows>(*file_, file_->table(table).entry, columns);
}

} // namespace docreg
