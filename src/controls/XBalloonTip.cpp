/*
 * Draws and manages one floating balloon that points at a control, with an icon chosen by type, a
 * bold title and wrapped text. ShowAt closes any balloon still shown, builds a new one sized to
 * its text, records it in s_current and places it so the tail lands on the anchor's centre. The
 * balloon deletes itself when closed. It closes on its ten-second timer, when the control is
 * destroyed, when clicked, and through an application-wide event filter. CurrentText reads through
 * s_current, which turns null once the balloon is deleted.
 */
#include "XBalloonTip.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

// The balloon shown now; the QPointer turns null when the tip is deleted on close, so CloseCurrent
// and CurrentText need no other bookkeeping.
QPointer<XBalloonTip> XBalloonTip::s_current;

namespace {
// Height of the band at the top of the widget that holds the tail; the rounded body starts below
// it.
constexpr int kTail = 10;
constexpr int kPad = 8;
} // namespace

XBalloonTip::XBalloonTip(QWidget* control, const QString& title, const QString& text, int type)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint), m_control(control), m_strTitle(title), m_strText(text),
      m_nType(type)
{
    // Every way of closing the balloon frees it, which also clears s_current.
    setAttribute(Qt::WA_DeleteOnClose);
    // Keeps the corners outside the rounded body and beside the tail see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fmBold(bold);
    const QFontMetrics fm(font());
    // The text wraps at 320 pixels; the 1000-pixel height only bounds the measurement.
    const QRect textRect = fm.boundingRect(QRect(0, 0, 320, 1000), Qt::TextWordWrap, m_strText);
    // The 24 covers the title's 22-pixel offset for the icon plus a margin: a 100-pixel title and
    // 200-pixel text give max(124, 200) + 16 = 216; results under 120 are raised to 120.
    const int w = std::max(fmBold.horizontalAdvance(m_strTitle) + 24, textRect.width()) + 2 * kPad;
    // Padding above the title, between title and text and below the text, plus the tail band.
    const int h = fmBold.height() + textRect.height() + 3 * kPad + kTail;
    resize(std::max(w, 120), h);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::close);
    m_timer.start(10000);
    // A balloon must not outlive the control it points at.
    connect(control, &QObject::destroyed, this, &QWidget::close);
    // Filtering the whole application lets a key or click anywhere reach eventFilter.
    qApp->installEventFilter(this);
}

void XBalloonTip::ShowAt(QWidget* control, const QRect& anchor, const QString& title, const QString& text, int type)
{
    CloseCurrent();
    auto* tip = new XBalloonTip(control, title, text, type);
    s_current = tip;
    const QPoint tailAt = control->mapToGlobal(anchor.center());
    // The tail's tip is drawn at x 20, y 0 of the widget, so an anchor centre at global (500, 300)
    // puts the widget at (480, 300).
    tip->move(tailAt.x() - 20, tailAt.y());
    tip->show();
}

void XBalloonTip::CloseCurrent()
{
    if (s_current)
        s_current->close();
}

QString XBalloonTip::CurrentText() { return s_current && s_current->isVisible() ? s_current->m_strText : QString(); }

void XBalloonTip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half-pixel offsets keep the 1-pixel outline on pixel centres.
    const QRectF body(0.5, kTail + 0.5, width() - 1, height() - kTail - 1);
    QPainterPath path;
    path.addRoundedRect(body, 6, 6);
    QPolygonF tail;
    // The tail's base reaches 1 pixel into the body, so the union below leaves no outline between
    // the tail and the body.
    tail << QPointF(14, kTail + 1) << QPointF(20, 0.5) << QPointF(30, kTail + 1);
    QPainterPath tailPath;
    tailPath.addPolygon(tail);
    // The united path is stroked once, outlining body and tail as one shape.
    path = path.united(tailPath);
    p.setPen(palette().color(QPalette::ToolTipText));
    p.setBrush(palette().color(QPalette::ToolTipBase));
    p.drawPath(path);

    // Type 3 gives the critical icon, 2 the warning icon, and any other value the information
    // icon.
    const QStyle::StandardPixmap sp = m_nType == 3   ? QStyle::SP_MessageBoxCritical
                                      : m_nType == 2 ? QStyle::SP_MessageBoxWarning
                                                     : QStyle::SP_MessageBoxInformation;
    QFont bold = font();
    bold.setBold(true);
    const int top = kTail + kPad;
    style()->standardIcon(sp).paint(&p, QRect(kPad, top, 16, 16));
    p.setFont(bold);
    // The title starts after the 16-pixel icon and a 6-pixel gap.
    p.drawText(QRect(kPad + 22, top, width() - 2 * kPad - 22, QFontMetrics(bold).height()), Qt::AlignLeft, m_strTitle);
    p.setFont(font());
    const int textTop = top + QFontMetrics(bold).height() + kPad;
    p.drawText(QRect(kPad, textTop, width() - 2 * kPad, height() - textTop - kPad), Qt::TextWordWrap, m_strText);
}

void XBalloonTip::mousePressEvent(QMouseEvent*) { close(); }

bool XBalloonTip::eventFilter(QObject* watched, QEvent* event)
{
    // What the user does closes it; the focus alone does not: every focus change of the user
    // comes with a key or a click, and the one a handler makes after showing the balloon
    // (to the field it points at) would take it away before anyone saw it.
    switch (event->type()) {
    // Returning false below lets the key or click still reach its target after the balloon closes.
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
        close();
        break;
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        // Hiding or deactivating counts only for the control or its window; m_control is null once
        // the control is gone.
        if (m_control && (watched == m_control->window() || watched == m_control))
            close();
        break;
    default:
        break;
    }
    return false;
}
