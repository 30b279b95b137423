#include "CFakeAppServices.h"
#include "CXAccessor.h"
#include "CXDBSession.h"
#include "DatabaseBackup.h"
#include "DatabaseIdentity.h"
#include "DbTestSupport.h"
#include "OperLog.h"
#include "RecordConsts.h"
#include "TestSupport.h"
#include "XWriteScope.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cstdio>
#include <sys/stat.h>
#include <functional>

namespace {

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The files a replacement leaves: the name, its journal, and where the office put the old file.
struct XFiles
{
    QByteArray file, wal, aside, asideWal;
    bool operator==(const XFiles&) const = default;
};

XFiles Snapshot(const QString& path)
{
    return {Bytes(path), Bytes(path + QStringLiteral("-wal")), Bytes(path + QStringLiteral(".aside")),
            Bytes(path + QStringLiteral(".aside-wal"))};
}

// Whether a file written now gets a later time than the file's: the time a copy over it would
// give it differs from the one it has.
bool LaterTickThan(const QString& path, const QString& folder)
{
    const QString probe = folder + QStringLiteral("/tick.probe");
    QFile f(probe);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write("x", 1) != 1)
        return false;
    f.close();
    struct stat a = {}, b = {};
    return ::stat(QFile::encodeName(path).constData(), &a) == 0 && ::stat(QFile::encodeName(probe).constData(), &b) == 0 &&
           (b.st_mtim.tv_sec != a.st_mtim.tv_sec || b.st_mtim.tv_nsec != a.st_mtim.tv_nsec);
}

// A restore done while the program still runs: a write begun before it, committed after it, and
// every write after it are refused with the reason, on the UI thread's connection and another
// thread's; the desktop is told once; nothing is written into the restored file or the one set
// aside, not even when the last connection closes (its checkpoint).
TEST(DatabaseIdentity, NothingIsWrittenOnceTheFileUnderTheNameIsAnotherOne)
{
    const struct
    {
        const char* name;
        std::function<void(const QString& path, const QByteArray& backup)> restore;
        bool walCopy = false; // the copy put back: the file alone as it was while the program ran
    } cases[] = {
        {"a copy over the file (the same inode)",
         [](const QString& path, const QByteArray& backup) { Put(path, backup); }},
        // its header reads as the file's own (WAL mode); even the very bytes under the name are
        // another's file once put there: the program's journal no longer belongs to them
        {"a copy taken while it ran, put back over it",
         [](const QString& path, const QByteArray& copy) { Put(path, copy); }, true},
        {"a file manager's replace (a rename over it)",
         [](const QString& path, const QByteArray& backup) {
             Put(path + QStringLiteral(".new"), backup);
             ASSERT_EQ(std::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                                   QFile::encodeName(path).constData()),
                       0);
         }},
        {"the file and its journal moved aside, the backup copied in",
         [](const QString& path, const QByteArray& backup) {
             for (const char* suffix : {"", "-wal", "-shm"})
                 ASSERT_TRUE(QFile::rename(path + QLatin1String(suffix),
                                           path + QStringLiteral(".aside") + QLatin1String(suffix)));
             Put(path, backup);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDatabase db;
        const QString path = db.Path();
        ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE T_ROWS (Name TEXT)")));
        RememberDatabaseFile(path);
        int told = 0;
        DatabaseFileReplacedHook() = [&told] { ++told; };
        ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO T_ROWS VALUES ('before')"))); // the opened file takes writes
        const QString backupPath = db.Home() + QStringLiteral("/backup.mdb");
        ASSERT_TRUE(BackupDatabaseFile(path, backupPath));
        const QByteArray backup = c.walCopy ? Bytes(path) : Bytes(backupPath);
        // (a file's time moves in the system's ticks: the copy comes in a later one, as any
        // restore by hand does)
        ASSERT_TRUE(WaitUntil([&] { return LaterTickThan(path, db.Home()); }));

        CXDBSession session;
        session.Connect();
        XWriteScope begun(&session, XWriteScope::Given::OwnUnlessOpen);
        ASSERT_TRUE(begun.Begin(QStringLiteral("test")));
        ASSERT_TRUE(session.ExecuteSql(QStringLiteral("INSERT INTO T_ROWS VALUES ('begun before')")));
        c.restore(path, backup);
        const XFiles restored = Snapshot(path);
        {
            ErrorCapture errors;
            EXPECT_FALSE(begun.Finish(true));
            EXPECT_FALSE(Exec(QStringLiteral("INSERT INTO T_ROWS VALUES ('after')")));
            EXPECT_EQ(GetOleDbErrorText(), DatabaseFileReplacedText());
            QString elsewhere;
            OnWorker([&elsewhere] {
                EXPECT_FALSE(WriteOperLog(OPER_RUN, BuiltInAdmin(), 0, 0, QStringLiteral("phone"), QString()));
                elsewhere = GetOleDbErrorText();
            });
            EXPECT_EQ(elsewhere, DatabaseFileReplacedText());
            // said in plain words, never with the statement (the database error dialog)
            ASSERT_FALSE(errors.reports.empty());
            for (const XErrorReport& r : errors.reports) {
                EXPECT_EQ(r.message, DatabaseFileReplacedText()) << r.task.toStdString();
                EXPECT_TRUE(r.detail.isEmpty()) << r.detail.toStdString();
            }
        }
        {
            // a statement committed on its own (a copy over the file may fail it sooner, as damaged)
            ErrorCapture errors;
            CXAccessor alone;
            EXPECT_FALSE(alone.Open(session, QStringLiteral("INSERT INTO T_ROWS VALUES ('alone')")));
        }
        EXPECT_EQ(told, 1);
        EXPECT_TRUE(DatabaseFileReplaced());
        CXDBSession::CloseShared();
        session = CXDBSession();
        EXPECT_TRUE(Snapshot(path) == restored);
        EXPECT_EQ(Bytes(path), backup);
        DatabaseFileReplacedHook() = nullptr;
        ForgetDatabaseFile();
        EXPECT_FALSE(DatabaseFileReplaced());
    }
}

// The program's own writes into the file itself (the checkpoints a long day's saves bring, the
// close of the last connection, on any thread) are never taken for another's: the file keeps
// taking writes.
TEST(DatabaseIdentity, TheProgramsOwnCheckpointsAreNotTakenForAReplacement)
{
    TempDatabase db;
    const QString path = db.Path();
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE T_ROWS (Body BLOB)")));
    RememberDatabaseFile(path);
    const qint64 before = QFileInfo(path).size();
    // a row a page, a commit each: several times the journal's checkpoint size
    const auto save = [](int rows) {
        for (int i = 0; i < rows; ++i)
            if (!Exec(QStringLiteral("INSERT INTO T_ROWS VALUES (zeroblob(3000))")))
                return false;
        return true;
    };
    EXPECT_TRUE(save(1500));
    bool onWorker = false;
    OnWorker([&] { onWorker = save(1500); });
    EXPECT_TRUE(onWorker);
    EXPECT_GT(QFileInfo(path).size(), before); // checkpoints wrote into the file
    CXDBSession::CloseShared();                // the last connection: its close checkpoints
    EXPECT_TRUE(save(10));
    EXPECT_FALSE(DatabaseFileReplaced());
    EXPECT_EQ(QueryText(QStringLiteral("SELECT COUNT(*) FROM T_ROWS")), QStringLiteral("3010"));
    ForgetDatabaseFile();
}

// A write the disk has no room for is said in plain words, without the statement, and only while
// it is so: the next commit that holds ends it.
TEST(DatabaseIdentity, AFullDiskIsSaidInPlainWords)
{
    TempDatabase db;
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE T_ROWS (Name TEXT)")));
    CXDBSession session;
    session.Connect();
    CXAccessor pages;
    ASSERT_TRUE(pages.Open(session, QStringLiteral("PRAGMA page_count")) && pages.MoveNext());
    const int count = static_cast<int>(pages.GetNumber(1));
    pages.Close();
    // the file may grow no further: as a disk without room
    ASSERT_TRUE(session.ExecuteSql(QStringLiteral("PRAGMA max_page_count=%1").arg(count)));
    {
        ErrorCapture errors;
        XWriteScope scope(&session, XWriteScope::Given::OwnUnlessOpen);
        ASSERT_TRUE(scope.Begin(QStringLiteral("test")));
        CXAccessor insert;
        const bool inserted =
            insert.Open(session, QStringLiteral("INSERT INTO T_ROWS SELECT hex(randomblob(3000)) FROM "
                                                "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                                                "WHERE i<20) SELECT i FROM n)"));
        EXPECT_FALSE(inserted);
        if (!inserted)
            ReportDbError(QStringLiteral("保存"), &insert, QString());
        scope.Finish(false);
        EXPECT_EQ(PlainDbErrorText(), DiskFullText());
        ASSERT_EQ(errors.reports.size(), 1u);
        EXPECT_EQ(errors.reports[0].message, DiskFullText());
        EXPECT_TRUE(errors.reports[0].detail.isEmpty()) << errors.reports[0].detail.toStdString();
    }
    ASSERT_TRUE(session.ExecuteSql(QStringLiteral("PRAGMA max_page_count=1000000")));
    {
        XWriteScope scope(&session, XWriteScope::Given::OwnUnlessOpen);
        ASSERT_TRUE(scope.Begin(QStringLiteral("test")));
        ASSERT_TRUE(session.ExecuteSql(QStringLiteral("INSERT INTO T_ROWS VALUES ('room again')")));
        ASSERT_TRUE(scope.Finish(true));
    }
    // another failure is no full disk
    ErrorCapture errors;
    EXPECT_FALSE(session.ExecuteSql(QStringLiteral("INSERT INTO NO_SUCH_TABLE VALUES (1)")));
    EXPECT_TRUE(PlainDbErrorText().isEmpty());
}

} // namespace
