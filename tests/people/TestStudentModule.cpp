// The student module: its options and schemes, the conditions a query map becomes, and
// reading, finding and filtering students in a database.
#include "CommandIds.h"
#include "FormatString.h"
#include "QueryKeys.h"
#include "StudentDb.h"
#include "ModuleMakers.h"
#include "TestSupport.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Tests the student module in two ways: without a database, through its option keys, quick-query
// schemes and the SQL conditions CModuleStudent::AddStudentConditions builds from a CXMap; and
// with the StudentModuleDb fixture, through the students that Read, Find, QueryItems and QueryPage
// return from inserted rows. Conditions wraps AddStudentConditions so each condition test compares
// the whole list of SQL fragments in one check. The database tests set up students with the
// fixture's AddStudent, AddPackage, AddReceipt and AddLesson helpers plus raw Exec inserts, then
// check the figures a CDBStudent carries. ReadEveryWay lets several tests check that a student
// reads the same alone, in the whole list and in a page.
QStringList Conditions(const CXMap& query)
{
    QStringList list;
    CModuleStudent::AddStudentConditions(list, query);
    return list;
}

TEST(StudentModuleShape, OptionsSchemesAndRights)
{
    // The clock is fixed before the module is made and reset at the end, so that the date-based
    // schemes see the same today on every run and later tests get the real clock back.
    XClock::SetFixed(XDateTime(2026, 6, 15));
    std::unique_ptr<CModule> module = MakeModule(MDU_STUDENT);
    EXPECT_EQ(module->GetMduID(), MDU_STUDENT);
    EXPECT_EQ(module->GetAddNewCmd(), 32776);
    EXPECT_FALSE(module->IsHidden());
    EXPECT_FALSE(module->RequiresQuery());
    QList<int> keys;
    // The option keys are compared as one ordered list, so adding, removing or moving an option
    // fails this test.
    for (const auto& option : module->m_options)
        keys << option->m_nKey;
    EXPECT_EQ(keys, (QList<int>{33208, 1047, 1048, 1200, 1034, 1036, 1201, 1252, 32903, 1065, 328, 1135, 1284}));
    // The array is built the same way as every other item array in these tests, and
    // AddQuickQueries appends the schemes to it.
    CXArray schemes(nullptr, true);
    module->AddQuickQueries(schemes);
    // The size is asserted, not expected, because the checks that follow index up to 13.
    ASSERT_EQ(schemes.GetSize(), 14);
    EXPECT_EQ(schemes.GetAt(0)->m_strName, QStringLiteral("近一年有活动"));
    EXPECT_EQ(schemes.GetAt(12)->m_strName, QStringLiteral("无记录"));
    EXPECT_EQ(schemes.GetAt(13)->m_strName, QStringLiteral("全部"));
    XClock::Reset();
}

TEST(StudentModuleConditions, DatesWidenToWholeMonths)
{
    CXMap query;
    query.SetDate(QKEY_DATE_FROM, XDateTime(2025, 6, 15));
    query.SetDate(QKEY_DATE_TO, XDateTime(2026, 3, 10));
    query.SetDate(QKEY_BIRTHDAY_FROM, XDateTime(2015, 2, 20));
    query.SetDate(QKEY_BIRTHDAY_TO, XDateTime(2020, 12, 5));
    // Day() is cast to int because the conditions print whole day numbers with %d.
    const int jun1 = static_cast<int>(XDateTime(2025, 6, 1).Day());
    const int apr1 = static_cast<int>(XDateTime(2026, 4, 1).Day());
    const int feb1 = static_cast<int>(XDateTime(2015, 2, 1).Day());
    const int dec31 = static_cast<int>(XDateTime(2020, 12, 31).Day());
    // Both ranges widen to whole months, but their upper bounds differ. LastActive from 2025-06-15
    // to 2026-03-10 becomes >= June 1 and < April 1, with the end exclusive at the next month's
    // first day. Birthday from 2015-02-20 to 2020-12-05 becomes >= Feb 1 and <= Dec 31, with the
    // end inclusive at the month's last day.
    EXPECT_EQ(Conditions(query),
              (QStringList{FormatString(u"LastActive>=%d", jun1), FormatString(u"LastActive<%d", apr1),
                           FormatString(u"Birthday>=%d", feb1), FormatString(u"Birthday<=%d", dec31)}));
}

TEST(StudentModuleConditions, ListKeysBecomeIntegersWhateverTheClientSends)
{
    // Each case sets one key to raw client text and expects exactly one condition. Only integers
    // reach the SQL: "5) OR (1=1" keeps just 5, "x" becomes 0, and the text after "1;" is dropped.
    const struct
    {
        int key;
        const char* value;
        const char* condition;
    } cases[] = {
        {1201, "5,6", "CurGrade IN (5,6)"},
        {1201, "5) OR (1=1", "CurGrade IN (5)"},
        {1201, "x", "CurGrade IN (0)"},
        {1200, "1; DROP TABLE TB_STUDENT", "Sex=1"},
        {1252, "0", "IsEnabled=0"},
        {32903, "1",
         "ID IN (SELECT DISTINCT UserID FROM TB_OPERLOG WHERE TypeID='OPER_LOGIN' AND UserMduID='MDU_STUDENT' AND "
         "JLEFT(UserSession,3)='wx_')"},
        {32903, "0",
         "ID NOT IN (SELECT DISTINCT UserID FROM TB_OPERLOG WHERE TypeID='OPER_LOGIN' AND UserMduID='MDU_STUDENT' AND "
         "JLEFT(UserSession,3)='wx_')"},
    };
    for (const auto& c : cases) {
        CXMap query;
        query.SetText(c.key, QString::fromUtf8(c.value));
        // The raw value is streamed into the failure message so a failing case names its input.
        EXPECT_EQ(Conditions(query), QStringList{QString::fromUtf8(c.condition)}) << c.value;
    }
}

TEST(StudentModuleConditions, CourseLineConditionsAndTheRegisteredCase)
{
    // CourseLineSql is embedded as a subquery in every status condition, so it must not be empty
    // for the expected strings to mean anything.
    const QString lines = CModuleStudent::CourseLineSql();
    ASSERT_FALSE(lines.isEmpty());
    CXMap query;
    query.SetText(IDC_CHOICE_0, QStringLiteral("3"));
    query.SetText(MDU_COURSE, QStringLiteral("12"));
    // With both a status list and a course, one condition ANDs the ItemStatus filter with the
    // CourseID filter inside a single subquery over the course lines.
    EXPECT_EQ(
        Conditions(query),
        QStringList{FormatString(
            u"(ID IN (SELECT DISTINCT StudentID FROM (%s) WHERE(ItemStatus IN(3)) AND (CourseID IN(12))))", lines)});
    CXMap registered;
    registered.SetText(IDC_CHOICE_0, QStringLiteral("7"));
    // Status 7 takes a second branch, ORed with the first, that also matches students with no
    // course line at all.
    EXPECT_EQ(Conditions(registered),
              QStringList{FormatString(u"(ID IN (SELECT DISTINCT StudentID FROM (%s) WHERE(ItemStatus IN(7)))) OR (ID "
                                       u"NOT IN (SELECT DISTINCT StudentID FROM (%s) ))",
                                       lines, lines)});
    registered.SetText(MDU_COURSE, QStringLiteral("12"));
    // Once a course is given, that second branch keeps only students without a line for that
    // course, so its subquery ends with the CourseID filter.
    EXPECT_TRUE(Conditions(registered).at(0).endsWith(QStringLiteral(" WHERE CourseID IN(12)))")));
}

class StudentModuleDb : public StudentDb
{
protected:
    // Reads the students one by one, as the whole list and as a page of it (the list holds
    // total students) and checks each of them in each read.
    void ReadEveryWay(const QList<int>& ids, int total, const std::function<void(const CDBStudent&)>& check)
    {
        const auto each = [&](const CXArray& items, const char* how, const QList<int>& wanted) {
            SCOPED_TRACE(how);
            for (int id : wanted) {
                SCOPED_TRACE(id);
                const CDBStudent* st = nullptr;
                // A linear scan over the read items; if an id appeared twice, the last match would
                // be the one checked.
                for (const CXItem* item : items)
                    if (item->m_nID == id)
                        st = static_cast<const CDBStudent*>(item);
                ASSERT_NE(st, nullptr);
                check(*st);
            }
        };
        for (int id : ids) {
            CXArray one(nullptr, true);
            // Read returns a pointer into the array it fills, so a non-null result means the
            // student was found.
            ASSERT_NE(Read(id, one), nullptr);
            each(one, "one by one", {id});
        }
        CXArray all(nullptr, true);
        ASSERT_TRUE(m_module->QueryItems(all, CXMap(), false, false));
        each(all, "the whole list", ids);
        CXArray page(nullptr, true);
        XListPage asked;
        ASSERT_TRUE(m_module->QueryPage(page, CXMap(), asked));
        EXPECT_EQ(asked.total, total);
        each(page, "a page", ids);
    }
};

TEST_F(StudentModuleDb, ReadsStudentsWithTitlesGradesAndAccounts)
{
    // Both students share the name, which is why the first one's title gets its petname and its
    // m_nRptCount is 1.
    const int s1 = AddStudent(QStringLiteral("张三"), QStringLiteral("小明"), QStringLiteral("13800138000"));
    const int s2 = AddStudent(QStringLiteral("张三"));
    // A resume row with Stage 6 gives s1's grade directly. s2 has no resume, so its grade comes
    // from the birthday set below.
    ASSERT_TRUE(Exec(FormatString(u"INSERT INTO TB_STUDENT_RESUME (StudentID, DateBgn, Stage) VALUES (%d,%d,6)", s1,
                                  Day(2025, 9, 1))));
    ASSERT_TRUE(Exec(FormatString(u"UPDATE TB_STUDENT SET Birthday=%d WHERE ID=%d", Day(2020, 3, 15), s2)));
    CXArray items(nullptr, true);
    CDBStudent* first = Read(s1, items);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_strName, QStringLiteral("张三 (小明)"));
    EXPECT_EQ(first->m_nRptCount, 1);
    ASSERT_EQ(first->m_accounts.GetSize(), 1);
    EXPECT_EQ(first->m_accounts.GetAt(0)->m_strName, QStringLiteral("13800138000"));
    ASSERT_EQ(first->m_resumes.GetSize(), 1);
    EXPECT_EQ(first->GetGrade(), 6);
    CXArray others(nullptr, true);
    CDBStudent* second = Read(s2, others);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_strName, QStringLiteral("张三"));
    EXPECT_EQ(second->GetGrade(), 3); // 中班 by birthday in school year 2025
    // the SQL grade agrees for a single line
    CXMap grade;
    grade.SetText(QKEY_STAGE, QStringLiteral("3"));
    // The SQL stage filter must pick s2 alone. s1's grade 6 comes from its resume, so a stage-3
    // query must leave it out.
    EXPECT_EQ(Find(grade), QList<int>{s2});
    EXPECT_EQ(CModuleStudent().GetItemTitleSql().isEmpty(), false);
    // The ItemTitle SQL must build the same title as the C++ read, petname included, for a student
    // whose name repeats.
    EXPECT_EQ(
        QueryText(FormatString(u"SELECT ItemTitle FROM (%s) WHERE ID=%d", CModuleStudent().GetItemTitleSql(), s1)),
        QStringLiteral("张三 (小明)"));
}

TEST_F(StudentModuleDb, LoginTextsFindByPhoneIdentityCardOrExactName)
{
    const int s1 = AddStudent(QStringLiteral("张三"), QStringLiteral("小明"), QStringLiteral("13800138000"));
    // This student has an identity card number, so key 1135 can be checked against it as well as
    // against a phone number.
    const int s3 = AddStudent(QStringLiteral("李四"), QString(), QStringLiteral("13912345678"),
                              QStringLiteral("110105201503150021"));
    const int quote = AddStudent(QStringLiteral("O'Neil"));
    const int symbol = AddStudent(QStringLiteral("A'B [V_RECEIPT] -- ?"));
    const struct
    {
        int key;
        QString text;
        QList<int> ids;
    } cases[] = {
        {1135, QStringLiteral("13800138000"), {s1}},
        {1135, QStringLiteral("110105201503150021"), {s3}},
        {1135, QStringLiteral("张三"), {s1}},
        {1135, QStringLiteral("O'Neil"), {quote}},
        {1135, QStringLiteral("A'B [V_RECEIPT] -- ?"), {symbol}},
        {1135, QStringLiteral("x' OR '1'='1"), {}},
        {1135, QStringLiteral("13700000000"), {}},
        {1284, QStringLiteral("13912345678"), {s3}},
        {1284, QStringLiteral("李四"), {}},
    };
    for (const auto& c : cases) {
        CXMap query;
        query.SetText(c.key, c.text);
        EXPECT_EQ(Find(query), c.ids) << c.text.toStdString();
    }
}

TEST_F(StudentModuleDb, StatusFiltersWorkPerCourse)
{
    const int math = 11, art = 12;
    AddPackage(1, {math});
    AddPackage(2, {art});
    const int registered = AddStudent(QStringLiteral("赵六"));
    const int trial = AddStudent(QStringLiteral("王五"));
    AddLesson(trial, art, Day(2026, 6, 1), 1);
    const int attending = AddStudent(QStringLiteral("李四"));
    // The receipt buys 20 lessons with 5 used (the package test below shows these become 20-5=15).
    // The student is also placed on a math timetable line.
    AddReceipt(attending, 1, Day(2026, 1, 5), 20, 5, 2000, Day(2026, 12, 31));
    ASSERT_TRUE(
        Exec(FormatString(u"INSERT INTO TB_EDUSCH (CourseID, DateBgn) VALUES (%d,%d)", math, Day(2026, 1, 10))));
    ASSERT_TRUE(Exec(FormatString(u"INSERT INTO TB_EDUSCH_STUDENT (EduSchID, StudentID) VALUES (1,%d)", attending)));
    AddLesson(attending, art, Day(2026, 5, 1), 1);
    const int over = AddStudent(QStringLiteral("陈七"));
    // This receipt has 10 bought and 12 used, so the remainder is negative; the student shows
    // under status 4 and reads as ST_STOP.
    AddReceipt(over, 1, Day(2026, 1, 5), 10, 12, 1000, Day(2026, 12, 31));

    const auto status = [&](const char* list, int course) {
        CXMap query;
        query.SetText(IDC_CHOICE_0, QString::fromUtf8(list));
        // A zero course leaves MDU_COURSE unset, so the status filter spans every course.
        if (course)
            query.SetText(MDU_COURSE, QString::number(course));
        return Find(query);
    };
    EXPECT_EQ(status("7", 0), QList<int>{registered});
    // With art given, status 7 also returns the student who has only a math receipt, because that
    // student has no art line.
    EXPECT_EQ(status("7", art), (QList<int>{registered, over}));
    EXPECT_EQ(status("3", math), QList<int>{attending});
    EXPECT_EQ(status("3", art), QList<int>{}); // 上课 on math does not count for art
    EXPECT_EQ(status("0", 0), (QList<int>{trial, attending}));
    EXPECT_EQ(status("4", 0), QList<int>{over});

    CXArray items(nullptr, true);
    CDBStudent* s = Read(over, items);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->m_courses.GetSize(), 1);
    // Only the receipt's package course forms a line. The art-free receipt holder has no lessons.
    EXPECT_EQ(s->m_courses.GetAt(0)->m_nID, math);
    s->m_courses.GetAt(0)->m_strName = QStringLiteral("数学");
    s->Validate(nullptr, false);
    EXPECT_EQ(s->GetStatusLevel(), ST_STOP);
    // Both receipts and lesson records block the delete, and both are named in one message.
    EXPECT_EQ(s->GetDeleteError(nullptr), QStringLiteral("已有关联的报名收据、课堂记录。"));
}

TEST_F(StudentModuleDb, APackageOfTwoCoursesCountsOnceInTheStudentsTotals)
{
    AddPackage(3, {11, 12});
    const int s = AddStudent(QStringLiteral("李四"));
    AddReceipt(s, 3, Day(2026, 2, 1), 20, 5, 3000, Day(2026, 12, 31));
    CXArray items(nullptr, true);
    CDBStudent* st = Read(s, items);
    ASSERT_NE(st, nullptr);
    // The package's two courses each get a line carrying the full receipt sum of 3000.
    ASSERT_EQ(st->m_courses.GetSize(), 2); // the package shows under both courses
    for (const CXItem* line : st->m_courses)
        EXPECT_EQ(static_cast<const CDBStudentCourse*>(line)->m_rcpPaySum, 3000);
    // The student's totals count the receipt once: one payment and 3000 paid, and 15 lessons left
    // rather than 30.
    EXPECT_EQ(st->m_nPayTimes, 1);
    EXPECT_DOUBLE_EQ(st->m_fPaySum, 3000);
    EXPECT_EQ(st->m_nLessonRemained, 15);
    EXPECT_EQ(
        st->FormatText(CDBStudent::StaticHeads()->FindByColumn(QStringLiteral("LessonRemained")), true, true, true),
        QStringLiteral("20-5=15"));
}

TEST_F(StudentModuleDb, TimetableAndAttendanceStatisticsPerCourse)
{
    AddPackage(1, {11});
    const int s = AddStudent(QStringLiteral("李四"));
    AddReceipt(s, 1, Day(2026, 1, 5), 20, 3, 2000, Day(2026, 12, 31));
    // today is 2026-06-15: a line from 2026-06-01 has had 3 weekly lessons; one starting
    // next month none yet, and it is open
    ASSERT_TRUE(Exec(FormatString(u"INSERT INTO TB_EDUSCH (CourseID, DateBgn) VALUES (11,%d)", Day(2026, 6, 1))));
    ASSERT_TRUE(Exec(FormatString(u"INSERT INTO TB_EDUSCH (CourseID, DateBgn) VALUES (11,%d)", Day(2026, 7, 1))));
    ASSERT_TRUE(Exec(FormatString(u"INSERT INTO TB_EDUSCH_STUDENT (EduSchID, StudentID) VALUES (1,%d),(2,%d)", s, s)));
    AddLesson(s, 11, Day(2026, 6, 1), 0, 2);
    AddLesson(s, 11, Day(2026, 6, 8), 0, 1);
    // The trailing 0 marks the lesson as outside the timetable, so it counts among the records but
    // not among the scheduled lessons.
    AddLesson(s, 11, Day(2026, 6, 9), 0, 4, 0); // not from the timetable
    CXArray items(nullptr, true);
    CDBStudent* st = Read(s, items);
    ASSERT_NE(st, nullptr);
    ASSERT_EQ(st->m_courses.GetSize(), 1);
    const auto* line = static_cast<const CDBStudentCourse*>(st->m_courses.GetAt(0));
    EXPECT_EQ(line->m_nItemStatus, CDBStudentCourse::Attending);
    // Two timetable lines are counted, the future one included. The past line has 3 weekly lessons
    // due by today (June 1, 8 and 15).
    EXPECT_EQ(line->m_SchAll, 2);
    EXPECT_EQ(line->m_SchCur, 2);
    EXPECT_EQ(line->m_schRcd, 3);
    EXPECT_EQ(line->m_SchEnd.Day(), 0); // open
    EXPECT_EQ(line->m_rcdTimes, 3);
    EXPECT_EQ(line->m_rcdCountIn, 2);
    EXPECT_EQ(line->m_rcdLeave, 1);
    // Uncertain lessons are the 3 due timetable lessons plus the 1 off-timetable lesson, less the
    // 3 recorded.
    EXPECT_EQ(line->m_rcdUncert, 3 + 1 - 3);
    EXPECT_EQ(line->m_rcdMin.Day(), Day(2026, 6, 1));
    EXPECT_EQ(line->m_rcdMax.Day(), Day(2026, 6, 9));
}

// A timetable's class still to come is no uncertain lesson, whatever kind of lesson its line
// has: those the program offers and any other a file holds.
TEST_F(StudentModuleDb, ClassesToComeAreNotUncertainWhateverTheirKind)
{
    AddPackage(1, {11});
    const int s = AddStudent(QStringLiteral("冯七"));
    AddReceipt(s, 1, Day(2026, 1, 5), 20, 3, 2000, Day(2026, 12, 31));
    // today is 2026-06-15: the line has had 3 weekly lessons, none of them recorded
    ASSERT_TRUE(Exec(FormatString(u"INSERT INTO TB_EDUSCH (CourseID, DateBgn) VALUES (11,%d)", Day(2026, 6, 1))));
    ASSERT_TRUE(Exec(FormatString(u"INSERT INTO TB_EDUSCH_STUDENT (EduSchID, StudentID) VALUES (1,%d)", s)));
    int lines = 0;
    for (int kind : {0, 1, 2, -1}) {
        SCOPED_TRACE(kind);
        // Each pass adds one more recorded lesson, a week after the last, from 2026-06-22 on, all
        // after today. Kind -1 is none of the kinds the program offers.
        AddLesson(s, 11, Day(2026, 6, 22) + 7 * lines++, kind, 0);
        CXArray items(nullptr, true);
        CDBStudent* st = Read(s, items);
        ASSERT_NE(st, nullptr);
        ASSERT_EQ(st->m_courses.GetSize(), 1);
        const auto* line = static_cast<const CDBStudentCourse*>(st->m_courses.GetAt(0));
        EXPECT_EQ(line->m_rcdTimes, lines);
        // The count of records grows with each pass while the uncertain count stays at the 3 past
        // lessons, so a future record never reduces it, whatever its kind.
        EXPECT_EQ(line->m_rcdUncert, 3);
    }
}

TEST_F(StudentModuleDb, LatestActivityAndItsKind)
{
    const int s = AddStudent(QStringLiteral("王五"));
    ASSERT_TRUE(Exec(FormatString(u"INSERT INTO TB_OPERLOG (OperTime, MduID, ItemID, TypeID) VALUES (%d.4,321,%d,4)",
                                  Day(2026, 3, 31), s)));
    AddLesson(s, 12, Day(2026, 3, 31), 1);
    CXArray items(nullptr, true);
    CDBStudent* st = Read(s, items);
    ASSERT_NE(st, nullptr);
    // A log row and a trial lesson fall on the same day, and the trial's kind decides the
    // activity.
    EXPECT_EQ(st->m_nActiveType, 5); // the trial wins on the same day
    EXPECT_EQ(st->GetLastActiveText(), QStringLiteral("2026年3月31日 试听"));
    CXMap march;
    // QKEY_DATE_TO widens to the end of its month, so a March 1 bound still finds activity on
    // March 31, while a February bound does not.
    march.SetDate(QKEY_DATE_TO, XDateTime(2026, 3, 1));
    EXPECT_EQ(Find(march), QList<int>{s});
    march.SetDate(QKEY_DATE_TO, XDateTime(2026, 2, 1));
    EXPECT_EQ(Find(march), QList<int>{});
    // codes decode by rounding on every day of a year
    for (int day = Day(2026, 1, 1); day < Day(2027, 1, 1); day += 7) {
        const double value = QueryNumber(FormatString(
            u"SELECT CAST(ROUND((X - CAST(X AS INTEGER)) * 100) AS INTEGER) FROM (SELECT %d + 0.03 AS X)", day));
        ASSERT_EQ(value, 3) << day;
    }
}

// What the log says of a student comes from the student's own rows alone: logins as a
// student (not as a teacher of the same ID), open WeChat logins only, and additions of the
// student record (not of another module's record of the same ID, nor changes). Read one by one,
// as the whole list and as a page of it, a student reads the same.
TEST_F(StudentModuleDb, LogFiguresAreTheStudentsOwn)
{
    const int a = AddStudent(QStringLiteral("钱一"));
    const int b = AddStudent(QStringLiteral("孙二"));
    const int added = Day(2026, 2, 3), later = Day(2026, 4, 5);
    // OperTime, UserMduID, UserID, TypeID, SessionEnd, MduID, ItemID, UserSession
    ASSERT_TRUE(Exec(FormatString(
        u"INSERT INTO TB_OPERLOG (OperTime, UserMduID, UserID, TypeID, SessionEnd, MduID, ItemID, UserSession) VALUES "
        "(%d.25, 321, %d, 0, 0, 0, 0, 'wx_12345678'), (%d.5, 321, %d, 0, 7, 0, 0, 'wx_87654321'),"
        "(%d.75, 321, %d, 0, 0, 0, 0, 'ab_12345678'), (%d.5, 321, %d, 2, 0, 321, 0, ''),"
        "(%d.5, 322, %d, 0, 0, 0, 0, 'wx_11112222'), (%d.5, 322, %d, 4, 0, 321, %d, ''),"
        "(%d.5, 322, 1, 6, 0, 321, %d, ''), (%d.5, 322, 1, 4, 0, 322, %d, ''), (%d.5, 322, 1, 4, 0, 321, %d, '')",
        added + 10, a, added + 11, a, added + 12, a, later, a, added - 400, a, added, a, a, later + 5, a, later + 6, a,
        added - 1, a)));
    const struct
    {
        int id;
        int wx;
        double first, last, active;
    } want[] = {
        {a, 1, added + 10.25, later + 0.5, added + 0.01}, // the latest addition of the student
        {b, 0, 0, 0, 0},
    };
    ReadEveryWay({a, b}, 2, [&want](const CDBStudent& st) {
        for (const auto& w : want) {
            if (w.id != st.m_nID)
                continue;
            EXPECT_EQ(st.m_nWxBinds, w.wx);
            EXPECT_DOUBLE_EQ(st.Oper().m_begin.Day(), w.first);
            EXPECT_DOUBLE_EQ(st.Oper().m_end.Day(), w.last);
            EXPECT_DOUBLE_EQ(st.m_dtLastActive.Day(), w.active);
        }
    });
}

// A student's latest payment and latest alteration are the student's own: of several receipts
// the latest payment, an alteration of one of them only when it is later, and nothing of
// another student's receipts. Read one by one, as the whole list and as a page.
TEST_F(StudentModuleDb, LatestPaymentAndAlterationAreTheStudentsOwn)
{
    const int a = AddStudent(QStringLiteral("周一"));
    const int b = AddStudent(QStringLiteral("吴二"));
    const int c = AddStudent(QStringLiteral("郑三"));
    const int d = Day(2026, 3, 2);
    // Receipts 1 and 2 belong to a and receipt 3 to b. Each receipt's alteration date is compared
    // only with that receipt's own student.
    ASSERT_TRUE(Exec(FormatString(u"INSERT INTO TB_RECEIPT (ID, StudentID, PayDate) VALUES (1,%d,%d.5),(2,%d,%d.25),"
                                  "(3,%d,%d.75);"
                                  "INSERT INTO TB_RECEIPT_ALTER (ReceiptID, RecordDate) VALUES (1,%d.5),(3,%d.5)",
                                  a, d + 20, a, d + 9, b, d, d + 15, d + 30)));
    const struct
    {
        int id;
        double active;
        int kind;
    } want[] = {
        {a, d + 20 + 0.02, 2}, // the later of two payments, its own alteration being earlier
        {b, d + 30 + 0.03, 3}, // an alteration later than the payment
        {c, 0, 0},
    };
    ReadEveryWay({a, b, c}, 3, [&want](const CDBStudent& st) {
        for (const auto& w : want) {
            if (w.id != st.m_nID)
                continue;
            EXPECT_DOUBLE_EQ(st.m_dtLastActive.Day(), w.active);
            EXPECT_EQ(st.m_nActiveType, w.kind);
        }
    });
}

// A page of one student counts the student's name over the whole school: a namesake on
// another page still makes the petname part of the title.
TEST_F(StudentModuleDb, APagesNamesAreCountedOverTheWholeSchool)
{
    const int a = AddStudent(QStringLiteral("张三"), QStringLiteral("小明"));
    const int b = AddStudent(QStringLiteral("张三"));
    const int c = AddStudent(QStringLiteral("李四"), QStringLiteral("小李"));
    // m_nRptCount counts the other students with the same name in the whole school. The petname is
    // shown only when that count is non-zero and a petname exists.
    const QHash<int, QPair<int, QString>> want = {
        {a, {1, QStringLiteral("张三 (小明)")}}, {b, {1, QStringLiteral("张三")}}, {c, {0, QStringLiteral("李四")}}};
    QSet<int> seen;
    for (int index = 0; index < 3; ++index) {
        CXArray page(nullptr, true);
        XListPage asked;
        asked.page = index;
        asked.perPage = 1;
        // Pages of one are read by index, so each page query must count names beyond the single
        // student it returns.
        ASSERT_TRUE(m_module->QueryPage(page, CXMap(), asked));
        ASSERT_EQ(page.GetSize(), 1);
        const auto* st = static_cast<const CDBStudent*>(page.GetAt(0));
        ASSERT_TRUE(want.contains(st->m_nID));
        seen.insert(st->m_nID);
        EXPECT_EQ(st->m_nRptCount, want[st->m_nID].first) << st->m_nID;
        EXPECT_EQ(st->m_strName, want[st->m_nID].second) << st->m_nID;
    }
    // Three distinct ids across three pages show that the pages neither overlap nor skip a
    // student.
    EXPECT_EQ(seen.size(), 3);
}

TEST_F(StudentModuleDb, LessonLinesWithoutCourseLinesStillBlockTheDelete)
{
    const int s = AddStudent(QStringLiteral("赵六"));
    ASSERT_TRUE(Exec(FormatString(u"INSERT INTO TB_EDUSCH (CourseID, DateBgn) VALUES (11,%d)", Day(2026, 1, 10))));
    // Timetable membership alone makes no course line without a receipt, yet the lesson records
    // still block the delete.
    ASSERT_TRUE(Exec(FormatString(u"INSERT INTO TB_EDUSCH_STUDENT (EduSchID, StudentID) VALUES (1,%d)", s)));
    CXArray items(nullptr, true);
    CDBStudent* st = Read(s, items);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->m_courses.GetSize(), 0);
    EXPECT_EQ(st->GetDeleteError(nullptr), QStringLiteral("已有关联的课堂记录。"));
}

TEST_F(StudentModuleDb, OperationLogRelationOpensHalfAYearBack)
{
    const int s = AddStudent(QStringLiteral("王五"));
    ASSERT_TRUE(Exec(FormatString(
        u"INSERT INTO TB_OPERLOG (OperTime, UserMduID, UserID, TypeID) VALUES (%d.5,321,%d,2)", Day(2026, 6, 30), s)));
    // The operation-log module is registered for the relation query and unregistered at the end of
    // the test.
    XTestModules log({MDU_OPERLOG});
    CXItem admin;
    admin.m_nMduID = MDU_TEACHER;
    admin.RightRole() = ROLE_ADMIN;
    CXArray items(nullptr, true);
    ASSERT_NE(Read(s, items), nullptr);
    CXMap query;
    // An admin teacher requests the relation. It yields one query, limited to the read student's
    // link and starting at 2026-01-01.
    EXPECT_EQ(m_module->MakeRelateQuery(items, ID_REL_OPERLOG, query, admin), 1);
    EXPECT_EQ(query.GetDate(QKEY_DATE_FROM).Day(), XDateTime(2026, 1, 1).Day());
    EXPECT_EQ(query.GetText(MDU_STUDENT), items.GetAt(0)->GetLink());
    log.Unregister();
}

} // namespace
