#pragma once

#include <QtWidgets/QToolButton>

class QMenu;
class XCmdTarget;

// A toolbar button with a drop-down menu inside a dialog: before the menu shows, its entries
// take the enabled and checked states the dialog's update handlers give them. Entries without
// an update handler are left as they are, not disabled. The keyboard opens the menu as it
// opens a drop-down list (Alt+Down, Alt+Up, F4), on its first entry, so Enter takes it.
class CXMFCToolBarMenuButton : public QToolButton
{
    Q_OBJECT
public:
    explicit CXMFCToolBarMenuButton(QWidget* parent = nullptr);

    void SetDropDownMenu(QMenu* menu);
    // The update pass of a menu against a target, as the button runs it.
    static void UpdateMenu(QMenu* menu, XCmdTarget* target);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    XCmdTarget* ParentTarget() const;

    bool m_bOpenedByKey = false;
};
