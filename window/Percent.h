// The percent meter: a sunken frame, a white well and a bar filled to a
// percentage, with the percentage (or a caption) centred on top.
//
// Every setter repaints at once instead of scheduling a repaint, so the meter
// shows its new value even while the caller keeps the event loop busy.
#pragma once

#include "core/helpers/bounded.h"

#include <QColor>
#include <QFont>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class QPainter;

class TPERCENT : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int PercentShaded READ PercentShaded WRITE setPercentShaded)
    Q_PROPERTY(bool IsHorizontal READ IsHorizontal)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
    Q_PROPERTY(int Height READ Height WRITE setHeight)
    Q_PROPERTY(QColor PercentColor READ PercentColor WRITE setPercentColor)
    Q_PROPERTY(QFont Font READ Font WRITE setFont)
    Q_PROPERTY(bool ShowPercent READ ShowPercent WRITE setShowPercent)

public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;
    // Button is Qt::NoButton for a move; X and Y are relative to the control.
    using TMouseEvent = std::function<void(QObject* Sender, Qt::MouseButton Button,
                                           Qt::KeyboardModifiers Shift, int X, int Y)>;

    explicit TPERCENT(QWidget* owner = nullptr);

    const TNotifyEvent& OnClick() const { return onClick_; }
    void setOnClick(TNotifyEvent handler) { onClick_ = std::move(handler); }
    const TNotifyEvent& OnDblClick() const { return onDblClick_; }
    void setOnDblClick(TNotifyEvent handler) { onDblClick_ = std::move(handler); }
    const TMouseEvent& OnMouseDown() const { return onMouseDown_; }
    void setOnMouseDown(TMouseEvent handler) { onMouseDown_ = std::move(handler); }
    const TMouseEvent& OnMouseMove() const { return onMouseMove_; }
    void setOnMouseMove(TMouseEvent handler) { onMouseMove_ = std::move(handler); }
    const TMouseEvent& OnMouseUp() const { return onMouseUp_; }
    void setOnMouseUp(TMouseEvent handler) { onMouseUp_ = std::move(handler); }

    int PercentShaded() const { return percentShaded_; }
    // Values outside 0..100 are stored as the nearer limit.
    void setPercentShaded(int value);

    // Whether the last paint grew the bar to the right; false before the first paint.
    bool IsHorizontal() const { return isHorizontal_; }

    int Width() const { return width(); }
    void setWidth(int value) { resize(value, height()); }
    int Height() const { return height(); }
    void setHeight(int value) { resize(width(), value); }

    QColor PercentColor() const { return percentColor_; }
    void setPercentColor(const QColor& value);

    // The font of the percentage text; the caption is drawn in whatever font the
    // drawing surface holds (see Paint).
    QFont Font() const { return font_; }
    void setFont(const QFont& value);

    bool ShowPercent() const { return showPercent_; }
    void setShowPercent(bool value);

    static constexpr std::size_t CaptionCapacity = 255;
    const std::string& Caption() const { return caption_.str(); }
    void setCaption(std::string_view value);

    // Draws the whole control as W x H pixels onto `canvas`, with (0, 0) at the
    // control's top-left corner; painting is clipped to that rectangle.
    void Paint(QPainter& canvas, int W, int H);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    TNotifyEvent onClick_, onDblClick_;
    TMouseEvent onMouseDown_, onMouseMove_, onMouseUp_;
    std::int16_t percentShaded_ = 0;
    bool isHorizontal_ = false;
    QColor percentColor_{255, 0, 0};
    QFont font_;
    bool showPercent_ = true;
    ShortString<CaptionCapacity> caption_;
    // The drawing surface keeps the last font applied to it, as a device
    // context does; until then it holds the widget's own font.
    QFont surfaceFont_;
    bool surfaceFontApplied_ = false;
    bool clicked_ = false;
};
