// The search window's controls, the search run on the data module's connection, and the opening of a hit.
#include "ui/SearchWindow.h"

#include "reports/SearchReport.h"
#include "ui/ErrorGuard.h"
#include "ui/FieldFormat.h"
#include "ui/FormFont.h"
#include "ui/MarkedWordsDelegate.h"
#include "ui/ReportTableModel.h"
#include "ui/ReportWindow.h"
#include "ui/WaitCursor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace docreg {
namespace {

// Runs a text search and lists the documents it finds. The button, Enter in the words box and a
// change of order lead to search, which gives the words to the delegate for marking and to the
// report for finding, then fills the model behind the table. A double click or Enter in the table
// leads to showSelected, which takes the register and number from the current row and passes them
// to the show_ callback.
const QSize kWindowSize(900, 520);
const int kRowPadding = 6;
/// The most documents one search shows.
const size_t kShownHits = 500;

// Positions in the report's rows: showSelected reads cells by them and the marking delegate is set
// on SubjectColumn, so they must follow the order in which the report gives its columns.
enum ResultColumn { RegisterColumn, NumberColumn, DateColumn, SenderColumn, SubjectColumn };

} // namespace

SearchWindow::SearchWindow(TDM& dm, QWidget* parent, std::function<void(bool, int64_t)> show)
    : QDialog(parent), dm_(dm), show_(std::move(show)), model_(new ReportTableModel(this)),
      marks_(new MarkedWordsDelegate(this)) {
    setObjectName(QStringLiteral("SearchWindow"));
    setWindowTitle(QStringLiteral("Поиск по тексту"));
    setFont(formFont());
    resize(kWindowSize);
    auto* layout = new QVBoxLayout(this);

    auto* line = new QHBoxLayout;
    wordsBox = new QLineEdit(this);
    wordsBox->setObjectName(QStringLiteral("WordsBox"));
    wordsBox->setPlaceholderText(
        QStringLiteral("Слова в любой форме, \"точная фраза\", начало слова*, -слово, которого быть не должно"));
    wordsBox->setClearButtonEnabled(true);
    line->addWidget(wordsBox, 1);
    orderBox = new QComboBox(this);
    orderBox->setObjectName(QStringLiteral("OrderBox"));
    orderBox->addItem(QStringLiteral("Сначала новые"));
    orderBox->addItem(QStringLiteral("Сначала лучшие совпадения"));
    line->addWidget(orderBox);
    findButton = new QPushButton(QStringLiteral("&Найти"), this);
    findButton->setObjectName(QStringLiteral("FindButton"));
    // Buttons in a dialog react to Enter by default. Left on, Enter in the words box would press
    // this button as well as emit returnPressed, and the search would run twice.
    findButton->setAutoDefault(false);
    line->addWidget(findButton);
    layout->addLayout(line);

    results = new QTableView(this);
    results->setObjectName(QStringLiteral("SearchResults"));
    results->setModel(model_);
    results->setItemDelegateForColumn(SubjectColumn, marks_);
    results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results->setSelectionBehavior(QAbstractItemView::SelectRows);
    results->setSelectionMode(QAbstractItemView::SingleSelection);
    results->setWordWrap(false);
    results->verticalHeader()->hide();
    // With word wrap off one line of text is enough for a row: a font 16 pixels high gives rows of
    // 22.
    results->verticalHeader()->setDefaultSectionSize(results->fontMetrics().height() + kRowPadding);
    results->horizontalHeader()->setStretchLastSection(true);
    results->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    results->installEventFilter(this);
    layout->addWidget(results, 1);

    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("SearchStatus"));
    statusLabel->setWordWrap(true);
    statusLabel->setText(QStringLiteral("Введите слова и нажмите Enter."));
    layout->addWidget(statusLabel);

    connectHandler(findButton, &QPushButton::clicked, this, &SearchWindow::search);
    connectHandler(wordsBox, &QLineEdit::returnPressed, this, &SearchWindow::search);
    // A new order searches again only when hits are listed, so choosing one before the first
    // search, or after an empty one, does nothing.
    connect(orderBox, &QComboBox::currentIndexChanged, this, [this] {
        if (model_->rowCount() > 0)
            guard([this] { search(); });
    });
    // Enter is the event filter's: the view's own activation differs from one style to another.
    connectHandler(results, &QTableView::doubleClicked, this, &SearchWindow::showSelected);
}

void SearchWindow::search() {
    std::string words = wordsBox->text().toStdString();
    SearchOrder order = orderBox->currentIndex() == 0 ? SearchOrder::Newest : SearchOrder::Relevance;
    ReportTable found;
    // Parsing and searching share this try, so a SearchQueryError from either ends in the status
    // line; other exceptions go on to whoever called search.
    try {
        WaitCursor wait;
        marks_->setQuery(parseSearchQuery(words));
        found = searchReport(reportConnection(dm_), words, order, kShownHits, shownDateFormat());
    } catch (const SearchQueryError& refusal) {
        // Said where the clerk types, not in a box: the next key may mend it.
        marks_->setQuery(std::nullopt);
        model_->setTable({});
        statusLabel->setText(QString::fromStdString(refusal.what()));
        return;
    }
    // Taken before found is moved into the model, after which its rows can no longer be relied on.
    size_t count = found.rows.size();
    model_->setTable(std::move(found));
    results->resizeColumnsToContents();
    if (count == 0) {
        statusLabel->setText(QStringLiteral("Ничего не найдено."));
        return;
    }
    // Makes the first hit current, so showSelected has a row to act on before the user picks one.
    results->selectRow(0);
    // A full list may have been cut short: 499 hits are told as the total, while 500 bring the
    // request to narrow the query.
    statusLabel->setText(count < kShownHits ? QStringLiteral("Найдено документов: %1.").arg(count)
                                            : QStringLiteral("Показаны первые %1 документов; уточните запрос, "
                                                             "чтобы увидеть остальные.")
                                                  .arg(count));
}

void SearchWindow::showSelected() {
    QModelIndex current = results->currentIndex();
    // Nothing is current while the list is empty, and Enter or a double click then has no effect.
    if (!current.isValid())
        return;
    // The view shows model_ directly, with no sorting in between, so its row number is also the
    // index into the table's rows.
    const std::vector<Value>& row = model_->table().rows.at(static_cast<size_t>(current.row()));
    // The register is told by its displayed name: the incoming one's name means incoming, any
    // other text outgoing.
    show_(row[RegisterColumn].asText() == searchRegisterName(true), row[NumberColumn].asInteger());
}

bool SearchWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == results && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Key_Return is the main key and Key_Enter the one on the keypad. Returning true keeps
        // either from the table and from the dialog's own handling of Enter.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // This call comes from event delivery and not through connectHandler, so it needs a
            // guard of its own against exceptions.
            guard([this] { showSelected(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace docreg
