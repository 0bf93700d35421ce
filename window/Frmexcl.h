// The exclusion dialog: the five masks the project reader drops entries by.
#pragma once

#include <QDialog>

#include <array>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TMainForm;

class TFormExclude : public QDialog {
    Q_OBJECT
public:
    explicit TFormExclude(TMainForm& main);

    void FormCreate();
    void FormShow();
    void FormClose();
    void cmdOkClick();
    void HelpBtnClick();

    QFrame* Bevel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtMask1 = nullptr;
    QLineEdit* txtMask2 = nullptr;
    QLineEdit* txtMask3 = nullptr;
    QLineEdit* txtMask4 = nullptr;
    QLineEdit* txtMask5 = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::array<QLineEdit*, 5> fields() const { return {txtMask1, txtMask2, txtMask3, txtMask4, txtMask5}; }

    TMainForm& main_;
};
