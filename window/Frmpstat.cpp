#include "window/Frmpstat.h"

#include "platform/fonts/fonts.h"
#include "platform/widgets/DialogParts.h"

#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

// Ends `loop` when `widget` has painted.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* widget, QEventLoop& loop) : widget_(widget), loop_(loop) { widget->installEventFilter(this); }
    ~PaintWatch() override { widget_->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) QTimer::singleShot(0, &loop_, &QEventLoop::quit);
        return false;
    }

private:
    QWidget* widget_;
    QEventLoop& loop_;
};

} // namespace

TfrmPStatus::TfrmPStatus(QWidget* owner) : QDialog(owner)
{
    setUpForm(*this, "frmPStatus", "Print Status", fonts::layoutFont("MS Sans Serif", -11, true), {282, 62},
              kNoticeFlags);

    Label1 = captioned<QLabel>(this, "Label1", "Printing current backup list, Please stand by...", {10, 21, 264, 13});
    Label1->setTextFormat(Qt::PlainText);

    if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.center() - rect().center());
    }
}

void TfrmPStatus::showPainted()
{
    show();
    if (windowHandle() && windowHandle()->isExposed()) {
        Label1->repaint();
        return;
    }
    // A new window paints only once the window system has put it on screen,
    // a moment after show(); the printing that follows keeps the message loop
    // from running. So wait for that here, briefly and taking no user input.
    QEventLoop loop;
    PaintWatch watch(Label1, loop);
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
