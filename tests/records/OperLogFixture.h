#pragma once

#include "CDBOperLog.h"
#include "CFakeAppServices.h"
#include "CHttpSession.h"
#include "DbTestSupport.h"
#include "FormatString.h"
#include "OpenDatabase.h"
#include "RecordConsts.h"
#include "XDateTime.h"

#include <gtest/gtest.h>

#include <mutex>

// The operation log's tests: a database whose log columns are known, the program's clock
// fixed at m_now (a Wednesday noon), no prompt or report kept from before, and no web session
// left behind for the next test.
class OperLogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XClock::SetFixed(m_now);
        CXDBSession session;
        session.Connect();
        ASSERT_TRUE(MarkWritableColumns(session, *CDBOperLog::StaticHeads()));
        CFakeAppServices::Installed().Clear();
    }
    void TearDown() override
    {
        {
            std::lock_guard lock(xInternet::SessionLock());
            xInternet::SessionMap().clear();
        }
        XClock::Reset();
        CFakeAppServices::Installed().Clear();
    }

    // One log row dated the given number of days from today's midnight, written straight into
    // the table; returns its ID.
    static int Row(double days, int type, const char* ip = "", const char* session = "", int ended = 0,
                   int userMdu = MDU_TEACHER, int userId = 5)
    {
        const double when = XDateTime::Today().Day() + days;
        EXPECT_TRUE(Exec(
            FormatString(u"INSERT INTO TB_OPERLOG (OperTime, UserID, UserMduID, TypeID, SessionEnd, MduID, ItemID,"
                         u" OperMemo, Extr, UserIP, UserSession) VALUES (%s, %d, %d, %d, %d, 0, 0, '', '', '%s', '%s')",
                         QString::number(when, 'f', 6), userId, userMdu, type, ended, QString::fromUtf8(ip),
                         QString::fromUtf8(session))));
        return static_cast<int>(QueryNumber(QStringLiteral("SELECT MAX(ID) FROM TB_OPERLOG")));
    }

    TempDatabase m_db;
    XDateTime m_now{2025, 3, 5, 12, 0, 0};
};
