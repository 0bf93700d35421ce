// The frame form every main window derives from: a window of fixed size whose
// frame does not resize it.
#pragma once

#include <QMainWindow>

class TForm3D : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm3D(QWidget* parent = nullptr);
    // Fixes the client area (the part below the menu bar) at w x h pixels.
    void setClientSize(int w, int h);
};
