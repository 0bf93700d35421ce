#include "window/Frmresult.h"

#include "platform/fonts/fonts.h"
#include "platform/widgets/DialogParts.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>

TResultForm::TResultForm(const std::string& title, const std::vector<std::string>& lines, const std::string& summary,
                         QWidget* owner)
    : QDialog(owner)
{
    setObjectName("ResultForm");
    setWindowTitle(QString::fromStdString(title));
    setWindowFlags(kDialogFlags);
    setFont(fonts::layoutFont("MS Sans Serif", -11));
    setFixedSize(469, 299);

    lstResults = new QListWidget(this);
    lstResults->setObjectName("lstResults");
    lstResults->setGeometry(12, 12, 445, 225);
    for (const std::string& line : lines) lstResults->addItem(QString::fromStdString(line));

    labSummary = new QLabel(QString::fromStdString(summary), this);
    labSummary->setObjectName("labSummary");
    labSummary->setTextFormat(Qt::PlainText);
    labSummary->setGeometry(12, 245, 345, 40);
    labSummary->setWordWrap(true);

    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    OKBtn->setGeometry(380, 252, 77, 27);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}
