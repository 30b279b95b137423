#include "SignalEnd.h"

#include "CMainFrame.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <utility>

namespace {

bool g_ending = false;

// Before the main loop runs, quitting has no loop to end, and after it the end's own work (the
// user's layout, the exit row) may show a box (the disk full): either would keep the program
// waiting for a click nobody may be there to give. Once a signal came, every dialog ends as it
// opens.
class XEndDialogs : public QObject
{
public:
    using QObject::QObject;

    static void EndNow(QDialog* dialog)
    {
        QMetaObject::invokeMethod(
            dialog, [d = QPointer<QDialog>(dialog)] { d ? d->done(QDialog::Rejected) : void(); }, Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QDialog*>(watched))
                EndNow(dialog);
        return false;
    }
};

} // namespace

void EndAtSignal()
{
    if (!std::exchange(g_ending, true)) {
        CMainFrame::EndWithoutAsking();
        qApp->installEventFilter(new XEndDialogs(qApp));
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
                XEndDialogs::EndNow(dialog);
    }
    // Every loop ends now, a form's too, and none runs any more. Quitting would first close every
    // window, and one that asks before it closes (a form with changes) takes its question's
    // ending as "stay open": the program then went on, and no later signal could end it.
    QCoreApplication::exit(0);
}

bool EndingAtSignal() { return g_ending; }
