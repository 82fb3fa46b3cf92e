// The register export's query, read in pages by number.
#include "reports/RegisterExport.h"

#include "store/Schema.h"

#include <algorithm>

namespace docreg {
namespace {

enum ExportColumn { Number, ControlDate, Date, Subject, Medium, DocumentType, Sender, Place, Related };

/// Rows read a page at a time, each page the documents after the last one read.
class PagedRows final : public ReportRows {
public:
    PagedRows(Connection& connection, std::string pageQuery, int64_t pageRows, bool relatedIsNumber)
        : connection_(connection), pageQuery_(std::move(pageQuery)), pageRows_(pageRows),
          relatedIsNumber_(relatedIsNumber) {}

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
        row.resize(Related + 1);
        row[Number] = integerCell(result, Number);
        row[ControlDate] = dateCell(result, ControlDate);
        row[Date] = dateCell(result, Date);
        row[Subject] = textCell(result, Subject);
        row[Medium] = textCell(result, Medium);
        row[DocumentType] = textCell(result, DocumentType);
        row[Sender] = textCell(result, Sender);
        row[Place] = textCell(result, Place);
        row[Related] = relatedIsNumber_ ? integerCell(result, Related) : textCell(result, Related);
        return true;
    }

private:
    Connection& connection_;
    std::string pageQuery_;
    int64_t pageRows_;
    bool relatedIsNumber_;
    std::unique_ptr<ResultSet> page_;
    int64_t rowsInPage_ = 0;
    int64_t lastNumber_ = 0;
};

} // namespace

Report registerExport(Connection& connection, const RegisterSide& side, bool notDoneOnly, const DateFormat& dates,
                      int64_t pageRows) {
    bool incoming = side.isIncoming();
    std::string sql = "SELECT d.number, d.date_control, d.date_priem, d.tema, n.name, t.name, s.name, p.name, ";
    sql += incoming ? "d.on_vihod FROM vhod d" : "r.number FROM vihod d LEFT JOIN vhod r ON r.number = d.id_vhod";
    sql += " LEFT JOIN nosit n ON n.number = d.id_type_1 LEFT JOIN type_doc t ON t.number = d.id_type"
           " LEFT JOIN source s ON s.number = d.id_source LEFT JOIN place p ON p.number = d.id_palce"
           " WHERE d.number > ?";
    if (notDoneOnly)
        sql += " AND d.IsDo IS NOT TRUE";
    sql += " ORDER BY d.number LIMIT ?";

    std::string name = incoming ? "Входящие" : "Исходящие";
    Report report;
    report.name = name;
    report.dates = dates;
    report.title = notDoneOnly ? name + ": невыполненные документы" : name + ": все документы";
    std::string_view table = incoming ? "vhod" : "vihod";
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
    report.rows = std::make_unique<PagedRows>(connection, std::move(sql), std::max<int64_t>(pageRows, 1), !incoming);
    return report;
}

} // namespace docreg
