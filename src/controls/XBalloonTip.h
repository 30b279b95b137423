#pragma once

#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

// A balloon at a control: icon by type (1 information, 2 warning, 3 error), bold title,
// text, and a tail pointing at the anchor. It closes when the user clicks or types anywhere,
// when the control's window is left for another or the control is hidden, or after ten
// seconds; a new one replaces the last. A focus change the program makes does not close it,
// so a caller may show it before or after putting the focus where the fault is.
class XBalloonTip : public QWidget
{
    Q_OBJECT
public:
    static void ShowAt(QWidget* control, const QRect& anchor, const QString& title, const QString& text, int type);
    static void CloseCurrent();
    // The text of the balloon showing now; empty when none is.
    static QString CurrentText();
    // Under the prompt hooks of tests a balloon is only recorded; a test of what closes a
    // balloon has it shown as well.
    static void ShowUnderTestHooks(bool show) { s_bShowUnderTestHooks = show; }
    static bool IsShownUnderTestHooks() { return s_bShowUnderTestHooks; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    XBalloonTip(QWidget* control, const QString& title, const QString& text, int type);
    QPointer<QWidget> m_control;
    QString m_strTitle;
    QString m_strText;
    int m_nType;
    QTimer m_timer;
    static QPointer<XBalloonTip> s_current;
    static inline bool s_bShowUnderTestHooks = false;
};
