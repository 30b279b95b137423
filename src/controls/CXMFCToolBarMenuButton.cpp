/*
 * A tool button whose drop-down menu is brought up to date each time it is about to show, against
 * the nearest ancestor widget that is an XCmdTarget, by passing every action to
 * XCmdUpdater::UpdateAction. The keyboard handler raises m_bOpenedByKey around showMenu, so the
 * aboutToShow handler can tell a keyboard opening from a mouse one and make the first usable entry
 * active.
 */
#include "CXMFCToolBarMenuButton.h"

#include "XCmdTarget.h"
#include "XCmdUpdater.h"

#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QMenu>

#include <utility>

CXMFCToolBarMenuButton::CXMFCToolBarMenuButton(QWidget* parent) : QToolButton(parent)
{
    // The button's own click and the arrow that opens the menu act as separate parts.
    setPopupMode(QToolButton::MenuButtonPopup);
}

XCmdTarget* CXMFCToolBarMenuButton::ParentTarget() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* target = dynamic_cast<XCmdTarget*>(w))
            return target;
    return nullptr;
}

void CXMFCToolBarMenuButton::SetDropDownMenu(QMenu* menu)
{
    setMenu(menu);
    if (menu)
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            UpdateMenu(menu, ParentTarget());
            // std::exchange reads the flag and clears it in one step, so a later mouse opening
            // never inherits it.
            if (!std::exchange(m_bOpenedByKey, false))
                return;
            for (QAction* a : menu->actions())
                if (a->isVisible() && a->isEnabled() && !a->isSeparator()) {
                    menu->setActiveAction(a);
                    break;
                }
        });
}

void CXMFCToolBarMenuButton::keyPressEvent(QKeyEvent* e)
{
    // The keypad bit is masked off, so Alt with the keypad arrows counts the same as the main
    // arrows.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool open = (mods == Qt::AltModifier && (e->key() == Qt::Key_Down || e->key() == Qt::Key_Up)) ||
                      (mods == Qt::NoModifier && e->key() == Qt::Key_F4);
    if (open && menu() && isEnabled()) {
        // The flag is raised before showMenu so that the aboutToShow handler sees it.
        m_bOpenedByKey = true;
        showMenu();
        m_bOpenedByKey = false;
        return;
    }
    QToolButton::keyPressEvent(e);
}

void CXMFCToolBarMenuButton::UpdateMenu(QMenu* menu, XCmdTarget* target)
{
    // Without a target there are no update handlers to ask, so the entries keep their states.
    if (!menu || !target)
        return;
    for (QAction* a : menu->actions())
        XCmdUpdater::UpdateAction(a, target, false);
}
