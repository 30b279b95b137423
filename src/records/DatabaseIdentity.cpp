#include "DatabaseIdentity.h"

#include "FormatString.h"

#include <QtCore/QFile>

#include <atomic>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct XOpenedFile
{
    std::mutex lock;
    QString path;
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    // As the program's own last write into the file left it. In WAL mode only a checkpoint
    // writes into the file, and the program's checkpoints go through WriteIntoOpenedFile: any
    // other change of the file's time or size is someone else's, such as a copy taken while it
    // ran put back over it, whose header reads as this file's own.
    timespec mtime = {};
    off_t size = 0;
};

XOpenedFile& Opened()
{
    static auto* const opened = new XOpenedFile; // used by connections closing after static objects went
    return *opened;
}

std::atomic<bool> g_remembered{false};
std::atomic<bool> g_replaced{false};
std::atomic<bool> g_told{false};

XHook<void()> g_replacedHook;

// The open file still carries the header of the file the program opened: SQLite's, in WAL mode
// (bytes 18 and 19, 2 for WAL), which every connection of the program switched it to. A backup
// copied over it is in rollback mode, a file cut short by the copy has no header at all.
bool HeaderSaysWal(int fd)
{
    char header[100];
    return ::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
           std::memcmp(header, "SQLite format 3\0", 16) == 0 && header[18] == 2 && header[19] == 2;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Whether the file under the remembered name is still the one opened, as the program's last
// write left it; once it is not, the run is marked as replaced. Called with the lock held.
bool StillOpenedLocked(XOpenedFile& opened)
{
    if (g_replaced)
        return false;
    struct stat st = {};
    if (::stat(QFile::encodeName(opened.path).constData(), &st) == 0 && st.st_dev == opened.dev &&
        st.st_ino == opened.ino && SameTime(st.st_mtim, opened.mtime) && st.st_size == opened.size &&
        HeaderSaysWal(opened.fd))
        return true;
    g_replaced = true;
    return false;
}

void TellReplaced()
{
    if (!g_told.exchange(true))
        g_replacedHook();
}

} // namespace

void RememberDatabaseFile(const QString& path)
{
    ForgetDatabaseFile();
    XOpenedFile& opened = Opened();
    std::lock_guard lock(opened.lock);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st = {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    opened.path = path;
    opened.fd = fd;
    opened.dev = st.st_dev;
    opened.ino = st.st_ino;
    opened.mtime = st.st_mtim;
    opened.size = st.st_size;
    g_replaced = false;
    g_told = false;
    g_remembered = true;
}

void ForgetDatabaseFile()
{
    XOpenedFile& opened = Opened();
    std::lock_guard lock(opened.lock);
    g_remembered = false;
    g_replaced = false;
    if (opened.fd >= 0)
        ::close(opened.fd);
    opened.fd = -1;
    opened.path.clear();
}

bool IsTheOpenedDatabaseFile(const QString& path)
{
    if (!g_remembered.load(std::memory_order_acquire))
        return true;
    {
        XOpenedFile& opened = Opened();
        std::lock_guard lock(opened.lock);
        if (opened.fd < 0 || path != opened.path)
            return true;
        if (StillOpenedLocked(opened))
            return true;
    }
    TellReplaced();
    return false;
}

bool WriteIntoOpenedFile(const QString& path, const std::function<void()>& write)
{
    if (!g_remembered.load(std::memory_order_acquire)) {
        write();
        return true;
    }
    {
        XOpenedFile& opened = Opened();
        std::lock_guard lock(opened.lock);
        if (opened.fd < 0 || path != opened.path) {
            write();
            return true;
        }
        if (StillOpenedLocked(opened)) {
            write();
            struct stat st = {};
            if (::fstat(opened.fd, &st) == 0) {
                opened.mtime = st.st_mtim;
                opened.size = st.st_size;
            }
            return true;
        }
    }
    TellReplaced();
    return false;
}

bool DatabaseFileReplaced() { return g_replaced.load(); }

QString DatabaseFileReplacedText()
{
    return QStringLiteral("数据库文件已被替换（或移走），不再是本程序打开的文件，程序没有保存这次的修改，"
                          "也不会再写入任何数据库文件。请退出程序后重新启动。");
}

XHook<void()>& DatabaseFileReplacedHook() { return g_replacedHook; }
