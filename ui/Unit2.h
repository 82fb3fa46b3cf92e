// The reference lists window SpravForm: medium types, document types, senders, places of originals, executors.
#pragma once

#include <QDialog>

namespace docreg {

/// Shown modally from the main menu; hidden between uses.
class TSpravForm : public QDialog {
    Q_OBJECT
public:
    explicit TSpravForm(QWidget* parent = nullptr);
};

/// The reference lists window of the running program; set by the start-up sequence.
extern TSpravForm* SpravForm;

} // namespace docreg
