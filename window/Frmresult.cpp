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
    setUpForm(*this, "ResultForm", QString::fromStdString(title), fonts::layoutFont("MS Sans Serif", -11), {469, 299});

    lstResults = placed<QListWidget>(this, "lstResults", {12, 12, 445, 225});
    for (const std::string& line : lines) lstResults->addItem(QString::fromStdString(line));

    labSummary = captioned<QLabel>(this, "labSummary", QString::fromStdString(summary), {12, 245, 345, 40});
    labSummary->setTextFormat(Qt::PlainText);
    labSummary->setWordWrap(true);

    OKBtn = captioned<QPushButton>(this, "OKBtn", "OK", {380, 252, 77, 27});
    OKBtn->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}
