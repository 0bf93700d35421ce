// The progress dialog of the copy run: the names of the file being copied, a
// percent meter and a Cancel button that asks the run to stop between files.
#pragma once

#include <QDialog>

#include <string>

class QFrame;
class QLabel;
class QPushButton;
class StatusLine;
class TPERCENT;

// Set by the progress dialog's Cancel, cleared at the start of every run and
// read by the run once per file.
extern bool AbortRequested;
// Between two files: handles what is pending (a Cancel among it), then
// whether the run is to stop.
bool AbortAsked();

class TFormStatus : public QDialog {
    Q_OBJECT
public:
    // `window`: the destination dialog the run belongs to; the progress dialog
    // sits above it and takes input while it is modal.
    // `status`: where it says that a backup runs.
    TFormStatus(StatusLine& status, QWidget* window);
    ~TFormStatus() override;

    // The file on its way and how far the run is, with the hourglass (back
    // after a question). The meter repaints itself as it is set; the copy
    // that follows blocks the event loop, so the labels are repainted now.
    void ShowFiles(int meter, const std::string& source, const std::string& destination);

    void FormShow();
    void FormClose();
    void cmdCancelClick();

    QFrame* Bevel1 = nullptr;
    QLabel* Label1 = nullptr;
    QFrame* panel1 = nullptr;
    QLabel* labSource = nullptr;
    QLabel* Label2 = nullptr;
    QFrame* panel2 = nullptr;
    QLabel* labDestination = nullptr;
    QLabel* Label3 = nullptr;
    TPERCENT* Meter = nullptr;
    QPushButton* cmdCancel = nullptr;

public slots:
    // Escape does nothing: only Cancel stops a run.
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    StatusLine& status_;
};

// The progress dialog of the run in progress, or none.
extern TFormStatus* FormStatus;
