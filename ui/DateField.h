// A date box that takes digits typed at the cursor, as a clerk types them over the date shown.
#pragma once

#include <QDateEdit>

namespace docreg {

/// A digit the box would refuse where it stands (beside the digits there, which makes no date) goes over them
/// instead: over the whole day, month or year at its start, over one digit within it, past the dots between them.
class DateField : public QDateEdit {
    Q_OBJECT
public:
    explicit DateField(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace docreg
