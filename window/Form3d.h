// The frame form the main window derives from: a window of fixed size whose
// frame never resizes it.
//
// By default the window manager draws the frame and caption. In the classic
// look the window has no decoration from the window manager and draws its own
// three-dimensional frame: a raised bevel in the button colours around a sunken
// edge that encloses the caption bar and the menu bar, the caption in the
// active or inactive caption colours, a system-menu box and the minimise and
// maximise boxes. The menu bar then sits below the painted caption; the client
// area keeps the size given to setClientSize in both looks.
//
// The class and its events are in Form3d.cpp, its sizes and hit test in
// Form3dGeometry.cpp, its painting in Form3dPainting.cpp.
#pragma once

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QMainWindow>
#include <QPalette>
#include <QStringList>

#include <cstdint>
#include <optional>

class QImage;
class QMenu;
class QPainter;
class TSystemMetrics;

// The system colours of the frame and caption.
struct TFrameColors {
    QColor BtnFace, BtnShadow, BtnHighlight, WindowFrame;
    QColor ActiveCaption, InactiveCaption, CaptionText, InactiveCaptionText;
};

class TForm3D : public QMainWindow {
    Q_OBJECT
public:
    enum TBorderIcon { biSystemMenu = 0x1, biMinimize = 0x2, biMaximize = 0x4 };
    Q_DECLARE_FLAGS(TBorderIcons, TBorderIcon)

    // Answers of the hit test, numbered as the classic non-client hit test numbers them.
    enum THitCode {
        htNowhere = 0, htClient = 1, htCaption = 2, htSysMenu = 3, htSize = 4, htMenu = 5,
        htHScroll = 6, htVScroll = 7, htReduce = 8, htZoom = 9, htLeft = 10, htRight = 11,
        htTop = 12, htTopLeft = 13, htTopRight = 14, htBottom = 15, htBottomLeft = 16,
        htBottomRight = 17,
    };

    explicit TForm3D(QWidget* parent = nullptr);

    // Fixes the client area (the part below the menu bar) at w x h pixels.
    void setClientSize(int w, int h);
    // Where the client area lies, in window coordinates.
    QRect clientRect() const;

    // The caption's boxes; the system-menu box and the minimise box unless set.
    void setBorderIcons(TBorderIcons icons);

    // Whether this window draws its own frame and caption.
    bool classicLook() const { return classic_; }
    void setClassicLook(bool on);
    // The look new windows start with.
    static void setDefaultClassicLook(bool on);
    static bool defaultClassicLook();
    // True when `arguments` hold --classic or the environment sets PELBURY_CLASSIC=1.
    static bool classicLookRequested(const QStringList& arguments);
    // The old platform's colours, silver button faces and windows with white
    // and grey bevels, for every window of the application: the classic
    // frame then matches what it encloses.
    static QPalette ClassicPalette();

protected:
    enum class TFrameMode { Full, Active, Inactive };
    // The platform's predefined caption bitmaps, by their classic numbers.
    enum TBitmap {
        obmClose = 32754, obmReduce = 32749, obmZoom = 32748, obmRestore = 32747,
        obmReduceD = 32746, obmZoomD = 32745, obmRestoreD = 32744,
    };

    // Applies the fixed-size thick frame and sizes the window for its client
    // area; runs whenever the window is shown and when its settings change.
    void CreateFormWindow();
    void MeasureCaptionButtons();
    static int BitmapWidth(int number);
    static QImage LoadPlatformBitmap(int number, const TFrameColors& colours);
    // How much taller than designed a window gets for the platform's caption
    // and menu bar (designed with a 20-pixel caption and an 18-pixel menu bar).
    static int HeightCorrection(const TSystemMetrics& metrics, bool hasMainMenu);
    // The hit-test rule that keeps the frame from resizing the window.
    static int KeepFrameFromSizing(int hitCode);
    int NCHitTest(QPoint pos) const;
    int DefaultHitTest(QPoint pos) const;
    // Draws the frame (mode Full) and the caption bar onto `canvas`, in window
    // coordinates.
    void PaintFrame(QPainter& canvas, TFrameMode mode) const;
    // The system-menu box, the caption's boxes and the line below the caption:
    // what the platform paints around the form's own caption.
    void PaintCaptionControls(QPainter& canvas) const;
    QRect CaptionRect() const;
    QRect CaptionButtonRect(int hitCode) const;
    TFrameColors FrameColors() const;
    QFont CaptionFont() const;
    bool HasMainMenu() const { return menuWidget() != nullptr; }
    // The system menu, with its items enabled for the window's state.
    QMenu* SystemMenu();

    bool IsWin310 = false;
    std::int16_t LeftButtonsWidth = 0;
    std::int16_t RightButtonsWidth = 0;

    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ApplyBorderStyle();
    void ToggleMaximized();
    void BeginMove();
    void EndMove();

    QSize clientSize_;
    TBorderIcons borderIcons_{biSystemMenu | biMinimize};
    bool classic_;
    std::optional<TFrameMode> captionOnly_;  // set while an activation repaints the caption
    int pressedButton_ = htNowhere;          // a caption box held down
    bool pressedInside_ = false;
    bool dragging_ = false;                  // the caption is being dragged by hand
    bool moving_ = false;                    // the system menu's Move is under way
    bool wasTracking_ = false;
    QPoint dragOffset_, moveOrigin_;
    QMenu* systemMenu_ = nullptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TForm3D::TBorderIcons)
