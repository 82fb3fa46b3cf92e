// The register export's query, read in pages by number, with the reference lists' names put in place of their keys.
#include "reports/RegisterExport.h"

#include "db/SqliteConnection.h"
#include "reports/KeyRangeReaders.h"
#include "store/Schema.h"

#include <algorithm>
#include <unordered_map>

namespace docreg {
namespace {

/// A reference list's names by key, read once for the whole export: a list a user picks from is short, and a lookup
/// in memory costs a register of a million documents far less than a join per list on every row. Its keys are
/// counters from 1, so a name stands at its key in a vector; a key beyond kDenseKeys goes to a map.
class NamesByKey {
public:
    void add(int64_t key, std::string name) {
        if (key < 0 || key >= kDenseKeys) {
            sparse_.emplace(key, names_.size());
        } else {
            if (static_cast<size_t>(key) >= dense_.size())
                dense_.resize(static_cast<size_t>(key) + 1, kNone);
            dense_[static_cast<size_t>(key)] = static_cast<int32_t>(names_.size());
        }
        names_.push_back(std::move(name));
    }
    /// The entry's name, or null for a key of no entry.
    const std::string* find(int64_t key) const {
        if (key >= 0 && key < kDenseKeys) {
            if (static_cast<size_t>(key) >= dense_.size() || dense_[static_cast<size_t>(key)] == kNone)
                return nullptr;
            return &names_[static_cast<size_t>(dense_[static_cast<size_t>(key)])];
        }
        auto sparse = sparse_.find(key);
        return sparse == sparse_.end() ? nullptr : &names_[sparse->second];
    }

private:
    static constexpr int64_t kDenseKeys = 1 << 16;
    static constexpr int32_t kNone = -1;
    std::vector<std::string> names_;
    std::vector<int32_t> dense_;
    std::unordered_map<int64_t, size_t> sparse_;
};

NamesByKey namesOf(Connection& connection, const std::string& table, const std::string& nameColumn) {
    NamesByKey names;
    auto result = connection.query("SELECT number, " + nameColumn + " FROM " + table);
    while (result->next())
        if (!result->isNull(0) && !result->isNull(1))
            names.add(result->integerAt(0), std::string(result->textAt(1)));
    return names;
}

/// One exported column: the query's column it is read from, its kind, and for a key into a reference list, that
/// list's names (the cell then the entry's name, empty for a key of no entry).
struct ExportSource {
    int queryColumn = 0;
    ReportCellKind kind = ReportCellKind::Text;
    const NamesByKey* names = nullptr;
};

ReportCellKind cellKindOf(FieldKind kind) {
    switch (kind) {
    case FieldKind::Integer:
    case FieldKind::Counter:
        return ReportCellKind::Integer;
    case FieldKind::DateTime:
        return ReportCellKind::Date;
    default:
        return ReportCellKind::Text;
    }
}

/// What the export reads: the query's selected columns, each exported column's source, and the names of the
/// reference lists the sources point to.
class ExportPlan {
public:
    explicit ExportPlan(Connection& connection) : connection_(connection) {}

    /// Exports `column` of the register as the query reads it.
    void addColumn(const std::string& select, ReportCellKind kind) {
        sources_.push_back({selectColumn(select), kind, nullptr});
    }
    /// Exports the key column `keyColumn` as the name `lookup` finds for it.
    void addLookup(const LookupColumnDef& lookup) {
        sources_.push_back({selectColumn("d." + lookup.keyColumn), ReportCellKind::Text, &namesFor(lookup)});
    }
    /// The last added source moved to the place of the first card's column.
    void moveLastTo(size_t position) { std::rotate(sources_.begin() + position, sources_.end() - 1, sources_.end()); }
    /// Selects 1 where the columns of every source from `first` on are NULL, else 0; returns its query column.
    int addAllNullFrom(size_t first) {
        std::string allNull;
        for (size_t i = first; i < sources_.size(); ++i)
            allNull +=
                (allNull.empty() ? "" : " AND ") + selects_[static_cast<size_t>(sources_[i].queryColumn)] + " IS NULL";
        return selectColumn("CASE WHEN " + allNull + " THEN 1 ELSE 0 END");
    }

    const std::string& selectList() const { return selectList_; }
    std::vector<ExportSource> takeSources() { return std::move(sources_); }
    std::vector<std::unique_ptr<NamesByKey>> takeNames() { return std::move(names_); }

private:
    int selectColumn(const std::string& select) {
        if (!selectList_.empty())
            selectList_ += ", ";
        selectList_ += select;
        selects_.push_back(select);
        return selected_++;
    }
    const NamesByKey& namesFor(const LookupColumnDef& lookup) {
        const std::string key = lookup.table + "." + lookup.resultColumn;
        auto known = std::find(namesKeys_.begin(), namesKeys_.end(), key);
        if (known != namesKeys_.end())
            return *names_[static_cast<size_t>(known - namesKeys_.begin())];
        namesKeys_.push_back(key);
        names_.push_back(std::make_unique<NamesByKey>(namesOf(connection_, lookup.table, lookup.resultColumn)));
        return *names_.back();
    }

    Connection& connection_;
    std::string selectList_;
    std::vector<std::string> selects_;
    int selected_ = 0;
    std::vector<ExportSource> sources_;
    std::vector<std::string> namesKeys_;
    std::vector<std::unique_ptr<NamesByKey>> names_;
};

const LookupColumnDef& lookupOf(const TableDef& table, std::string_view keyColumn) {
    auto lookup = std::find_if(table.lookups.begin(), table.lookups.end(),
                               [keyColumn](const LookupColumnDef& known) { return known.keyColumn == keyColumn; });
    return *lookup;
}

/// How a row of the query becomes a row of the export: each exported column's source, and the reference lists'
/// names they use. Read only once made, from any thread.
class ExportCells {
public:
    /// `cardsEmptyColumn` is the query's column that is 1 where the sources from `firstCardSource` on are all NULL.
    ExportCells(std::vector<ExportSource> sources, std::vector<std::unique_ptr<NamesByKey>> names,
                size_t firstCardSource, int cardsEmptyColumn)
        : sources_(std::move(sources)), names_(std::move(names)), firstCardSource_(firstCardSource),
          cardsEmptyColumn_(cardsEmptyColumn) {}

    size_t columns() const { return sources_.size(); }

    void read(ResultSet& result, std::vector<Value>& row) const {
        // Each cell refilled in place: the texts of the row before lend their memory.
        row.resize(sources_.size());
        const size_t looked = cardLooked(result);
        for (size_t i = 0; i < looked; ++i) {
            const ExportSource& source = sources_[i];
            if (source.names)
                readName(result, source, row[i]);
            else
                readReportCell(result, source.queryColumn, source.kind, row[i]);
        }
        std::fill(row.begin() + static_cast<std::ptrdiff_t>(looked), row.end(), Value());
    }

    /// The cells straight from the result: a date as its stored text, read as a date by the writer.
    void add(const ResultSet& result, RowBlock& block) const {
        const size_t looked = cardLooked(result);
        for (size_t i = 0; i < looked; ++i) {
            const ExportSource& source = sources_[i];
            if (source.names) {
                addName(result, source, block);
            } else if (source.kind == ReportCellKind::Integer) {
                if (auto integer = result.integerOrNull(source.queryColumn))
                    block.addInteger(*integer);
                else
                    block.addNull();
            } else if (auto text = result.textOrNull(source.queryColumn)) {
                if (source.kind == ReportCellKind::Date)
                    block.addStoredDate(*text);
                else
                    block.addText(*text);
            } else {
                block.addNull();
            }
        }
        for (size_t i = looked; i < sources_.size(); ++i)
            block.addNull();
    }

private:
    /// The sources to read of the current row: the card's of a document whose card is empty, as many are, are not
    /// looked at one by one.
    size_t cardLooked(const ResultSet& result) const {
        return result.integerOrNull(cardsEmptyColumn_) == 1 ? firstCardSource_ : sources_.size();
    }

    static void addName(const ResultSet& result, const ExportSource& source, RowBlock& block) {
        auto key = result.integerOrNull(source.queryColumn);
        const std::string* name = key ? source.names->find(*key) : nullptr;
        if (name)
            block.addText(*name);
        else
            block.addNull();
    }

    static void readName(ResultSet& result, const ExportSource& source, Value& cell) {
        if (result.isNull(source.queryColumn)) {
            cell = Value();
            return;
        }
        if (const std::string* name = source.names->find(result.integerAt(source.queryColumn)))
            cell.assignText(*name);
        else
            cell = Value();
    }

    std::vector<ExportSource> sources_;
    std::vector<std::unique_ptr<NamesByKey>> names_;
    size_t firstCardSource_;
    int cardsEmptyColumn_;
};

constexpr int kNumberColumn = 0;

/// Rows read a page at a time, each page the documents after the last one read.
class PagedRows final : public ReportRows {
public:
    PagedRows(Connection& connection, const std::string& pageQuery, int64_t pageRows, const ExportCells& cells)
        : connection_(connection), pageQuery_(pageQuery), pageRows_(pageRows), cells_(cells) {}

    bool next(std::vector<Value>& row) override {
        if (!nextDocument())
            return false;
        lastNumber_ = page_->integerAt(kNumberColumn);
        cells_.read(*page_, row);
        return true;
    }

    size_t nextRows(RowBlock& block, const std::vector<ReportColumn>&, size_t rows) override {
        block.clear(cells_.columns());
        size_t read = 0;
        for (; read < rows && nextDocument(); ++read) {
            lastNumber_ = page_->integerAt(kNumberColumn);
            cells_.add(*page_, block);
        }
        return read;
    }

private:
    /// Moves to the next document, reading the next page after the last number read when this one is done; false
    /// after the last.
    bool nextDocument() {
        if (!page_ || !page_->next()) {
            if (page_ && rowsInPage_ < pageRows_)
                return false;
            page_ = connection_.query(pageQuery_, {Value::integer(lastNumber_), Value::integer(pageRows_)});
            rowsInPage_ = 0;
            if (!page_->next())
                return false;
        }
        ++rowsInPage_;
        return true;
    }

    Connection& connection_;
    const std::string& pageQuery_;
    int64_t pageRows_;
    const ExportCells& cells_;
    std::unique_ptr<ResultSet> page_;
    int64_t rowsInPage_ = 0;
    int64_t lastNumber_ = 0;
};

/// The register's rows, read by pages on the report's connection, or, in blocks from a SQLite file, by more
/// connections at once, each reading its pieces of the numbers on a thread of its own. Each piece is one query, as
/// each page is: no lock is held between them, so another desk's save never waits for the whole export.
class RegisterRows final : public ReportRows {
public:
    /// `rangeQuery` selects the documents with numbers in (?, ?], `pageQuery` the ? documents after number ?.
    RegisterRows(Connection& connection, std::string table, std::string pageQuery, std::string rangeQuery,
                 int64_t pageRows, std::unique_ptr<const ExportCells> cells)
        : connection_(connection), table_(std::move(table)), pageQuery_(std::move(pageQuery)),
          rangeQuery_(std::move(rangeQuery)), pageRows_(pageRows), cells_(std::move(cells)) {}

    bool next(std::vector<Value>& row) override {
        if (!paged_)
            paged_ = std::make_unique<PagedRows>(connection_, pageQuery_, pageRows_, *cells_);
        return paged_->next(row);
    }

    size_t nextRows(RowBlock& block, const std::vector<ReportColumn>& columns, size_t rows) override {
        if (!paged_ && !pieces_)
            start(rows);
        const size_t read = pieces_ ? pieces_->nextRows(block, rows) : paged_->nextRows(block, columns, rows);
        if (read < rows)
            endPieces();
        return read;
    }

private:
    /// Connections that read beside the report's own.
    static constexpr int kOtherReaders = 2;

    struct Numbers {
        int64_t first = 0;
        int64_t last = -1;
    };

    void start(size_t rows) {
        auto* sqlite = dynamic_cast<SqliteConnection*>(&connection_);
        if (!sqlite || sqlite->inTransaction()) {
            paged_ = std::make_unique<PagedRows>(connection_, pageQuery_, pageRows_, *cells_);
            return;
        }
        const int64_t width = std::min(pageRows_, static_cast<int64_t>(rows));
        const Numbers numbers = numbersOf(*sqlite);
        // A register of one piece is read sooner than another connection is opened.
        if (numbers.last - numbers.first < width) {
            paged_ = std::make_unique<PagedRows>(connection_, pageQuery_, pageRows_, *cells_);
            return;
        }
        const std::filesystem::path file = sqlite->file();
        pieces_ = std::make_unique<KeyRangeReaders>(
            *sqlite, sqlite->waitObserver(),
            [file](WaitObserver* observer) { return std::make_unique<SqliteConnection>(file, observer); },
            kOtherReaders, numbers.first, numbers.last, width, cells_->columns(),
            [this](Connection& reader, int64_t after, int64_t last, RowBlock& block) {
                block.clear(cells_->columns());
                auto result = reader.query(rangeQuery_, {Value::integer(after), Value::integer(last)});
                while (result->next())
                    cells_->add(*result, block);
            });
    }

    Numbers numbersOf(Connection& connection) const {
        auto result = connection.query("SELECT min(number), max(number) FROM " + table_);
        Numbers numbers;
        if (result->next() && !result->isNull(0)) {
            numbers.first = result->integerAt(0);
            numbers.last = result->integerAt(1);
        }
        return numbers;
    }

    /// The other connections are closed once the last row is read, not when the report is.
    void endPieces() { pieces_.reset(); }

    Connection& connection_;
    std::string table_;
    std::string pageQuery_;
    std::string rangeQuery_;
    int64_t pageRows_;
    std::unique_ptr<const ExportCells> cells_;
    std::unique_ptr<PagedRows> paged_;
    std::unique_ptr<KeyRangeReaders> pieces_;
};

} // namespace

Report registerExport(Connection& connection, const RegisterSide& side, bool notDoneOnly, const DateFormat& dates,
                      int64_t pageRows) {
    bool incoming = side.isIncoming();
    std::string_view table = incoming ? "vhod" : "vihod";
    const TableDef& schema = tableOfSchema(table);

    std::string name = incoming ? "Входящие" : "Исходящие";
    Report report;
    report.name = name;
    report.dates = dates;
    report.title = notDoneOnly ? name + ": невыполненные документы" : name + ": все документы";
    auto caption = [table](std::string_view field, ReportCellKind kind) {
        return ReportColumn{reportCaption(table, field), kind};
    };

    ExportPlan plan(connection);
    plan.addColumn("d.number", ReportCellKind::Integer);
    plan.addColumn("d.date_control", ReportCellKind::Date);
    plan.addColumn("d.date_priem", ReportCellKind::Date);
    plan.addColumn("d.tema", ReportCellKind::Text);
    for (std::string_view key : {"id_type_1", "id_type", "id_source", "id_palce"})
        plan.addLookup(lookupOf(schema, key));
    // The incoming document an outgoing one answers by its number only while that document is there.
    plan.addColumn(incoming ? "d.on_vihod" : "r.number", incoming ? ReportCellKind::Text : ReportCellKind::Integer);
    report.columns = {caption("number", ReportCellKind::Integer),
                      caption("date_control", ReportCellKind::Date),
                      caption("date_priem", ReportCellKind::Date),
                      caption("tema", ReportCellKind::Text),
                      caption("TypeNosit", ReportCellKind::Text),
                      caption("TypeDocum", ReportCellKind::Text),
                      caption("Source", ReportCellKind::Text),
                      caption("Place", ReportCellKind::Text),
                      incoming ? caption("on_vihod", ReportCellKind::Text)
                               : caption("Number2_isx", ReportCellKind::Integer)};

    // The card's columns in the order the card's schema keeps them, the registration index first; a key into a
    // reference list as the entry's name (the case by its index).
    const size_t firstCardColumn = report.columns.size();
    for (const ColumnDef& column : schema.columns) {
        if (column.addedIn != kCardFieldsVersion)
            continue;
        auto lookup = std::find_if(schema.lookups.begin(), schema.lookups.end(),
                                   [&column](const LookupColumnDef& known) { return known.keyColumn == column.name; });
        ReportColumn exported{column.caption, cellKindOf(column.kind)};
        if (lookup != schema.lookups.end()) {
            plan.addLookup(*lookup);
            exported.kind = ReportCellKind::Text;
        } else {
            plan.addColumn("d." + column.name, exported.kind);
        }
        if (column.name == "reg_index") {
            report.columns.insert(report.columns.begin() + static_cast<std::ptrdiff_t>(firstCardColumn), exported);
            plan.moveLastTo(firstCardColumn);
        } else {
            report.columns.push_back(std::move(exported));
        }
    }

    const int cardsEmptyColumn = plan.addAllNullFrom(firstCardColumn);
    std::string select = "SELECT " + plan.selectList();
    select += incoming ? " FROM vhod d" : " FROM vihod d LEFT JOIN vhod r ON r.number = d.id_vhod";
    const std::string notDone = notDoneOnly ? " AND d.IsDo IS NOT TRUE" : "";
    std::string pageQuery = select + " WHERE d.number > ?" + notDone + " ORDER BY d.number LIMIT ?";
    std::string rangeQuery = select + " WHERE d.number > ? AND d.number <= ?" + notDone + " ORDER BY d.number";
    auto cells =
        std::make_unique<const ExportCells>(plan.takeSources(), plan.takeNames(), firstCardColumn, cardsEmptyColumn);
    report.rows =
        std::make_unique<RegisterRows>(connection, std::string(table), std::move(pageQuery), std::move(rangeQuery),
                                       std::max<int64_t>(pageRows, 1), std::move(cells));
    return report;
}

} // namespace docreg
