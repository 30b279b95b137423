/*
 * Keeps a read-only mark as a dynamic property on any widget and applies it. The mark is stored
 * first, and then the widget is told through IXReadOnly, or, for Qt's plain edits, set read-only
 * directly. IsReadOnlyInput lets controls filter their own events against the same mark.
 */
#include "XReadOnly.h"

#include <QtCore/QEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>

namespace {
constexpr const char* kReadOnly = "xreadonly";
}

bool IsWndReadOnly(const QWidget* w) { return w && w->property(kReadOnly).toBool(); }

void SetWndReadOnly(QWidget* w, bool readOnly)
{
    // A null widget is ignored, and setting the mark a widget already has does nothing, so
    // OnReadOnlyChanged is called only on a real change.
    if (!w || IsWndReadOnly(w) == readOnly)
        return;
    w->setProperty(kReadOnly, readOnly);
    // IXReadOnly is tested first, so a program control that derives from a Qt edit handles the
    // change itself instead of receiving the plain setReadOnly.
    if (auto* ro = dynamic_cast<IXReadOnly*>(w))
        ro->OnReadOnlyChanged(readOnly);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setReadOnly(readOnly);
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(w))
        pe->setReadOnly(readOnly);
    else if (auto* te = qobject_cast<QTextEdit*>(w))
        te->setReadOnly(readOnly);
    w->update();
}

bool IsReadOnlyInput(const QWidget* control, const QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // Tab and Shift+Tab leave the control and Escape closes its window: they belong to the
        // window, not to the value
        const int key = static_cast<const QKeyEvent*>(e)->key();
        return key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Escape && IsWndReadOnly(control);
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return IsWndReadOnly(control);
    // Wheel, focus and every other event type pass through even when the control is marked.
    default:
        return false;
    }
}
