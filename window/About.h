// TAboutBox: the about box's window. It only shows what TAboutBoxDlg puts
// into its labels.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* owner = nullptr);
    ~TAboutBox() override;

    void Button1Click();

    QFrame* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Copyright = nullptr;
    QLabel* Comments = nullptr;

    QLabel* Label8 = nullptr;
    QLabel* UserName = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* CompanyName = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* WinVersion = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* DosVersion = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Coprocessor = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* CPU = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* FreeMemory = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* FreeResources = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* FreeDisk = nullptr;

    QPushButton* Button1 = nullptr;
};

// The about box while one exists.
extern TAboutBox* AboutBox;
