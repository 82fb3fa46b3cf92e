// The card's form of a register: its groups, and a control of the right kind for each field.
#include "ui/CardForm.h"

#include "store/Schema.h"
#include "ui/DBDateEdit.h"
#include "ui/DBEdit.h"
#include "ui/DBLookupComboBox.h"
#include "ui/DBMemo.h"
#include "ui/FieldFormat.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace docreg {
namespace {

/// Wide enough for the usual names, a subject of 50 characters and an executor's full name.
const int kFieldWidth = 300;
// In pixels, and a fixed height for memos, whereas the width above is a minimum that controls may
// outgrow.
const int kMemoHeight = 72;

// Returns null when the field is no lookup; otherwise a pointer into the table's own list, valid
// as long as the table is.
const LookupColumnDef* lookupOf(const TableDef& table, std::string_view field) {
    for (const LookupColumnDef& lookup : table.lookups)
        if (lookup.name == field)
            return &lookup;
    return nullptr;
}

// Returns the control with its own type, so that the caller can go on to set what only that class
// has, such as a date box's caption.
template <typename Control>
Control* bound(Control* control, DataSource* source, const std::string& field) {
    control->setObjectName(QString::fromStdString(field));
    control->setDataSource(source);
    control->setDataField(field);
    return control;
}

// The lookup test comes first, by name, so a lookup field gets its drop-down whatever the schema
// says of a column's kind.
QWidget* fieldControl(DataSource* source, const TableDef& table, const std::string& field, const QString& caption) {
    if (lookupOf(table, field))
        return bound(new DBLookupComboBox, source, field);
    const ColumnDef& column = columnOfSchema(table, field);
    switch (column.kind) {
    case FieldKind::DateTime: {
        auto* box = bound(new DBDateEdit, source, field);
        box->setCaption(caption);
        return box;
    }
    case FieldKind::Memo: {
        auto* memo = bound(new DBMemo, source, field);
        // Tab leaves the memo instead of typing a tab character, which keeps the tab chain of
        // buildCardForm unbroken.
        memo->setTabChangesFocus(true);
        return memo;
    }
    default:
        return bound(new DBEdit, source, field);
    }
}

} // namespace

// Any name other than "vhod" gets the outgoing groups. Groups that give no column fall to the left
// one, so the first three stand left and the last three right.
std::vector<CardGroup> cardGroups(std::string_view table) {
    bool incoming = table == "vhod";
    std::vector<CardGroup> groups = {
        {QStringLiteral("Регистрация"), {"number", "reg_index", "date_priem", "date_control"}},
        incoming ? CardGroup{QStringLiteral("Отправитель"), {"Source", "sender_number", "sender_date", "signed_by"}}
                 : CardGroup{QStringLiteral("Адресат"), {"addressee", "Source", "signed_by"}},
        {QStringLiteral("Документ"),
         {"TypeDocum", "TypeNosit", "tema", "descr", incoming ? "on_vihod" : "Number2_isx"}},
        {QStringLiteral("Объём"), {"sheets", "attachments"}, 1},
        {QStringLiteral("Доступ и хранение"), {"AccessMark", "CaseIndex", "Place"}, 1},
        {QStringLiteral("Резолюция"), {"resolution", "resolution_author", "resolution_date", "ControllerFIO"}, 1},
    };
    // Index 3 is the group of sheets and attachments; a group inserted before it in the list above
    // must move this index too.
    if (incoming)
        groups[3].fields.push_back("attachment_sheets");
    return groups;
}

// Returns a page without a parent, which the caller has to place or delete. A group's column
// indexes two-element arrays here, so it must be 0 or 1.
QWidget* buildCardForm(DataSource* source, std::string_view table, const std::vector<CardGroup>& groups) {
    const TableDef& def = tableOfSchema(table);
    auto* page = new QWidget;
    page->setObjectName(QString::fromStdString(std::string(table)));
    auto* columns = new QHBoxLayout(page);
    QVBoxLayout* column[] = {new QVBoxLayout, new QVBoxLayout};
    for (QVBoxLayout* side : column)
        columns->addLayout(side, 1);
    // Controls are gathered per column because the groups may name their columns in any order,
    // while the keyboard finishes the left one first.
    std::vector<QWidget*> order[2];
    for (const CardGroup& group : groups) {
        auto* box = new QGroupBox(group.title, page);
        auto* form = new QFormLayout(box);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        for (const std::string& field : group.fields) {
            QString caption = toQString(captionColumn(def, field).caption);
            QWidget* control = fieldControl(source, def, field, caption);
            control->setMinimumWidth(kFieldWidth);
            if (qobject_cast<DBMemo*>(control))
                control->setFixedHeight(kMemoHeight);
            auto* label = new QLabel(caption + QLatin1Char(':'), box);
            label->setBuddy(control);
            form->addRow(label, control);
            order[group.column].push_back(control);
        }
        column[group.column]->addWidget(box);
    }
    // The stretch takes up the spare height, so the groups of the shorter column stay at the top.
    for (QVBoxLayout* side : column)
        side->addStretch();
    std::vector<QWidget*> chain = order[0];
    chain.insert(chain.end(), order[1].begin(), order[1].end());
    // Links neighbours pairwise: left A, B and right C give A to B, then B to C. Qt needs both
    // widgets in one window, which holds by now because addRow has put the controls into boxes on
    // the page.
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    return page;
}

} // namespace docreg
