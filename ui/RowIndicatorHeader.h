// The row header of a dataset grid: a column of fixed width, rows of one height, the current row's indicator.
#pragma once

#include <QHeaderView>

namespace docreg {

/// Its size is the fixed width it is given by the rows' height, known without asking the model: Qt's header
/// works its hint out from the titles and icons of its first and last hundred rows, again after every change of
/// the indicator, and a grid asks for it at each layout of its rows.
class RowIndicatorHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit RowIndicatorHeader(QWidget* parent = nullptr);

    QSize sizeHint() const override;
};

} // namespace docreg
