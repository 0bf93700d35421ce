// The notice shown while the backup list is staged and packed.
#pragma once

#include <QDialog>

class QLabel;

class TFormZipping : public QDialog {
    Q_OBJECT
public:
    // `window`: the destination dialog the notice sits above.
    explicit TFormZipping(QWidget* window);
    ~TFormZipping() override;

    QLabel* Label1 = nullptr;

public slots:
    // It has no buttons; Escape leaves it up.
    void reject() override {}
};

// The notice while it is shown, or none.
extern TFormZipping* FormZipping;
