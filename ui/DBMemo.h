// The data-bound multi-line text box.
#pragma once

#include "ui/FieldDataLink.h"

#include <QPlainTextEdit>

#include <string>

namespace docreg {

/// Shows one text field of the current row. Typing puts the dataset into edit and writes the field at once,
/// so a post or a move to another row saves it; read-only while the dataset is closed. Tab and Shift+Tab move the
/// focus on and back instead of typing a tab.
class DBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);

    void setDataSource(DataSource* source) { link_.setDataSource(source); }
    void setDataField(const std::string& name) { link_.setFieldName(name); }

private:
    void showField();

    FieldDataLink link_;
    bool showing_ = false; ///< the text is being replaced from the field, not typed
};

} // namespace docreg
