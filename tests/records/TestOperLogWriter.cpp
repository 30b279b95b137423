/*
 * Tests writing log rows with WriteOperLog and reporting database errors with ReportDbError on the
 * fixture's database. The fixture swaps in the program's own error sink, ShowOrLogError, for each
 * test and puts the earlier sink back after it. The tests check which columns a row gets and from
 * where, how a web login ends other logins, that session IDs are matched literally, and how one
 * failure is either logged as a row on a worker thread or shown to the user on the test's own
 * thread.
 */
#include "CDBOperLog.h"
#include "CFakeAppServices.h"
#include "DbTestSupport.h"
#include "OpenDatabase.h"
#include "OperLogFixture.h"
#include "OperLog.h"
#include "XDateTime.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

#include <memory>

namespace {

// The log's fixture with the program's own reporter.
class OperLogWriter : public OperLogFixture
{
protected:
    void SetUp() override
    {
        OperLogFixture::SetUp();
        // The previous sink is kept so TearDown can restore it; otherwise later tests would still
        // report through this one.
        m_previousSink = SetErrorSink(ShowOrLogError);
    }
    void TearDown() override
    {
        SetErrorSink(m_previousSink);
        OperLogFixture::TearDown();
    }

    // Builds an owned user with a module, an ID and a login session, empty unless one is given.
    static std::unique_ptr<CXItem> User(int mdu, int id, const char* session = "")
    {
        auto user = std::make_unique<CXItem>();
        user->m_nMduID = mdu;
        user->m_nID = id;
        user->LoginSession() = QString::fromUtf8(session);
        return user;
    }

    XErrorSink m_previousSink;
};

int LogRows() { return static_cast<int>(QueryNumber(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG"))); }

TEST_F(OperLogWriter, WritesOneRowWithEveryColumn)
{
    const auto owned = User(MDU_TEACHER, 5);
    CXItem& user = *owned;
    user.LoginAddress() = QStringLiteral("10.0.0.7");
    // The memo, markup included, and the extra text are stored as given, and the IP comes from the
    // user's login address.
    WriteOperLog(OPER_MDF, user, MDU_RECEIPT, 9, QString::fromUtf8("金额：<del>1</del>2"), QStringLiteral("extra"));
    // The time is the fixture's current day number, and the module numbers 322 (teacher) and 331
    // (receipt) and type 6 come from the stored row. The session is empty, so the last field is
    // empty.
    EXPECT_EQ(QueryText(QStringLiteral(
                  "SELECT OperTime||'|'||UserID||'|'||UserMduID||'|'||TypeID||'|'||SessionEnd||'|'||MduID||'|'||"
                  "ItemID||'|'||OperMemo||'|'||Extr||'|'||UserIP||'|'||UserSession FROM TB_OPERLOG")),
              QString::number(m_now.Day(), 'f', 1) +
                  QString::fromUtf8("|5|322|6|0|331|9|金额：<del>1</del>2|extra|10.0.0.7|"));
    // the log module's own operations are not logged
    WriteOperLog(OPER_QUERY, user, MDU_OPERLOG, 0, QString(), QString());
    EXPECT_EQ(LogRows(), 1);
}

// Given the record itself, the row names its ID, and its module unless another is given.
TEST_F(OperLogWriter, ARecordIsNamedByItsIdAndModule)
{
    const auto user = User(MDU_TEACHER, 5);
    const auto receipt = User(MDU_RECEIPT, 12);
    // With module 0 the row takes the record's own module (receipt 331); a given module (student
    // 321) overrides it.
    EXPECT_TRUE(WriteOperLog(OPER_PRT, *user, 0, *receipt, QStringLiteral("打印"), QString()));
    EXPECT_TRUE(WriteOperLog(OPER_MDF, *user, MDU_STUDENT, *User(MDU_STUDENT, 4), QStringLiteral("合并"), QString()));
    // A write aimed at the log module itself is skipped yet still returns true.
    EXPECT_TRUE(WriteOperLog(OPER_MDF, *user, MDU_OPERLOG, *receipt, QString(), QString())); // not logged
    EXPECT_EQ(QueryText(QStringLiteral(
                  "SELECT GROUP_CONCAT(TypeID||':'||MduID||':'||ItemID||':'||OperMemo, ' ') FROM TB_OPERLOG")),
              QString::fromUtf8("7:331:12:打印 6:321:4:合并"));
}

// Six rows test the login's cleanup: only the same user's earlier login in the same session and
// the 200-day-old non-WeChat web login are ended. The other user in s1, the old WeChat login, the
// recent login in another session and the desktop row stay open.
TEST_F(OperLogWriter, WebLoginEndsEarlierLoginsOfTheSessionAndOldNonWeChatLogins)
{
    const double now = m_now.Day();
    const QString rows =
        QStringLiteral("INSERT INTO TB_OPERLOG (OperTime,UserID,UserMduID,TypeID,UserSession,OperMemo) VALUES "
                       "(%1,5,322,0,'s1','same session and user'),"
                       "(%1,6,322,0,'s1','same session, other user'),"
                       "(%2,7,321,0,'old','old web login'),"
                       "(%2,8,321,0,'wx_0123456789','old WeChat login'),"
                       "(%1,9,321,0,'new','recent web login'),"
                       "(%2,0,322,10,'','desktop row')")
            .arg(now)
            .arg(now - 200);
    ASSERT_TRUE(Exec(rows));
    WriteOperLog(OPER_LOGIN, *User(MDU_TEACHER, 5, "s1"), 0, 0, QString(), QString());
    EXPECT_EQ(QueryText(QStringLiteral("SELECT group_concat(OperMemo, ',') FROM (SELECT OperMemo FROM TB_OPERLOG "
                                       "WHERE SessionEnd=1 ORDER BY ID)")),
              "same session and user,old web login");
    // The new row is an open login in session s1.
    EXPECT_EQ(QueryText(QStringLiteral(
                  "SELECT TypeID||','||SessionEnd||','||UserSession FROM TB_OPERLOG ORDER BY ID DESC LIMIT 1")),
              "0,0,s1");
    EXPECT_TRUE(CFakeAppServices::Installed().sqlErrors.empty());
}

TEST_F(OperLogWriter, SessionIdsAreBoundNotFormattedIn)
{
    // The stored session contains quotes, doubled in the SQL literal below. The logout must end
    // that row alone and store the ID exactly as given.
    const char* id = "x' OR '1'='1";
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_OPERLOG (OperTime,UserID,UserMduID,TypeID,UserSession) VALUES "
                                    "(%1,5,322,0,'x'' OR ''1''=''1'),(%1,6,322,0,'other')")
                         .arg(m_now.Day())));
    WriteOperLog(OPER_LOGOUT, *User(MDU_TEACHER, 5, id), 0, 0, QString(), QString());
    EXPECT_EQ(QueryNumber(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG WHERE SessionEnd=1")), 1);
    EXPECT_EQ(QueryText(QStringLiteral("SELECT UserSession FROM TB_OPERLOG WHERE TypeID=1")), QString::fromUtf8(id));
}

// An error reported on a worker thread becomes a run row (type 10) of user 0 with no item, whose
// memo is the database's message; no dialog or message box is raised.
TEST_F(OperLogWriter, WorkerFailureBecomesARunRowOfTheAdministrator)
{
    OnWorker([] {
        CXDBSession s;
        s.Connect();
        CXAccessor cmd;
        if (!cmd.Open(s, QStringLiteral("SELECT * FROM NO_SUCH")))
            ReportDbError(QString::fromUtf8("读取学员"), &cmd, QString());
    });
    EXPECT_EQ(QueryText(QStringLiteral(
                  "SELECT TypeID||','||UserID||','||UserMduID||','||MduID||','||ItemID FROM TB_OPERLOG")),
              "10,0,322,0,0");
    EXPECT_EQ(QueryText(QStringLiteral("SELECT OperMemo FROM TB_OPERLOG")), "no such table: NO_SUCH (0x1)");
    EXPECT_TRUE(CFakeAppServices::Installed().sqlErrors.empty());
    EXPECT_TRUE(CFakeAppServices::Installed().messages.empty());
}

TEST_F(OperLogWriter, UiFailureShowsTheDialogOrABoxAndWritesNoRow)
{
    CXDBSession s;
    s.Connect();
    CXAccessor cmd;
    ASSERT_FALSE(cmd.Open(s, QStringLiteral("SELECT * FROM NO_SUCH")));
    // On the test's own thread, a failure with an accessor opens the SQL error dialog with
    // caption, statement and message, and one without an accessor shows an error box with the
    // given text. Neither writes a log row.
    CFakeAppServices::Installed().expectPrompts = true;
    ReportDbError(QString::fromUtf8("读取学员"), &cmd, QString());
    ReportDbError(QString::fromUtf8("自动编号"), nullptr, QString::fromUtf8("自动编号失败！"));
    auto& fake = CFakeAppServices::Installed();
    ASSERT_EQ(fake.sqlErrors.size(), 1u);
    EXPECT_EQ(fake.sqlErrors[0],
              (QStringList{QString::fromUtf8("读取学员"), "SELECT * FROM NO_SUCH", "no such table: NO_SUCH (0x1)"}));
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].caption, QString::fromUtf8("自动编号"));
    EXPECT_EQ(fake.messages[0].text, QString::fromUtf8("自动编号失败！"));
    EXPECT_EQ(fake.messages[0].type, static_cast<unsigned>(MB_ICONERROR));
    EXPECT_EQ(LogRows(), 0);
}

TEST_F(OperLogWriter, MissingDatabaseGivesOneReportAttemptPerFailure)
{
    // With no database file, Connect reports once, and the log write of that report fails without
    // a report of its own. Prepare's failure reports a second time, giving two attempts, and no
    // database file is created along the way.
    ScopedHome empty; // no database file here
    int attempts = 0;
    SetErrorSink([&attempts](const XErrorReport& r) {
        ++attempts;
        ShowOrLogError(r);
    });
    bool finished = false;
    OnWorker([&] {
        CXDBSession s;
        s.Connect(); // reported; the log row of the report fails without a further report
        CXAccessor cmd;
        if (!cmd.Prepare(s, QStringLiteral("SELECT 1"))) // the operation's own first step
            ReportDbError(QString::fromUtf8("读取学员"), &cmd, QString());
        finished = true;
    });
    EXPECT_TRUE(finished);
    EXPECT_EQ(attempts, 2);
    EXPECT_FALSE(QFile::exists(GetConnectionString()));
}

} // namespace
