// The data-bound single-line edit box.
#pragma once

#include "ui/FieldDataLink.h"

#include <QLineEdit>

#include <string>

namespace docreg {

/// Shows one field of the current row. Typing puts the dataset into edit and writes the field at once, so a
/// post or a move to another row saves it. The length is limited to the field's size; the box is read-only
/// while the dataset is closed.
class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);

    void setDataSource(DataSource* source) { link_.setDataSource(source); }
    void setDataField(const std::string& name) { link_.setFieldName(name); }

private:
    void showField();

    FieldDataLink link_;
};

} // namespace docreg
