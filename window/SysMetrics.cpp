#include "window/SysMetrics.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionMenuItem>

#include <algorithm>

// Where each metric comes from. The window manager owns the real frames here,
// so the sizes are those Qt's style gives its own drawn frames and bars; a
// metric Qt has no notion of keeps its value from a standard 640 x 480
// Windows 3.1 screen (marked "classic"). Nothing in the program reads those.
//
//   CXBorder, CYBorder          classic 1 (a one-pixel border line)
//   CXFrame, CYFrame            style: PM_MdiSubWindowFrameWidth (a sizing frame Qt draws)
//   CXDlgFrame, CYDlgFrame      classic 4
//   CYMenu                      style: a menu-bar item of the application font, plus the
//                               bar's panel and margins (what QMenuBar lays out)
//   CYCaption                   style: PM_TitleBarHeight
//   CXSize, CYSize              CYCaption - 2: caption boxes fill the caption bar between
//                               its border lines, as on the classic screen
//   CX/CYHScroll, CX/CYVScroll,
//   CXHThumb, CYVThumb          style: PM_ScrollBarExtent (arrows and thumb are square)
//   CXFullScreen, CYFullScreen  primary screen's available area, less one caption in height
//   CXMin, CYMin                classic 100 x 27
//   CXMinTrack, CYMinTrack      classic 100 x 27
//   CXCursor, CYCursor          classic 32
//   CXIcon, CYIcon              style: PM_LargeIconSize
//   CXDoubleClk, CYDoubleClk    twice the style hints' double-click distance (the metric is
//                               the width of a rectangle centred on the first click)
//   CXIconSpacing, CYIconSpacing classic 75

namespace {

int classicMetric(int index)
{
    switch (index) {
    case sm::CXVSCROLL: case sm::CYHSCROLL: case sm::CYVSCROLL: case sm::CXHSCROLL:
    case sm::CYVTHUMB: case sm::CXHTHUMB: return 17;
    case sm::CYCAPTION: return 20;
    case sm::CXBORDER: case sm::CYBORDER: return 1;
    case sm::CXDLGFRAME: case sm::CYDLGFRAME: return 4;
    case sm::CXICON: case sm::CYICON: case sm::CXCURSOR: case sm::CYCURSOR: return 32;
    case sm::CYMENU: return 18;
    case sm::CXFULLSCREEN: return 640;
    case sm::CYFULLSCREEN: return 460;
    case sm::CXMIN: case sm::CXMINTRACK: return 100;
    case sm::CYMIN: case sm::CYMINTRACK: return 27;
    case sm::CXSIZE: case sm::CYSIZE: return 18;
    case sm::CXFRAME: case sm::CYFRAME: return 4;
    case sm::CXDOUBLECLK: case sm::CYDOUBLECLK: return 4;
    case sm::CXICONSPACING: case sm::CYICONSPACING: return 75;
    default: return 0;
    }
}

int menuBarHeight(const QStyle& style)
{
    const QFontMetrics fm(QApplication::font());
    QStyleOptionMenuItem item;
    item.fontMetrics = fm;
    item.palette = QApplication::palette();
    item.menuItemType = QStyleOptionMenuItem::Normal;
    item.text = QStringLiteral("&File");
    const QSize size = style.sizeFromContents(QStyle::CT_MenuBarItem, &item,
                                              fm.size(Qt::TextShowMnemonic, item.text), nullptr);
    return size.height() + 2 * style.pixelMetric(QStyle::PM_MenuBarPanelWidth)
         + 2 * style.pixelMetric(QStyle::PM_MenuBarVMargin)
         + style.styleHint(QStyle::SH_MainWindow_SpaceBelowMenuBar);
}

}  // namespace

int QuerySystemMetric(int index)
{
    // Without a widget application (a command-line run) there is no style to ask.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return classicMetric(index);
    const QStyle& style = *QApplication::style();
    switch (index) {
    case sm::CXFRAME: case sm::CYFRAME: return style.pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    case sm::CYMENU: return menuBarHeight(style);
    case sm::CYCAPTION: return style.pixelMetric(QStyle::PM_TitleBarHeight);
    case sm::CXSIZE: case sm::CYSIZE: return std::max(0, QuerySystemMetric(sm::CYCAPTION) - 2);
    case sm::CXVSCROLL: case sm::CYHSCROLL: case sm::CYVSCROLL: case sm::CXHSCROLL:
    case sm::CYVTHUMB: case sm::CXHTHUMB: return style.pixelMetric(QStyle::PM_ScrollBarExtent);
    case sm::CXICON: case sm::CYICON: return style.pixelMetric(QStyle::PM_LargeIconSize);
    case sm::CXDOUBLECLK: case sm::CYDOUBLECLK: return 2 * QGuiApplication::styleHints()->mouseDoubleClickDistance();
    case sm::CXFULLSCREEN:
    case sm::CYFULLSCREEN: {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return classicMetric(index);
        const QRect area = screen->availableGeometry();
        return index == sm::CXFULLSCREEN ? area.width() : area.height() - QuerySystemMetric(sm::CYCAPTION);
    }
    default: return classicMetric(index);
    }
}

TSystemMetrics::TSystemMetrics()
{
    const auto read = [](int index) { return static_cast<std::int16_t>(QuerySystemMetric(index)); };
    CXBorder = read(sm::CXBORDER);
    CYBorder = read(sm::CYBORDER);
    CXFrame = read(sm::CXFRAME);
    CYFrame = read(sm::CYFRAME);
    CXDlgFrame = read(sm::CXDLGFRAME);
    CYDlgFrame = read(sm::CYDLGFRAME);
    CYMenu = read(sm::CYMENU);
    CYCaption = read(sm::CYCAPTION);
    CXSize = read(sm::CXSIZE);
    CYSize = read(sm::CYSIZE);
    CXHScroll = read(sm::CXHSCROLL);
    CYHScroll = read(sm::CYHSCROLL);
    CXVScroll = read(sm::CXVSCROLL);
    CYVScroll = read(sm::CYVSCROLL);
    CXHThumb = read(sm::CXHTHUMB);
    CYVThumb = read(sm::CYVTHUMB);
    CXFullScreen = read(sm::CXFULLSCREEN);
    CYFullScreen = read(sm::CYFULLSCREEN);
    CXMin = read(sm::CXMIN);
    CYMin = read(sm::CYMIN);
    CXMinTrack = read(sm::CXMINTRACK);
    CYMinTrack = read(sm::CYMINTRACK);
    CXCursor = read(sm::CXCURSOR);
    CYCursor = read(sm::CYCURSOR);
    CXIcon = read(sm::CXICON);
    CYIcon = read(sm::CYICON);
    CXDoubleClk = read(sm::CXDOUBLECLK);
    CYDoubleClk = read(sm::CYDOUBLECLK);
    CXIconSpacing = read(sm::CXICONSPACING);
    CYIconSpacing = read(sm::CYICONSPACING);
}

TSystemMetrics* SystemMetrics = nullptr;

namespace {

void freeSystemMetrics()
{
    delete SystemMetrics;
    SystemMetrics = nullptr;
}

// Runs as the application object is constructed, before any window exists.
void createSystemMetrics()
{
    SystemMetrics = new TSystemMetrics;
    qAddPostRoutine(freeSystemMetrics);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(createSystemMetrics)

TWindowsVersion GetWindowsVersion()
{
    // The version query's low word: 3 in the low byte, 10 in the high byte.
    constexpr std::uint16_t versionWord = 0x0A03;
    return {static_cast<std::uint8_t>(versionWord & 0xFF), static_cast<std::uint8_t>(versionWord >> 8)};
}
