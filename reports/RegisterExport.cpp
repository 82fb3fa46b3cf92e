// The register export's query, read in pages by number, with the reference lists' names put in place of their keys.
#include "reports/RegisterExport.h"

#include "store/Schema.h"

#include <algorithm>
#include <unordered_map>

namespace docreg {
namespace {

/// A reference list's names by key, read once for the whole export: a list a user picks from is short, and a lookup
/// in memory costs a register of a million documents far less than a join per list on every row.
using NamesByKey = std::unordered_map<int64_t, std::string>;

NamesByKey namesOf(Connection& connection, const std::string& table, const std::string& nameColumn) {
    NamesByKey names;
    auto result = connection.query("SELECT number, " + nameColumn + " FROM " + table);
    while (result->next())
        if (!result->isNull(0) && !result->isNull(1))
            names.emplace(result->integerAt(0), result->textAt(1));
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

    const std::string& selectList() const { return selectList_; }
    std::vector<ExportSource> takeSources() { return std::move(sources_); }
    std::vector<std::unique_ptr<NamesByKey>> takeNames() { return std::move(names_); }

private:
    int selectColumn(const std::string& select) {
        if (!selectList_.empty())
            selectList_ += ", ";
        selectList_ += select;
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

/// Rows read a page at a time, each page the documents after the last one read.
class PagedRows final : public ReportRows {
public:
    PagedRows(Connection& connection, std::string pageQuery, int64_t pageRows, std::vector<ExportSource> sources,
              std::vector<std::unique_ptr<NamesByKey>> names)
        : connection_(connection), pageQuery_(std::move(pageQuery)), pageRows_(pageRows), sources_(std::move(sources)),
          names_(std::move(names)) {}

    bool next(std::vector<Value>& row) override {
        if (!page_ || !page_->next()) {
            if (page_ && rowsInPage_ < pageRows_)
                return false;
            page_ = connection_.query(pageQuery_, {Value::integer(lastNumber_), Value::integer(pageRows_)});
            rowsInPage_ = 0;
            if (!page_->next())
                return false;
        }
        ++rowsInPage_;
        ResultSet& result = *page_;
        lastNumber_ = result.integerAt(kNumberColumn);
        // Each cell refilled in place: the texts of the row before lend their memory.
        row.resize(sources_.size());
        for (size_t i = 0; i < sources_.size(); ++i) {
            const ExportSource& source = sources_[i];
            if (source.names)
                readName(result, source, row[i]);
            else
                readReportCell(result, source.queryColumn, source.kind, row[i]);
        }
        return true;
    }

private:
    static constexpr int kNumberColumn = 0;

    static void readName(ResultSet& result, const ExportSource& source, Value& cell) {
        if (result.isNull(source.queryColumn)) {
            cell = Value();
            return;
        }
        auto name = source.names->find(result.integerAt(source.queryColumn));
        if (name == source.names->end())
            cell = Value();
        else
            cell.assignText(name->second);
    }

    Connection& connection_;
    std::string pageQuery_;
    int64_t pageRows_;
    std::vector<ExportSource> sources_;
    std::vector<std::unique_ptr<NamesByKey>> names_;
    std::unique_ptr<ResultSet> page_;
    int64_t rowsInPage_ = 0;
    int64_t lastNumber_ = 0;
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

    std::string sql = "SELECT " + plan.selectList();
    sql += incoming ? " FROM vhod d" : " FROM vihod d LEFT JOIN vhod r ON r.number = d.id_vhod";
    sql += " WHERE d.number > ?";
    if (notDoneOnly)
        sql += " AND d.IsDo IS NOT TRUE";
    sql += " ORDER BY d.number LIMIT ?";
    report.rows = std::make_unique<PagedRows>(connection, std::move(sql), std::max<int64_t>(pageRows, 1),
                                              plan.takeSources(), plan.takeNames());
    return report;
}

} // namespace docreg
