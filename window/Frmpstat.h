// The print status window: tells the user to wait while the report prints.
// It has no buttons; the report cannot be cancelled from it.
#pragma once

#include <QDialog>

class QLabel;

class TfrmPStatus : public QDialog {
    Q_OBJECT
public:
    // `owner`: the main window.
    explicit TfrmPStatus(QWidget* owner);

    // Shows the window, not modal, and returns once its text is painted.
    void showPainted();

    QLabel* Label1 = nullptr;
};
