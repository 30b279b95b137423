#pragma once

class QLayout;

// Forgets the size hints a layout and every layout nested in it have cached: controls put
// into a dialog after its first sizing (its own controls in place of template slots) ask
// for their room only once the hints are taken again.
void InvalidateLayouts(QLayout* layout);

class QRect;
class QSize;
class QWidget;

// The part of the screen a top-level window may take: the available area of the screen its
// parent window (else the window itself, else the primary screen) is on.
QRect WindowFitArea(const QWidget* w);
// The room a window's frame leaves inside the area: a title bar's height and a thin border
// kept free, at least a small window's size.
QSize WindowRoom(const QRect& area, const QWidget* w);
