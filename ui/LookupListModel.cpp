// Reading a lookup's choices for the list view.
#include "ui/LookupListModel.h"

#include "ui/FieldFormat.h"

namespace docreg {

// Serves a lookup's choices to a view row by row, formatting a value only when its row is asked
// for; narrowing runs inside a model reset, so views drop their old rows.
LookupListModel::LookupListModel(LookupChoices choices, FieldDef shownDef, QObject* parent)
    : QAbstractListModel(parent), choices_(std::move(choices)), shownDef_(std::move(shownDef)) {}

void LookupListModel::narrow(const QString& typed) {
    beginResetModel();
    choices_.narrow(typed.toStdString());
    endResetModel();
}

int LookupListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a choice has no child rows.
    return parent.isValid() ? 0 : choices_.count();
}

QVariant LookupListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= choices_.count())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return displayText(shownDef_, choices_.shown(index.row()));
    // Until setItemSize has run, the size is invalid and the answer is empty.
    if (role == Qt::SizeHintRole && itemSize_.isValid())
        return itemSize_;
    return {};
}

} // namespace docreg
