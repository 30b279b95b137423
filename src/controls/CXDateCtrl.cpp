/*
 * A date picker built from a frameless QDateEdit, an optional check square for "no date" and a
 * drop button that opens a popup holding either a calendar or a month grid. Relayout places these
 * parts after every change of size, enabled state, read-only state or date state; while read-only
 * or disabled the parts are hidden and paintEvent draws the text itself. Dates typed into the edit
 * reach AfterChange through its dateChanged signal. A calendar or month choice goes through
 * OnCalendarClicked or OnMonthChosen to CloseUp, which may snap the date to a reference weekday
 * before AfterChange. Every setDate made by the code runs with m_bSetting raised, so those changes
 * are not taken for the user's.
 */
#include "CXDateCtrl.h"

#include "CXDialogEx.h"
#include "XCtrlProps.h"
#include "XDateLogic.h"
#include "XDrawing.h"
#include "XWinStyles.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextCharFormat>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace {

// The filter is parented to the edit, so it is destroyed together with it.
class XSectionOnClick : public QObject
{
public:
    XSectionOnClick(QDateTimeEdit* edit, QLineEdit* line) : QObject(edit), m_edit(edit), m_line(line) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // the press has put the cursor, and with it the box's current section, under the pointer
        if (watched == m_line && e->type() == QEvent::MouseButtonRelease && !m_line->hasSelectedText() &&
            !m_edit->isReadOnly())
            m_edit->setSelectedSection(m_edit->currentSection());
        // Returning false lets the line edit handle the release itself as well.
        return false;
    }

private:
    QDateTimeEdit* m_edit;
    QLineEdit* m_line;
};

} // namespace

void SelectSectionOnClick(QDateTimeEdit* edit)
{
    // A null edit, or an edit with no QLineEdit child, is left without the filter.
    if (auto* line = edit ? edit->findChild<QLineEdit*>() : nullptr)
        line->installEventFilter(new XSectionOnClick(edit, line));
}

XMonthPicker::XMonthPicker(QWidget* parent) : QWidget(parent)
{
    // Row 0 holds the arrows and the year; month m goes to row 1 + (m - 1) / 4, column (m - 1) %
    // 4, so month 6 lands in row 2, column 1, and the twelve months fill three rows of four.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    auto* prev = new QToolButton(this);
    prev->setArrowType(Qt::LeftArrow);
    auto* next = new QToolButton(this);
    next->setArrowType(Qt::RightArrow);
    m_year = new QToolButton(this);
    m_year->setAutoRaise(true);
    grid->addWidget(prev, 0, 0);
    grid->addWidget(m_year, 0, 1, 1, 2, Qt::AlignCenter);
    grid->addWidget(next, 0, 3);
    // The arrows go through SetYear, so they stop at the clamp: at year 100 the left arrow leaves
    // it at 100.
    connect(prev, &QToolButton::clicked, this, [this] { SetYear(m_nYear - 1); });
    connect(next, &QToolButton::clicked, this, [this] { SetYear(m_nYear + 1); });
    for (int m = 1; m <= 12; ++m) {
        auto* b = new QToolButton(this);
        b->setText(QStringLiteral("%1月").arg(m));
        b->setAutoRaise(true);
        b->setMinimumWidth(44);
        grid->addWidget(b, 1 + (m - 1) / 4, (m - 1) % 4);
        connect(b, &QToolButton::clicked, this, [this, m] { ClickMonth(m); });
    }
    SetYear(m_nYear);
}

void XMonthPicker::SetYear(int year)
{
    // The same bounds as the date edit's widest range: the years 100 to 9999.
    m_nYear = std::clamp(year, 100, 9999);
    m_year->setText(QStringLiteral("%1年").arg(m_nYear));
}

// The month is passed on as it comes; only the buttons built in the constructor call this, and
// they pass 1 to 12.
void XMonthPicker::ClickMonth(int month) { emit monthChosen(m_nYear, month); }

CXDateCtrl::CXDateCtrl(QWidget* parent) : QWidget(parent), m_strFormat(QStringLiteral("yyyy年M月d日"))
{
    setFocusPolicy(Qt::StrongFocus);
    m_check = new QCheckBox(this);
    m_check->setFocusPolicy(Qt::NoFocus);
    m_check->hide();
    m_edit = new QDateEdit(this);
    // The control's own popup replaces the date edit's calendar.
    m_edit->setCalendarPopup(false);
    m_edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_edit->setFrame(false);
    m_edit->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    m_edit->setDisplayFormat(m_strFormat);
    // The widest range the control allows; SetDateRange narrows it and returns to it when a bound
    // is invalid.
    m_edit->setMinimumDate(QDate(100, 1, 1));
    m_edit->setMaximumDate(QDate(9999, 12, 31));
    // an empty field opens at today, not at the box's own first day (2000-01-01)
    m_edit->setDate(DayToQDate(XDateTime::Today()));
    // The filter handles read-only input, Tab and the calendar keys.
    m_edit->installEventFilter(this);
    SelectSectionOnClick(m_edit);
    // The edit takes focus for the box; Relayout removes the proxy again while the edit is hidden.
    setFocusProxy(m_edit);
    m_drop = new QToolButton(this);
    m_drop->setArrowType(Qt::DownArrow);
    m_drop->setAutoRaise(true);
    m_drop->setFocusPolicy(Qt::NoFocus);
    connect(m_drop, &QToolButton::clicked, this, &CXDateCtrl::OpenCalendar);
    // Ticking the box by hand counts as a change: AfterChange follows SetChecked.
    connect(m_check, &QCheckBox::clicked, this, [this](bool on) {
        SetChecked(on);
        AfterChange();
    });
    // Only changes the user makes in the edit get through; programmatic setDate calls run with
    // m_bSetting raised.
    connect(m_edit, &QDateEdit::dateChanged, this, [this] {
        if (!m_bSetting)
            AfterChange();
    });
    m_dtLast = GetDate();
}

void CXDateCtrl::SetEmptyText(const QString& text)
{
    m_strEmptyText = text;
    update();
}

void CXDateCtrl::SetWeekday(const XDateTime& reference, bool backward)
{
    m_dtWeekday = reference;
    // Stored as 0 or 1 and compared with 0 where it is read.
    m_bBackward = backward ? 1 : 0;
}

void CXDateCtrl::SetDateRange(const XDateTime& lower, const XDateTime& upper)
{
    m_lower = lower;
    m_upper = upper;
    // Narrowing the range can move the edit's date into it, and the resulting dateChanged must not
    // count as a user change.
    m_bSetting = true;
    const QDate lo = DayToQDate(lower);
    const QDate hi = DayToQDate(upper);
    // An invalid bound, such as an XDateTime of 0, falls back to the widest range.
    m_edit->setMinimumDate(lo.isValid() ? lo : QDate(100, 1, 1));
    m_edit->setMaximumDate(hi.isValid() ? hi : QDate(9999, 12, 31));
    m_bSetting = false;
}

// Show-none is either set by SetShowNone or comes from the DTS_SHOWNONE style.
bool CXDateCtrl::HasShowNone() const { return m_bShowNone || HasStyle(this, DTS_SHOWNONE); }

void CXDateCtrl::SetShowNone(bool on)
{
    m_bShowNone = on;
    Relayout();
}

void CXDateCtrl::SetDate(const XDateTime& date)
{
    const QDate d = DayToQDate(date);
    // An invalid date is ignored entirely: the edit, the check square and the has-date state keep
    // what they held.
    if (!d.isValid())
        return;
    m_bSetting = true;
    m_edit->setDate(d);
    m_bSetting = false;
    m_bHasDate = true;
    m_check->setChecked(true);
    m_dtLast = GetDate();
    Relayout();
}

void CXDateCtrl::SetNoDate()
{
    // A picker without show-none always holds a date, so this does nothing there; the edit keeps
    // its date, which is where the drop-down opens.
    if (!HasShowNone())
        return;
    m_bHasDate = false;
    m_check->setChecked(false);
    m_dtLast = GetDate();
    Relayout();
}

void CXDateCtrl::SetChecked(bool checked)
{
    // Without show-none the box always has a date: SetChecked(false) on a plain picker leaves the
    // check ticked and the date in place.
    m_bHasDate = checked || !HasShowNone();
    m_check->setChecked(m_bHasDate);
    Relayout();
}

XDateTime CXDateCtrl::GetDate() const
{
    // A disabled picker, or one without a date, gives XDateTime(0.0); PickedDate is also told
    // whether the picker is in month mode.
    if (!isEnabled() || !m_bHasDate)
        return XDateTime(0.0);
    return PickedDate(XDateTime::FromDate(m_edit->date()), IsMonthMode());
}

bool CXDateCtrl::IsMonthMode() const { return IsMonthFormat(m_strFormat); }

bool CXDateCtrl::SetFormat(const QString& format)
{
    // The first call always applies, because m_nFormats is still 0 (the constructor's format is
    // not counted); after that, a repeated format is skipped.
    if (format == m_strFormat && m_nFormats > 0)
        return false;
    m_strFormat = format;
    ++m_nFormats;
    m_edit->setDisplayFormat(format);
    updateGeometry(); // a longer format needs a wider box
    return true;
}

void CXDateCtrl::UpdateCalendarStyle()
{
    // A reference counts only when it is valid and its day is not 0; in month mode it is never
    // passed on.
    const bool hasRef = m_dtWeekday.IsValid() && static_cast<long long>(m_dtWeekday.Day()) != 0;
    m_nCalStyle = DecideCalendarStyle(m_lower, m_upper, XDateTime::Today(), IsMonthMode(), hasRef && !IsMonthMode());
}

void CXDateCtrl::OnReadOnlyChanged(bool) { Relayout(); }

QString CXDateCtrl::DisplayText() const { return m_bHasDate ? m_edit->text() : m_strEmptyText; }

bool CXDateCtrl::ShowsPicker() const { return isEnabled() && !IsWndReadOnly(this); }

void CXDateCtrl::Relayout()
{
    // For example, h = 24 and width 200 with a check square: the check gets (2, 0, 22, 24) and x =
    // 23; the edit gets (25, 2, 150, 20), since 200 - 23 - 24 - 3 = 150; the drop button gets
    // (176, 1, 23, 22).
    const int h = height();
    const bool picker = ShowsPicker();
    const bool none = HasShowNone();
    int x = 0;
    m_check->setVisible(picker && none);
    if (picker && none) {
        m_check->setGeometry(2, 0, h - 2, h);
        x = h - 1;
    }
    m_edit->setVisible(picker && m_bHasDate);
    // the box takes the focus itself while its edit is hidden (read-only, no date): a focus
    // handed to a hidden edit would go nowhere and Tab could not leave it
    setFocusProxy(m_edit->isVisibleTo(this) ? m_edit : nullptr);
    const int w = PickerWidth();
    m_edit->setGeometry(x + 2, 2, std::max(0, w - x - h - 3), h - 4);
    m_drop->setVisible(picker);
    // Without a date the drop button is still shown but cannot be pressed; OpenCalendar refuses in
    // that case too.
    m_drop->setEnabled(m_bHasDate);
    m_drop->setGeometry(w - h, 1, h - 1, h - 2);
    update();
}

QSize CXDateCtrl::minimumSizeHint() const
{
    // the geometry Relayout gives: the check box, the edit 2 in, the drop button h wide
    const QSize edit = m_edit->sizeHint();
    // For example, an edit hint of 100 x 20 gives h = 24 and, with show-none, a check width of 23,
    // so the hint is 23 + 2 + 100 + 3 + 24 = 152 wide and 24 high.
    const int h = edit.height() + 4;
    const int check = HasShowNone() ? h - 1 : 0;
    return {check + 2 + edit.width() + 3 + h, h};
}

QSize CXDateCtrl::sizeHint() const { return minimumSizeHint(); }

void CXDateCtrl::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The parts are placed from height() and PickerWidth(), so each resize places them again.
    Relayout();
}

void CXDateCtrl::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // Enabling or disabling the box shows or hides the picker parts.
    if (e->type() == QEvent::EnabledChange)
        Relayout();
}

void CXDateCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool picker = ShowsPicker();
    // Only the picker's own width is framed; a subclass can use the rest.
    const QRect all(0, 0, PickerWidth(), height());
    DrawComboFrame(&p, all, picker, this);
    if (picker) {
        // Without a date, the space between the check square and the drop button is filled with
        // the grey empty text.
        if (!m_bHasDate) {
            const int left = HasShowNone() ? height() - 1 : 0;
            const QRect r = all.adjusted(left + 1, 1, -height(), -1);
            p.fillRect(r, palette().color(QPalette::Base));
            p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
            p.drawText(r.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_strEmptyText);
        }
        return;
    }
    // A disabled box shows only its frame, with no text.
    if (!isEnabled())
        return;
    const QRect r = all.adjusted(4, 0, -2, 0);
    // While read-only, a date is drawn in the normal text colour and the empty text in the
    // disabled colour.
    p.setPen(palette().color(m_bHasDate ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fontMetrics().elidedText(DisplayText(), Qt::ElideRight, r.width()));
}

void CXDateCtrl::keyPressEvent(QKeyEvent* e)
{
    // Escape is the window's (it closes), whatever the box holds
    if (e->key() == Qt::Key_Escape) {
        e->ignore();
        return;
    }
    // While read-only, every other key is dropped.
    if (IsWndReadOnly(this))
        return;
    // Without a date only ticking the box gives one: Space ticks it, other keys do nothing.
    if (!m_bHasDate && HasShowNone()) {
        if (e->key() == Qt::Key_Space) {
            SetChecked(true);
            AfterChange();
        }
        return;
    }
    // F4 or Alt+Down opens the popup whether the key reaches the box or, through the filter, its
    // edit.
    if (e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier))) {
        OpenCalendar();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool CXDateCtrl::eventFilter(QObject* watched, QEvent* e)
{
    // Input that IsReadOnlyInput flags never reaches the edit.
    if (watched == m_edit && IsReadOnlyInput(this, e))
        return true;
    if (watched == m_edit && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Tab leaves the whole box, as it does every other field (the arrows move between
        // year, month and day); left to the box it can stay on its own parts for good
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
            !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            focusNextPrevChild(k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier));
            return true;
        }
        if (k->key() == Qt::Key_F4 || (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier))) {
            OpenCalendar();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void CXDateCtrl::OpenCalendar()
{
    // No popup opens while read-only, while disabled or without a date.
    if (!ShowsPicker() || !m_bHasDate)
        return;
    // The popup is built on first use and reused afterwards; it is a child of the control.
    if (!m_popup) {
        m_popup = new QFrame(this, Qt::Popup);
        m_popup->setFrameShape(QFrame::Box);
        auto* l = new QVBoxLayout(m_popup);
        l->setContentsMargins(1, 1, 1, 1);
        m_cal = new QCalendarWidget(m_popup);
        m_cal->setLocale(QLocale(QLocale::Chinese, QLocale::China));
        m_cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        m_months = new XMonthPicker(m_popup);
        l->addWidget(m_cal);
        l->addWidget(m_months);
        // A click and an activation (Return or a double click) both choose the date.
        connect(m_cal, &QCalendarWidget::clicked, this, &CXDateCtrl::OnCalendarClicked);
        connect(m_cal, &QCalendarWidget::activated, this, &CXDateCtrl::OnCalendarClicked);
        // Turning the page shows new months, so their bold days are set again.
        connect(m_cal, &QCalendarWidget::currentPageChanged, this, &CXDateCtrl::ApplyDayStates);
        connect(m_months, &XMonthPicker::monthChosen, this, &CXDateCtrl::OnMonthChosen);
    }
    const QDate d = m_edit->date();
    m_cal->setVisible(!IsMonthMode());
    m_months->setVisible(IsMonthMode());
    // The calendar offers only what the edit accepts.
    m_cal->setDateRange(m_edit->minimumDate(), m_edit->maximumDate());
    m_cal->setSelectedDate(d);
    m_months->SetYear(d.year());
    // currentPageChanged fires only when the page changes, so the page that opens gets its bold
    // days here.
    ApplyDayStates(d.year(), d.month());
    m_popup->adjustSize();
    // The popup opens just below the control.
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
}

QWidget* CXDateCtrl::Popup() const { return m_popup; }

void CXDateCtrl::ApplyDayStates(int year, int month)
{
    if (!m_cal)
        return;
    // A null QDate clears the formats of all dates, so bold days from an earlier page or style do
    // not remain.
    m_cal->setDateTextFormat(QDate(), QTextCharFormat());
    // Bold days are shown only when UpdateCalendarStyle set MCS_DAYSTATE, and never in month mode.
    if (!(m_nCalStyle & MCS_DAYSTATE) || IsMonthMode())
        return;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // the page shows parts of the months before and after it
    for (int k = -1; k <= 1; ++k) {
        // For a page of month 1, k = -1, 0, 1 covers month 12 of the year before and months 1 and
        // 2.
        const QDate first = QDate(year, month, 1).addMonths(k);
        for (int day : BoldDaysOfMonth(first.year(), first.month(), m_dtWeekday))
            m_cal->setDateTextFormat(QDate(first.year(), first.month(), day), bold);
    }
}

void CXDateCtrl::ClosePopup()
{
    if (m_popup)
        m_popup->hide();
}

// The date is set quietly, so AfterChange runs once, from CloseUp, after any snapping.
void CXDateCtrl::OnCalendarClicked(const QDate& date)
{
    m_bSetting = true;
    m_edit->setDate(date);
    m_bSetting = false;
    ClosePopup();
    CloseUp();
}

void CXDateCtrl::OnMonthChosen(int year, int month)
{
    m_bSetting = true;
    // In month mode the edit holds day 1 of the chosen month.
    m_edit->setDate(QDate(year, month, 1));
    m_bSetting = false;
    ClosePopup();
    CloseUp();
}

void CXDateCtrl::CloseUp()
{
    // Snapping applies in day mode only; when SnapToWeekday gives a different day, the edit moves
    // to it and the dialog shows a warning tip at this control.
    const XDateTime chosen = GetDate();
    if (!IsMonthMode()) {
        const XDateTime snapped = SnapToWeekday(chosen, m_dtWeekday, m_bBackward != 0, m_lower, m_upper);
        if (snapped.Day() != chosen.Day()) {
            m_bSetting = true;
            m_edit->setDate(DayToQDate(snapped));
            m_bSetting = false;
            if (CXDialogEx* dlg = CXDialogEx::FromControl(this))
                dlg->ShowItemTipText(TTI_WARNING, CtrlId(this), SnapTipText(m_bBackward != 0, m_dtWeekday));
        }
    }
    // Every close of the calendar counts as a change, whether or not the date moved.
    AfterChange();
}

void CXDateCtrl::AfterChange()
{
    // The update pass is asked for only while the box is editable and visible in its window;
    // m_dtLast and the signal are updated in every case.
    if (!IsWndReadOnly(this) && isVisibleTo(window()))
        if (CXDialogEx* dlg = CXDialogEx::FromControl(this))
            dlg->RequestUpdate();
    m_dtLast = GetDate();
    emit dateChanged();
}
