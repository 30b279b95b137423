#include "LorvanVersion.h"
#include "CDBOperLog.h"
#include "CFakeAppServices.h"
#include "CHead.h"
#include "CModule.h"
#include "CXDBSession.h"
#include "CodePages.h"
#include "DatabaseBackup.h"
#include "DbTestSupport.h"
#include "FormatString.h"
#include "OpenDatabase.h"
#include "OperLog.h"
#include "ResourceIds.h"
#include "Resources.h"
#include "Settings.h"
#include "TestSupport.h"
#include "Version.h"
#include "XDateTime.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QtEndian>

#include <functional>
#include <sqlite3.h>
#include <memory>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The modules whose tables the schema declares so far; each domain adds its own here.
struct KnownModules
{
    KnownModules()
    {
        modules.push_back(std::make_unique<CModuleT<CDBOperLog>>());
        for (auto& m : modules)
            RegisterModule(m.get());
    }
    std::vector<std::unique_ptr<CModule>> modules;
};

const char* const kScript = R"(-- upgrade script of the tests
--[VERSION 4.5.5.0]
CREATE TABLE T_OLD (ID INTEGER) -- made at 4.5.5.0
--[VERSION 4.5.6]
CREATE TABLE T_A (ID INTEGER);
INSERT INTO T_A VALUES (1);
    INSERT INTO T_A VALUES (2) -- [w] three statements
 -- a comment line of its own
UPDATE T_A SET ID=ID+10 WHERE ID=1 -- plain
--[VERSION 4.5.8.1]
DROP TABLE NO_SUCH_TABLE -- [i] gone already
insert into T_A values ('OPER_MDF') -- lower case, symbol
)";

class OpenDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XClock::SetFixed(XDateTime(2025, 3, 5, 9, 30, 0));
        CFakeAppServices::Installed().Clear();
        m_previousSink = SetErrorSink([this](const XErrorReport& r) { reports.push_back(r); });
    }
    void TearDown() override
    {
        SetErrorSink(m_previousSink);
        XClock::Reset();
        CFakeAppServices::Installed().Clear();
    }
    QString StoredVersion() const
    {
        return QueryText(
            QStringLiteral("SELECT KeyValue FROM TB_PROFILE WHERE SecName='Global' AND KeyName='DatabaseVersion'"));
    }
    QString RunRows() const
    {
        return QueryText(QStringLiteral("SELECT group_concat(OperMemo, '|') FROM (SELECT OperMemo FROM TB_OPERLOG "
                                        "WHERE TypeID=10 AND UserID=0 ORDER BY ID)"));
    }

    TempDatabase m_db;
    KnownModules m_modules;
    std::vector<XErrorReport> reports;
    XErrorSink m_previousSink;
};

TEST(CreateDatabase, MakesAPrivateStampedFileOnce)
{
    ScopedHome home;
    const QString path = home.Path() + QStringLiteral("/sub/Lorvan.mdb");
    ASSERT_TRUE(CreateDatabase(path)) << GetOleDbErrorText().toStdString();
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".new")));
    QFile header(path);
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    EXPECT_EQ(header.read(20).mid(18, 2), QByteArray("\x02\x02", 2)); // made in WAL mode already

    CXDBSession s;
    ASSERT_TRUE(s.Open(path));
    CXAccessor cmd;
    ASSERT_TRUE(cmd.Open(
        s, QStringLiteral("SELECT KeyValue FROM TB_PROFILE WHERE SecName='global' AND KeyName='databaseversion'")));
    ASSERT_TRUE(cmd.MoveNext());
    EXPECT_EQ(cmd.GetText(1), GetProgramVersionText());
    EXPECT_EQ(GetProgramVersionText(), FormatString(u"%d.%d.%d.%d", LORVAN_VERSION_MAJOR, LORVAN_VERSION_MINOR,
                                                    LORVAN_VERSION_PATCH, LORVAN_VERSION_TWEAK));
    for (const char* table : {"TB_PROFILE", "TB_OPERLOG", "TB_PHOTO", "TB_ACCOUNT", "TB_PROJECT"}) {
        CXAccessor t;
        EXPECT_TRUE(t.Open(s, QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table))) << table;
    }
    // one row per section and key, whatever the case
    EXPECT_FALSE(
        s.ExecuteSql(QStringLiteral("INSERT INTO TB_PROFILE (SecName,KeyName) VALUES ('GLOBAL','DATABASEVERSION')")));
    // an existing file is left as it is
    ASSERT_TRUE(s.ExecuteSql(QStringLiteral("INSERT INTO TB_PHOTO (MduID) VALUES (0)")));
    ASSERT_TRUE(CreateDatabase(path));
    CXAccessor count;
    ASSERT_TRUE(count.Open(s, QStringLiteral("SELECT COUNT(*) FROM TB_PHOTO")) && count.MoveNext());
    EXPECT_EQ(count.GetNumber(1), 1);
}

TEST(UpgradeScript, SectionsGroupsAndComments)
{
    std::vector<XUpgradeTask> tasks =
        ScanUpgradeScript(QString::fromUtf8(kScript), ParseVersion(QStringLiteral("4.5.5.0")));
    QStringList got;
    for (const XUpgradeTask& t : tasks)
        got.append(t.text + QStringLiteral(" => ") + t.sql);
    EXPECT_EQ(got, (QStringList{
                       "4.5.6 [w] three statements => CREATE TABLE T_A (ID INTEGER)",
                       "4.5.6 [w] three statements => INSERT INTO T_A VALUES (1)",
                       "4.5.6 [w] three statements => INSERT INTO T_A VALUES (2)",
                       "4.5.6 plain => UPDATE T_A SET ID=ID+10 WHERE ID=1",
                       "4.5.8.1 [i] gone already => DROP TABLE NO_SUCH_TABLE",
                       "4.5.8.1 lower case, symbol => insert into T_A values (6)",
                   }));
    EXPECT_EQ(ScanUpgradeScript(QString::fromUtf8(kScript), 0).size(), 7u);
    EXPECT_TRUE(ScanUpgradeScript(QString::fromUtf8(kScript), ParseVersion(QStringLiteral("4.5.8.1"))).empty());
    // line ends of either kind
    const QString crlf = QString::fromUtf8(kScript).replace(u'\n', QLatin1String("\r\n"));
    EXPECT_EQ(ScanUpgradeScript(crlf, 0).size(), 7u);
    EXPECT_EQ(ScanUpgradeScript(crlf, 0)[0].text, "4.5.5.0 made at 4.5.5.0");
    // the shipped script holds no section newer than the program, and a database of the
    // first release has steps to take
    const QString shipped = LoadResourceText(IDR_SQL_UPGRADE, RT_SQL, CP_UTF8);
    EXPECT_TRUE(ScanUpgradeScript(shipped, ParseVersion(GetProgramVersionText())).empty());
    EXPECT_FALSE(ScanUpgradeScript(shipped, ParseVersion(QStringLiteral("4.6.0.0"))).empty());
}

TEST_F(OpenDatabaseTest, CurrentDatabaseRunsNoScriptButMarksColumnsAndLogsTheStart)
{
    ASSERT_TRUE(OpenDatabaseWithScript(QString::fromUtf8(kScript)));
    EXPECT_TRUE(CFakeAppServices::Installed().progress.isEmpty());
    EXPECT_TRUE(CFakeAppServices::Installed().messages.empty());
    EXPECT_FALSE(QDir(m_db.Home() + QStringLiteral("/backup")).exists());
    EXPECT_EQ(QueryText(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name='T_A'")), "0");
    const CHeads& heads = *CDBOperLog::StaticHeads();
    EXPECT_TRUE(heads.FindByColumn(QStringLiteral("OperMemo"))->m_bWritable);
    EXPECT_TRUE(heads.FindByColumn(QStringLiteral("UserSession"))->m_bWritable);
    EXPECT_FALSE(heads.FindByColumn(QStringLiteral("ID"))->m_bWritable);
    EXPECT_EQ(RunRows(), QString::fromUtf8("启动"));
    EXPECT_EQ(StoredVersion(), GetProgramVersionText());
    EXPECT_TRUE(reports.empty());
}

TEST_F(OpenDatabaseTest, OlderDatabaseIsBackedUpAndUpgraded)
{
    SetStoredVersion(QStringLiteral("4.5.5.0"));
    CFakeAppServices::Installed().expectPrompts = true; // the summary
    ASSERT_TRUE(OpenDatabaseWithScript(QString::fromUtf8(kScript)));
    // only the sections after 4.5.5.0 ran, every statement of a group on its own
    EXPECT_EQ(QueryText(QStringLiteral("SELECT group_concat(ID, ',') FROM T_A")), "11,2,6");
    EXPECT_EQ(QueryText(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name='T_OLD'")), "0");
    EXPECT_EQ(StoredVersion(), GetProgramVersionText());

    auto& fake = CFakeAppServices::Installed();
    ASSERT_GE(fake.progress.size(), 3);
    EXPECT_EQ(fake.progress[0], QString::fromUtf8("begin:升级数据库:7"));
    EXPECT_EQ(fake.progress[1], QString::fromUtf8("step:正在升级数据库 (6/1) ...\r\n4.5.6 [w] three statements"));
    EXPECT_EQ(fake.progress.last(), "end");

    // the warning makes the summary appear
    ASSERT_EQ(fake.messages.size(), 1u);
    const QString summary = fake.messages[0].text;
    EXPECT_EQ(fake.messages[0].type, static_cast<unsigned>(MB_ICONWARNING));
    EXPECT_TRUE(summary.startsWith(
        FormatString(u"数据库版本从 4.5.5.0 升级至 %s，共 6 项升级任务，其中 5 项执行完成，1 项忽略，0 项错误。",
                     GetProgramVersionText())))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(QString::fromUtf8("4.5.6 [w] three statements")));

    // the backup holds the database as it was, readable by its owner only
    const QString backup = m_db.Home() + QStringLiteral("/backup/Lorvan4.5.5.0_20250305.mdb");
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(backup).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    CXDBSession old;
    ASSERT_TRUE(old.Open(backup));
    CXAccessor check;
    ASSERT_TRUE(check.Open(old, QStringLiteral("SELECT (SELECT COUNT(*) FROM sqlite_master WHERE name='T_A') || "
                                               "(SELECT KeyValue FROM TB_PROFILE WHERE KeyName='DatabaseVersion')")));
    ASSERT_TRUE(check.MoveNext());
    EXPECT_EQ(check.GetText(1), "04.5.5.0");

    // the start log: the start, the ignored failure, the summary; also in the upgrade log
    const QStringList rows = RunRows().split(u'|');
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], QString::fromUtf8("启动"));
    EXPECT_TRUE(rows[1].startsWith(
        QString::fromUtf8("升级数据库忽略：4.5.8.1 [i] gone already DROP TABLE NO_SUCH_TABLE no such table")))
        << rows[1].toStdString();
    EXPECT_EQ(rows[2], summary);
    QFile log(m_db.Home() + QStringLiteral("/lorvan.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QString::fromUtf8("升级数据库忽略：")));
}

TEST_F(OpenDatabaseTest, IgnoredFailuresAloneShowNoSummaryErrorsDo)
{
    SetStoredVersion(QStringLiteral("4.5.0.0"));
    ASSERT_TRUE(OpenDatabaseWithScript(QStringLiteral("--[VERSION 4.5.1]\nDROP TABLE NO_SUCH -- [i] may be gone\n")));
    EXPECT_TRUE(CFakeAppServices::Installed().messages.empty());

    SetStoredVersion(QStringLiteral("4.5.0.0"));
    CFakeAppServices::Installed().expectPrompts = true;
    ASSERT_TRUE(OpenDatabaseWithScript(QStringLiteral("--[VERSION 4.5.1]\nDROP TABLE NO_SUCH -- must exist\n")));
    ASSERT_EQ(CFakeAppServices::Installed().messages.size(), 1u);
    EXPECT_TRUE(CFakeAppServices::Installed().messages[0].text.contains(
        QString::fromUtf8("其中 0 项执行完成，0 项忽略，1 项错误")));
    EXPECT_TRUE(RunRows().contains(QString::fromUtf8("升级数据库错误：4.5.1 must exist DROP TABLE NO_SUCH")));
}

TEST_F(OpenDatabaseTest, NoVersionRowCountsAsTheOldestVersion)
{
    SetStoredVersion(QString());
    const QString script = QStringLiteral("--[VERSION 4.1.1.0]\nCREATE TABLE T_SAME (ID INTEGER) -- not run\n"
                                          "--[VERSION 4.1.2]\nCREATE TABLE T_NEXT (ID INTEGER) -- run\n");
    ASSERT_TRUE(OpenDatabaseWithScript(script));
    EXPECT_EQ(QueryText(QStringLiteral("SELECT group_concat(name) FROM sqlite_master WHERE name LIKE 'T[_]%'")),
              "T_NEXT");
    EXPECT_TRUE(QFile::exists(m_db.Home() + QStringLiteral("/backup/Lorvan4.1.1.0_20250305.mdb")));
    EXPECT_EQ(StoredVersion(), GetProgramVersionText());
}

TEST_F(OpenDatabaseTest, OldChangeTextsAreConvertedBelow4480)
{
    SetStoredVersion(QStringLiteral("4.4.7"));
    const QString old = QString::fromUtf8(
        "修改项：姓名：\r\n修改前：张三\r\n修改后：李四\r\n\r\n修改项：电话：\r\n修改前：1\r\n修改后：2");
    CXDBSession s;
    s.Connect();
    CXAccessor insert;
    ASSERT_TRUE(insert.Prepare(s, QStringLiteral("INSERT INTO TB_OPERLOG (TypeID,OperMemo) VALUES (?,?)")));
    for (int type : {OPER_MDF, OPER_ADD}) {
        insert.SetParamInt(1, type);
        insert.SetParamText(2, old);
        ASSERT_TRUE(insert.Execute());
    }
    ASSERT_TRUE(OpenDatabaseWithScript(QString()));
    EXPECT_EQ(QueryText(QStringLiteral("SELECT OperMemo FROM TB_OPERLOG WHERE TypeID=6")),
              QString::fromUtf8("姓名：<del>张三</del>李四\r\n电话：<del>1</del>2"));
    EXPECT_EQ(QueryText(QStringLiteral("SELECT OperMemo FROM TB_OPERLOG WHERE TypeID=4")), old);
    EXPECT_FALSE(QDir(m_db.Home() + QStringLiteral("/backup")).exists()); // no task, no backup
}

TEST_F(OpenDatabaseTest, FailedBackupLeavesTheDatabaseUntouched)
{
    SetStoredVersion(QStringLiteral("4.5.5.0"));
    QFile blocker(m_db.Home() + QStringLiteral("/backup")); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CFakeAppServices::Installed().expectPrompts = true;
    EXPECT_FALSE(OpenDatabaseWithScript(QString::fromUtf8(kScript)));
    ASSERT_EQ(CFakeAppServices::Installed().messages.size(), 1u);
    EXPECT_TRUE(CFakeAppServices::Installed().messages[0].text.startsWith(
        FormatString(u"备份 “%s” 至 “%s/backup/Lorvan4.5.5.0_20250305.mdb” 失败！\r\n", m_db.Path(), m_db.Home())))
        << CFakeAppServices::Installed().messages[0].text.toStdString();
    EXPECT_EQ(QueryText(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name='T_A'")), "0");
    EXPECT_EQ(StoredVersion(), "4.5.5.0");
    EXPECT_EQ(RunRows(), "<null>");
}

TEST_F(OpenDatabaseTest, NewerDatabaseIsRefusedAndKeepsItsVersion)
{
    SetStoredVersion(QStringLiteral("4.7.0.0"));
    CFakeAppServices::Installed().expectPrompts = true;
    EXPECT_FALSE(OpenDatabaseWithScript(QString::fromUtf8(kScript)));
    ASSERT_EQ(CFakeAppServices::Installed().messages.size(), 1u);
    EXPECT_TRUE(CFakeAppServices::Installed().messages[0].text.contains(QLatin1String("4.7.0.0")));
    EXPECT_EQ(StoredVersion(), "4.7.0.0");
    EXPECT_EQ(RunRows(), "<null>");
    EXPECT_TRUE(CFakeAppServices::Installed().progress.isEmpty());
}

TEST_F(OpenDatabaseTest, MissingTableOfAModuleStopsTheOpen)
{
    ASSERT_TRUE(Exec(QStringLiteral("DROP TABLE TB_OPERLOG")));
    EXPECT_FALSE(OpenDatabaseWithScript(QString()));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].task, QString::fromUtf8("更新列头可写入属性"));
    EXPECT_TRUE(reports[0].message.contains(QLatin1String("TB_OPERLOG")));
}

// A field whose column is missing from the schema would silently never be written.
TEST_F(OpenDatabaseTest, EveryColumnOfTheFieldTablesExists)
{
    ASSERT_TRUE(OpenDatabaseWithScript(QString()));
    QStringList missing;
    auto check = [&missing](const CHeads& heads) {
        if (heads.m_strTable.isEmpty())
            return;
        for (int i = 0; i < heads.GetSize(); ++i) {
            const CHead* h = heads.GetAt(i);
            if (h->m_strColumn.isEmpty() || h->m_strColumn == QLatin1String("ID"))
                continue;
            if (!h->m_bWritable)
                missing.append(heads.m_strTable + u'.' + h->m_strColumn);
        }
    };
    ASSERT_FALSE(GetModules().empty());
    for (CModule* module : GetModules()) {
        check(*module->GetHeads());
        std::unique_ptr<CXItem> blank(module->CreateItem());
        const CHeads& heads = *module->GetHeads();
        for (int i = 0; i < heads.GetSize(); ++i)
            if (heads.GetAt(i)->m_nType == XAR)
                if (const CHeads* child = blank->Member<CXArray>(heads.GetAt(i)->m_nOffset).GetHeads())
                    check(*child);
    }
    EXPECT_EQ(missing, QStringList());
}

} // namespace

namespace {

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A database of a few dozen pages whose pages in the middle are overwritten, as a disk or a
// copy cut short may leave it: the header and the schema still read, so opening the file and
// reading its tables' list do not notice; the pages hit hold the rows just written.
void DamageTheMiddle(const QString& path)
{
    ASSERT_TRUE(CreateDatabase(path));
    {
        CXDBSession s;
        ASSERT_TRUE(s.Open(path));
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE(s.ExecuteSql(QStringLiteral("INSERT INTO TB_PROFILE (SecName,KeyName,KeyValue) VALUES "
                                                    "('S','K%1','%2')")
                                         .arg(i)
                                         .arg(QString(400, u'x'))));
    } // the last connection folds the journal back into the file
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_GT(f.size(), 20 * 4096);
    f.seek((f.size() / 4096 - 8) * 4096);
    f.write(QByteArray(3 * 4096, '\x5A'));
}

} // namespace

// An existing file is checked before anything writes to it; a damaged one is reported with
// its path and what to do, and stays byte for byte as it was.
TEST(DamagedDatabase, IsCheckedAtStartReportedWithWhatToDoAndNeverWritten)
{
    const struct
    {
        const char* name;
        std::function<void(const QString&)> make;
        const char* cause; // in the report, before the advice
    } cases[] = {
        {"zero bytes",
         [](const QString& path) {
             QFile f(path);
             f.open(QIODevice::WriteOnly);
         },
         "数据库文件是空文件（0 字节）"},
        {"not a database",
         [](const QString& path) {
             QFile f(path);
             f.open(QIODevice::WriteOnly);
             f.write(QByteArray(8192, 'L'));
         },
         "file is not a database"},
        {"damaged in the middle", DamageTheMiddle, ""}, // SQLite's words or quick_check's
    };
    for (const auto& c : cases) {
        CXDBSession::CloseShared();
        ScopedHome home;
        const QString path = GetConnectionString();
        ASSERT_EQ(path, home.Path() + QStringLiteral("/Lorvan.mdb"));
        c.make(path);
        const QByteArray before = FileBytes(path);
        ErrorCapture capture;
        EXPECT_FALSE(CheckDatabaseBeforeOpen(path)) << c.name;
        ASSERT_EQ(capture.reports.size(), 1u) << c.name;
        const XErrorReport& r = capture.reports[0];
        EXPECT_EQ(r.task, QStringLiteral("检查数据库")) << c.name;
        EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.cause))) << c.name << ": " << r.message.toStdString();
        EXPECT_FALSE(r.message.startsWith(QStringLiteral("\r\n"))) << c.name << ": the cause is missing";
        EXPECT_TRUE(r.message.contains(FormatString(u"数据库文件：%s\r\n", path))) << c.name;
        EXPECT_TRUE(r.message.contains(home.Path() + QStringLiteral("/backup"))) << c.name;
        EXPECT_EQ(FileBytes(path), before) << c.name;
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal"))) << c.name;
    }
    // a sound file passes, and one that cannot be connected to is reported with the same lines
    CXDBSession::CloseShared();
    ScopedHome home;
    const QString path = GetConnectionString();
    ASSERT_TRUE(CreateDatabase(path));
    EXPECT_TRUE(CheckDatabaseBeforeOpen(path));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path)); // a folder where the file should be
    ErrorCapture capture;
    EXPECT_FALSE(OpenDatabaseWithScript(QString()));
    ASSERT_EQ(capture.reports.size(), 1u);
    EXPECT_EQ(capture.reports[0].task, QStringLiteral("连接数据库"));
    EXPECT_TRUE(capture.reports[0].message.contains(FormatString(u"数据库文件：%s\r\n", path)))
        << capture.reports[0].message.toStdString();
    CXDBSession::CloseShared();
}

namespace {

void PutFile(const QString& path, const QByteArray& bytes)
{
    QFile::remove(path);
    if (bytes.isNull())
        return;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The newest copy a -wal journal holds of a page, as its checkpoint would write it into the
// file; empty when the journal holds none.
QByteArray NewestPageInJournal(const QByteArray& wal, quint32 page)
{
    auto word = [&](qsizetype at) { return qFromBigEndian<quint32>(wal.constData() + at); };
    if (wal.size() < 32)
        return {};
    const qsizetype size = word(8);
    QByteArray newest;
    for (qsizetype at = 32; at + 24 + size <= wal.size(); at += 24 + size) {
        if (wal.mid(at + 8, 8) != wal.mid(16, 8)) // a frame of an earlier round of the journal
            break;
        if (word(at) == page)
            newest = wal.mid(at + 24, size);
    }
    return newest;
}

} // namespace

// A crash leaves the day's last saves in the file's journal (-wal). A backup copied over the
// file with that journal left beside it would be read with it: where the backup's pages still
// match the journal's (a backup of the same day), silently, the restored school taking the
// saves the restore was meant to undo. Start-up refuses that, for the backups of earlier versions
// too, which carry no mark, and touches neither file; without
// the journal the backup opens as it was taken, also after a start cut short while it did so
// (a rollback journal of another file beside it is refused as well),
// and is upgraded like any older file; the crashed file with its own journal opens with every
// save.
TEST_F(OpenDatabaseTest, ARestoredBackupIsNeverReadWithTheReplacedFilesJournal)
{
    const QString path = m_db.Path();
    const QString wal = path + QStringLiteral("-wal");
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE T_ROWS (Name TEXT)")));
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO T_ROWS VALUES ('kept')")));
    ASSERT_TRUE(WriteSetting(QStringLiteral("Global"), QStringLiteral("BackupFailed"),
                             QStringLiteral("45720\n/gone\nPermission denied")));
    SetStoredVersion(QStringLiteral("4.5.5.0"));
    const QString backup = m_db.Home() + QStringLiteral("/school/Lorvan_4.6_M_20250305.mdb");
    ASSERT_TRUE(BackupDatabaseFile(path, backup)) << GetOleDbErrorText().toStdString();
    const QByteArray backupBytes = FileBytes(backup);
    EXPECT_TRUE(IsBackupCopy(backup));
    EXPECT_FALSE(IsBackupCopy(path));
    // the saves after the backup, in the journal only, as a crash leaves them
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO T_ROWS VALUES ('new')")));
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE T_ROWS SET Name='changed' WHERE Name='kept'")));
    const QByteArray crashedFile = FileBytes(path);
    const QByteArray crashedWal = FileBytes(wal);
    ASSERT_FALSE(crashedWal.isEmpty());
    CXDBSession::CloseShared();
    QFile::remove(path + QStringLiteral("-shm"));
    auto rows = [] {
        const QString names = QueryText(QStringLiteral("SELECT group_concat(Name, ',') FROM T_ROWS"));
        CXDBSession::CloseShared();
        return names;
    };

    // the backup copied over the file, the old journal left beside it; also a backup as earlier
    // versions wrote them, without the mark
    const QString unmarked = m_db.Home() + QStringLiteral("/school/unmarked.mdb");
    PutFile(unmarked, backupBytes);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(unmarked).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "DELETE FROM TB_PROFILE WHERE KeyName='BackupCopy'", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_FALSE(IsBackupCopy(unmarked));
    for (const QByteArray& copied : {backupBytes, FileBytes(unmarked)}) {
        PutFile(path, copied);
        PutFile(wal, crashedWal);
        ErrorCapture capture;
        EXPECT_FALSE(CheckDatabaseBeforeOpen(path));
        ASSERT_EQ(capture.reports.size(), 1u);
        const QString& message = capture.reports[0].message;
        EXPECT_TRUE(message.contains(FormatString(u"旁边的日志文件 “%s” 不属于它", wal))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8("可能属于被替换的旧文件"))) << message.toStdString();
        EXPECT_EQ(FileBytes(path), copied);
        EXPECT_EQ(FileBytes(wal), crashedWal);
    }

    // the crashed file with its own journal
    PutFile(path, crashedFile);
    EXPECT_TRUE(CheckDatabaseBeforeOpen(path));
    EXPECT_EQ(rows(), QStringLiteral("changed,new"));

    // a rollback journal of another file beside the copy (one a crash of any change left): refused,
    // never played into the backup
    const QString journal = path + QStringLiteral("-journal");
    PutFile(path, crashedFile);
    PutFile(wal, QByteArray());
    QByteArray foreignJournal;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        // unsynced, the journal's header is complete at once, as it is by the time a change
        // reaches the file
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=OFF; BEGIN; DELETE FROM TB_PROFILE",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        foreignJournal = FileBytes(journal);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ASSERT_FALSE(foreignJournal.isEmpty());
    PutFile(path, backupBytes);
    PutFile(journal, foreignJournal);
    {
        ErrorCapture capture;
        EXPECT_FALSE(CheckDatabaseBeforeOpen(path));
        ASSERT_EQ(capture.reports.size(), 1u);
        EXPECT_TRUE(capture.reports[0].message.contains(journal)) << capture.reports[0].message.toStdString();
    }
    EXPECT_EQ(FileBytes(path), backupBytes);
    EXPECT_EQ(FileBytes(journal), foreignJournal);
    QFile::remove(journal);

    // a start cut short while it removed the copy's mark leaves the half-made copy beside it
    PutFile(path + QStringLiteral(".unmarking"), backupBytes.left(backupBytes.size() / 2));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther);

    // the backup alone: as it was taken, with no notice of the live file's state
    EXPECT_TRUE(CheckDatabaseBeforeOpen(path)) << GetOleDbErrorText().toStdString();
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".unmarking")));
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_FALSE(IsBackupCopy(path));
    // however the office copied it in, the school's file is its owner's alone again
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                               QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_EQ(rows(), QStringLiteral("kept"));
    EXPECT_EQ(ReadSetting(QStringLiteral("Global"), QStringLiteral("BackupFailed"), QStringLiteral("none")),
              QStringLiteral("none"));
    // an older backup is upgraded: its safety copy is a backup, the file it came from is not
    CFakeAppServices::Installed().expectPrompts = true;
    ASSERT_TRUE(OpenDatabaseWithScript(QString::fromUtf8(kScript)));
    EXPECT_EQ(StoredVersion(), GetProgramVersionText());
    CXDBSession::CloseShared();
    EXPECT_TRUE(IsBackupCopy(m_db.Home() + QStringLiteral("/backup/Lorvan4.5.5.0_20250305.mdb")));
    EXPECT_FALSE(IsBackupCopy(path));
    EXPECT_TRUE(CheckDatabaseBeforeOpen(path));
    EXPECT_EQ(rows(), QStringLiteral("kept"));
}

// A marked backup that an earlier version (which kept the mark) opened and crashed in has a
// journal of its own, holding that version's last saves: it opens with them, but not while that
// version still has the file open.
TEST_F(OpenDatabaseTest, ABackupAnEarlierVersionCrashedInOpensWithItsSaves)
{
    const QString path = m_db.Path();
    const QString wal = path + QStringLiteral("-wal");
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE T_ROWS (Name TEXT)")));
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO T_ROWS VALUES ('kept')")));
    const QString marked = m_db.Home() + QStringLiteral("/backup/marked.mdb");
    ASSERT_TRUE(BackupDatabaseFile(path, marked)) << GetOleDbErrorText().toStdString();
    ASSERT_TRUE(IsBackupCopy(marked));
    ASSERT_TRUE(HeaderSaysRollbackMode(marked));
    ASSERT_FALSE(HeaderSaysRollbackMode(path));
    CXDBSession::CloseShared();

    // restored and opened by an earlier version, which switches it to WAL mode, keeps the mark
    // and saves; then it crashes
    PutFile(wal, QByteArray());
    PutFile(path + QStringLiteral("-shm"), QByteArray());
    PutFile(path, FileBytes(marked));
    QByteArray olderFile;
    QByteArray olderWal;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        // enough saves for the file to grow
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA journal_mode=WAL; INSERT INTO T_ROWS VALUES ('by the older version'); "
                               "INSERT INTO T_ROWS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                               "SELECT printf('%0500d', i) FROM n",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // this version started while the older one still has the file open: it would go on
        // saving into a file replaced under it, so the mark stays and nothing is replaced
        {
            ErrorCapture capture;
            EXPECT_FALSE(CheckDatabaseBeforeOpen(path));
            ASSERT_EQ(capture.reports.size(), 1u);
            const QString& message = capture.reports[0].message;
            EXPECT_TRUE(message.contains(QString::fromUtf8("正被另一个程序使用"))) << message.toStdString();
            // nor is the office told to move that program's journal away
            EXPECT_FALSE(message.contains(QString::fromUtf8("日志文件"))) << message.toStdString();
        }
        EXPECT_TRUE(IsBackupCopy(path));
        EXPECT_EQ(sqlite3_exec(db, "INSERT INTO T_ROWS VALUES ('still saved')", nullptr, nullptr, nullptr), SQLITE_OK);
        olderFile = FileBytes(path);
        olderWal = FileBytes(wal);
        sqlite3_close(db);
    }
    ASSERT_FALSE(olderWal.isEmpty());
    PutFile(path + QStringLiteral("-shm"), QByteArray());
    PutFile(path, olderFile);
    PutFile(wal, olderWal);
    ASSERT_TRUE(IsBackupCopy(path));
    auto opensWithEverySave = [&](const char* state) {
        EXPECT_TRUE(CheckDatabaseBeforeOpen(path)) << state << ": " << GetOleDbErrorText().toStdString();
        EXPECT_FALSE(ReadFileSetting(path, "BackupCopy", true).has_value()) << state;
        EXPECT_EQ(QFileInfo(wal).size(), 0) << state;
        EXPECT_EQ(QueryText(QStringLiteral("SELECT count(*) || ' ' || sum(Name IN ('kept', 'by the older version', "
                                           "'still saved')) FROM T_ROWS")),
                  QStringLiteral("203 3"))
            << state;
        CXDBSession::CloseShared();
    };
    opensWithEverySave("crashed");

    // this version killed while it played that journal in, after the first page it wrote (the
    // file's first page, whose count of pages now takes in pages still only in the journal)
    QByteArray torn = olderFile;
    const QByteArray first = NewestPageInJournal(olderWal, 1);
    ASSERT_FALSE(first.isEmpty());
    torn.replace(0, first.size(), first);
    PutFile(path + QStringLiteral("-shm"), QByteArray());
    PutFile(path, torn);
    PutFile(wal, olderWal);
    ASSERT_FALSE(ReadFileSetting(path, "BackupCopy", false).has_value()); // the file alone cannot be read
    ASSERT_TRUE(ReadFileSetting(path, "BackupCopy", true).has_value());
    opensWithEverySave("cut short while the journal was played in");
}

namespace {

// Counts the rollback journals SQLite opens, through a VFS that passes everything else on to the
// default one; the default again when it ends.
class JournalWatch
{
public:
    JournalWatch()
    {
        s_real = sqlite3_vfs_find(nullptr);
        m_vfs = *s_real;
        m_vfs.zName = "journal-watch";
        m_vfs.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out) {
            if (flags & SQLITE_OPEN_MAIN_JOURNAL)
                ++s_journals;
            return s_real->xOpen(s_real, name, file, flags, out);
        };
        s_journals = 0;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    ~JournalWatch()
    {
        sqlite3_vfs_unregister(&m_vfs);
        sqlite3_vfs_register(s_real, 1);
    }
    JournalWatch(const JournalWatch&) = delete;
    JournalWatch& operator=(const JournalWatch&) = delete;
    int Journals() const { return s_journals; }

private:
    sqlite3_vfs m_vfs;
    static inline sqlite3_vfs* s_real = nullptr;
    static inline int s_journals = 0;
};

} // namespace

// The school's file is switched out of WAL mode at a proper end and back at the next start. A
// journal file of either switch, left by a kill at that moment, would stop the start after it:
// the switches keep their journal in memory and leave no file to find.
TEST_F(OpenDatabaseTest, SwitchingJournalModesLeavesNoJournalFile)
{
    const QString path = m_db.Path();
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE T_ROWS (Name TEXT)")));
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO T_ROWS VALUES ('saved')")));
    CXDBSession::CloseShared();
    ASSERT_FALSE(HeaderSaysRollbackMode(path));
    JournalWatch watch;
    LeaveWalMode(path);
    EXPECT_TRUE(HeaderSaysRollbackMode(path));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
    EXPECT_EQ(QueryText(QStringLiteral("SELECT Name FROM T_ROWS")), QStringLiteral("saved"));
    EXPECT_FALSE(HeaderSaysRollbackMode(path)); // the next connection switched it back
    CXDBSession::CloseShared();
    EXPECT_EQ(watch.Journals(), 0);
}

// The advice names the school's backup folder also when it was saved after the journal's last
// checkpoint, so that only the journal holds it.
TEST_F(OpenDatabaseTest, TheAdviceReadsTheBackupFolderWithTheJournal)
{
    const QString folder = m_db.Home() + QStringLiteral("/school-backups");
    ASSERT_TRUE(WriteSetting(QStringLiteral("Global"), QStringLiteral("BackupPath"), folder));
    ASSERT_FALSE(ReadFileSetting(m_db.Path(), "BackupPath", false).has_value()); // not in the file itself
    const QString advice = DatabaseFileAdvice(m_db.Path());
    EXPECT_TRUE(advice.contains(FormatString(u"备份文件夹 “%s”", folder))) << advice.toStdString();
    CXDBSession::CloseShared();
}

namespace {

// A folder whose entries may not change (no file made, removed or renamed in it), for root too,
// while its files may still be written: as a folder that lost its write right. Not every file
// system allows it: Done() says whether it was made so.
class XFrozenFolder
{
public:
    explicit XFrozenFolder(const QString& folder)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY))
    {
        Set(true);
    }
    ~XFrozenFolder()
    {
        Set(false);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    XFrozenFolder(const XFrozenFolder&) = delete;
    XFrozenFolder& operator=(const XFrozenFolder&) = delete;
    bool Done() const { return m_bDone; }

private:
    void Set(bool frozen)
    {
        int flags = 0;
        if (m_fd < 0 || frozen == m_bDone || ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) != 0)
            return;
        flags = frozen ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        if (::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0)
            m_bDone = frozen;
    }
    int m_fd = -1;
    bool m_bDone = false;
};

} // namespace

// The folder lost its write right while the program ran: the end cannot remove the journal, so
// the file stays in WAL mode, and once the folder is writable again the next start reads its own
// journal and finds every save (in rollback mode the journal would be taken for another file's).
TEST_F(OpenDatabaseTest, AnEndThatCannotRemoveTheJournalLeavesTheFileInWalMode)
{
    const QString path = m_db.Path();
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE T_ROWS (Name TEXT)")));
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO T_ROWS VALUES ('save %1')").arg(i)));
    {
        XFrozenFolder frozen(m_db.Home());
        if (!frozen.Done())
            GTEST_SKIP() << "no folder here can be made unwritable";
        CXDBSession::CloseShared(); // the last connection: its journal stays
        ASSERT_TRUE(QFile::exists(path + QStringLiteral("-wal")));
        LeaveWalMode(path);
        EXPECT_FALSE(HeaderSaysRollbackMode(path));
    }
    EXPECT_TRUE(CheckDatabaseBeforeOpen(path));
    EXPECT_TRUE(reports.empty()) << (reports.empty() ? std::string() : reports[0].message.toStdString());
    EXPECT_EQ(QueryText(QStringLiteral("SELECT COUNT(*) FROM T_ROWS")), QStringLiteral("40"));
    CXDBSession::CloseShared();
}

// A newer version's file is refused by the version it holds before anything here writes to it:
// its backup keeps its mark, and a file the newer version ended properly its rollback mode.
TEST_F(OpenDatabaseTest, ANewerVersionsFileIsRefusedBeforeAnythingWritesToIt)
{
    SetStoredVersion(QStringLiteral("99.1.0.0"));
    const QString backup = m_db.Home() + QStringLiteral("/newer-backup.mdb");
    ASSERT_TRUE(BackupDatabaseFile(m_db.Path(), backup));
    CXDBSession::CloseShared();
    LeaveWalMode(m_db.Path());
    for (const QString& path : {backup, m_db.Path()}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(HeaderSaysRollbackMode(path));
        const QByteArray before = FileBytes(path);
        CFakeAppServices::Installed().Clear();
        CFakeAppServices::Installed().expectPrompts = true;
        EXPECT_FALSE(CheckDatabaseBeforeOpen(path));
        ASSERT_EQ(CFakeAppServices::Installed().messages.size(), 1u);
        EXPECT_TRUE(CFakeAppServices::Installed().messages[0].text.contains(QLatin1String("99.1.0.0")));
        EXPECT_EQ(FileBytes(path), before);
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
    }
    EXPECT_TRUE(IsBackupCopy(backup));
}
