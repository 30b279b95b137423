/*
 * A compound editor for a time span: three QTimeEdit pickers for begin, end and duration, plus a
 * check box that is used only when a caption is set and the control is editable. SetSpan and
 * GetSpan convert between CXTimeSpan and the pickers' minutes of the day. Show writes values with
 * m_bSetting raised, so OnPickerChanged ignores the timeChanged signals this causes. A user edit
 * rounds the changed part, lets CorrectSpan adjust the others and asks the dialog to update;
 * RecalcLayout places and shows the parts, and paintEvent draws text in place of hidden pickers.
 */
#include "CXTimeSpanCtrl.h"

#include "CXDateCtrl.h"
#include "CXDialogEx.h"
#include "DialogIds_Controls.h"
#include "XDrawing.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QTimeEdit>

namespace {
int MinutesOf(const QTime& t) { return t.hour() * 60 + t.minute(); }

QTime TimeOf(int minutes)
{
    // Clamped to 0..1439 so QTime gets a valid time: 1500 becomes 1439, which is 23:59.
    minutes = std::clamp(minutes, 0, 24 * 60 - 1);
    return QTime(minutes / 60, minutes % 60);
}
} // namespace

CXTimeSpanCtrl::CXTimeSpanCtrl(QWidget* parent) : QWidget(parent)
{
    // Hidden until RecalcLayout finds a caption on an editable control.
    m_check = new QCheckBox(this);
    m_check->hide();
    m_check->setProperty("xctrlid", int(IDC_SPAN_CHECK));
    // Ticking the box switches between the caption and the pickers, so the layout is redone before
    // the dialog is asked to refresh.
    connect(m_check, &QCheckBox::clicked, this, [this] {
        RecalcLayout();
        if (CXDialogEx* dlg = CXDialogEx::FromControl(this))
            dlg->RequestUpdate();
    });
    // a literal quote is written twice in Qt formats
    const QString formats[3] = {QStringLiteral("HH:mm"), QStringLiteral("~HH:mm"), QStringLiteral("H''mm")};
    for (int i = 0; i < 3; ++i) {
        auto* p = new QTimeEdit(this);
        p->setDisplayFormat(formats[i]);
        p->setFrame(false);
        p->setGeometry(QRect());
        // Picker maps an id back to its picker by subtracting IDC_SPAN_BEGIN, so the ids follow
        // the picker order.
        p->setProperty("xctrlid", IDC_SPAN_BEGIN + i);
        // The filter handles Tab and paints the pickers' edges (eventFilter).
        p->installEventFilter(this);
        SelectSectionOnClick(p);
        connect(p, &QTimeEdit::timeChanged, this, [this, p] { OnPickerChanged(p); });
        m_pickers[i] = p;
    }
    // a compound control: its own policy lets the dialog place it in the tab chain, and the
    // focus it is given goes to its first shown part (RecalcLayout)
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_pickers[0]);
    // Starts at 8:00 to 9:00, the same times SetSpan shows when the span it uses has no value.
    Show(SpanTimesOf(8 * 60, 9 * 60));
}

QTimeEdit* CXTimeSpanCtrl::Picker(int id) const
{
    // An id outside the range gives null, so EditPicker does nothing with it.
    return id >= IDC_SPAN_BEGIN && id <= IDC_SPAN_DURATION ? m_pickers[id - IDC_SPAN_BEGIN] : nullptr;
}

XSpanTimes CXTimeSpanCtrl::Times() const
{
    XSpanTimes t;
    t.begin = MinutesOf(m_pickers[0]->time());
    t.end = MinutesOf(m_pickers[1]->time());
    t.duration = MinutesOf(m_pickers[2]->time());
    return t;
}

void CXTimeSpanCtrl::Show(const XSpanTimes& t)
{
    m_bSetting = true;
    const int values[3] = {t.begin, t.end, t.duration};
    // Only a picker whose value differs is set, which avoids a needless timeChanged.
    for (int i = 0; i < 3; ++i)
        if (MinutesOf(m_pickers[i]->time()) != values[i])
            m_pickers[i]->setTime(TimeOf(values[i]));
    m_bSetting = false;
}

void CXTimeSpanCtrl::SetCaption(const QString& caption)
{
    m_strCaption = caption;
    RecalcLayout();
}

void CXTimeSpanCtrl::SetSpan(const CXTimeSpan& span, int defaultValue)
{
    // A zero span, or one equal to the default, is not the field's own: the box is unticked and
    // the default is shown instead.
    const bool own = span.Value() != 0 && span.Value() != defaultValue;
    const CXTimeSpan used = own ? span : CXTimeSpan(defaultValue);
    // The box's state is changed only when it is shown or will be used because a caption is set.
    if (m_check->isVisible() || !m_strCaption.isEmpty())
        m_check->setChecked(own);
    const int begin = used.Value() ? used.GetBegin().Hour() * 60 + used.GetBegin().Minute() : 8 * 60;
    const int end = used.Value() ? used.GetEnd().Hour() * 60 + used.GetEnd().Minute() : 9 * 60;
    Show(SpanTimesOf(begin, end));
    RecalcLayout();
}

CXTimeSpan CXTimeSpanCtrl::GetSpan(int defaultValue) const
{
    // A caption with an unticked box on an editable control means the default, so the pickers are
    // not read.
    if (!m_strCaption.isEmpty() && !IsWndReadOnly(this) && !m_check->isChecked())
        return CXTimeSpan(defaultValue);
    const XSpanTimes t = Times();
    // a hair past the minute: the day fraction of 8:05 must not read back as 8:04:59
    return CXTimeSpan(XDateTime(t.begin / 1440.0 + 1e-7), XDateTime(t.end / 1440.0 + 1e-7));
}

void CXTimeSpanCtrl::EditPicker(int id, int minutes)
{
    if (QTimeEdit* p = Picker(id))
        p->setTime(TimeOf(minutes));
}

void CXTimeSpanCtrl::OnPickerChanged(QTimeEdit* which)
{
    // Ignores the echoes of Show and any edits made while the box is unticked.
    if (m_bSetting || (!m_strCaption.isEmpty() && !m_check->isChecked()))
        return;
    XSpanTimes t = Times();
    // Anything that is not the begin or end picker is treated as the duration.
    const int index = which == m_pickers[0] ? 0 : which == m_pickers[1] ? 1 : 2;
    int* values[3] = {&t.begin, &t.end, &t.duration};
    *values[index] = RoundToFive(*values[index]);
    static constexpr XSpanPart parts[3] = {XSpanPart::Begin, XSpanPart::End, XSpanPart::Duration};
    // Show raises m_bSetting, so the corrections it writes do not call back into this method.
    Show(CorrectSpan(t, parts[index]));
    RecalcLayout();
    if (CXDialogEx* dlg = CXDialogEx::FromControl(this))
        dlg->RequestUpdate();
}

bool CXTimeSpanCtrl::PickersShown() const
{
    return !IsWndReadOnly(this) && (m_strCaption.isEmpty() || m_check->isChecked());
}

void CXTimeSpanCtrl::RecalcLayout()
{
    const bool hasCaption = !m_strCaption.isEmpty();
    // A read-only control never shows the box, and its focus then goes straight to the begin
    // picker.
    const bool checkShown = hasCaption && !IsWndReadOnly(this);
    m_check->setVisible(checkShown);
    setFocusProxy(checkShown ? static_cast<QWidget*>(m_check) : m_pickers[0]);
    const XSpanLayout l = LayoutSpan(width(), height(), hasCaption);
    m_check->setGeometry(l.check);
    const QRect rects[3] = {l.begin, l.end, l.duration};
    for (int i = 0; i < 3; ++i) {
        // The geometry is set only when it differs, which avoids needless moves.
        if (m_pickers[i]->geometry() != rects[i])
            m_pickers[i]->setGeometry(rects[i]);
        m_pickers[i]->setVisible(PickersShown());
    }
    update();
}

QSize CXTimeSpanCtrl::minimumSizeHint() const
{
    // LayoutSpan gives the pickers 7, 9 and 7 of 23 parts of the width after the check box
    const int shares[3] = {7, 9, 7};
    int part = 0, h = 0;
    for (int i = 0; i < 3; ++i) {
        const QSize s = m_pickers[i]->sizeHint();
        // Each picker's width is spread over its share and rounded up: a picker 60 wide with share
        // 7 needs a part of 9.
        part = std::max(part, (s.width() + shares[i] - 1) / shares[i]);
        h = std::max(h, s.height());
    }
    // With a caption, the check box takes a square as wide as the pickers are high plus one pixel.
    // For example, with part 9 and h 20 the width is 21 + 207 + 1 = 229.
    const int check = m_strCaption.isEmpty() ? 1 : h + 1;
    return {check + 23 * part + 1, h};
}

QSize CXTimeSpanCtrl::sizeHint() const { return minimumSizeHint(); }

void CXTimeSpanCtrl::OnReadOnlyChanged(bool) { RecalcLayout(); }

void CXTimeSpanCtrl::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    RecalcLayout();
}

void CXTimeSpanCtrl::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // paintEvent depends on whether the control is enabled, and RecalcLayout ends by asking for a
    // repaint.
    if (e->type() == QEvent::EnabledChange)
        RecalcLayout();
}

bool CXTimeSpanCtrl::eventFilter(QObject* watched, QEvent* e)
{
    // Tab leaves a box whole, as it does every other field (the arrows move between hours and
    // minutes): begin, end and duration are one stop each
    if (e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // Ctrl+Tab and Alt+Tab pass through to the picker unchanged.
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
            !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            focusNextPrevChild(k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    // the outer pixel columns of each picker in the window colour: three look like one field
    if (e->type() == QEvent::Paint) {
        auto* w = static_cast<QWidget*>(watched);
        // The filter is removed while the picker paints itself, since sendEvent would otherwise
        // come back into this filter. The edges are then painted over the picker's own result.
        w->removeEventFilter(this);
        QCoreApplication::sendEvent(w, e);
        w->installEventFilter(this);
        QPainter p(w);
        const QColor c = palette().color(QPalette::Base);
        p.fillRect(QRect(0, 1, 1, w->height() - 2), c);
        p.fillRect(QRect(w->width() - 1, 1, 1, w->height() - 2), c);
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void CXTimeSpanCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The frame looks editable only when the control is enabled and not read-only.
    DrawComboFrame(&p, rect(), isEnabled() && !IsWndReadOnly(this), this);
    if (!isEnabled() || PickersShown())
        return;
    const bool hasBox = m_check->isVisible();
    // The text starts past the check box square, which is height pixels wide, when the box is
    // shown, and 4 pixels in otherwise.
    QRect r = rect().adjusted(hasBox ? height() : 4, 0, -6, 0);
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    // With the box unticked, the caption is shown in grey instead of the times.
    if (!m_strCaption.isEmpty() && !m_check->isChecked()) {
        p.setPen(grey);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_strCaption);
        return;
    }
    const XSpanTimes t = Times();
    p.setPen(palette().color(QPalette::Text));
    // The range is drawn at the left in normal text and the duration at the right in grey.
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, SpanRangeText(t));
    p.setPen(grey);
    p.drawText(r, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, SpanDurationText(t));
}
