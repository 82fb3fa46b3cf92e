// The data-bound drop-down of a lookup field: shows the looked-up name and, when one is chosen, writes its key.
#pragma once

#include "ui/DataLink.h"
#include "ui/LookupComboBox.h"

#include <optional>
#include <string>

namespace docreg {

/// Bound to a lookup field of its data source (a register's "Source", say). Its choices are the looked-up dataset's
/// rows as they stand when the box takes the focus; choosing one puts the dataset into edit and sets the lookup's key
/// field. Read-only while the dataset is closed.
class DBLookupComboBox : public LookupComboBox {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget* parent = nullptr);

    void setDataSource(DataSource* source);
    void setDataField(const std::string& name);

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void resolve();
    void readChoices();
    void showField();
    void choose();

    DataLink link_;
    std::string fieldName_;
    std::optional<int> field_;
};

} // namespace docreg
