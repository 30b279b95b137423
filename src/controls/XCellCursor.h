#pragma once

#include <QtCore/QObject>

#include <functional>

class CXListCtrl;

// A cell cursor for a record list whose cells are acted on one at a time (a grid of check
// boxes): Left and Right move the focus from cell to cell of the current row instead of
// scrolling, Up and Down keep its column, the focused cell is framed, and Space or a left
// click on a row's cell calls the action with the row's item and the cell's column. The
// list owns it.
class XCellCursor : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<void(int item, int column)>;
    XCellCursor(CXListCtrl* list, Action action);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The shown column beside the current one (step 1: to the right); the current one when
    // there is none.
    int NextColumn(int column, int step) const;
    void PaintFrame();

    CXListCtrl* m_list;
    Action m_action;
};
