#include "core/helpers/Helpers.h"
#include "window/ScreenCursor.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

TEST(SetScreenCursor, HourGlassOverTheWholeApplicationThenDefault)
{
    SetScreenCursor(ui::Cursor::HourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    SetScreenCursor(ui::Cursor::HourGlass);   // twice still needs only one restore
    SetScreenCursor(ui::Cursor::Default);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
