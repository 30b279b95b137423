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
        if (g_replaced)
            return false;
        struct stat st = {};
        const QByteArray name = QFile::encodeName(path);
        if (::stat(name.constData(), &st) == 0 && st.st_dev == opened.dev && st.st_ino == opened.ino &&
            HeaderSaysWal(opened.fd))
            return true;
        g_replaced = true;
    }
    if (!g_told.exchange(true))
        g_replacedHook();
    return false;
}

bool DatabaseFileReplaced() { return g_replaced.load(); }

QString DatabaseFileReplacedText()
{
    return QStringLiteral("数据库文件已被替换（或移走），不再是本程序打开的文件，程序没有保存这次的修改，"
                          "也不会再写入任何数据库文件。请退出程序后重新启动。");
}

XHook<void()>& DatabaseFileReplacedHook() { return g_replacedHook; }
