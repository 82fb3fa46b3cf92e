// The data-bound date box.
#pragma once

#include "ui/FieldDataLink.h"

#include <QLineEdit>

#include <string>

namespace docreg {

/// Shows a date field of the current row. Typing puts the dataset into edit; the text is written when it is complete:
/// when the box loses the focus, on Enter, and before the dataset saves or moves. Text that is no date is refused with
/// the grid's message and stays in the box, and the dataset does not save or move until it is corrected or the edit
/// is cancelled.
class DBDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget* parent = nullptr);

    void setDataSource(DataSource* source) { link_.setDataSource(source); }
    void setDataField(const std::string& name) { link_.setFieldName(name); }
    /// How messages name the field.
    void setCaption(QString caption) { caption_ = std::move(caption); }

private:
    void showField();
    /// Writes the typed text when it differs from the field's; throws when it is no date.
    void writeTyped();

    FieldDataLink link_;
    QString caption_;
    bool typed_ = false; ///< text typed since the field was last shown or written
};

} // namespace docreg
