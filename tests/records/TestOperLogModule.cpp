/*
 * Tests the operation-log module CModuleOperLog against rows the fixture's Row() inserts, with the
 * first argument an offset in days from today's midnight. The tests cover its built-in quick
 * queries, its date, operator and list conditions, reading the rest of a long log in slices, when
 * a login row may open its session, and ending a live web session. Select() is the shared path: it
 * runs QueryItems for a condition map and returns the sorted row IDs, so each expectation compares
 * sets and not read order. The second fixture checks the query options the module builds from the
 * registered modules and the current rights.
 */
#include "CDBPrjQuery.h"
#include "CFakeAppServices.h"
#include "CHttpSession.h"
#include "CModuleOperLog.h"
#include "CommandIds.h"
#include "DbTestSupport.h"
#include "FormatString.h"
#include "OpenDatabase.h"
#include "OperLogFixture.h"
#include "QueryKeys.h"
#include "RecordDbFixture.h"
#include "XDateTime.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class OperLogModule : public OperLogFixture
{
protected:
    // Sorting the IDs lets each test compare against a fixed list however the module orders its
    // read.
    std::vector<int> Select(const CXMap& query)
    {
        CXArray items(nullptr, true);
        EXPECT_TRUE(m_module.QueryItems(items, query, true, false));
        std::vector<int> ids;
        for (int i = 0; i < items.GetSize(); ++i) {
            ids.push_back(items.GetAt(i)->m_nID);
            // a log row never has a stamp or photo: its read must not make room for them
            EXPECT_EQ(items.GetAt(i)->RareIfAny(), nullptr);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // A fresh module per test, reading the fixture's database.
    CModuleOperLog m_module;
};

// Each row is placed so that it falls into exactly one built-in scheme, except the web logins,
// which the two login schemes split by age and by whether the session has ended.
TEST_F(OperLogModule, BuiltInSchemesSelectWhatTheySay)
{
    const int edit = Row(-3, OPER_MDF);
    Row(-10, OPER_MDF); // older than a week
    const int setup = Row(-2, OPER_SETUP);
    const int query = Row(-1, OPER_QUERY);
    const int find = Row(-1, OPER_FIND);
    const int msg = Row(-1, OPER_MSG);
    const int run = Row(-1, OPER_RUN);
    const int local = Row(-1, OPER_LOGIN);
    const int web = Row(-1, OPER_LOGIN, "1.2.3.4", "s1");
    // A WeChat login a month old that never ended counts as an open web login but is too old for
    // the week's logins.
    const int oldWeChat = Row(-30, OPER_LOGIN, "1.2.3.5", "wx_abcdefghij");
    // SessionEnd is 1, so this login is in the week's web logins but not among the open ones.
    const int endedWeb = Row(-2, OPER_LOGIN, "1.2.3.6", "s2", 1);
    // Half a day after midnight is today at noon; the row at -0.5 is yesterday noon and must fall
    // outside today's proxy scheme.
    const int proxy = Row(0.5, OPER_PROXY);
    Row(-0.5, OPER_PROXY); // yesterday

    CXArray schemes(nullptr, true);
    m_module.AddQuickQueries(schemes);
    const std::vector<std::pair<QString, std::vector<int>>> expected = {
        {QStringLiteral("近一周编辑"), {edit}},
        {QStringLiteral("近一周设置"), {setup}},
        {QStringLiteral("近一周查询和查找"), {query, find}},
        {QStringLiteral("近一周通知"), {msg}},
        {QStringLiteral("近一周运行"), {run}},
        {QStringLiteral("近一周本地登录"), {local}},
        {QStringLiteral("近一周网络登录"), {web, endedWeb}},
        {QStringLiteral("未注销网络登录"), {web, oldWeChat}},
        {QStringLiteral("今日代理连接"), {proxy}},
    };
    // The schemes come back in a fixed order, so the expected list is matched by position.
    ASSERT_EQ(schemes.GetSize(), static_cast<int>(expected.size()));
    for (int i = 0; i < schemes.GetSize(); ++i) {
        const auto* scheme = static_cast<const CDBPrjQuery*>(schemes.GetAt(i));
        EXPECT_EQ(scheme->m_strName, expected[i].first);
        EXPECT_EQ(Select(CXMap(scheme->RightData())), expected[i].second) << scheme->m_strName.toStdString();
        // Only the fifth and eighth schemes carry a separator, splitting the menu into groups.
        EXPECT_EQ(scheme->m_bSeparator != 0, i == 4 || i == 7) << scheme->m_strName.toStdString();
    }
}

TEST_F(OperLogModule, DateAndOperatorConditions)
{
    const int before = Row(-0.25, OPER_RUN); // yesterday 18:00
    const int midnight = Row(0, OPER_RUN);   // today 00:00
    // One second is 1/86400 of a day, so this row is the first one strictly after today's
    // midnight.
    Row(1.0 / 86400, OPER_RUN);              // today 00:00:01
    const int admin = Row(-1, OPER_RUN, "", "", 0, MDU_TEACHER, 0);
    const int student = Row(-1, OPER_RUN, "", "", 0, MDU_STUDENT, 9);

    // A To date of yesterday reaches up to and including today 00:00, so the row one second later
    // is the only run row left out.
    CXMap upTo;
    upTo.SetDate(QKEY_DATE_TO, XDateTime(XDateTime::Today().Day() - 1));
    EXPECT_EQ(Select(upTo), (std::vector<int>{before, midnight, admin, student}));

    // The From date is given as a plain day number in text, which the condition reads like a date.
    // User kind 1 keeps the rows of the fixture's default user and of the teacher with ID 0, and
    // drops the student.
    CXMap teachers;
    teachers.SetText(QKEY_OPER_USER_KIND, QStringLiteral("1"));
    teachers.SetText(QKEY_DATE_FROM, QString::number(XDateTime::Today().Day() - 1, 'f', 0));
    EXPECT_EQ(Select(teachers), (std::vector<int>{before, midnight, midnight + 1, admin}));
}

// Each case sets one key and expects AddLogConditions to add exactly one condition. List values
// keep only their integers: a non-number becomes 0, text after the first number is dropped, and an
// empty list becomes 1=0.
TEST_F(OperLogModule, ListKeysBecomeIntegerListsAndEmptySelectsNothing)
{
    const struct
    {
        int key;
        const char* value;
        const char* condition;
    } cases[] = {
        {QKEY_OPER_TYPE, "4,5", "TypeID IN(4,5)"},
        {QKEY_OPER_TYPE, "0) OR (1=1", "TypeID IN(0)"},
        {QKEY_OPER_TYPE, "", "1=0"},
        {QKEY_MODULE, "331,x", "MduID IN(331,0)"},
        {MDU_TEACHER, "5,9", "UserID IN(5,9) AND UserMduID='MDU_TEACHER'"},
        {MDU_STUDENT, "1 OR 1=1", "UserID IN(1) AND UserMduID='MDU_STUDENT'"},
        {QKEY_EDIT_LINKS, "", "1=0"},
        {QKEY_SESSION_ENDED, "1", "SessionEnd=1"},
        {QKEY_OPER_SOURCE, "0", "UserIP=''"},
        {QKEY_OPER_WECHAT, "1", "LEFT(UserSession,3)='wx_'"},
    };
    for (const auto& c : cases) {
        CXMap query;
        query.SetText(c.key, QString::fromUtf8(c.value));
        QStringList conditions;
        CModuleOperLog::AddLogConditions(conditions, query);
        EXPECT_EQ(conditions, QStringList{QString::fromUtf8(c.condition)}) << c.key << " " << c.value;
    }
    // With a row present, an empty type list still selects nothing, so the 1=0 condition reaches
    // the real query.
    Row(-1, OPER_RUN);
    CXMap none;
    none.SetText(QKEY_OPER_TYPE, QString());
    EXPECT_TRUE(Select(none).empty());
}

// The rest of a long log read in slices side by side holds the rows one read of the rest
// gives, newest first, also where a slice would end amid rows of one time (three rows a time
// here, so that every split falls on a repeated time).
TEST_F(OperLogModule, TheRestReadInSlicesIsTheRestReadAtOnce)
{
    // i/3 steps every third row, so 60 rows share 20 times spaced 0.01 day apart, from one day
    // back to 1.19 days back.
    for (int i = 0; i < 60; ++i)
        Row(-1 - (i / 3) * 0.01, OPER_MDF);
    CXMap all;
    all.SetDate(QKEY_DATE_FROM, XDateTime(XDateTime::Today().Day() - 30));
    // The bound comes from a page of 10; a zero bound would mean there is no rest to read.
    const double bound = m_module.GetPageBound(all, 10);
    ASSERT_NE(bound, 0);
    CXArray once(nullptr, true);
    // One read of everything past the bound is the reference that each sliced read must match.
    ASSERT_TRUE(m_module.QueryPart(once, all, bound, false));
    ASSERT_GT(once.GetSize(), 40);
    auto rows = [](const CXArray& items) {
        std::vector<std::pair<double, int>> out;
        for (const CXItem* item : items)
            out.emplace_back(static_cast<const CDBOperLog*>(item)->m_user.m_dtDate.Day(), item->m_nID);
        return out;
    };
    auto sortedIds = [](std::vector<std::pair<double, int>> list) {
        std::vector<int> ids;
        for (const auto& row : list)
            ids.push_back(row.second);
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const auto whole = rows(once);
    // One slice and several uneven slice counts are all checked, so that slice edges fall in
    // different places among the repeated times.
    for (int parts : {1, 2, 3, 7}) {
        SCOPED_TRACE(parts);
        CXArray sliced(nullptr, true);
        ASSERT_TRUE(m_module.QueryRest(sliced, all, bound, parts, 5));
        const auto read = rows(sliced);
        ASSERT_EQ(read.size(), whole.size());
        // Rows with the same time may come back in any order within their group, so whole-set
        // equality is checked on sorted IDs.
        EXPECT_EQ(sortedIds(read), sortedIds(whole));
        // newest first throughout, as the one read is
        EXPECT_TRUE(
            std::is_sorted(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.first > b.first; }));
        // Position by position only the times must agree, which is what newest-first ordering
        // fixes.
        for (std::size_t i = 0; i < read.size(); ++i)
            EXPECT_EQ(read[i].first, whole[i].first) << i;
    }
}

// A login may open its session only if it has not ended, has a session, and is recent. A login 10
// days old opens and one 181 days old does not, while a WeChat session opens even after 400 days.
// Ended, sessionless, non-login and null rows never open.
TEST_F(OperLogModule, OnlyOpenRecentLoginsOpen)
{
    const auto row = [this](int type, int ended, const char* session, double ageDays) {
        auto log = std::make_unique<CDBOperLog>();
        log->m_nTypeID = type;
        log->m_bSessionEnd = ended;
        log->m_user.m_strSession = QString::fromUtf8(session);
        log->m_user.m_dtDate = XDateTime(m_now.Day() - ageDays);
        return log;
    };
    EXPECT_TRUE(CModuleOperLog::CanOpenSession(row(OPER_LOGIN, 0, "s1", 10).get(), m_now));
    EXPECT_FALSE(CModuleOperLog::CanOpenSession(row(OPER_LOGIN, 0, "s1", 181).get(), m_now));
    EXPECT_TRUE(CModuleOperLog::CanOpenSession(row(OPER_LOGIN, 0, "wx_abcdefghij", 400).get(), m_now));
    EXPECT_FALSE(CModuleOperLog::CanOpenSession(row(OPER_LOGIN, 1, "s1", 1).get(), m_now));
    EXPECT_FALSE(CModuleOperLog::CanOpenSession(row(OPER_LOGIN, 0, "", 1).get(), m_now));
    EXPECT_FALSE(CModuleOperLog::CanOpenSession(row(OPER_QUERY, 0, "s1", 1).get(), m_now));
    EXPECT_FALSE(CModuleOperLog::CanOpenSession(nullptr, m_now));
}

// Two logins share session s1: the teacher 5 row being ended and a student 9 row that must stay
// open.
TEST_F(OperLogModule, EndingASessionLogsOutAndDropsTheLiveIdentity)
{
    const int login = Row(-1, OPER_LOGIN, "1.2.3.4", "s1");
    const int otherLogin = Row(-1, OPER_LOGIN, "1.2.3.4", "s1", 0, MDU_STUDENT, 9);
    {
        // The session map is shared, so it is filled under its lock. The teacher is the session's
        // first identity and the student a second one.
        std::lock_guard lock(xInternet::SessionLock());
        auto teacher = new CXItem;
        teacher->m_nMduID = MDU_TEACHER;
        teacher->m_nID = 5;
        teacher->LoginSession() = QStringLiteral("s1");
        auto web = std::make_unique<CHttpSession>(teacher);
        auto student = new CXItem;
        student->m_nMduID = MDU_STUDENT;
        student->m_nID = 9;
        student->LoginSession() = QStringLiteral("s1");
        web->AddIdentity(student);
        xInternet::SessionMap().emplace(QStringLiteral("s1"), std::move(web));
    }
    CXMap one;
    one.SetText(QKEY_IDS, QString::number(login));
    CXArray items(nullptr, true);
    // The read by ID has to give exactly the teacher's login row, which is then handed to
    // EndLoginSession.
    ASSERT_TRUE(m_module.QueryItems(items, one, true, true));
    ASSERT_EQ(items.GetSize(), 1);

    EndLoginSession(*static_cast<CDBOperLog*>(items.GetAt(0)));

    // Ending marks only the chosen row ended, writes one logout row (TypeID 1) for the teacher's
    // session, and removes only the teacher from the live session, leaving student 9.
    EXPECT_EQ(QueryNumber(FormatString(u"SELECT SessionEnd FROM TB_OPERLOG WHERE ID=%d", login)), 1);
    EXPECT_EQ(QueryNumber(FormatString(u"SELECT SessionEnd FROM TB_OPERLOG WHERE ID=%d", otherLogin)), 0);
    EXPECT_EQ(
        QueryNumber(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=1 AND UserID=5 AND UserSession='s1'")),
        1);
    std::lock_guard lock(xInternet::SessionLock());
    const CXArray& left = xInternet::SessionMap().at(QStringLiteral("s1"))->Identities();
    ASSERT_EQ(left.GetSize(), 1);
    EXPECT_EQ(left.GetAt(0)->m_nID, 9);
}

} // namespace

namespace {

using OperLogOptions = RecordDb;

// The module choices are the modules that exist and may add records, in module order.
TEST_F(OperLogOptions, ModuleChoicesAreTheModulesWithTheAddRight)
{
    // The module takes its rights from the current user when it is built, so the rights are set
    // first and read back at the end.
    m_charge.m_nCaps = RIGHT_QRY;
    CModuleOperLog log;
    std::vector<int> keys;
    for (const auto& option : log.m_options)
        keys.push_back(option->m_nKey);
    EXPECT_EQ(keys, (std::vector<int>{ID_FIND_WHAT, QKEY_DATE_FROM, QKEY_DATE_TO, QKEY_OPER_TYPE, QKEY_SESSION_ENDED,
                                      QKEY_OPER_SOURCE, QKEY_OPER_WECHAT, QKEY_OPER_USER_KIND, MDU_STUDENT, MDU_TEACHER,
                                      QKEY_MODULE, QKEY_EDIT_LINKS}));
    // The option at index 10 is the module choice: course, receipt, teacher and student, in module
    // order, each labelled with its module's name.
    const CXQueryOption& modules = *log.m_options[10];
    EXPECT_EQ(modules.m_arrValues,
              (QList<int>{m_course.GetMduID(), m_receipt.GetMduID(), m_teacher.GetMduID(), m_student.GetMduID()}));
    EXPECT_EQ(modules.m_arrTexts.first(), m_course.GetName());
    // The operation-type option offers 12 texts, and the edit-links option can only be shown, not
    // edited.
    EXPECT_EQ(log.m_options[3]->m_arrTexts.size(), 12);
    EXPECT_TRUE(log.m_options[11]->m_bReadOnly);
    EXPECT_TRUE(log.RequiresQuery());
    EXPECT_EQ(log.m_nCaps, RIGHT_QRY);
}

} // namespace
