// The "Реквизиты" page of the registration card: a register's fields as labelled controls in groups.
#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace docreg {

class DataSource;

/// A titled group of the form and the fields it shows, top to bottom, in the form's left (0) or right (1) column.
struct CardGroup {
    QString title;
    std::vector<std::string> fields;
    int column = 0;
};

/// The groups of the register `table` ("vhod" or "vihod").
std::vector<CardGroup> cardGroups(std::string_view table);

/// The form of `table`'s fields over `source`, each field's control named after the field and labelled with its
/// caption, the control chosen by the field's kind in the schema: a drop-down for a lookup, a date box, a memo for
/// long text, an edit box otherwise (read-only for the counter). The keyboard goes through each column top to bottom,
/// the left one first.
QWidget* buildCardForm(DataSource* source, std::string_view table, const std::vector<CardGroup>& groups);

} // namespace docreg
