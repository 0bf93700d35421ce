// The list window of Check Backup List and Verify Backup: what was found, one
// line each, and a closing line that sums it up.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

class TResultForm : public QDialog {
    Q_OBJECT
public:
    TResultForm(const std::string& title, const std::vector<std::string>& lines, const std::string& summary,
                QWidget* owner);

    QListWidget* lstResults = nullptr;
    QLabel* labSummary = nullptr;
    QPushButton* OKBtn = nullptr;
};
