// The system metrics the frame code needs, read once when the application
// object is made and kept until it goes; and the Windows version this
// platform stands in for.
#pragma once

#include <cstdint>

// Metric indices, numbered as the classic GetSystemMetrics call numbers them.
namespace sm {
constexpr int CXVSCROLL = 2, CYHSCROLL = 3, CYCAPTION = 4, CXBORDER = 5, CYBORDER = 6,
              CXDLGFRAME = 7, CYDLGFRAME = 8, CYVTHUMB = 9, CXHTHUMB = 10, CXICON = 11,
              CYICON = 12, CXCURSOR = 13, CYCURSOR = 14, CYMENU = 15, CXFULLSCREEN = 16,
              CYFULLSCREEN = 17, CYVSCROLL = 20, CXHSCROLL = 21, CXMIN = 28, CYMIN = 29,
              CXSIZE = 30, CYSIZE = 31, CXFRAME = 32, CYFRAME = 33, CXMINTRACK = 34,
              CYMINTRACK = 35, CXDOUBLECLK = 36, CYDOUBLECLK = 37, CXICONSPACING = 38,
              CYICONSPACING = 39;
}  // namespace sm

// This platform's value of one metric, in pixels; 0 for an index it does not know.
int QuerySystemMetric(int index);

class TSystemMetrics {
public:
    // Reads every metric, in field order.
    TSystemMetrics();

    std::int16_t CXBorder, CYBorder, CXFrame, CYFrame, CXDlgFrame, CYDlgFrame, CYMenu, CYCaption,
        CXSize, CYSize, CXHScroll, CYHScroll, CXVScroll, CYVScroll, CXHThumb, CYVThumb,
        CXFullScreen, CYFullScreen, CXMin, CYMin, CXMinTrack, CYMinTrack, CXCursor, CYCursor,
        CXIcon, CYIcon, CXDoubleClk, CYDoubleClk, CXIconSpacing, CYIconSpacing;
};

// The one instance: made when the application object is constructed (before
// any window), freed when it is destroyed; null outside that time.
extern TSystemMetrics* SystemMetrics;

struct TWindowsVersion {
    std::uint8_t Major = 0;
    std::uint8_t Minor = 0;
};

// The Windows version in the low word of the platform's version query: major
// from its low byte, minor from its high byte. This platform stands in for
// Windows 3.10.
TWindowsVersion GetWindowsVersion();
