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
#include <QLabel>
#include <QVBoxLayout>

namespace docreg {
namespace {

const LookupColumnDef* lookupOf(const TableDef& table, std::string_view field) {
    for (const LookupColumnDef& lookup : table.lookups)
        if (lookup.name == field)
            return &lookup;
    return nullptr;
}

template <typename Control>
Control* bound(Control* control, DataSource* source, const std::string& field) {
    control->setObjectName(QString::fromStdString(field));
    control->setDataSource(source);
    control->setDataField(field);
    return control;
}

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
        memo->setTabChangesFocus(true);
        return memo;
    }
    default:
        return bound(new DBEdit, source, field);
    }
}

} // namespace

std::vector<CardGroup> cardGroups(std::string_view table) {
    std::string related = table == "vhod" ? "on_vihod" : "Number2_isx";
    return {
        {QStringLiteral("Регистрация"), {"number", "date_priem", "date_control"}},
        {QStringLiteral("Документ"), {"TypeDocum", "TypeNosit", "Source", "tema", "descr", related}},
        {QStringLiteral("Хранение"), {"Place"}},
    };
}

QWidget* buildCardForm(DataSource* source, std::string_view table, const std::vector<CardGroup>& groups) {
    const TableDef& def = tableOfSchema(table);
    auto* page = new QWidget;
    page->setObjectName(QString::fromStdString(std::string(table)));
    auto* column = new QVBoxLayout(page);
    QWidget* previous = nullptr;
    for (const CardGroup& group : groups) {
        auto* box = new QGroupBox(group.title, page);
        auto* form = new QFormLayout(box);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        for (const std::string& field : group.fields) {
            QString caption = toQString(captionColumn(def, field).caption);
            QWidget* control = fieldControl(source, def, field, caption);
            auto* label = new QLabel(caption + QLatin1Char(':'), box);
            label->setBuddy(control);
            form->addRow(label, control);
            if (previous)
                QWidget::setTabOrder(previous, control);
            previous = control;
        }
        column->addWidget(box);
    }
    column->addStretch();
    return page;
}

} // namespace docreg
