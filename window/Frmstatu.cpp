#include "window/Frmstatu.h"

#include "window/StatusLine.h"
#include "window/Percent.h"
#include "window/ScreenCursor.h"
#include "platform/fonts/fonts.h"
#include "platform/ui/application.h"
#include "resources/strings.h"
#include "platform/widgets/DialogParts.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

bool AbortRequested = false;
TFormStatus* FormStatus = nullptr;

namespace {

// 383 x 246 is this window's outer size, the dialog frame and caption of the
// old platform included (the other forms give their client areas), so its
// controls keep their designed margins whatever frame a window manager draws.
constexpr int kOuterWidth = 383, kOuterHeight = 246;
constexpr int kDesignFrame = 4, kDesignCaption = 20;

QLabel* label(QWidget* parent, const char* name, const char* caption, QRect place)
{
    auto* l = captioned<QLabel>(parent, name, QString::fromLatin1(caption), place);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A left-aligned panel holding one name label at 4,4.
QFrame* namePanel(QWidget* parent, const char* name, int top, const char* labelName, QLabel*& inner)
{
    auto* p = placed<QFrame>(parent, name, {12, top, 349, 21});
    p->setFrameStyle(QFrame::Panel | QFrame::Raised);
    inner = label(p, labelName, "", QRect(4, 4, 341, 13));
    return p;
}

} // namespace

TFormStatus::TFormStatus(StatusLine& status, QWidget* window) : QDialog(window), status_(status)
{
    // No system menu and no close box.
    setUpForm(*this, "FormStatus", "Backing Up... Please Wait.", fonts::layoutFont("MS Sans Serif", -11, true),
              {kOuterWidth - 2 * kDesignFrame, kOuterHeight - kDesignCaption - 2 * kDesignFrame}, kNoticeFlags);

    Bevel1 = bevel(this, "Bevel1", {4, 8, 365, 158});

    Label1 = label(this, "Label1", "Source Filename:", QRect(12, 16, 99, 13));
    panel1 = namePanel(this, "panel1", 36, "labSource", labSource);
    Label2 = label(this, "Label2", "Destination Filename:", QRect(12, 68, 123, 13));
    panel2 = namePanel(this, "panel2", 88, "labDestination", labDestination);
    Label3 = label(this, "Label3", "Percent Completed:", QRect(131, 118, 112, 13));
    Label3->adjustSize();

    Meter = placed<TPERCENT>(this, "Meter", {12, 136, 349, 21});
    Meter->setPercentColor(QColor(0, 0, 255));
    Meter->setFont(fonts::layoutFont("System", -13));
    Meter->setShowPercent(true);

    cmdCancel = new QPushButton("Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    cmdCancel->setGeometry(125, 180, 124, 28);
    cmdCancel->setDefault(true);
    ui::connectGuarded(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancelClick(); });

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormStatus = this;
}

TFormStatus::~TFormStatus()
{
    if (FormStatus == this) FormStatus = nullptr;
}

void TFormStatus::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFormStatus::closeEvent(QCloseEvent* event)
{
    // The window manager's close stands for Cancel; the run itself closes the
    // dialog when it is done with it.
    if (event->spontaneous()) {
        event->ignore();
        cmdCancelClick();
        return;
    }
    FormClose();
    QWidget::closeEvent(event);
}

bool AbortAsked()
{
    ui::processMessages();
    return AbortRequested;
}

void TFormStatus::ShowFiles(int meter, const std::string& source, const std::string& destination)
{
    SetScreenCursor(ui::Cursor::HourGlass);
    Meter->setPercentShaded(meter);
    labSource->setText(QString::fromStdString(source));
    labDestination->setText(QString::fromStdString(destination));
    labSource->repaint();
    labDestination->repaint();
}

void TFormStatus::FormShow()
{
    status_.SetProgress(LoadStr(1067));
}

void TFormStatus::FormClose()
{
    status_.SetProgress(LoadStr(1059));
}

void TFormStatus::cmdCancelClick()
{
    AbortRequested = true;
    ui::processMessages();
}
