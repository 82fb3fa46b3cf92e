// The numbering window's boxes, their check as typed, and the reading and writing of the rules.
#include "ui/NumberingForm.h"

#include "store/NumberingRules.h"
#include "store/NumberingTemplate.h"
#include "store/Unit3.h"
#include "ui/ErrorGuard.h"
#include "ui/FieldFormat.h"
#include "ui/FormFont.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>
#include <stdexcept>

namespace docreg {
namespace {

// Edits the numbering rules of two tables in one dialog. The constructor builds a group of boxes
// per table, load fills them from the database, check previews the next index after each change
// and decides whether saving is possible, and save writes both rules back. Call load before the
// window is used: the boxes start empty, and saving an empty template removes that table's rule.
// The table names, the group titles and the rules array share one index, so their order must
// agree.
const char* const kTables[] = {"vhod", "vihod"};
const int kTemplateWidth = 260;

} // namespace

NumberingForm::NumberingForm(TDM& dm, std::function<DateTime()> today, QWidget* parent)
    : QDialog(parent), dm_(dm), today_(std::move(today)) {
    setObjectName(QStringLiteral("NumberingForm"));
    setWindowTitle(QStringLiteral("Нумерация документов"));
    setFont(formFont());
    auto* layout = new QVBoxLayout(this);
    const QString titles[] = {QStringLiteral("Входящие"), QStringLiteral("Исходящие")};
    for (int i = 0; i < 2; ++i) {
        auto* group = new QGroupBox(titles[i], this);
        auto* form = new QFormLayout(group);
        RuleBoxes& boxes = rules[i];
        boxes.templateBox = new QLineEdit(group);
        boxes.templateBox->setObjectName(QStringLiteral("Template_") + QLatin1String(kTables[i]));
        boxes.templateBox->setMinimumWidth(kTemplateWidth);
        boxes.templateBox->setPlaceholderText(QStringLiteral("без нумерации"));
        boxes.yearlyBox = new QCheckBox(QStringLiteral("Каждый год с 1"), group);
        boxes.nextBox = new QSpinBox(group);
        // The minimum of 1 is also the value load sets where a table has no rule.
        boxes.nextBox->setRange(1, std::numeric_limits<int>::max());
        boxes.verdict = new QLabel(group);
        boxes.verdict->setWordWrap(true);
        form->addRow(QStringLiteral("&Шаблон:"), boxes.templateBox);
        form->addRow(QString(), boxes.verdict);
        form->addRow(QString(), boxes.yearlyBox);
        form->addRow(QStringLiteral("Следующий &номер:"), boxes.nextBox);
        // All three inputs feed the preview, so a change to one of them checks both groups again.
        connect(boxes.templateBox, &QLineEdit::textChanged, this, &NumberingForm::check);
        connect(boxes.yearlyBox, &QCheckBox::toggled, this, &NumberingForm::check);
        connect(boxes.nextBox, &QSpinBox::valueChanged, this, &NumberingForm::check);
        layout->addWidget(group);
    }
    auto* hint = new QLabel(QStringLiteral("{ГГГГ} — год, {ГГ} — две цифры года, {N} — номер, {N:4} — номер из четырёх "
                                           "цифр; фигурную скобку как текст пишут дважды: {{ или }}."),
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    buttons = new QDialogButtonBox(this);
    saveButton = buttons->addButton(QStringLiteral("Сохранить"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    // save throws on after rolling back; guard catches that here, so it does not leave the slot,
    // and the dialog stays open with what was typed.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { guard([this] { save(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void NumberingForm::load() {
    Connection& connection = *dm_.ADOConnection1.connection();
    for (int i = 0; i < 2; ++i) {
        std::optional<NumberingRule> rule = readNumberingRule(connection, kTables[i], today_().year);
        // No stored rule shows as an empty template, the yearly box off and the number 1.
        rules[i].templateBox->setText(rule ? toQString(rule->templateText) : QString());
        rules[i].yearlyBox->setChecked(rule && rule->yearly);
        rules[i].nextBox->setValue(rule ? static_cast<int>(rule->nextValue) : 1);
    }
    // The boxes signal only real changes. With no rules stored, a fresh window's values stay as
    // they were, nothing is emitted, and the verdicts would stay blank without this call.
    check();
}

void NumberingForm::check() {
    bool allValid = true;
    for (RuleBoxes& boxes : rules) {
        QString text = boxes.templateBox->text();
        // An empty template is a valid choice meaning no rule, so it skips the parser and does not
        // block saving.
        if (text.isEmpty()) {
            boxes.verdict->setText(QStringLiteral("Документы получают номер без индекса."));
            boxes.verdict->setStyleSheet(QString());
            continue;
        }
        try {
            // The parser is given the yearly setting along with the text, so toggling that box can
            // change the verdict on the same template.
            NumberingPattern pattern = parseNumberingTemplate(text.toStdString(), boxes.yearlyBox->isChecked());
            boxes.verdict->setText(QStringLiteral("Следующий индекс: %1")
                                       .arg(toQString(formatRegIndex(pattern, today_().year, boxes.nextBox->value()))));
            boxes.verdict->setStyleSheet(QString());
        } catch (const std::invalid_argument& e) {
            // The exception's own text is what the user reads under the template.
            boxes.verdict->setText(toQString(e.what()));
            boxes.verdict->setStyleSheet(QStringLiteral("color: #b00000"));
            allValid = false;
        }
    }
    // One bad template blocks saving for both tables, as they are saved together.
    saveButton->setEnabled(allValid);
}

void NumberingForm::save() {
    Connection& connection = *dm_.ADOConnection1.connection();
    // Both tables change in one transaction: if the second write fails, the first is undone too.
    connection.beginTransaction();
    try {
        for (int i = 0; i < 2; ++i) {
            QString text = rules[i].templateBox->text();
            if (text.isEmpty())
                removeNumberingRule(connection, kTables[i]);
            else
                writeNumberingRule(connection, kTables[i],
                                   {text.toStdString(), rules[i].yearlyBox->isChecked(), rules[i].nextBox->value()},
                                   today_().year);
        }
        connection.commit();
    } catch (...) {
        // Undo first, then pass the failure on; accept below is not reached, so the dialog closes
        // only after a successful commit.
        connection.rollback();
        throw;
    }
    accept();
}

} // namespace docreg
