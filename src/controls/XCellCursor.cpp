/*
 * Gives a CXListCtrl a cursor on single cells by filtering events of both the list and its
 * viewport. Left and Right on an item row move the current index to the next shown column without
 * touching the selection. Space and a left click call the stored action with the row's item and
 * column. Viewport paint events are sent on again with the filter removed, so the list draws first
 * and the dashed frame is painted over the focused cell.
 */
#include "XCellCursor.h"

#include "CXListCtrl.h"
#include "XListModel.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHeaderView>

// The list is the QObject parent, so the cursor is destroyed with it.
XCellCursor::XCellCursor(CXListCtrl* list, Action action) : QObject(list), m_list(list), m_action(std::move(action))
{
    list->installEventFilter(this);
    // Keys arrive at the list; clicks and paints arrive at its viewport, so both are watched.
    list->viewport()->installEventFilter(this);
}

int XCellCursor::NextColumn(int column, int step) const
{
    const QHeaderView* header = m_list->header();
    // In a right-to-left layout visual indexes run leftward, so the step is negated to keep Right
    // moving right on screen.
    if (m_list->layoutDirection() == Qt::RightToLeft)
        step = -step;
    // Walks visual positions and skips hidden or zero-width columns: from visual 2 with step 1 and
    // visual 3 hidden, the column at visual 4 is returned.
    for (int v = header->visualIndex(column) + step; v >= 0 && v < header->count(); v += step) {
        const int next = header->logicalIndex(v);
        if (!m_list->isColumnHidden(next) && header->sectionSize(next) > 0)
            return next;
    }
    return column;
}

bool XCellCursor::eventFilter(QObject* watched, QEvent* e)
{
    // only these reach the list while it stands (others come while it is taken down)
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::MouseButtonPress && e->type() != QEvent::Paint)
        return false;
    QWidget* viewport = m_list->viewport();
    if (watched == m_list && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        const QModelIndex current = m_list->currentIndex();
        const int item = m_list->Model()->ItemOf(current);
        // Group rows (ItemOf below 0) and keys with any modifier other than the keypad one keep
        // the list's own handling.
        if (item < 0 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false; // a group's row folds and unfolds as ever
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
            const int column = NextColumn(current.column(), key->key() == Qt::Key_Right ? 1 : -1);
            const QModelIndex next = current.siblingAtColumn(column);
            // NoUpdate moves the current cell without changing which rows are chosen; the update
            // repaints the frame.
            m_list->selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
            m_list->scrollTo(next);
            viewport->update();
            return true;
        }
        if (key->key() == Qt::Key_Space) {
            // An unchosen row is made the only chosen one before the action runs.
            if (!m_list->IsItemSelected(item))
                m_list->SelectOnly(item);
            m_action(item, current.column());
            return true;
        }
        return false;
    }
    if (watched != viewport)
        return false;
    if (e->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(e);
        const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
        if (const int item = m_list->Model()->ItemOf(index); item >= 0 && mouse->button() == Qt::LeftButton)
            m_action(item, index.column());
        // The click still reaches the list, so selection and the current index change as usual.
        return false;
    }
    if (e->type() == QEvent::Paint) {
        // the list paints itself first, then the frame goes over the focused cell
        viewport->removeEventFilter(this);
        QCoreApplication::sendEvent(viewport, e);
        viewport->installEventFilter(this);
        PaintFrame();
        // The paint is already delivered, so it is not passed on again.
        return true;
    }
    return false;
}

void XCellCursor::PaintFrame()
{
    const QModelIndex current = m_list->currentIndex();
    // There is no frame while the list lacks focus or the current row is a group row.
    if (!m_list->hasFocus() || m_list->Model()->ItemOf(current) < 0)
        return;
    const QRect cell = m_list->visualRect(current);
    if (cell.isEmpty())
        return;
    // in the colour that stands out on the row's own: the current row is mostly the chosen one
    const bool chosen = m_list->selectionModel()->isSelected(current);
    const QPalette& pal = m_list->palette();
    QPainter p(m_list->viewport());
    p.setPen(QPen(pal.color(chosen ? QPalette::HighlightedText : QPalette::Highlight), 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    // A 1-pixel stroked rectangle covers one pixel more than its size, so this inset keeps the
    // frame 1 pixel inside the cell on every side.
    p.drawRect(cell.adjusted(1, 1, -2, -2));
}
