/*
 * Sizing aids for top-level windows: one forgets cached size hints throughout a layout tree, one
 * picks the available geometry of a screen, and one subtracts a frame from that area.
 */
#include "XLayoutFit.h"

#include "XDrawing.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QLayout>
#include <QtWidgets/QWidget>

#include <algorithm>

void InvalidateLayouts(QLayout* layout)
{
    if (!layout)
        return;
    layout->invalidate();
    for (int i = 0; i < layout->count(); ++i)
        InvalidateLayouts(layout->itemAt(i)->layout());
}

QRect WindowFitArea(const QWidget* w)
{
    const QWidget* over = w && w->parentWidget() ? w->parentWidget()->window() : nullptr;
    const QScreen* screen = over && over->screen() ? over->screen() : nullptr;
    if (!screen && w)
        screen = w->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize WindowRoom(const QRect& area, const QWidget* w)
{
    // shown, the frame is known; before that a title bar and borders at the screen's DPI
    int frameW = 0, frameH = 0;
    if (w && w->isVisible()) {
        frameW = w->frameGeometry().width() - w->width();
        frameH = w->frameGeometry().height() - w->height();
    }
    const int dpi = ScreenDpi();
    // Below the measured frame the reserve scales with ScreenDpi(): at 144 it is 12 pixels wide
    // and 48 high.
    frameW = std::max(frameW, 8 * dpi / 96);
    frameH = std::max(frameH, 32 * dpi / 96);
    // The area is never reported below 240 by 160, even on a tiny screen.
    return QSize(std::max(area.width() - frameW, 240), std::max(area.height() - frameH, 160));
}
