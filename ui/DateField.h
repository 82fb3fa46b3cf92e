// A date box that takes digits typed at the cursor, over the date shown, with room before its arrow.
// arrow.
#pragma once

#include <QDateEdit>

namespace docreg {

/// A digit the box would refuse where it stands (beside the digits there, which makes no date) goes over them
/// instead: over the whole day, month or year at its start, over one digit within it, past the dots between them.
class DateField : public QDateEdit {
    Q_OBJECT
public:
    explicit DateField(QWidget* parent = nullptr);

    /// A digit's width wider than the box's own measure, which leaves the last digit touching the arrow.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace docreg
