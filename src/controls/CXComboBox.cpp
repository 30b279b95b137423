/*
 * A combo box that fills its drop-down only when it is opened, from its saved items and the input
 * history of a table column, keeps the text when a non-value item is picked, and paints itself as
 * plain text while read-only or disabled. SaveItems records the fixed items, and FillHistory puts
 * them back with the history into an empty list when showPopup runs. OnSelEndOk reads the picked
 * item's data and decides whether to clear the text, keep the text from before the drop, or let
 * Qt's choice stand. A zero-delay timer then restores the text, and the "more" item opens the
 * history dialog. Any change of index or text asks the owning dialog for an update pass.
 */
#include "CXComboBox.h"

#include "CDlgSelHistory.h"
#include "CXDialogEx.h"
#include "XDrawing.h"
#include "XHistoryLogic.h"
#include "CXArray.h"
#include "CXItem.h"
#include "RecordLookups.h"
#include "XCtrlProps.h"
#include "XWinStyles.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QLineEdit>

CXComboBox::CXComboBox(QWidget* parent) : QComboBox(parent)
{
    // activated is emitted only for a choice the user makes, not for setCurrentIndex calls from
    // code, so loads never reach OnSelEndOk.
    connect(this, &QComboBox::activated, this, &CXComboBox::OnSelEndOk);
    // The pass is asked for only while the box is editable and visible inside its dialog; a box
    // with no CXDialogEx among its ancestors asks nothing.
    auto changed = [this] {
        CXDialogEx* dlg = CXDialogEx::FromControl(this);
        if (dlg && !IsWndReadOnly(this) && isVisibleTo(dlg))
            dlg->RequestUpdate();
    };
    connect(this, &QComboBox::currentIndexChanged, this, changed);
    connect(this, &QComboBox::editTextChanged, this, changed);
}

void CXComboBox::SaveItems()
{
    // The items as they stand now become the fixed list that FillHistory puts back after a
    // clear().
    m_arrItems.clear();
    for (int i = 0; i < count(); ++i)
        m_arrItems << itemText(i);
    WatchEdit();
}

void CXComboBox::WatchEdit()
{
    // the edit of an editable combo: the read-only and input-method rules apply to it too
    if (QLineEdit* edit = lineEdit()) {
        // Removing before installing keeps a single installation however often WatchEdit runs, as
        // it does from SaveItems and from each read-only change.
        edit->removeEventFilter(this);
        edit->installEventFilter(this);
    }
}

void CXComboBox::FillHistory()
{
    // A list that is already filled is kept as it is; only a clear(), such as the one OnHistory
    // does after an administrator's edit, makes the next drop read the history again.
    if (count() != 0)
        return;
    QStringList history;
    // Without both a table and a column there is no history to read, and only the saved items are
    // offered.
    if (!m_strTable.isEmpty() && !m_strColumn.isEmpty()) {
        CXArray values;
        ReadInputHistory(values, m_strTable, m_strColumn);
        for (int i = 0; i < values.GetSize(); ++i)
            history << values.GetAt(i)->m_strName;
    }
    QStringList present;
    // Adding the first item to an empty box makes it current and copies its text into the edit, so
    // the typed text is saved here and put back afterwards.
    const QString keep = currentText();
    for (const auto& [text, data] : ComboFillItems(present, m_arrItems, history)) {
        addItem(text, data);
        // The row height matches the minimum combo height the dialog gives, RowHeight() - 4.
        setItemData(count() - 1, QSize(0, RowHeight() - 4), Qt::SizeHintRole);
    }
    if (isEditable())
        setEditText(keep);
}

void CXComboBox::showPopup()
{
    // A read-only box never drops its list.
    if (IsWndReadOnly(this))
        return;
    // Saved so that OnSelEndOk can put this text back when the picked item is not a value.
    m_strBeforeDrop = currentText();
    FillHistory();
    QComboBox::showPopup();
}

void CXComboBox::OnSelEndOk(int index)
{
    const int data = itemData(index).toInt();
    // For example, data -1 (BindText gives the empty-text option -1) has its low 16 bits set and
    // clears the text; data 0 is an ordinary value and Qt's own choice stands; any other data
    // keeps the text from before the drop.
    if ((data & 0xFFFF) == 0xFFFF) {
        m_strText.clear();
    } else if (data == 0) {
        return;
    } else {
        m_strText = m_strBeforeDrop;
    }
    // after Qt has copied the item's text into the edit
    QTimer::singleShot(0, this, [this, data] {
        RestoreText();
        if (data == XCB_MORE)
            OnHistory();
    });
}

void CXComboBox::RestoreText()
{
    // The matching item is made current only when it is an ordinary value (data 0); otherwise no
    // item is current and the edit simply shows the text.
    const int at = findText(m_strText);
    const int data = at >= 0 ? itemData(at).toInt() : 0;
    setCurrentIndex(at >= 0 && data == 0 ? at : -1);
    if (isEditable()) {
        setEditText(m_strText);
        lineEdit()->selectAll();
    }
}

void CXComboBox::OnHistory()
{
    CDlgSelHistory history;
    history.m_strTable = m_strTable;
    history.m_strColumn = m_strColumn;
    history.m_strValue = m_strText;
    history.m_pFrom = this;
    // Only an OK takes the value chosen in the history dialog; RestoreText runs either way, so a
    // cancel puts back the text from before the drop.
    if (history.RunHistory() == IDOK) {
        m_strText = history.m_strValue;
        if (history.IsAdmin())
            clear(); // read again: the administrator may have corrected values
    }
    RestoreText();
}

// Editable and enabled: only then do Qt's own painting and the line edit show.
bool CXComboBox::ShowsItself() const { return isEnabled() && !IsWndReadOnly(this); }

void CXComboBox::OnReadOnlyChanged(bool readOnly)
{
    WatchEdit();
    if (lineEdit()) {
        lineEdit()->setReadOnly(readOnly);
        // The edit is hidden while the box paints its own text, so that it does not cover that
        // text.
        lineEdit()->setVisible(ShowsItself());
    }
    update();
}

void CXComboBox::paintEvent(QPaintEvent* e)
{
    // This is checked again on every paint, because an enabled change does not pass through
    // OnReadOnlyChanged.
    if (lineEdit())
        lineEdit()->setVisible(ShowsItself());
    if (ShowsItself()) {
        QComboBox::paintEvent(e);
        return;
    }
    QPainter p(this);
    DrawComboFrame(&p, rect(), false, this);
    if (!isEnabled() || currentText().isEmpty())
        return;
    // The text is inset 5 pixels on the left and 2 on the right, and elided on the right when it
    // does not fit.
    const QRect r = rect().adjusted(5, 0, -2, 0);
    p.setPen(palette().color(QPalette::Text));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fontMetrics().elidedText(currentText(), Qt::ElideRight, r.width()));
}

void CXComboBox::keyPressEvent(QKeyEvent* e)
{
    // While read-only, every key is swallowed except Escape, which is ignored so that it reaches
    // the parent.
    if (!IsWndReadOnly(this))
        QComboBox::keyPressEvent(e);
    else if (e->key() == Qt::Key_Escape)
        e->ignore(); // the window's: it closes
}

void CXComboBox::mousePressEvent(QMouseEvent* e)
{
    if (!IsWndReadOnly(this))
        QComboBox::mousePressEvent(e);
}

bool CXComboBox::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == lineEdit()) {
        // Events on the edit that IsReadOnlyInput flags are swallowed here.
        if (IsReadOnlyInput(this, e))
            return true;
        // With CBS_OEMCONVERT the input method is off while the edit has focus and back on when
        // focus leaves.
        if ((e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) && HasStyle(this, CBS_OEMCONVERT))
            lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, e->type() == QEvent::FocusOut);
    }
    return QComboBox::eventFilter(watched, e);
}
