#include "CLorvanApp.h"
#include "CMainFrame.h"
#include "CommandIds.h"
#include "Version.h"
#include "XCmdUpdater.h"
#include "XUi.h"

#include <QtCore/QPointer>
#include <QtCore/QSocketNotifier>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};
bool g_ending = false;    // a signal asked the program to end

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

void OnTerminate(int)
{
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// SIGTERM and SIGINT end the program through the event loop, so windows close and
// destructors run as on a normal exit.
void QuitOnSignals(QApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        char c;
        [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &c, 1);
        notifier->setEnabled(false);
        g_ending = true;
        CMainFrame::EndWithoutAsking();
        qApp->installEventFilter(new XEndDialogs(qApp));
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
                XEndDialogs::EndNow(dialog);
        QApplication::quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = OnTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lorvan Manager"));
    QApplication::setApplicationVersion(FormatVersion(GetOwnFileVersion()));
    XUi::InstallQtTranslations();
    QuitOnSignals(app);

    CLorvanApp lorvan;
    const bool started = lorvan.InitInstance();
    if (!started) {
        lorvan.ExitInstance();
        if (!lorvan.m_bSecondStart)
            return 1;
        std::fputs("lorvan: already running; asked it to come forward\n", stderr);
        return 0;
    }
    if (g_ending) { // a signal during start-up: no login window any more
        lorvan.ExitInstance();
        return 0;
    }
    XCmdUpdater::Instance().StartHeartbeat();
    // the login command runs as soon as the event loop does
    QMetaObject::invokeMethod(
        &app, [&lorvan] { lorvan.OnAppCommand(ID_APP_LOGOUT); }, Qt::QueuedConnection);

    const int rc = app.exec();
    lorvan.ExitInstance();
    return rc;
}
