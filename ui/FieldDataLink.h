// The link of a single-field control (edit box, memo) to one field of its data source's current row.
#pragma once

#include "ui/DataLink.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace docreg {

class FieldDataLink {
public:
    /// Runs whenever the field's value, the dataset's state or the binding may have changed; must not throw.
    using Handler = std::function<void()>;

    FieldDataLink();

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    /// Writes what the control holds but has not yet written, before the dataset saves or moves (see
    /// DataLink::setUpdateHandler).
    void setUpdateHandler(std::function<bool()> handler) { link_.setUpdateHandler(std::move(handler)); }
    /// Binds to `source`, or unbinds with null.
    void setDataSource(DataSource* source);
    void setFieldName(std::string name);

    Dataset* dataset() const { return link_.dataset(); }
    /// The field's definition while the dataset is open and has it; null otherwise.
    const FieldDef* fieldDef() const;
    /// The current row's value as text; empty when there is none.
    QString text() const;
    /// The dataset is open and the field can be written.
    bool canModify() const;
    /// Puts the dataset into edit (an empty one into insert) and sets the field to `text`; the handler runs
    /// once, after the field is set.
    void write(const QString& text);
    /// Puts the dataset into edit (an empty one into insert) without setting the field, for a control that writes
    /// its text only once it is complete; the handler does not run for it.
    void beginEdit();

private:
    void resolve();
    void notify();
    /// Runs `change` with the handler held back.
    void quietly(const std::function<void()>& change);

    DataLink link_;
    std::string fieldName_;
    std::optional<int> field_;
    Handler handler_;
    bool writing_ = false; ///< write() is setting the field
};

} // namespace docreg
