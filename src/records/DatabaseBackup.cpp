#include "DatabaseBackup.h"

#include "CXDBSession.h"
#include "FormatString.h"
#include "ProgramPaths.h"
#include "XDateTime.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <mutex>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kBusyMs = 10000;
const QString kPartSuffix = QStringLiteral(".part");
const char* const kSideSuffixes[] = {"-wal", "-shm", "-journal"};
const QString kUnmarkingSuffix = QStringLiteral(".unmarking");

// The temporary files this process is writing now: a folder's clean-up leaves them alone.
std::mutex g_partsMutex;
QSet<QString> g_partsInProgress;

class XPartInProgress
{
public:
    explicit XPartInProgress(const QString& path) : m_path(path)
    {
        std::lock_guard lock(g_partsMutex);
        g_partsInProgress.insert(m_path);
    }
    ~XPartInProgress()
    {
        std::lock_guard lock(g_partsMutex);
        g_partsInProgress.remove(m_path);
    }
    XPartInProgress(const XPartInProgress&) = delete;
    XPartInProgress& operator=(const XPartInProgress&) = delete;

private:
    QString m_path;
};

// Opens an existing file; null with the error text set.
sqlite3* OpenExisting(const QString& path, int flags)
{
    PrepareSqliteLibrary();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        SetDbErrorFrom(db);
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyMs);
    return db;
}

// Copies every page in one step, so the copy is one consistent snapshot: writers on other
// connections go on meanwhile (WAL), and a change made through the source connection
// itself is copied along. A busy or locked source is retried for a while.
bool CopyPages(sqlite3* dest, sqlite3* source)
{
    sqlite3_backup* backup = sqlite3_backup_init(dest, "main", source, "main");
    if (!backup) {
        SetDbErrorFrom(dest);
        return false;
    }
    int rc = SQLITE_OK;
    for (int attempt = 0; attempt < 200; ++attempt) {
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        SetDbErrorText(FormatString(u"%s (0x%X)", QString::fromUtf8(sqlite3_errstr(rc)), rc));
        return false;
    }
    return true;
}

bool ExecOn(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    SetDbErrorFrom(db);
    return false;
}

bool QuickCheck(sqlite3* db, bool bFull)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, bFull ? "PRAGMA integrity_check" : "PRAGMA quick_check", -1, &stmt, nullptr) !=
        SQLITE_OK) {
        SetDbErrorFrom(db);
        return false;
    }
    QString answer;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (!answer.isEmpty())
            answer += u'\n';
        answer += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        SetDbErrorFrom(db);
        return false;
    }
    if (answer != QLatin1String("ok")) {
        SetDbErrorText(FormatString(u"数据库文件检查（%s）未通过：%s",
                                    bFull ? QStringLiteral("integrity_check") : QStringLiteral("quick_check"),
                                    answer.left(500)));
        return false;
    }
    return true;
}

// The settings row every copy made here carries, and the rows of the live file's own state
// that a copy must not carry: restored, the copy would show them as if they were new.
const char* const kCopyMarkKey = "BackupCopy";
const char* const kLiveStateKeys = "'BackupFailed'";

bool HasProfileTable(sqlite3* db)
{
    sqlite3_stmt* stmt = nullptr;
    const bool found =
        sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='TB_PROFILE'", -1, &stmt,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    return found;
}

// Written into the copy, never into the file copied. A file without the settings table is
// not one of the program's databases: there is nothing to mark.
bool MarkCopy(sqlite3* copy)
{
    if (!HasProfileTable(copy))
        return true;
    const QByteArray stamp = XClock::Now().Format(QStringLiteral("%Y-%m-%d %H:%M:%S")).toUtf8();
    const QByteArray sql = QByteArray("BEGIN;DELETE FROM TB_PROFILE WHERE SecName='Global' AND KeyName IN ('") +
                           kCopyMarkKey + "'," + kLiveStateKeys +
                           ");INSERT INTO TB_PROFILE (SecName,KeyName,KeyValue) VALUES ('Global','" + kCopyMarkKey +
                           "','" + stamp + "');COMMIT";
    if (ExecOn(copy, sql.constData()))
        return true;
    sqlite3_exec(copy, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

// Runs read on a read-only connection to the file with its journal. Such a connection to a
// file in WAL mode still makes the -wal and -shm files and leaves them behind: those it made
// are removed again, so that reading leaves no trace. A file that cannot be opened sets the
// error text only with bReport.
bool ReadWithJournal(const QString& path, const std::function<bool(sqlite3*)>& read, bool bReport)
{
    const QByteArray wal = QFile::encodeName(path + QStringLiteral("-wal"));
    const QByteArray shm = QFile::encodeName(path + QStringLiteral("-shm"));
    const bool hadWal = ::access(wal.constData(), F_OK) == 0;
    const bool hadShm = ::access(shm.constData(), F_OK) == 0;
    PrepareSqliteLibrary();
    sqlite3* db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, kBusyMs);
        ok = read(db);
    } else if (bReport) {
        SetDbErrorFrom(db);
    }
    sqlite3_close_v2(db);
    struct stat st = {};
    if (!hadWal && ::stat(wal.constData(), &st) == 0 && st.st_size == 0) {
        ::unlink(wal.constData());
        if (!hadShm)
            ::unlink(shm.constData());
    }
    return ok;
}

// One Global setting read through an open connection: true when the query ran.
bool ReadGlobal(sqlite3* db, const char* key, std::optional<QString>& value)
{
    const QByteArray sql = QByteArray("SELECT KeyValue FROM TB_PROFILE WHERE SecName='Global' AND KeyName='") + key + "'";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false;
    }
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// Flushes a file's data to the disk before it is renamed into place.
bool SyncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

bool BackupDatabaseHandle(sqlite3* source, const QString& target, bool bFull)
{
    if (!source) {
        SetDbErrorText(QStringLiteral("没有连接数据库"));
        return false;
    }
    if (!CreateDirectoryPath(target)) {
        SetDbErrorText(GetLastErrorText());
        return false;
    }
    const QString temp = target + kPartSuffix;
    const XPartInProgress inProgress(QFileInfo(temp).absoluteFilePath());
    const QByteArray tempName = QFile::encodeName(temp);
    auto removeTemp = [&] {
        ::unlink(tempName.constData());
        for (const char* suffix : kSideSuffixes)
            ::unlink((tempName + suffix).constData());
    };
    removeTemp();
    // the copy is readable by its owner only, as the database is
    const int fd = ::open(tempName.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetDbErrorText(GetLastErrorText());
        return false;
    }
    ::close(fd);

    bool ok = false;
    if (sqlite3* dest = OpenExisting(temp, SQLITE_OPEN_READWRITE)) {
        // the copy is a file of its own: out of WAL mode, so opening it later (read-only
        // too) leaves no -wal and -shm files beside it
        // (the mark is written after the switch, straight into the copy's file)
        const bool copied = CopyPages(dest, source) && ExecOn(dest, "PRAGMA journal_mode=DELETE") && MarkCopy(dest);
        ok = copied && QuickCheck(dest, bFull);
        // A copy page for page fails its check for a reason of its own (its disk) or because the
        // file copied is damaged: the office is to look at the backup folder only in the first case.
        if (copied && !ok && !QuickCheck(source, bFull))
            SetDbErrorText(DamagedDatabaseText() + GetOleDbErrorText());
        sqlite3_close_v2(dest);
    }
    if (ok && !SyncFile(temp)) {
        SetDbErrorText(GetLastErrorText());
        ok = false;
    }
    if (ok && std::rename(tempName.constData(), QFile::encodeName(target).constData()) != 0) {
        SetDbErrorText(GetLastErrorText());
        ok = false;
    }
    if (!ok)
        removeTemp();
    return ok;
}

QString DamagedDatabaseText() { return QStringLiteral("学校的数据库文件本身已损坏，备份的检查没有通过："); }

bool IsDamagedDatabaseReason(const QString& reason) { return reason.startsWith(DamagedDatabaseText()); }

bool BackupDatabaseFile(const QString& source, const QString& target, bool bFull)
{
    sqlite3* db = OpenExisting(source, SQLITE_OPEN_READWRITE);
    if (!db)
        return false;
    const bool ok = BackupDatabaseHandle(db, target, bFull);
    sqlite3_close_v2(db);
    return ok;
}

bool CheckDatabaseFile(const QString& path, bool bFull)
{
    return ReadWithJournal(path, [bFull](sqlite3* db) { return QuickCheck(db, bFull); }, true);
}

std::optional<QString> ReadFileSetting(const QString& path, const char* key, bool bWithJournal)
{
    std::optional<QString> value;
    if (bWithJournal && ReadWithJournal(path, [&](sqlite3* db) { return ReadGlobal(db, key, value); }, false))
        return value;
    value.reset();
    // immutable: SQLite neither locks the file nor looks for its journal
    PrepareSqliteLibrary();
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") + "?immutable=1";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK)
        ReadGlobal(db, key, value);
    sqlite3_close_v2(db);
    return value;
}

bool IsBackupCopy(const QString& path)
{
    // Beside a file in WAL mode the journal is the file's own, and a start cut short while it
    // played it in leaves a file that cannot be read without it (its header already counting
    // pages still in the journal); beside a file in rollback mode it is another file's, which
    // could hide or fake the mark.
    return ReadFileSetting(path, kCopyMarkKey, !HeaderSaysRollbackMode(path)).has_value();
}

void RemoveUnmarkingLeftovers(const QString& path)
{
    const QByteArray temp = QFile::encodeName(path + kUnmarkingSuffix);
    ::unlink(temp.constData());
    for (const char* suffix : kSideSuffixes)
        ::unlink((temp + suffix).constData());
}

bool HeaderSaysRollbackMode(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(100);
    // bytes 18 and 19: the file format's write and read versions, 1 for rollback, 2 for WAL
    return header.size() == 100 && header.startsWith(QByteArrayLiteral("SQLite format 3\0")) && header[18] == 1 &&
           header[19] == 1;
}

namespace {

// Opens the file held by this connection alone until it is closed, with what its own -wal
// journal holds played into the file and the journal emptied. Null, with the error text set,
// while another connection (of this or another program) has the file open.
sqlite3* HoldAlone(const QString& path, bool* inUse)
{
    const bool journal = QFileInfo(path + QStringLiteral("-wal")).size() > 0;
    sqlite3* db = OpenExisting(path, SQLITE_OPEN_READWRITE);
    if (!db)
        return nullptr;
    // a program that has the file open keeps it open: no use waiting long
    sqlite3_busy_timeout(db, 2000);
    // exclusive locking keeps the write lock after the commit; in WAL mode it is taken at the
    // first read already, and not while any other connection has the file open, idle or not
    int rc = sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr, nullptr);
    int frames = -1;
    int played = -1;
    if (rc == SQLITE_OK && journal)
        rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &frames, &played);
    if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED) {
        if (inUse)
            *inUse = true;
        SetDbErrorText(FormatString(u"数据库文件 “%s” 正被另一个程序使用。请结束使用它的程序后再启动本程序。", path));
    } else if (rc != SQLITE_OK) {
        SetDbErrorFrom(db);
    } else if (journal && (frames < 0 || frames != played)) {
        SetDbErrorText(FormatString(u"无法把日志文件 “%s-wal” 读入数据库文件。", path));
        rc = SQLITE_ERROR;
    }
    if (rc == SQLITE_OK)
        return db;
    sqlite3_close_v2(db);
    return nullptr;
}

} // namespace

void LeaveWalMode(const QString& path)
{
    // the program's own connections are closed by now: one still open is another program's,
    // and the file stays as it is
    sqlite3* db = HoldAlone(path, nullptr);
    if (!db)
        return;
    // Only a file whose -wal is gone may say rollback mode: a -wal beside a file in rollback mode
    // is taken for another file's at the next start. Held alone, with its journal played in and
    // emptied, the journal is removed here first; where that is not allowed (a folder that lost
    // its write right) the file stays in WAL mode, and the next start reads its own journal.
    const QByteArray wal = QFile::encodeName(path + QStringLiteral("-wal"));
    if (::unlink(wal.constData()) == 0 || errno == ENOENT) {
        // The switch's own journal is kept in memory: it changes only bytes of the header, which
        // one sector holds, and a journal file for it, left by a kill in that moment, would stop
        // the next start (a journal beside a file is judged before the file is opened, read-only).
        if (ExecOn(db, "PRAGMA journal_mode=MEMORY"))
            ::unlink(QFile::encodeName(path + QStringLiteral("-shm")).constData());
    }
    sqlite3_close_v2(db);
}

bool ClearBackupCopyMark(const QString& path, bool* inUse)
{
    // Held alone throughout: a program that still had the file open (an earlier version on
    // the same folder, which keeps the mark) would go on saving into the file replaced below.
    // The copy is of the file alone, so what its journal holds goes into it first.
    sqlite3* const alone = HoldAlone(path, inUse);
    if (!alone)
        return false;
    // The mark is removed in a copy that then takes the file's place in one step: cut short
    // anywhere, the file is the restored backup as it was or the one without its mark, and no
    // journal of the change is ever left beside the school's file, where a backup restored
    // later over it would meet it and be played into.
    RemoveUnmarkingLeftovers(path);
    const QString temp = path + kUnmarkingSuffix;
    // written under its own name (a copy through an unnamed temporary file may fall back to
    // one named elsewhere, which a kill would leave behind), readable by its owner only, as
    // the database is
    std::error_code error;
    std::filesystem::copy_file(QFile::encodeName(path).toStdString(), QFile::encodeName(temp).toStdString(), error);
    if (!error)
        std::filesystem::permissions(QFile::encodeName(temp).toStdString(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, error);
    bool ok = !error;
    if (!ok)
        SetDbErrorText(QStringLiteral("无法复制数据库文件以去除备份标记：") + QString::fromStdString(error.message()));
    if (ok) {
        ok = false;
        if (sqlite3* db = OpenExisting(temp, SQLITE_OPEN_READWRITE)) {
            const QByteArray sql =
                QByteArray("DELETE FROM TB_PROFILE WHERE SecName='Global' AND KeyName='") + kCopyMarkKey + "'";
            ok = ExecOn(db, "PRAGMA journal_mode=DELETE") && ExecOn(db, sql.constData());
            sqlite3_close_v2(db);
        }
    }
    if (ok && !SyncFile(temp)) {
        SetDbErrorText(GetLastErrorText());
        ok = false;
    }
    if (ok && std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        SetDbErrorText(GetLastErrorText());
        ok = false;
    }
    if (ok)
        SyncFile(QFileInfo(path).absolutePath()); // the new name itself survives a power cut
    RemoveUnmarkingLeftovers(path);
    // (its journal is empty, and the file it holds is the one replaced)
    sqlite3_close_v2(alone);
    return ok;
}

QStringList RemoveStaleBackupParts(const QString& folder, const std::function<bool(const QString&)>& isBackupName)
{
    QStringList removed;
    const QDir dir(folder);
    const QStringList parts = dir.entryList({QStringLiteral("*") + kPartSuffix}, QDir::Files | QDir::Hidden);
    for (const QString& name : parts) {
        const QString target = name.left(name.size() - kPartSuffix.size());
        if (!isBackupName(target))
            continue;
        const QString path = dir.absoluteFilePath(name);
        {
            std::lock_guard lock(g_partsMutex);
            if (g_partsInProgress.contains(path))
                continue;
        }
        const QByteArray file = QFile::encodeName(path);
        if (::unlink(file.constData()) != 0)
            continue;
        for (const char* suffix : kSideSuffixes)
            ::unlink((file + suffix).constData());
        removed << path;
    }
    return removed;
}
