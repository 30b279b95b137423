/*
 * A line edit for a numeric field that owns a hidden XSpinButton child. ParseNumber and TextNumber
 * read the number back from the text, GetValue and SetValue clamp it to the spin's range, and
 * FormatNumber rewrites the text each time a value is set. Focus drives the display: focusing an
 * editable field leaves the bare number, and leaving it checks the typed number against the range,
 * then restores prefix and unit or shows a warning balloon. UpdateSpin attaches the spin only
 * while the edit is enabled and editable. Once attached, the spin's delta signal and the Up and
 * Down keys step the value through StepBy.
 */
#include "CXEditNumber.h"

#include "CXDialogEx.h"
#include "FormatString.h"
#include "XSpinButton.h"
#include "XUi.h"
#include "XWinStyles.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>

#include <charconv>
#include <cmath>

CXEditNumber::CXEditNumber(QWidget* parent) : QLineEdit(parent)
{
    m_spin = new XSpinButton(this);
    m_spin->hide();
    // Steps go through StepBy, so a read-only or disabled edit ignores the spin.
    connect(m_spin, &XSpinButton::delta, this, [this](int d) { StepBy(d); });
    // Recolouring on every text change keeps the grey state in step with typed text, not only with
    // values set through SetValue.
    connect(this, &QLineEdit::textChanged, this, [this] { UpdateColours(); });
}

double CXEditNumber::ParseNumber(const QString& text)
{
    // The number starts at the first '-', '.' or digit, so a leading "+" or currency sign is
    // skipped like any other character.
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'-' || c == u'.' || (c >= u'0' && c <= u'9')) {
            start = i;
            break;
        }
    }
    // With no such character the text holds no number and reads as 0.
    if (start < 0)
        return 0;
    QByteArray bytes;
    // Only ASCII characters are copied, so the first non-ASCII unit character ends the run, as in
    // "30" followed by a CJK unit.
    for (qsizetype i = start; i < text.size() && text[i].unicode() < 128; ++i)
        bytes.append(static_cast<char>(text[i].unicode()));
    double v = 0;
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    // from_chars takes no leading "+" and reads no ".5" without a digit before: both as atof
    if (begin != end && *begin == '.') {
        // The prepend and insert may reallocate, so begin and end are taken again; ".5" becomes
        // "0.5" and "-.5" becomes "-0.5".
        bytes.prepend('0');
        begin = bytes.constData();
        end = begin + bytes.size();
    } else if (bytes.startsWith("-.")) {
        bytes.insert(1, '0');
        begin = bytes.constData();
        end = begin + bytes.size();
    }
    // from_chars stops at the first character that cannot continue the number, so "12.5kg" gives
    // 12.5, while a lone "-" or an overflowing exponent fails and yields 0.
    const auto r = std::from_chars(begin, end, v, std::chars_format::general);
    return r.ec == std::errc() ? v : 0;
}

QString CXEditNumber::FormatNumber(double v, const QString& format, const QString& prefix, const QString& unit,
                                   bool focused, bool readOnly)
{
    QString text;
    // Formats containing 'f' keep the fraction; the others truncate toward zero, so 2.7 under an
    // integer format shows 2.
    if (format.contains(u'f')) {
        text = FormatString(QStringView(format), v);
        // Trimming happens only when both format and text have a point: 3.50 shows "3.5", and 3.00
        // shows "3", because the zeros stop at the point.
        if (format.contains(u'.') && text.contains(u'.')) {
            while (text.endsWith(u'0'))
                text.chop(1);
            while (text.endsWith(u'.'))
                text.chop(1);
        }
    } else {
        text = FormatString(QStringView(format), static_cast<int>(v));
    }
    if (focused)
        while (text.startsWith(u'+'))
            text.remove(0, 1);
    // Prefix and unit frame the text whenever the user cannot be editing it, that is, unfocused or
    // read-only.
    if (!focused || readOnly)
        text = prefix + text + unit;
    return text;
}

bool CXEditNumber::IsGreyValue(double v, const QString& unit)
{
    return v == 0 || (unit == QLatin1String("%") && v == 100);
}

// The range lives only in the spin button, so every clamp reads it back from there.
void CXEditNumber::SetRange(int min, int max) { m_spin->SetRange(min, max); }
int CXEditNumber::RangeMin() const { return m_spin->Min(); }
int CXEditNumber::RangeMax() const { return m_spin->Max(); }

double CXEditNumber::TextNumber() const
{
    // The prefix is the field's, not the number's: a deduction shown "-¥30" is 30, and the
    // prefix's own "-" must not be read as a sign that the "¥" then ends.
    const QString t = text();
    // The prefix is stripped only on an exact leading match; a focused edit's bare text is parsed
    // whole.
    if (!m_strPrefix.isEmpty() && t.startsWith(m_strPrefix))
        return ParseNumber(t.mid(m_strPrefix.size()));
    return ParseNumber(t);
}

double CXEditNumber::GetValue() const
{
    const double v = TextNumber();
    // With range 0–100 a text of "150%" reads 150 and returns 100.
    return std::max(std::min(v, static_cast<double>(RangeMax())), static_cast<double>(RangeMin()));
}

void CXEditNumber::SetValue(double v)
{
    v = std::max(std::min(v, static_cast<double>(RangeMax())), static_cast<double>(RangeMin()));
    // The spin holds only the whole part: 3.7 sets position 3, while the text keeps the fraction
    // the format allows.
    const int whole = static_cast<int>(v);
    if (whole != m_spin->Pos())
        m_spin->SetPos(whole);
    const QString t = FormatNumber(v, m_strFormat, m_strPrefix, m_strUnit, hasFocus(), isReadOnly());
    if (t != text())
        setText(t);
    // Colours are refreshed even when the text is unchanged, since focus alone changes the grey
    // state.
    UpdateColours();
}

// Grey is judged on the clamped value: with range 1–10 an empty text reads 0, clamps to 1 and is
// not grey.
bool CXEditNumber::IsGrey() const { return !hasFocus() && IsGreyValue(GetValue(), m_strUnit); }

void CXEditNumber::UpdateColours()
{
    QPalette pal = palette();
    const QColor want =
        IsGrey() ? pal.color(QPalette::Disabled, QPalette::Text) : QPalette().color(QPalette::Active, QPalette::Text);
    // setPalette runs only on a real change, so a textChanged that leaves the colour alone causes
    // no palette change.
    if (pal.color(QPalette::Active, QPalette::Text) != want) {
        pal.setColor(QPalette::Active, QPalette::Text, want);
        pal.setColor(QPalette::Inactive, QPalette::Text, want);
        setPalette(pal);
    }
}

void CXEditNumber::StepBy(int delta)
{
    if (isReadOnly() || !isEnabled())
        return;
    // The step is added to the clamped value and SetValue clamps again, so stepping up at the
    // maximum changes nothing.
    SetValue(GetValue() + delta);
}

void CXEditNumber::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Reformatting while focused drops prefix, unit and '+', leaving the bare number to edit.
    if (!isReadOnly())
        SetValue(GetValue());
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void CXEditNumber::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    const double raw = TextNumber();
    // The unclamped number is checked so an out-of-range entry is reported, not silently clamped.
    // With range 1–12, typing 15 shows the balloon and leaves "15" in the field.
    if (raw < RangeMin() || raw > RangeMax()) {
        XUi::ShowBalloon(this, rect(), QStringLiteral("数值无效"),
                         FormatString(u"有效数值范围：%d - %d！", RangeMin(), RangeMax()), TTI_WARNING);
        UpdateColours();
        return;
    }
    SetValue(GetValue());
    // Input method handling comes back only when focus leaves with an in-range number.
    setAttribute(Qt::WA_InputMethodEnabled, true);
}

void CXEditNumber::keyPressEvent(QKeyEvent* event)
{
    // Up and Down step only while the spin is attached; otherwise QLineEdit handles them.
    if (m_bAttached && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        StepBy(event->key() == Qt::Key_Up ? 1 : -1);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CXEditNumber::OnReadOnlyChanged(bool readOnly)
{
    setReadOnly(readOnly);
    // read-only: the parent's background inside the frame, as the other read-only controls
    QPalette pal = palette();
    const QWidget* parent = parentWidget();
    pal.setBrush(QPalette::Base, readOnly && parent ? parent->palette().brush(parent->backgroundRole())
                                                    : QPalette().brush(QPalette::Base));
    setPalette(pal);
    // Unfocused fields are reformatted because FormatNumber's choice of prefix and unit depends on
    // read-only.
    UpdateSpin();
    if (!hasFocus())
        SetValue(GetValue());
}

void CXEditNumber::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        UpdateSpin();
}

bool CXEditNumber::event(QEvent* e)
{
    // Mouse moves over a read-only edit are consumed before QLineEdit sees them.
    if (isReadOnly() && e->type() == QEvent::MouseMove)
        return true;
    const bool r = QLineEdit::event(e);
    if (e->type() == QEvent::Show)
        UpdateSpin();
    return r;
}

void CXEditNumber::UpdateSpin()
{
    const bool want = isEnabled() && !isReadOnly();
    // Nothing happens unless the attached state flips, so the dialog is asked to update only on
    // attach.
    if (want == m_bAttached)
        return;
    m_bAttached = want;
    // the spin takes the right end of the edit; detached, the edit gets the whole width back
    setTextMargins(0, 0, want ? m_spin->sizeHint().width() : 0, 0);
    m_spin->setVisible(want);
    PlaceSpin();
    if (want)
        if (auto* dlg = CXDialogEx::FromControl(this))
            dlg->RequestUpdate();
}

void CXEditNumber::PlaceSpin()
{
    const int w = m_spin->sizeHint().width();
    // The spin sits inside the one-pixel frame: a 100×24 edit with a 17-pixel spin puts it at x
    // 82, y 1, 17×22.
    m_spin->setGeometry(width() - w - 1, 1, w, height() - 2);
}

void CXEditNumber::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    PlaceSpin();
}

void CXEditNumber::paintEvent(QPaintEvent* event)
{
    if (!isEnabled())
        return; // a disabled number edit shows only its parent's background
    QLineEdit::paintEvent(event);
}
