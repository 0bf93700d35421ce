#include "components/Form3d.h"

#include <QMenuBar>

TForm3D::TForm3D(QWidget* parent) : QMainWindow(parent)
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
}

void TForm3D::setClientSize(int w, int h)
{
    const int menuHeight = menuBar() ? menuBar()->sizeHint().height() : 0;
    setFixedSize(w, h + menuHeight);
}
