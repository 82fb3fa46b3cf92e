// The list a lookup drop-down shows: its choices read as the list view asks for them, one row per choice.
#pragma once

#include "dataset/FieldDef.h"
#include "dataset/LookupChoices.h"

#include <QAbstractListModel>
#include <QSize>

namespace docreg {

/// The drop-down's list (ChoiceListView) reads only the rows it shows, so a list of a million costs a screenful.
class LookupListModel : public QAbstractListModel {
    Q_OBJECT
public:
    /// `shownDef` formats the shown values (the lookup field's own definition).
    LookupListModel(LookupChoices choices, FieldDef shownDef, QObject* parent = nullptr);

    const LookupChoices& choices() const { return choices_; }
    /// Keeps the choices that match the typed text (see LookupChoices::narrow); the list is laid out anew.
    void narrow(const QString& typed);
    /// The size every item has, given without reading the item, whichever item the combo box asks about.
    void setItemSize(QSize size) { itemSize_ = size; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    LookupChoices choices_;
    FieldDef shownDef_;
    QSize itemSize_;
};

} // namespace docreg
