/*
 * Opens a file the program has just written in the way a setting chooses: with the desktop's
 * default program, by starting one of two named programs detached with the path, or by showing the
 * file in its folder. Every program start goes through the g_startDetached hook, which Start reads
 * on each call. When opening fails, the user sees an error box and then the folder holding the
 * file. OpenWrittenWorkbook reads the setting under the services mutex and passes it to
 * OpenWrittenFile.
 */
#include "XOpenWith.h"

#include "CDBSetup.h"
#include "FormatString.h"
#include "ProgramPaths.h"
#include "XAppServices.h"
#include "XUi.h"

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QUrl>

#include <mutex>

XHook<bool(const QString&, const QStringList&)> g_startDetached{
    [](const QString& program, const QStringList& args) { return QProcess::startDetached(program, args); }};

namespace {

bool Start(const QString& program, const QStringList& args)
{
    // An empty hook counts as a failed start, the same as a program that could not be launched.
    const auto fn = g_startDetached.Get();
    return fn && (*fn)(program, args);
}

// The file manager's "show items" call selects the file; without one the folder opens.
void ShowInFolder(const QString& path)
{
    // ShowItems takes URLs rather than paths, so the absolute path becomes a file URL first. The
    // fallback runs only when dbus-send itself cannot be started, not when the file manager fails
    // to show the item.
    const QString url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
    if (!Start(QStringLiteral("dbus-send"),
               {QStringLiteral("--session"), QStringLiteral("--dest=org.freedesktop.FileManager1"),
                QStringLiteral("--type=method_call"), QStringLiteral("/org/freedesktop/FileManager1"),
                QStringLiteral("org.freedesktop.FileManager1.ShowItems"), QStringLiteral("array:string:") + url,
                QStringLiteral("string:")}))
        XUi::ShellOpen(QFileInfo(path).absolutePath());
}

} // namespace

bool OpenWrittenFile(QWidget* owner, const QString& path, int openWith)
{
    bool ok = false;
    QString reason;
    // Values 0 to 3 pick the way to open; any other value fails straight to the error box.
    switch (openWith) {
    case 0:
        ok = XUi::ShellOpen(path);
        // Only this case sets its own reason, because ShellOpen also returns false when the
        // desktop has no program for the type, and then there is no system error text to show.
        if (!ok)
            reason = QStringLiteral("没有可以打开此类文件的程序。");
        break;
    case 1:
        ok = Start(QStringLiteral("libreoffice"), {QStringLiteral("--calc"), path});
        break;
    case 2:
        ok = Start(QStringLiteral("et"), {path});
        break;
    case 3:
        ShowInFolder(path);
        // Showing the folder always reports success, since ShowInFolder has its own fallback.
        return true;
    default:
        break;
    }
    if (ok)
        return true;
    XUi::MessageBox(owner,
                    FormatString(u"打开 “%s” 失败！\r\n%s", path, reason.isEmpty() ? GetLastErrorText() : reason),
                    QString(), MB_ICONERROR);
    ShowInFolder(path);
    return false;
}

bool OpenWrittenWorkbook(QWidget* owner, const QString& path)
{
    int openWith = 0;
    {
        // The lock is held only while the setting is read, and it is released before the call that
        // may open a message box. With no current setup the desktop's default (0) is used.
        std::lock_guard lock(AppServices().Mutex());
        if (const CDBSetup* setup = CurrentSetup())
            openWith = setup->m_nOpenWithXls;
    }
    return OpenWrittenFile(owner, path, openWith);
}
