// The application's services: the standard error box, the screen cursor and
// the message pump.
#include "platform/testing/ScriptedSeam.h"
#include "platform/ui/application.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace ui;

namespace {

// The first value after User, within the range Qt reserves for applications, so Qt itself never
// sends it.
const QEvent::Type Poke = static_cast<QEvent::Type>(QEvent::User + 1);

// A control whose own event handler fails, as a paint or mouse handler might.
class FailingWidget : public QWidget {
protected:
    bool event(QEvent* e) override
    {
        // Only the poke throws. Other events take the normal path, which lets one widget serve for
        // both the failing and the ordinary case.
        if (e->type() == Poke) throw std::runtime_error("Cannot open file C:\\PROJ\\UNIT1.PAS");
        return QWidget::event(e);
    }
};

} // namespace

TEST(ErrorBox, GuardedCodeShowsTheErrorAndGoesOn)
{
    ScriptedSeam s;
    s.answer(mbOK);
    bool after = false;
    // The error text goes into the box unchanged, with OK as the only button. The line after this
    // call is reached only if the exception stops inside guarded.
    guarded([] { throw std::runtime_error("Unable to write to PELBURY.INI"); });
    after = true;
    EXPECT_TRUE(after);
    ASSERT_EQ(s.log().size(), 1u);
    EXPECT_EQ(s.log()[0].kind, MsgKind::Error);
    EXPECT_EQ(s.log()[0].text, "Unable to write to PELBURY.INI");
    EXPECT_EQ(s.log()[0].buttons, Buttons(mbOK));

    guarded([] {});   // nothing to report
    EXPECT_EQ(s.log().size(), 1u);
}

TEST(ErrorBox, ConnectedHandlersRunGuarded)
{
    ScriptedSeam s;
    // Two handlers and two clicks make four boxes, each of which needs its own answer.
    s.answer(mbOK).answer(mbOK).answer(mbOK).answer(mbOK);
    QPushButton button;
    int clicks = 0;
    connectGuarded(&button, &QPushButton::clicked, [&] {
        ++clicks;
        throw std::runtime_error("no arguments");
    });
    // The form with a receiver object passes on the signal's argument, which is false because the
    // button is not checkable. The first handler takes no argument and names no receiver.
    connectGuarded(&button, &QPushButton::clicked, &button, [&](bool checked) {
        EXPECT_FALSE(checked);
        throw std::runtime_error("with the signal's argument");
    });
    button.click();
    button.click();   // the program goes on: the handlers run again
    EXPECT_EQ(clicks, 2);
    // The boxes come in the order of connection, and the first handler's exception does not keep
    // the second from running.
    ASSERT_EQ(s.log().size(), 4u);
    EXPECT_EQ(s.log()[0].text, "no arguments");
    EXPECT_EQ(s.log()[1].text, "with the signal's argument");
    EXPECT_EQ(s.pending(), 0u);
}

TEST(ErrorBox, AnExceptionEscapingAnEventHandlerIsShown)
{
    ScriptedSeam s;
    s.answer(mbOK);
    FailingWidget w;
    QEvent poke(Poke);
    // False is the result for an event whose handler threw; the caller gets that instead of the
    // exception.
    EXPECT_FALSE(Application::deliverGuarded(&w, &poke));
    ASSERT_EQ(s.log().size(), 1u);
    EXPECT_EQ(s.log()[0].text, "Cannot open file C:\\PROJ\\UNIT1.PAS");

    // Events that do not fail are delivered as usual.
    QEvent show(QEvent::Polish);
    Application::deliverGuarded(&w, &show);
    EXPECT_EQ(s.log().size(), 1u);
}

TEST(ErrorBox, TheApplicationsNotifyIsTheSafetyNet)
{
    // Only the program's own Application class overrides the delivery. Under a plain QApplication
    // the exception would leave sendEvent and end the test.
    if (!qobject_cast<Application*>(QCoreApplication::instance()))
        GTEST_SKIP() << "the test program runs a plain QApplication";
    ScriptedSeam s;
    s.answer(mbOK);
    FailingWidget w;
    QEvent poke(Poke);
    // sendEvent passes through the application's notify, so no guarded call is made here by the
    // test itself.
    QCoreApplication::sendEvent(&w, &poke);
    ASSERT_EQ(s.log().size(), 1u);
    EXPECT_EQ(s.log()[0].text, "Cannot open file C:\\PROJ\\UNIT1.PAS");
}

TEST(ScreenCursor, HourGlassUntilDefault)
{
    setCursor(Cursor::Default);
    EXPECT_EQ(cursor(), Cursor::Default);
    setCursor(Cursor::HourGlass);
    // Set twice because Qt stacks override cursors: a plain push for each call would need two
    // removals, but one return to Default has to be enough.
    setCursor(Cursor::HourGlass);
    EXPECT_EQ(cursor(), Cursor::HourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Overrides set by anyone else go too.
    QGuiApplication::setOverrideCursor(Qt::CrossCursor);
    // With a foreign cursor on top, cursor() no longer reports the hourglass.
    EXPECT_EQ(cursor(), Cursor::Default);
    setCursor(Cursor::HourGlass);
    EXPECT_EQ(cursor(), Cursor::HourGlass);
    setCursor(Cursor::Default);
    // Null means that the whole stack was emptied, the cross included, and not just its top entry.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(cursor(), Cursor::Default);
}

TEST(MessagePump, ProcessesPendingMessagesAndRunsTheHookOnce)
{
    QPushButton cancel;
    bool aborted = false;
    QObject::connect(&cancel, &QPushButton::clicked, [&] {
        aborted = true;
        // If the nested pump ran the hook, turns would reach 2 and another click would be queued.
        processMessages();   // a pump nested in the pump does not run the hook
    });
    int turns = 0;
    setPumpHook([&] {
        ++turns;
        // Queued, as a click arrives: the same pump delivers it.
        QMetaObject::invokeMethod(&cancel, &QPushButton::click, Qt::QueuedConnection);
    });
    processMessages();
    EXPECT_TRUE(aborted);
    EXPECT_EQ(turns, 1);
    // The hook is global and refers to local variables of this test, so it has to be removed
    // before they go out of scope.
    setPumpHook({});
    processMessages();
    EXPECT_EQ(turns, 1);
}

TEST(Beep, GoesThroughTheSeam)
{
    ScriptedSeam s;
    s.answer(mbOK).answer(mbOK);
    beep();
    messageBox(MsgKind::Error, "x", mbOK, true);
    messageBox(MsgKind::Information, "Backup has been aborted.", mbOK);   // no beep asked
    // One from beep() and one from the box whose last argument is true; the second box adds none.
    EXPECT_EQ(s.beeps(), 2);
}
