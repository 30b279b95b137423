/*
 * Finds the running program's file and derives paths from it, creates folder chains, and turns
 * errno codes into text. GetExePath cuts the program path at its last '/' or at a given character
 * and appends a suffix; GetExeFolder uses it, and the relative/absolute conversions resolve
 * against that folder. CreateDirectoryPath walks an absolute path one component at a time with
 * stat and mkdir, so that errno describes the step that failed. GetLastErrorText formats the
 * current errno through GetErrorText.
 */
#include "ProgramPaths.h"

#include "FormatString.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Turns backslashes into '/', so suffixes and folders written with either separator match the '/'
// searches below.
QString NativeSeparators(QString text) { return text.replace(u'\\', u'/'); }

QString ProgramFile()
{
    // When the LORVAN_HOME environment variable is set, it wins over the real executable: the
    // result is "lorvan" inside that folder, made absolute and cleaned.
    const QByteArray home = qgetenv("LORVAN_HOME");
    if (!home.isEmpty()) {
        QString folder = QDir::cleanPath(QDir(QString::fromLocal8Bit(home)).absolutePath());
        return folder + QStringLiteral("/lorvan");
    }
    // Before a QCoreApplication exists, applicationFilePath cannot be asked, so the Linux /proc
    // link is read instead.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    char buf[4096];
    // readlink does not add a terminator, so only the n bytes it returns are used. On failure the
    // result is "/lorvan", whose folder is then the empty string.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return QStringLiteral("/lorvan");
    return QString::fromLocal8Bit(buf, static_cast<qsizetype>(n));
}

} // namespace

// A cut of 0 keeps the whole path. '/' or '\\' drops the file name. Any other character cuts at
// its last occurrence, but only inside the file name. Example: "/opt/app/lorvan.bin" with '.'
// gives "/opt/app/lorvan".
QString GetExePath(QChar cut, const QString& suffix)
{
    QString path = ProgramFile();
    if (cut != QChar(0)) {
        const qsizetype slash = path.lastIndexOf(u'/');
        if (cut == u'\\' || cut == u'/') {
            if (slash >= 0)
                path.truncate(slash);
        } else {
            // A character missing from the path gives -1, which is never above slash, so nothing
            // is cut; neither is a match inside a folder name.
            const qsizetype at = path.lastIndexOf(cut);
            if (at > slash)
                path.truncate(at);
        }
    }
    return path + NativeSeparators(suffix);
}

QString GetExeFolder() { return GetExePath(u'\\'); }

QString ToExeRelativePath(const QString& path)
{
    // Relative paths are returned as they are.
    if (!path.startsWith(u'/'))
        return path;
    const QString folder = GetExeFolder();
    // Fast path for paths inside the folder. With folder "/opt/app", "/opt/app/data/x.db" gives
    // "data/x.db". The separator check keeps "/opt/application/x" from matching.
    if (path.size() > folder.size() && path.startsWith(folder) && path[folder.size()] == u'/')
        return path.mid(folder.size() + 1);
    QString rel = QDir(folder).relativeFilePath(path);
    // The relative form is kept only when it is shorter and climbs fewer than three levels. With
    // folder "/opt/app", "/opt/other/f" gives "../other/f" (10 < 12 characters). A path three or
    // more levels up stays absolute.
    if (rel.isEmpty() || rel.size() >= path.size() || rel.contains(QLatin1String("../../../")) ||
        QDir::isAbsolutePath(rel))
        return path;
    if (rel.startsWith(QLatin1String("./")))
        rel.remove(0, 2);
    return rel;
}

QString ToExeAbsolutePath(const QString& path)
{
    if (path.startsWith(u'/'))
        return path;
    // A relative path is resolved against the program's folder and cleaned: "../data/x" under
    // "/opt/app" gives "/opt/data/x".
    return QDir::cleanPath(GetExeFolder() + u'/' + path);
}

bool CreateDirectoryPath(const QString& path)
{
    QString folder = NativeSeparators(path);
    const qsizetype slash = folder.lastIndexOf(u'/');
    // A last component containing a dot is taken for a file name and dropped: "/var/x/log.txt"
    // leaves "/var/x/".
    if (folder.mid(slash + 1).contains(u'.'))
        folder.truncate(slash + 1);
    if (folder.isEmpty())
        return false;
    // One folder at a time, so that a failure leaves errno as the failing mkdir set it: a
    // folder that may not be made is "Permission denied", not the "No such file or directory"
    // of a look at it afterwards.
    const QByteArray native = QFile::encodeName(QDir::cleanPath(QDir(folder).absolutePath()));
    // Starts searching at 1 so that the leading '/' of the absolute path gives no empty first
    // step. Each pass handles one prefix ("/var", then "/var/x"); end < 0 means the whole path.
    for (qsizetype end = native.indexOf('/', 1);; end = native.indexOf('/', end + 1)) {
        const QByteArray step = end < 0 ? native : native.left(end);
        struct stat st = {};
        // mkdir is tried only when stat reports ENOENT; the 0777 mode is still reduced by the
        // process umask.
        const bool made = ::stat(step.constData(), &st) != 0 && errno == ENOENT && ::mkdir(step.constData(), 0777) == 0;
        if (!made) {
            // there already (or made meanwhile by someone else), else errno says why not
            const int why = errno;
            // A second stat accepts a folder that exists by now; when even that fails, errno is
            // restored from the first failure.
            if (::stat(step.constData(), &st) != 0) {
                errno = why;
                return false;
            }
            if (!S_ISDIR(st.st_mode)) {
                errno = ENOTDIR;
                return false;
            }
        }
        if (end < 0)
            return true;
    }
}

QString GetErrorText(int error)
{
    char buf[256];
    // The GNU strerror_r returns the text's pointer, which may differ from buf, so the returned
    // pointer is used.
    const char* text = strerror_r(error, buf, sizeof buf);
    QString msg = text ? QString::fromLocal8Bit(text) : QString();
    // Empty texts and the C library's "Unknown error" texts are replaced by the code in
    // hexadecimal; other texts get the code appended.
    if (msg.isEmpty() || msg.startsWith(QLatin1String("Unknown error")))
        return FormatString(u"Unknown error 0x%0lX", static_cast<unsigned>(error));
    return msg + FormatString(u"(0x%X)", static_cast<unsigned>(error));
}

QString GetLastErrorText() { return GetErrorText(errno); }
