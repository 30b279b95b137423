/*
 * Edits that carry buttons, built from one template over a line edit or a plain-text edit, with
 * the kMultiLine constant choosing the matching Qt call at compile time. Text changes, resizes,
 * state changes, focus and Enter are all handed to m_buttons so the buttons follow the edit. The
 * single-line and multi-line controls also paint their disabled and read-only looks.
 */
#include "CXEditCtrl.h"

#include "DialogIds.h"
#include "ReferenceTables.h"
#include "XCtrlProps.h"
#include "XDrawing.h"
#include "XWinStyles.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextCursor>

namespace {
// Counts both the main Return key and the keypad Enter.
bool IsEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }
} // namespace

template <class Base> XButtonEdit<Base>::XButtonEdit(QWidget* parent) : Base(parent)
{
    // Every text change, typed or set from code, reaches the buttons.
    QObject::connect(this, &Base::textChanged, this, [this] { m_buttons.OnChange(); });
}

template <class Base> QString XButtonEdit<Base>::EditText() const
{
    if constexpr (kMultiLine)
        return this->toPlainText();
    else
        return this->text();
}

template <class Base> void XButtonEdit<Base>::SetEditText(const QString& t)
{
    if constexpr (kMultiLine)
        this->setPlainText(t);
    else
        this->setText(t);
}

template <class Base> void XButtonEdit<Base>::ReplaceAll(const QString& t)
{
    // one undo step, as typing it would be
    if constexpr (kMultiLine) {
        // Replacing through the cursor rather than setPlainText keeps the change in the undo
        // history; setting the cursor back leaves the caret after the new text.
        QTextCursor c = this->textCursor();
        c.select(QTextCursor::Document);
        c.insertText(t);
        this->setTextCursor(c);
    } else {
        this->selectAll();
        this->insert(t);
    }
}

template <class Base> void XButtonEdit<Base>::SetButtonMargin(int right)
{
    if constexpr (kMultiLine)
        this->setViewportMargins(0, 0, right, 0);
    else
        this->setTextMargins(0, 0, right, 0);
}

template <class Base> void XButtonEdit<Base>::OnReadOnlyChanged(bool readOnly)
{
    this->setReadOnly(readOnly);
    m_buttons.RecalcLayout();
    if constexpr (kMultiLine)
        this->viewport()->update();
    else
        this->update();
}

template <class Base> void XButtonEdit<Base>::resizeEvent(QResizeEvent* e)
{
    // The base resizes first so that RecalcLayout works from the new size.
    Base::resizeEvent(e);
    m_buttons.RecalcLayout();
}

template <class Base> void XButtonEdit<Base>::changeEvent(QEvent* e)
{
    Base::changeEvent(e);
    m_buttons.StateChanged(e);
}

template <class Base> void XButtonEdit<Base>::keyPressEvent(QKeyEvent* e)
{
    if (IsEnter(e)) {
        // The buttons get the first chance at Enter; if they take it, the edit never sees it.
        if (m_buttons.HandleEnter())
            return;
        // Without ES_WANTRETURN, a plain Enter in a multi-line edit goes to the dialog, while
        // Ctrl+Enter still reaches the base and adds a line.
        if (kMultiLine && !HasStyle(this, ES_WANTRETURN) && !(e->modifiers() & Qt::ControlModifier)) {
            e->ignore(); // the dialog's default button
            return;
        }
    }
    Base::keyPressEvent(e);
}

template <class Base> void XButtonEdit<Base>::focusInEvent(QFocusEvent* e)
{
    // The buttons are told of focus before the base handles focus-in, and only after it has
    // handled focus-out.
    m_buttons.FocusChanged(true);
    Base::focusInEvent(e);
}

template <class Base> void XButtonEdit<Base>::focusOutEvent(QFocusEvent* e)
{
    Base::focusOutEvent(e);
    m_buttons.FocusChanged(false);
}

// The template's members are defined only here, so both bases are instantiated here.
template class XButtonEdit<QLineEdit>;
template class XButtonEdit<QPlainTextEdit>;

void CXEditCtrl::paintEvent(QPaintEvent* e)
{
    if (!isEnabled()) {
        // a disabled edit shows only its parent's background
        QPainter p(this);
        DrawComboFrame(&p, rect(), false, this);
        return;
    }
    QLineEdit::paintEvent(e);
    if (isReadOnly()) {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    // the identity number: its area drawn after it
    if (CtrlId(this) == IDC_IDCARD && !hasFocus()) {
        const QString area = GetAreaName(text());
        if (area.isEmpty())
            return;
        QPainter p(this);
        p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        const QRect r = rect().adjusted(0, 0, -4 - textMargins().right(), 0);
        p.drawText(r, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(area, Qt::ElideRight, r.width() / 2));
    }
}

// Tab moves focus to the next control instead of inserting a tab character.
CXMultiEditCtrl::CXMultiEditCtrl(QWidget* parent) : XButtonEdit(parent) { setTabChangesFocus(true); }

void CXMultiEditCtrl::paintEvent(QPaintEvent* e)
{
    if (!isEnabled()) {
        QPainter p(viewport());
        // Falls back to the edit's own window colour when it has no parent.
        p.fillRect(viewport()->rect(), parentWidget() ? parentWidget()->palette().color(QPalette::Window)
                                                      : palette().color(QPalette::Window));
        return;
    }
    QPlainTextEdit::paintEvent(e);
}
