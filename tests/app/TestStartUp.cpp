#include "CXAccessor.h"
#include "CXDBSession.h"
#include "DatabaseBackup.h"
#include "OpenDatabase.h"
#include "TestSupport.h"
#include "LorvanProcess.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QThread>

#include <csignal>
#include <functional>
#include <sys/stat.h>

namespace {

// Counts the start rows of the log in the program's database; -1 while it cannot be read.
int StartRows(const QString& path)
{
    if (!QFile::exists(path))
        return -1;
    CXDBSession s;
    CXAccessor cmd;
    if (!s.Open(path) ||
        !cmd.Open(s, QString::fromUtf8("SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=10 AND OperMemo='启动'")) ||
        !cmd.MoveNext())
        return -1;
    return static_cast<int>(cmd.GetNumber(1));
}

TEST(Lorvan, CreatesAndOpensItsDatabaseInAFreshHome)
{
    ScopedHome home;
    const QString path = home.Path() + QStringLiteral("/Lorvan.mdb");
    QProcess lorvan;
    ASSERT_TRUE(StartLorvan(lorvan, home.Path()));

    QElapsedTimer timer;
    timer.start();
    while (StartRows(path) < 1 && timer.elapsed() < 60000 && lorvan.state() == QProcess::Running)
        QThread::msleep(100);
    EXPECT_EQ(StartRows(path), 1) << lorvan.readAllStandardError().toStdString();

    lorvan.terminate();
    ASSERT_TRUE(lorvan.waitForFinished(30000));
    EXPECT_EQ(lorvan.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(lorvan.exitCode(), 0);

    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // ended properly, the file stands alone as a backup's copy does: a copy the office makes of it
    // now is known as one when it is restored
    EXPECT_TRUE(HeaderSaysRollbackMode(path));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-shm")));
    CXDBSession s;
    CXAccessor cmd;
    ASSERT_TRUE(s.Open(path));
    ASSERT_TRUE(cmd.Open(s, QStringLiteral("SELECT KeyValue FROM TB_PROFILE WHERE KeyName='DatabaseVersion'")) &&
                cmd.MoveNext());
    EXPECT_EQ(cmd.GetText(1), GetProgramVersionText());
    // start-up ended at the login window, where nobody logged in; the signal ended the
    // program from there with its exit row, as the exit question's exit does
    CXAccessor rows;
    ASSERT_TRUE(
        rows.Open(s, QString::fromUtf8("SELECT (SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID IN (0, 1)),"
                                       " (SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=10 AND OperMemo='退出')")) &&
        rows.MoveNext());
    EXPECT_EQ(rows.GetNumber(1), 0);
    EXPECT_EQ(rows.GetNumber(2), 1);
    // the version document was written beside the program
    EXPECT_TRUE(QFile::exists(home.Path() + QStringLiteral("/lorvan.xml")));
}

// Starts the program in the home and waits for its start row number `rows`; false when it
// did not get there.
bool StartAndWait(QProcess& lorvan, const QString& home, int rows)
{
    if (!StartLorvan(lorvan, home))
        return false;
    const QString path = home + QStringLiteral("/Lorvan.mdb");
    QElapsedTimer timer;
    timer.start();
    while (StartRows(path) < rows && timer.elapsed() < 60000 && lorvan.state() == QProcess::Running)
        QThread::msleep(100);
    return StartRows(path) == rows;
}

// The second start loads the preferences: a stored value equal to its default goes, as the
// settings store keeps only values that differ. SIGINT ends it as SIGTERM does.
TEST(Lorvan, LoadsThePreferencesAndEndsOnAnInterrupt)
{
    ScopedHome home;
    const QString path = home.Path() + QStringLiteral("/Lorvan.mdb");
    {
        QProcess first;
        ASSERT_TRUE(StartAndWait(first, home.Path(), 1)) << first.readAllStandardError().toStdString();
        first.terminate();
        ASSERT_TRUE(first.waitForFinished(30000));
        EXPECT_EQ(first.exitCode(), 0);
    }
    {
        CXDBSession s;
        CXAccessor cmd;
        ASSERT_TRUE(s.Open(path));
        ASSERT_TRUE(cmd.Open(
            s, QStringLiteral(
                   "INSERT INTO TB_PROFILE(SecName, KeyName, KeyValue) VALUES('Global', 'RcdAdvance', '180')")));
    }
    QProcess second;
    ASSERT_TRUE(StartAndWait(second, home.Path(), 2)) << second.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(second.processId()), SIGINT);
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    CXDBSession s;
    CXAccessor cmd;
    ASSERT_TRUE(s.Open(path));
    ASSERT_TRUE(cmd.Open(s, QStringLiteral(
                                "SELECT COUNT(*) FROM TB_PROFILE WHERE SecName='Global' AND KeyName='RcdAdvance'")) &&
                cmd.MoveNext());
    EXPECT_EQ(cmd.GetNumber(1), 0);
}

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

// A file that is no database, and a backup copied over a file that crashed, its journal left
// beside it: the version document is written before the database is looked at, the error box
// names the file, and SIGTERM ends the program while the box waits for a click, without
// touching either file.
TEST(Lorvan, EndsOnATerminateWhileTheDatabaseErrorShows)
{
    const struct
    {
        const char* name;
        std::function<void(const QString& path)> make;
    } cases[] = {
        {"not a database", [](const QString& path) { Put(path, QByteArray(8192, 'L')); }},
        {"a backup beside another file's journal",
         [](const QString& path) {
             ASSERT_TRUE(CreateDatabase(path));
             const QString backup = path + QStringLiteral(".backup");
             QByteArray journal;
             {
                 CXDBSession s;
                 ASSERT_TRUE(s.Open(path));
                 ASSERT_TRUE(BackupDatabaseFile(path, backup));
                 CXAccessor cmd;
                 ASSERT_TRUE(cmd.Open(s, QStringLiteral("INSERT INTO TB_PROFILE (SecName, KeyName, KeyValue) "
                                                        "VALUES ('Global', 'RcdAdvance', '180')")));
                 journal = Bytes(path + QStringLiteral("-wal")); // as a crash leaves it
             }
             ASSERT_FALSE(journal.isEmpty());
             Put(path, Bytes(backup));
             Put(path + QStringLiteral("-wal"), journal);
         }},
    };
    for (const auto& c : cases) {
        ScopedHome home;
        const QString path = home.Path() + QStringLiteral("/Lorvan.mdb");
        c.make(path);
        const QByteArray file = Bytes(path);
        const QByteArray journal = Bytes(path + QStringLiteral("-wal"));
        QProcess lorvan;
        ASSERT_TRUE(StartLorvan(lorvan, home.Path()));
        QByteArray err;
        QElapsedTimer timer;
        timer.start();
        while (!err.contains("检查数据库") && timer.elapsed() < 60000 && lorvan.state() == QProcess::Running) {
            lorvan.waitForReadyRead(200);
            err += lorvan.readAllStandardError();
        }
        ASSERT_TRUE(err.contains("检查数据库")) << c.name << ": " << err.toStdString();
        EXPECT_TRUE(err.contains(path.toUtf8())) << c.name << ": " << err.toStdString();
        EXPECT_TRUE(QFile::exists(home.Path() + QStringLiteral("/lorvan.xml"))) << c.name;
        ASSERT_EQ(lorvan.state(), QProcess::Running) << c.name; // the box waits
        lorvan.terminate();
        ASSERT_TRUE(lorvan.waitForFinished(30000)) << c.name;
        EXPECT_EQ(lorvan.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(Bytes(path), file) << c.name;
        EXPECT_EQ(Bytes(path + QStringLiteral("-wal")), journal) << c.name;
        EXPECT_EQ(QFile::exists(path + QStringLiteral("-wal")), !journal.isEmpty()) << c.name;
    }
}

// Reads the program's standard error until it holds the text, the program ends or the time is
// up; what was read is added to err.
bool ReadErrorUntil(QProcess& lorvan, QByteArray& err, const QByteArray& text)
{
    QElapsedTimer timer;
    timer.start();
    while (!err.contains(text) && timer.elapsed() < 60000 && lorvan.state() == QProcess::Running) {
        lorvan.waitForReadyRead(200);
        err += lorvan.readAllStandardError();
    }
    err += lorvan.readAllStandardError();
    return err.contains(text);
}

// A backup restored while the program still runs (in the tray, serving the phones): the program
// notices at its next write that the file under the name is not the one it opened, says so, and
// writes nothing more into the restored file or the one set aside, not even at its end, which a
// terminate brings about without waiting on the boxes of the refused writes.
TEST(Lorvan, WritesNothingOnceItsFileIsReplacedWhileItRuns)
{
    const struct
    {
        const char* name;
        std::function<void(const QString& path, const QString& backup)> restore;
    } cases[] = {
        {"a copy over the file", [](const QString& path, const QString& backup) { Put(path, Bytes(backup)); }},
        {"a file manager's replace",
         [](const QString& path, const QString& backup) {
             Put(path + QStringLiteral(".new"), Bytes(backup));
             ASSERT_EQ(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                                QFile::encodeName(path).constData()),
                       0);
         }},
        {"the file and its journal moved aside, the backup copied in",
         [](const QString& path, const QString& backup) {
             for (const char* suffix : {"", "-wal", "-shm"})
                 if (QFile::exists(path + QLatin1String(suffix)))
                     ASSERT_TRUE(QFile::rename(path + QLatin1String(suffix),
                                               path + QStringLiteral(".aside") + QLatin1String(suffix)));
             Put(path, Bytes(backup));
         }},
    };
    for (const auto& c : cases) {
        ScopedHome home;
        const QString path = home.Path() + QStringLiteral("/Lorvan.mdb");
        QProcess lorvan;
        ASSERT_TRUE(StartAndWait(lorvan, home.Path(), 1)) << c.name << lorvan.readAllStandardError().toStdString();
        const QString backup = home.Path() + QStringLiteral("/restored.mdb");
        ASSERT_TRUE(BackupDatabaseFile(path, backup)) << c.name;
        c.restore(path, backup);
        auto files = [&path] {
            QList<QByteArray> all;
            // (the -shm index is no file of the school's: readers mark their reads in it)
            for (const char* name : {"", "-wal", ".aside", ".aside-wal"})
                all << Bytes(path + QLatin1String(name));
            return all;
        };
        const QList<QByteArray> restored = files();
        QByteArray err;
        // the background job's first pass writes (the day's backup)
        EXPECT_TRUE(ReadErrorUntil(lorvan, err, "已被替换或移走")) << c.name << ": " << err.toStdString();
        lorvan.terminate();
        ASSERT_TRUE(lorvan.waitForFinished(60000)) << c.name;
        EXPECT_EQ(lorvan.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(files(), restored) << c.name;
        EXPECT_EQ(Bytes(path), Bytes(backup)) << c.name;
    }
}

// No database where the school has run before: the start says so and names the latest backup
// before it makes a new, empty school; ended meanwhile it makes none.
TEST(Lorvan, AsksBeforeMakingANewSchoolWhereOneHasRun)
{
    const struct
    {
        const char* name;
        const char* file; // what the school left in its folder
        bool named;       // the message names it as the latest backup
    } cases[] = {
        {"a daily backup", "backup/Lorvan1.2.3.4_20260310.mdb", true},
        {"a manual backup beside the program", "Lorvan_1.2.3.4_M_20260301.mdb", true},
        {"the version document", "lorvan.xml", false},
    };
    for (const auto& c : cases) {
        ScopedHome home;
        const QString left = home.Path() + u'/' + QString::fromUtf8(c.file);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(left).absolutePath()));
        Put(left, "left by the school");
        QProcess lorvan;
        ASSERT_TRUE(StartLorvan(lorvan, home.Path()));
        QByteArray err;
        ASSERT_TRUE(ReadErrorUntil(lorvan, err, "没有找到数据库文件")) << c.name << ": " << err.toStdString();
        EXPECT_EQ(err.contains(QDir::toNativeSeparators(left).toUtf8()), c.named)
            << c.name << ": " << err.toStdString();
        lorvan.terminate();
        ASSERT_TRUE(lorvan.waitForFinished(60000)) << c.name;
        EXPECT_EQ(lorvan.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_FALSE(QFile::exists(home.Path() + QStringLiteral("/Lorvan.mdb"))) << c.name;
    }
}

} // namespace
