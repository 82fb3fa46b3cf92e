// The register export's query, read in pages by number.
#include "reports/RegisterExport.h"

#include "store/Schema.h"

#include <algorithm>

namespace docreg {
namespace {

enum ExportColumn { Number, ControlDate, Date, Subject, Medium, DocumentType, Sender, Place, Related, FirstCardColumn };

/// A column of the card's that the export adds after the grid's: what the query selects for it and how it is
/// written.
struct CardExportColumn {
    std::string select;
    ReportColumn column;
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

Value cellOf(ResultSet& result, int column, ReportCellKind kind) {
    switch (kind) {
    case ReportCellKind::Integer:
        return integerCell(result, column);
    case ReportCellKind::Date:
        return dateCell(result, column);
    case ReportCellKind::Text:
        break;
    }
    return textCell(result, column);
}

/// The card's columns of `table` in the order the card's schema keeps them, the registration index first; a key
/// into a reference list as the entry's name, its join appended to `joins`.
std::vector<CardExportColumn> cardExportColumns(const TableDef& table, std::string& joins) {
    std::vector<CardExportColumn> columns;
    for (const ColumnDef& column : table.columns) {
        if (column.addedIn != kCardFieldsVersion)
            continue;
        auto lookup = std::find_if(table.lookups.begin(), table.lookups.end(),
                                   [&column](const LookupColumnDef& known) { return known.keyColumn == column.name; });
        CardExportColumn exported{"d." + column.name, {column.caption, cellKindOf(column.kind)}};
        if (lookup != table.lookups.end()) {
            std::string alias = "c" + std::to_string(columns.size());
            joins += " LEFT JOIN " + lookup->table + " " + alias + " ON " + alias + ".number = d." + column.name;
            exported = {alias + "." + lookup->resultColumn, {column.caption, ReportCellKind::Text}};
        }
        if (column.name == "reg_index")
            columns.insert(columns.begin(), std::move(exported));
        else
            columns.push_back(std::move(exported));
    }
    return columns;
}

/// Rows read a page at a time, each page the documents after the last one read.
class PagedRows final : public ReportRows {
public:
    PagedRows(Connection& connection, std::string pageQuery, int64_t pageRows, bool relatedIsNumber,
              std::vector<ReportCellKind> cardKinds)
        : connection_(connection), pageQuery_(std::move(pageQuery)), pageRows_(pageRows),
          relatedIsNumber_(relatedIsNumber), cardKinds_(std::move(cardKinds)) {}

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
        lastNumber_ = result.integerAt(Number);
        // Each cell moved into its place: a list of cells assigned to the row would copy every text once more.
        row.resize(Related + 1 + cardKinds_.size());
        row[Number] = integerCell(result, Number);
        row[ControlDate] = dateCell(result, ControlDate);
        row[Date] = dateCell(result, Date);
        row[Subject] = textCell(result, Subject);
        row[Medium] = textCell(result, Medium);
        row[DocumentType] = textCell(result, DocumentType);
        row[Sender] = textCell(result, Sender);
        row[Place] = textCell(result, Place);
        row[Related] = relatedIsNumber_ ? integerCell(result, Related) : textCell(result, Related);
        for (size_t i = 0; i < cardKinds_.size(); ++i)
            row[Related + 1 + i] = cellOf(result, FirstCardColumn + static_cast<int>(i), cardKinds_[i]);
        return true;
    }

private:
    Connection& connection_;
    std::string pageQuery_;
    int64_t pageRows_;
    bool relatedIsNumber_;
    std::vector<ReportCellKind> cardKinds_;
    std::unique_ptr<ResultSet> page_;
    int64_t rowsInPage_ = 0;
    int64_t lastNumber_ = 0;
};

} // namespace

Report registerExport(Connection& connection, const RegisterSide& side, bool notDoneOnly, const DateFormat& dates,
                      int64_t pageRows) {
    bool incoming = side.isIncoming();
    std::string_view table = incoming ? "vhod" : "vihod";
    std::string cardJoins;
    std::vector<CardExportColumn> card = cardExportColumns(tableOfSchema(table), cardJoins);

    std::string sql = "SELECT d.number, d.date_control, d.date_priem, d.tema, n.name, t.name, s.name, p.name, ";
    sql += incoming ? "d.on_vihod" : "r.number";
    for (const CardExportColumn& column : card)
        sql += ", " + column.select;
    sql += incoming ? " FROM vhod d" : " FROM vihod d LEFT JOIN vhod r ON r.number = d.id_vhod";
    sql += " LEFT JOIN nosit n ON n.number = d.id_type_1 LEFT JOIN type_doc t ON t.number = d.id_type"
           " LEFT JOIN source s ON s.number = d.id_source LEFT JOIN place p ON p.number = d.id_palce";
    sql += cardJoins + " WHERE d.number > ?";
    if (notDoneOnly)
        sql += " AND d.IsDo IS NOT TRUE";
    sql += " ORDER BY d.number LIMIT ?";

    std::string name = incoming ? "Входящие" : "Исходящие";
    Report report;
    report.name = name;
    report.dates = dates;
    report.title = notDoneOnly ? name + ": невыполненные документы" : name + ": все документы";
    auto column = [table](std::string_view field, ReportCellKind kind) {
        return ReportColumn{reportCaption(table, field), kind};
    };
    report.columns = {column("number", ReportCellKind::Integer),
                      column("date_control", ReportCellKind::Date),
                      column("date_priem", ReportCellKind::Date),
                      column("tema", ReportCellKind::Text),
                      column("TypeNosit", ReportCellKind::Text),
                      column("TypeDocum", ReportCellKind::Text),
                      column("Source", ReportCellKind::Text),
                      column("Place", ReportCellKind::Text),
                      incoming ? column("on_vihod", ReportCellKind::Text)
                               : column("Number2_isx", ReportCellKind::Integer)};
    std::vector<ReportCellKind> cardKinds;
    for (const CardExportColumn& exported : card) {
        report.columns.push_back(exported.column);
        cardKinds.push_back(exported.column.kind);
    }
    report.rows = std::make_unique<PagedRows>(connection, std::move(sql), std::max<int64_t>(pageRows, 1), !incoming,
                                              std::move(cardKinds));
    return report;
}

} // namespace docreg
