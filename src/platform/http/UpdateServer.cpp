/*
 * Locates the update server and fetches from it the version document and the updater program. The
 * server's base address comes from an environment variable, or else from the compiled-in default.
 * The document and updater addresses append fixed paths to that base. FetchVersionXml makes one
 * short request. DownloadUpdater saves the updater beside the executable and shows progress only
 * when it runs on the UI thread.
 */
#include "UpdateServer.h"

#include "CommandIds.h"
#include "FormatString.h"
#include "ProgramPaths.h"
#include "Resources.h"
#include "TextUtils.h"
#include "XAppServices.h"
#include "XHttp.h"
#include "XThread.h"

#include <QtCore/QFile>

#include <memory>

namespace {

constexpr int kFetchTimeoutMs = 10000;
// the updater may be large and the line slow; only an abort or a stalled line ends it early
constexpr int kDownloadTimeoutMs = 30 * 60 * 1000;

// Shifts by 10 to get whole kilobytes, rounding down, then adds thousands separators. Example:
// 5000000 bytes give 4882.
QString KbText(std::int64_t bytes) { return AddThousandsSeparators(QString::number(bytes >> 10)); }

} // namespace

QString UpdateServerUrl()
{
    const QByteArray env = qgetenv("LORVAN_UPDATE_SERVER");
    QString url = env.isEmpty() ? QStringLiteral(LORVAN_UPDATE_SERVER) : QString::fromUtf8(env);
    // Trailing slashes are stripped so that the fixed paths, which start with one, do not double
    // it.
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

QString VersionDocumentUrl() { return UpdateServerUrl() + QStringLiteral("/lorvanmanager/download/lorvan.xml"); }

QString UpdaterUrl() { return UpdateServerUrl() + QStringLiteral("/lorvanmanager/download/lorvanu.exe"); }

QString UpdaterPath() { return GetExeFolder() + QStringLiteral("/LorvanU"); }

QString FetchVersionXml(const XEvent& abort)
{
    const XHttpResult r = HttpRequest(VersionDocumentUrl(), QByteArray(), &abort, kFetchTimeoutMs);
    // Any failure, or a status other than 200, gives an empty string, the same result as an empty
    // body.
    return r.ok && r.status == 200 ? QString::fromUtf8(r.body) : QString();
}

QString DownloadUpdater(const XEvent* abort)
{
    const QString path = UpdaterPath();
    const QString url = UpdaterUrl();
    std::unique_ptr<XProgress> progress;
    std::int64_t steps = 0;
    const bool ui = IsUiThread();
    bool opened = false;
    const XHttpResult r = HttpDownload(url, path, abort, kDownloadTimeoutMs, [&](std::int64_t got, std::int64_t total) {
        // Off the UI thread, the download runs with no progress window.
        if (!ui)
            return;
        // The range is known only from the first callback's total: total / 4096 + 2 steps.
        // Example: 10000 bytes give 4 steps.
        if (!opened) {
            opened = true;
            progress = AppServices().BeginProgress(LoadCommandText(ID_APP_UPDATE), static_cast<int>(total / 4096 + 2));
        }
        if (!progress)
            return;
        // one step per 4 KB block reached, as the range was counted
        const std::int64_t reached = got / 4096 + 1;
        if (steps >= reached)
            return;
        progress->Step(FormatString(u"正在下载更新程序 ...\r\n共 %s KB，已下载 %s KB。", KbText(total), KbText(got)));
        while (++steps < reached)
            progress->Step(QString());
    });
    // The progress window is closed before the result is examined, on success and on failure
    // alike.
    progress.reset();
    // An empty string means success. A save failure names the file and the error. Any other
    // failure names the URL.
    if (r.ok)
        return QString();
    if (r.saveFailed)
        return FormatString(u"保存 “%s” 失败！\r\n%s", path, r.error);
    return FormatString(u"下载 “%s” 失败！", url);
}
