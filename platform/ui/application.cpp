/*
 * Exceptions that leave an event handler are stopped at notify(), shown as an error box through
 * the modal seam and reported to Qt as an event not handled. ScriptError is passed on so that a
 * scripted test fails, and guarded() makes the same split for plain callbacks. The rest drives
 * Qt's override cursor stack and the painting of a window before long work.
 */
#include "platform/ui/application.h"

#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>

#include "platform/ui/seam.h"

#include <QCursor>
#include <QGuiApplication>

namespace ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    return deliverGuarded(receiver, event);
}

bool Application::deliverGuarded(QObject* receiver, QEvent* event)
{
    try {
        // The qualified call skips the virtual notify(), which on a running Application would lead
        // straight back here.
        return static_cast<QApplication*>(QCoreApplication::instance())->QApplication::notify(receiver, event);
    } catch (const ScriptError&) {
        // ScriptError is itself a std::exception, so this handler has to stand before the general
        // one.
        throw;
    } catch (const std::exception& e) {
        showException(e);
        return false;
    }
}

void showException(const std::exception& e)
{
    seam().messageBox(MsgKind::Error, e.what(), mbOK);
}

void guarded(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const ScriptError&) {
        throw;
    } catch (const std::exception& e) {
        showException(e);
    }
}

void setCursor(Cursor c)
{
    // Qt keeps override cursors on a stack. Default empties it completely, whoever pushed the
    // entries, while a repeated HourGlass replaces the top entry, so the stack does not grow.
    if (c == Cursor::Default) {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
        return;
    }
    if (QGuiApplication::overrideCursor()) QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
    else QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

Cursor cursor()
{
    const QCursor* c = QGuiApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor ? Cursor::HourGlass : Cursor::Default;
}

void paintNow(QWidget& window)
{
    QElapsedTimer waited;
    waited.start();
    // Waits in slices of at most 10 ms for up to about 500 ms; a window still not exposed by then
    // is painted anyway.
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    window.repaint();
    // Clicks and keys stay queued here, so no input handler starts in the middle of the caller's
    // work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace ui
