// Measuring the report's columns and rows, breaking them into pages, and painting the pages.
#include "ui/ReportPrinter.h"

#include "sheets/OutputFile.h"
#include "ui/FieldFormat.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace docreg {
namespace {

// Lays a report table out in pages and paints it on a paged device, be it a printer or a PDF
// writer. The constructor of PageLayoutPlan does all the measuring, down to the row each page
// starts with, and paint() then follows those figures without measuring the rows again.
// printReport() joins plan and painter, and saveReportPdf() runs it over a temporary file that is
// committed at the end. Lengths given in millimetres are turned into device pixels through mm_.
constexpr qreal kMarginMm = 10;
constexpr qreal kCellPaddingMm = 1.2;
constexpr qreal kTitleGapMm = 4;
constexpr qreal kFooterGapMm = 3;
constexpr qreal kLineWidthMm = 0.2;
constexpr int kBodyPoints = 9;
constexpr int kTitlePoints = 13;
constexpr int kFooterPoints = 8;
const QColor kHeaderFill(0xe8, 0xe8, 0xe8);
const QColor kRule(0x80, 0x80, 0x80);
const QColor kFooterText(0x50, 0x50, 0x50);
// Measuring and painting share these flags; with different ones a text could need more lines than
// its row has room for.
constexpr int kWrap = Qt::TextWordWrap | Qt::TextWrapAnywhere;

QFont reportFont(int points, bool bold = false) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

/// Widths that fit `available`: columns narrower than an even share keep their natural width, the rest share
/// what is left evenly.
std::vector<qreal> fitWidths(const std::vector<qreal>& natural, qreal available) {
    // Columns that fit are not stretched, so a small table ends short of the right margin.
    if (std::accumulate(natural.begin(), natural.end(), qreal(0)) <= available)
        return natural;
    std::vector<qreal> widths(natural.size(), 0);
    std::vector<size_t> open(natural.size());
    std::iota(open.begin(), open.end(), size_t(0));
    bool settled = true;
    // Each pass settles the columns that need no more than the even share, which can only raise
    // the share of the rest, so passes repeat until none settles. For natural widths 20, 50 and 90
    // in 120: the share 40 settles 20, then 100 / 2 = 50 settles 50, and the last column gets the
    // remaining 50.
    while (settled && !open.empty()) {
        settled = false;
        qreal share = available / static_cast<qreal>(open.size());
        for (auto it = open.begin(); it != open.end();) {
            if (natural[*it] <= share) {
                widths[*it] = natural[*it];
                available -= natural[*it];
                it = open.erase(it);
                settled = true;
            } else {
                ++it;
            }
        }
    }
    for (size_t column : open)
        widths[column] = available / static_cast<qreal>(open.size());
    return widths;
}

/// Everything measured once, in the device's pixels.
class PageLayoutPlan {
public:
    // An inch has 25.4 mm, so at 300 dpi mm_ is about 11.8 pixels and the cell padding about 14.
    // The steps below depend on each other: column widths need the padding and the texts, row
    // heights need the widths, and the page breaks need all the heights.
    PageLayoutPlan(const ReportTable& table, QPagedPaintDevice& device)
        : table_(table), mm_(device.logicalDpiX() / 25.4), body_(reportFont(kBodyPoints)),
          header_(reportFont(kBodyPoints, true)), title_(reportFont(kTitlePoints, true)),
          footer_(reportFont(kFooterPoints)), bodyMetrics_(body_, &device), headerMetrics_(header_, &device),
          titleMetrics_(title_, &device), footerMetrics_(footer_, &device), width_(device.width()),
          height_(device.height()) {
        padding_ = kCellPaddingMm * mm_;
        for (const auto& row : table_.rows) {
            std::vector<QString> texts;
            // Each row must have exactly one cell per column: more would index past `columns`
            // here, fewer past the row's texts in measureColumns().
            for (size_t i = 0; i < row.size(); ++i)
                texts.push_back(toQString(reportCellText(row[i], table_.columns[i].kind, table_.dates)));
            cells_.push_back(std::move(texts));
        }
        measureColumns();
        for (const auto& texts : cells_)
            rowHeights_.push_back(rowHeight(texts, bodyMetrics_));
        headerHeight_ = rowHeight(titles(), headerMetrics_);
        titleHeight_ = wrappedHeight(titleMetrics_, toQString(table_.title), width_);
        titleHeight_ += kTitleGapMm * mm_;
        footerHeight_ = footerMetrics_.height() + kFooterGapMm * mm_;
        breakPages();
    }

    int pageCount() const { return static_cast<int>(pageStarts_.size()); }

    void paint(QPainter& painter, QPagedPaintDevice& device, const std::function<void()>& rowPainted) const {
        for (int page = 0; page < pageCount(); ++page) {
            // The device starts on its first page, so a new one is asked for from the second on.
            if (page > 0 && !device.newPage())
                throw std::runtime_error("Не удалось начать новую страницу.");
            qreal y = 0;
            if (page == 0)
                y = paintTitle(painter);
            y = paintRow(painter, y, titles(), headerHeight_, header_, true);
            // A page ends where the next starts, and the last one at the last row: with starts 0,
            // 30 and 65 and 80 rows, the pages take rows 0 to 29, 30 to 64 and 65 to 79.
            size_t end = page + 1 < pageCount() ? pageStarts_[page + 1] : cells_.size();
            for (size_t row = pageStarts_[page]; row < end; ++row) {
                y = paintRow(painter, y, cells_[row], rowHeights_[row], body_, false);
                // Called after each row, so a caller can count progress; an exception from it ends
                // the report through printReport()'s catch.
                if (rowPainted)
                    rowPainted();
            }
            // A table without rows still has one page, as pageStarts_ always begins with 0; it
            // shows the title, the column heads and these words.
            if (cells_.empty())
                painter.drawText(QRectF(padding_, y + padding_, width_, bodyMetrics_.height()),
                                 QStringLiteral("Нет данных."));
            paintFooter(painter, page);
        }
    }

private:
    std::vector<QString> titles() const {
        std::vector<QString> texts;
        for (const ReportColumn& column : table_.columns)
            texts.push_back(toQString(column.title));
        return texts;
    }

    static qreal wrappedHeight(const QFontMetricsF& metrics, const QString& text, qreal width) {
        // The height is in effect unlimited, so only the width makes the text wrap.
        return metrics.boundingRect(QRectF(0, 0, width, 1e9), kWrap, text).height();
    }

    void measureColumns() {
        std::vector<qreal> natural;
        for (size_t i = 0; i < table_.columns.size(); ++i) {
            qreal width = headerMetrics_.horizontalAdvance(toQString(table_.columns[i].title));
            for (const auto& texts : cells_)
                width = std::max(width, bodyMetrics_.horizontalAdvance(texts[i]));
            // Once the padding is taken off again, the widest text has one pixel more than its own
            // advance.
            natural.push_back(width + 2 * padding_ + 1);
        }
        widths_ = fitWidths(natural, width_);
    }

    qreal rowHeight(const std::vector<QString>& texts, const QFontMetricsF& metrics) const {
        // Starting from one line's height keeps a row of empty cells from collapsing to its
        // padding.
        qreal height = metrics.height();
        for (size_t i = 0; i < texts.size(); ++i)
            height = std::max(height, wrappedHeight(metrics, texts[i], widths_[i] - 2 * padding_));
        return height + 2 * padding_;
    }

    void breakPages() {
        pageStarts_ = {0};
        qreal bottom = height_ - footerHeight_;
        // The first page loses the title's height as well as the column heads'; later pages lose
        // only the heads'. With a bottom of 1000, title 100, heads 50 and rows of 200, rows 0 to 3
        // reach 950, row 4 would reach 1150 and so starts the second page, where it ends at 250.
        qreal y = titleHeight_ + headerHeight_;
        for (size_t row = 0; row < cells_.size(); ++row) {
            // A page holds at least one row, however tall.
            bool pageHasRows = row > pageStarts_.back();
            if (y + rowHeights_[row] > bottom && pageHasRows) {
                pageStarts_.push_back(row);
                y = headerHeight_;
            }
            y += rowHeights_[row];
        }
    }

    qreal paintTitle(QPainter& painter) const {
        painter.setFont(title_);
        painter.setPen(Qt::black);
        QRectF title(0, 0, width_, wrappedHeight(titleMetrics_, toQString(table_.title), width_));
        painter.drawText(title, kWrap, toQString(table_.title));
        // The height returned includes the gap under the title, the same figure breakPages()
        // counted with.
        return titleHeight_;
    }

    qreal paintRow(QPainter& painter, qreal y, const std::vector<QString>& texts, qreal height, const QFont& font,
                   bool header) const {
        painter.setFont(font);
        QPen rule(kRule);
        rule.setWidthF(kLineWidthMm * mm_);
        qreal x = 0;
        for (size_t i = 0; i < texts.size(); ++i) {
            QRectF cell(x, y, widths_[i], height);
            if (header)
                painter.fillRect(cell, kHeaderFill);
            // Borders and text both take the painter's pen, so it is switched twice for every
            // cell.
            painter.setPen(rule);
            painter.drawRect(cell);
            painter.setPen(Qt::black);
            // Only whole numbers in the body go to the right, so their digits line up; their
            // column heads stay on the left.
            bool right = !header && table_.columns[i].kind == ReportCellKind::Integer;
            painter.drawText(cell.adjusted(padding_, padding_, -padding_, -padding_),
                             kWrap | Qt::AlignTop | (right ? Qt::AlignRight : Qt::AlignLeft), texts[i]);
            x += widths_[i];
        }
        return y + height;
    }

    void paintFooter(QPainter& painter, int page) const {
        painter.setFont(footer_);
        painter.setPen(kFooterText);
        QRectF line(0, height_ - footerMetrics_.height(), width_, footerMetrics_.height());
        painter.drawText(line, Qt::AlignLeft, toQString(table_.name));
        // The breaks are known before painting starts, so even the first page can name the total.
        // Pages count from 0 inside and from 1 on paper.
        painter.drawText(line, Qt::AlignRight, QStringLiteral("Страница %1 из %2").arg(page + 1).arg(pageCount()));
    }

    // Held by reference: the table must outlive the plan.
    const ReportTable& table_;
    qreal mm_;
    // Members are initialised in the order they are declared, so the fonts stay ahead of the
    // metrics built from them.
    QFont body_, header_, title_, footer_;
    QFontMetricsF bodyMetrics_, headerMetrics_, titleMetrics_, footerMetrics_;
    qreal width_, height_;
    qreal padding_ = 0;
    std::vector<qreal> widths_;
    std::vector<std::vector<QString>> cells_;
    std::vector<qreal> rowHeights_;
    qreal headerHeight_ = 0, titleHeight_ = 0, footerHeight_ = 0;
    std::vector<size_t> pageStarts_;
};

} // namespace

QPageLayout reportPageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
}

int printReport(const ReportTable& table, QPagedPaintDevice& device, const std::function<void()>& rowPainted) {
    // The plan takes the device's size and resolution as they are now, so the page layout must be
    // set before this function is called, as saveReportPdf() does.
    PageLayoutPlan plan(table, device);
    QPainter painter;
    if (!painter.begin(&device))
        throw std::runtime_error("Не удалось начать печать.");
    try {
        plan.paint(painter, device, rowPainted);
    } catch (...) {
        // The pages painted so far are no report: the job goes before the painter's end would send it.
        if (auto* printer = dynamic_cast<QPrinter*>(&device))
            printer->abort();
        throw;
    }
    painter.end();
    return plan.pageCount();
}

int saveReportPdf(const ReportTable& table, const QString& file) {
    OutputFile output(file.toStdString());
    int pages = 0;
    {
        // The inner block ends the writer's life before the commit, so it no longer holds the
        // temporary file when that is committed.
        QPdfWriter pdf(QString::fromStdString(output.temporary().string()));
        pdf.setPageLayout(reportPageLayout());
        pdf.setTitle(toQString(table.title));
        pdf.setCreator(QStringLiteral("docreg"));
        try {
            pages = printReport(table, pdf);
        } catch (const std::runtime_error&) {
            // The message names the file the user chose, not the temporary one the writer had
            // open.
            failWriting(file.toStdString(), "файл не открывается для записи");
        }
    }
    output.commit();
    return pages;
}

} // namespace docreg
