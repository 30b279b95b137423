// The teacher module on the fixture school: statistics, pay validity and taught courses as
// read, the query conditions and schemes, relations, and who may log in.
#include "CDBPrjQuery.h"
#include "CModuleTeacher.h"
#include "CommandIds.h"
#include "PeopleTestSupport.h"
#include "QueryKeys.h"
#include "WebLogins.h"

#include "StandInModule.h"

#include <gtest/gtest.h>

namespace {

// Returns the integer day number of a date, the form in which the tables below store dates.
int DayNo(int y, int m, int d) { return static_cast<int>(XDateTime(y, m, d).Day()); }

// Runs on the fixture school and adds rows with plain SQL; each helper reads back the new row's id
// as MAX(ID), so ids must grow with every insert.
class TeacherModule : public SchoolBeforeTimetablesTest
{
protected:
    // Finds the registered module by MDU_TEACHER and casts it, so that module must be a
    // CModuleTeacher.
    CModuleTeacher& Module() { return *static_cast<CModuleTeacher*>(FindModule(MDU_TEACHER)); }

    // A teacher with employment lines here (begin, end; 0 = open) and education lines.
    static int AddTeacher(const QString& name, int role, std::initializer_list<std::pair<int, int>> jobs,
                          std::initializer_list<std::pair<int, int>> studies = {})
    {
        EXPECT_TRUE(
            Exec(QStringLiteral("INSERT INTO TB_TEACHER (RealName, RightRole) VALUES ('%1',%2)").arg(name).arg(role)));
        // Rows are inserted one at a time, so the highest id is the teacher just added.
        const int id = static_cast<int>(QueryNumber(QStringLiteral("SELECT MAX(ID) FROM TB_TEACHER")));
        // Employment lines are stored with stage 7 and the given bounds, where an end of 0 leaves
        // the job open.
        for (const auto& [begin, end] : jobs)
            EXPECT_TRUE(Exec(QStringLiteral("INSERT INTO TB_TEACHER_RESUME (TeacherID, Stage, DateBgn, DateEnd) "
                                            "VALUES (%1,7,%2,%3)")
                                 .arg(id)
                                 .arg(begin)
                                 .arg(end)));
        // Education lines use the pair's stage and end, with a fixed start of 2015-09-01 and unit
        // 某校.
        for (const auto& [stage, end] : studies)
            EXPECT_TRUE(Exec(QStringLiteral("INSERT INTO TB_TEACHER_RESUME (TeacherID, Stage, DateBgn, DateEnd, Unit) "
                                            "VALUES (%1,%2,%3,%4,'某校')")
                                 .arg(id)
                                 .arg(stage)
                                 .arg(DayNo(2015, 9, 1))
                                 .arg(end)));
        return id;
    }
    // Collects the module's quick queries, finds the one with the given name and returns a copy of
    // its RightData as a query map. A missing name fails the test and returns an empty map.
    static CXMap Scheme(CModule& module, const QString& name)
    {
        CXArray schemes(nullptr, true);
        module.AddQuickQueries(schemes);
        for (const CXItem* s : schemes)
            if (s->m_strName == name)
                return CXMap(static_cast<const CDBPrjQuery*>(s)->RightData());
        ADD_FAILURE() << "no scheme " << name.toStdString();
        return {};
    }
    // A timetable of the course with a line of the teacher, and a class record of it.
    static int AddTimetable(int teacher, int course, int begin, int end, int lineBgn = 0, int lineEnd = 0)
    {
        // Inserts the timetable first, then the teacher's line in it; line bounds of 0 leave the
        // line as wide as the timetable.
        EXPECT_TRUE(Exec(QStringLiteral("INSERT INTO TB_EDUSCH (CourseID, DateBgn, DateEnd) VALUES (%1,%2,%3)")
                             .arg(course)
                             .arg(begin)
                             .arg(end)));
        const int sch = static_cast<int>(QueryNumber(QStringLiteral("SELECT MAX(ID) FROM TB_EDUSCH")));
        EXPECT_TRUE(Exec(QStringLiteral("INSERT INTO TB_EDUSCH_TEACHER (EduSchID, TeacherID, EduBgn, EduEnd) VALUES "
                                        "(%1,%2,%3,%4)")
                             .arg(sch)
                             .arg(teacher)
                             .arg(lineBgn)
                             .arg(lineEnd)));
        return sch;
    }
    // Adds a class record and then the teacher's line in it, linked through a subquery on the
    // newest record id. An sch of 0 records a lesson outside any timetable.
    static void AddLesson(int teacher, int sch, int course, int day, int attence, int lessonType = 0)
    {
        EXPECT_TRUE(Exec(QStringLiteral("INSERT INTO TB_EDURCD (EduSchID, CourseID, ClassDate) VALUES (%1,%2,%3)")
                             .arg(sch)
                             .arg(course)
                             .arg(day)));
        EXPECT_TRUE(Exec(QStringLiteral("INSERT INTO TB_EDURCD_TEACHER (EduRcdID, TeacherID, Attence, LessonType) "
                                        "VALUES ((SELECT MAX(ID) FROM TB_EDURCD),%1,%2,%3)")
                             .arg(teacher)
                             .arg(attence)
                             .arg(lessonType)));
    }
};

// Who may log in: the query the login reads its users with, and the check of one teacher.
TEST_F(TeacherModule, LoginUsersAreEmployedOperatorsAndAdministrators)
{
    // Without text, LoginQuery lists every user the login may find, and the names come back
    // comma-joined.
    EXPECT_EQ(QueryNames(MDU_TEACHER, CModuleTeacher::LoginQuery()), QStringLiteral("刘芳,孙丽,郑强"));
    struct Case
    {
        const char* text;
        const char* found;
    } cases[] = {
        {"13700137000", "刘芳"},
        {"13600136000", "孙丽"},
        {"郑强", "郑强"}, // rehired
        {"吴敏", ""},     // left
        {"周杰", ""},     // ordinary user
        {"O'Brien", ""},  // bound, never SQL
    };
    // With text, one user is looked up by phone number or name. The apostrophe case must neither
    // break the query nor match anyone.
    for (const Case& c : cases)
        EXPECT_EQ(QueryNames(MDU_TEACHER, CModuleTeacher::LoginQuery(QString::fromUtf8(c.text))),
                  QString::fromUtf8(c.found))
            << c.text;

    // CanLogIn on each fixture teacher must give the same answer as the query: t1, t2 and t5 may
    // log in, t3 and t4 may not.
    const int ids[] = {m_school.t1, m_school.t2, m_school.t3, m_school.t4, m_school.t5};
    const bool may[] = {true, true, false, false, true};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(CModuleTeacher::CanLogIn(*ReadOne<CDBTeacher>(ids[i])), may[i]) << "T" << i + 1;
}

// The logins a turn of the day ends are those of people the login no longer finds, and the
// desk's own check of one teacher agrees: an end by today bars the login, a later end not yet,
// today and two days later. A student's is judged by her 登录 alone.
TEST_F(TeacherModule, TheDaysTurnEndsTheLoginsOfThoseWhoMayNoLongerLogIn)
{
    const int today = DayNo(2026, 3, 18);
    const int hired = DayNo(2025, 9, 1);
    const struct
    {
        const char* what;
        int enabled;
        std::vector<std::pair<int, int>> jobs;
        bool mayToday, mayInTwoDays;
    } cases[] = {
        {"open", 1, {{hired, 0}}, true, true},
        {"ended yesterday", 1, {{hired, today - 1}}, false, false},
        {"ends today", 1, {{hired, today}}, false, false},
        {"ends tomorrow", 1, {{hired, today + 1}}, true, false},
        {"ends in three days", 1, {{hired, today + 3}}, true, true},
        {"login barred", 0, {{hired, 0}}, false, false},
        {"no employment line", 1, {}, false, false},
        {"rehired after leaving", 1, {{DayNo(2020, 9, 1), DayNo(2022, 6, 30)}, {hired, 0}}, true, true},
        {"the latest end counts", 1, {{DayNo(2020, 9, 1), today + 1}, {hired, today - 1}}, true, false},
    };
    // A login still counts as open while its SessionEnd is 0.
    const auto open = [](int mduId, int id) {
        return QueryNumber(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=%1 AND UserMduID=%2 AND "
                                          "UserID=%3 AND SessionEnd=0")
                               .arg(int(OPER_LOGIN))
                               .arg(mduId)
                               .arg(id)) > 0;
    };
    // Opens a session for one user; the session text joins module and id, so each row is distinct.
    const auto logIn = [](int mduId, int id) {
        EXPECT_TRUE(Exec(QStringLiteral("INSERT INTO TB_OPERLOG (TypeID, UserMduID, UserID, UserSession, SessionEnd) "
                                        "VALUES (%1,%2,%3,'%4',0)")
                             .arg(int(OPER_LOGIN))
                             .arg(mduId)
                             .arg(id)
                             .arg(QStringLiteral("s%1_%2").arg(mduId).arg(id))));
    };
    std::vector<int> ids;
    for (const auto& c : cases) {
        // The teacher is added with no jobs, and each case's exact employment lines are inserted
        // after it. The insert of IsEnabled then sets the login flag.
        ids.push_back(AddTeacher(QString::fromUtf8(c.what), ROLE_OPERATOR, {}));
        for (const auto& [begin, end] : c.jobs)
            EXPECT_TRUE(Exec(QStringLiteral("INSERT INTO TB_TEACHER_RESUME (TeacherID, Stage, DateBgn, DateEnd) "
                                            "VALUES (%1,7,%2,%3)")
                                 .arg(ids.back())
                                 .arg(begin)
                                 .arg(end)));
        EXPECT_TRUE(
            Exec(QStringLiteral("UPDATE TB_TEACHER SET IsEnabled=%1 WHERE ID=%2").arg(c.enabled).arg(ids.back())));
    }
    // For each day the login rows are cleared and one session per teacher is opened before
    // EndBarredLogins runs. Both the open session and CanLogIn are then checked against the
    // expected answer. For example, a job ending today + 1 keeps its login today but loses it two
    // days later.
    for (const int day : {today, today + 2}) {
        XClock::SetFixed(XDateTime(static_cast<double>(day)));
        ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM TB_OPERLOG WHERE TypeID=%1").arg(int(OPER_LOGIN))));
        for (const int id : ids)
            logIn(MDU_TEACHER, id);
        ASSERT_TRUE(EndBarredLogins());
        for (size_t i = 0; i < ids.size(); ++i) {
            const bool may = day == today ? cases[i].mayToday : cases[i].mayInTwoDays;
            EXPECT_EQ(open(MDU_TEACHER, ids[i]), may) << cases[i].what << " on day " << day - today;
            EXPECT_EQ(CModuleTeacher::CanLogIn(*ReadOne<CDBTeacher>(ids[i])), may)
                << cases[i].what << " on day " << day - today;
        }
    }

    // The student's login depends only on IsEnabled: with 1 the session stays open, with 0 it is
    // ended.
    for (const int enabled : {1, 0}) {
        ASSERT_TRUE(
            Exec(QStringLiteral("UPDATE TB_STUDENT SET IsEnabled=%1 WHERE ID=%2").arg(enabled).arg(m_school.s3)));
        logIn(MDU_STUDENT, m_school.s3);
        ASSERT_TRUE(EndBarredLogins());
        EXPECT_EQ(open(MDU_STUDENT, m_school.s3), enabled == 1);
    }
}

// What each login user may open: the administrator everything a module has, the operator
// only what RightData grants.
TEST_F(TeacherModule, RightsOfTheLoginUsers)
{
    const auto admin = ReadOne<CDBTeacher>(m_school.t1);
    const auto oper = ReadOne<CDBTeacher>(m_school.t2);
    QStringList granted;
    for (const XModuleRow& row : ModuleRows()) {
        const int id = row.mduId;
        const CStandInModule module(id);
        EXPECT_TRUE(admin->RightRole() == ROLE_ADMIN && module.HasRight(*admin, module.m_nCaps)) << id;
        if (module.HasRight(*oper, RIGHT_QRY))
            granted << QString::number(id);
    }
    EXPECT_EQ(granted.join(u','), QStringLiteral("331,334"));
    // The operator may both query and add receipts, but may not add class records.
    EXPECT_TRUE(CStandInModule(MDU_RECEIPT).HasRight(*oper, RIGHT_QRY | RIGHT_ADD));
    EXPECT_FALSE(CStandInModule(MDU_EDURCD).HasRight(*oper, RIGHT_ADD));
}

// The standard that applies on a day, cut by the next one and by the end of employment; a
// rehired teacher's old closed line does not end the newest standard.
TEST_F(TeacherModule, PayStandardValidityAsRead)
{
    // t3's first pay standard ends 2026-06-30, the day before the second begins, and the second
    // stays open. GetPayOn returns the standard covering a day, or nullptr before the first one
    // starts.
    const auto t3 = ReadOne<CDBTeacher>(m_school.t3);
    ASSERT_EQ(t3->m_pays.GetSize(), 2);
    EXPECT_EQ(static_cast<int>(t3->m_pays[0]->m_validity.m_end.Day()), DayNo(2026, 6, 30));
    EXPECT_EQ(t3->m_pays[1]->m_validity.m_end.Day(), 0);
    EXPECT_EQ(t3->GetPayOn(XDateTime(2026, 3, 18))->m_fMonthlyPay, 3000);
    EXPECT_EQ(t3->GetPayOn(XDateTime(2026, 7, 1))->m_fMonthlyPay, 3500);
    EXPECT_EQ(t3->GetPayOn(XDateTime(2025, 12, 31)), nullptr);

    // Adds a standard with a monthly pay of 1 from the given day; only its validity is checked.
    const auto pay = [](int teacher, int begin) {
        EXPECT_TRUE(Exec(QStringLiteral("INSERT INTO TB_TEACHER_PAY (TeacherID, DateBgn, MonthlyPay) VALUES (%1,%2,1)")
                             .arg(teacher)
                             .arg(begin)));
    };
    pay(m_school.t4, DayNo(2024, 1, 1));
    pay(m_school.t5, DayNo(2021, 1, 1));
    // Every resume line of t3 now ends on 2026-08-31, so the newest standard must end with the
    // job.
    EXPECT_TRUE(Exec(QStringLiteral("UPDATE TB_TEACHER_RESUME SET DateEnd=%1 WHERE TeacherID=%2")
                         .arg(DayNo(2026, 8, 31))
                         .arg(m_school.t3)));
    struct Case
    {
        int teacher;
        int validEnd;
    } cases[] = {
        {m_school.t4, DayNo(2025, 12, 31)}, // left
        {m_school.t5, 0},                   // rehired: open again
        {m_school.t3, DayNo(2026, 8, 31)},  // leaving: the latest standard ends with the job
    };
    // Only the newest standard is checked; its validity end depends on the teacher's employment
    // lines.
    for (const Case& c : cases) {
        const auto t = ReadOne<CDBTeacher>(c.teacher);
        ASSERT_FALSE(t->m_pays.IsEmpty());
        EXPECT_EQ(static_cast<int>(t->m_pays[t->m_pays.GetSize() - 1]->m_validity.m_end.Day()), c.validEnd)
            << t->m_strName.toStdString();
    }
}

TEST_F(TeacherModule, EmploymentSchemesOfTheYear)
{
    // The new teachers cover a job within two years, a start on the last day of this year, a start
    // next year, a job that ended last year and a job ending 2026-03-19.
    const int joinedLeft = AddTeacher(QStringLiteral("甲"), 0, {{DayNo(2025, 5, 1), DayNo(2026, 2, 28)}});
    const int lateJoiner = AddTeacher(QStringLiteral("乙"), 0, {{DayNo(2026, 12, 31), 0}});
    AddTeacher(QStringLiteral("丙"), 0, {{DayNo(2027, 1, 1), 0}});
    AddTeacher(QStringLiteral("丁"), 0, {{DayNo(2024, 1, 1), DayNo(2025, 12, 31)}});
    const int tomorrow = AddTeacher(QStringLiteral("戊"), 0, {{DayNo(2024, 1, 1), DayNo(2026, 3, 19)}});
    Q_UNUSED(joinedLeft);
    Q_UNUSED(lateJoiner);
    Q_UNUSED(tomorrow);
    CModule& m = Module();
    struct Case
    {
        const char* scheme;
        const char* names;
    } cases[] = {
        {"今年在职", "乙,刘芳,周杰,孙丽,戊,甲,郑强"}, {"去年在职", "丁,刘芳,吴敏,周杰,孙丽,戊,甲,郑强"},
        {"在职", "丙,乙,刘芳,周杰,孙丽,戊,郑强"},     {"离职", "丁,吴敏,甲"},
        {"操作员或管理员", "刘芳,孙丽,郑强"},
    };
    // 丙 starts in 2027, so it is listed under 在职 but not under 今年在职. 甲 left in February, so it
    // counts as employed this year and also appears under 离职.
    for (const Case& c : cases)
        EXPECT_EQ(QueryNames(MDU_TEACHER, Scheme(m, QString::fromUtf8(c.scheme))), QString::fromUtf8(c.names))
            << c.scheme;
    // leave date from .. to: never the still employed
    CXMap both;
    both.SetDate(QKEY_END_FROM, XDateTime(2020, 1, 1));
    both.SetDate(QKEY_END_TO, XDateTime(2030, 1, 1));
    EXPECT_EQ(QueryNames(MDU_TEACHER, both), QStringLiteral("丁,吴敏,戊,甲"));
}

TEST_F(TeacherModule, EducationConditionsAndListKeys)
{
    const int nextYear = DayNo(2027, 6, 30);
    // 高本's highest education stage is 4, so a search for 1 does not find it even though it has a
    // stage 1 line.
    AddTeacher(QStringLiteral("高本"), 0, {{DayNo(2024, 1, 1), 0}}, {{1, DayNo(2018, 6, 30)}, {4, DayNo(2022, 6, 30)}});
    AddTeacher(QStringLiteral("在读"), 0, {{DayNo(2024, 1, 1), 0}}, {{5, nextYear}});
    AddTeacher(QStringLiteral("无期"), 0, {{DayNo(2024, 1, 1), 0}}, {{5, 0}});
    struct Case
    {
        int key;
        const char* value;
        const char* names;
    } cases[] = {
        {1201, "4", "高本"},                    // the highest education stage
        {1201, "1", ""},                        //
        {1201, "7", ""},                        // 全职 is no education stage
        {1201, "5|4", "在读,无期,高本"},        // either separator
        {1070, "1", "在读"},                    // still studying: an end after today
        {1160, "1) OR (1=1", "吴敏,孙丽,郑强"}, // only the integers reach the SQL
    };
    // Each case sets a single key as text and compares the names the teacher module returns.
    for (const Case& c : cases) {
        CXMap query;
        query.SetText(c.key, QString::fromUtf8(c.value));
        EXPECT_EQ(QueryNames(MDU_TEACHER, query), QString::fromUtf8(c.names)) << c.key << " " << c.value;
    }
}

// The statistics of one teacher as read: timetable lines, class-record lines and the
// courses taught; an attendance without a consumed lesson still refuses the delete.
TEST_F(TeacherModule, TimetableAndClassRecordFigures)
{
    const int t3 = m_school.t3;
    // 2026-03-04 .. open, weekly: 03-04, 03-11, 03-18 -> 3 lessons so far
    const int sch = AddTimetable(t3, m_school.piano, DayNo(2026, 3, 4), 0);
    // ended 2026-01-31: not current
    AddTimetable(t3, m_school.art, DayNo(2026, 1, 7), DayNo(2026, 1, 31));
    // Attendance 2 and the late 3 both count in, while the leave 1 does not, which gives 2 of 3
    // lines counted.
    AddLesson(t3, sch, m_school.piano, DayNo(2026, 3, 4), 2);
    AddLesson(t3, sch, m_school.piano, DayNo(2026, 3, 11), 1); // leave
    AddLesson(t3, 0, m_school.english, DayNo(2026, 3, 12), 3); // a temporary lesson, late
    const auto t = ReadOne<CDBTeacher>(t3);
    // Both timetables are counted, but only the open one is current.
    EXPECT_EQ(t->m_nSchAll, 2);
    EXPECT_EQ(t->m_nSchCur, 1);
    // piano 3 + art (01-07 .. 01-31: 24 days / 7 + 1 = 4)
    EXPECT_EQ(t->m_nSchRcd, 7);
    // A day of 0 is expected here because the piano timetable has no end date.
    EXPECT_EQ(t->m_dtSchEnd.Day(), 0);
    EXPECT_EQ(t->m_nRcdTimes, 3);
    EXPECT_EQ(t->m_nRcdCountIn, 2);
    EXPECT_EQ(t->m_nRcdLeave, 1);
    // 7 planned + 1 unplanned - 3 held
    EXPECT_EQ(t->m_nRcdUncert, 5);
    // The courses taught come from both timetables and the lesson outside any timetable, so piano,
    // art and english are compared as sorted id lists.
    QStringList courses;
    for (const CXItem* c : t->m_courses)
        courses << QString::number(c->m_nID);
    courses.sort();
    QStringList expected = {QString::number(m_school.piano), QString::number(m_school.art),
                            QString::number(m_school.english)};
    expected.sort();
    EXPECT_EQ(courses, expected);
    CXMap byCourse;
    byCourse.SetText(MDU_COURSE, QString::number(m_school.english));
    // Only t3 has a lesson in english, so searching by that course finds that one teacher alone.
    EXPECT_EQ(QueryNames(MDU_TEACHER, byCourse), QStringLiteral("周杰"));

    // only a leave line, nothing consumed
    AddLesson(m_school.t4, 0, m_school.piano, DayNo(2025, 3, 1), 1);
    EXPECT_EQ(ReadOne<CDBTeacher>(m_school.t4)->GetDeleteError(nullptr), QStringLiteral("已有关联的课堂记录。"));
}

TEST_F(TeacherModule, RelatedWagesAndOperations)
{
    CModule& m = Module();
    CXArray one(nullptr, true);
    CXMap ids;
    ids.SetText(QKEY_IDS, QString::number(m_school.t3));
    // Reads t3 alone by id into a list, so the relation is built for one selected teacher.
    ASSERT_TRUE(m.QueryItems(one, ids, true, true));
    CXMap query;
    // Returns -1 while no wages module is registered.
    EXPECT_EQ(m.MakeRelateQuery(one, ID_REL_WAGES, query, FixtureUser()), -1); // no wages module here
    CStandInModule wages(MDU_WAGES);
    RegisterModule(&wages);
    EXPECT_EQ(m.MakeRelateQuery(one, ID_REL_WAGES, query, FixtureUser()), 1);
    EXPECT_EQ(query.GetText(QKEY_DATE_FROM), QStringLiteral("2026-01-01"));
    EXPECT_EQ(query.GetText(QKEY_DATE_TO), QStringLiteral("2026-12-31"));
    CXArray other(nullptr, true);
    ids.SetText(QKEY_IDS, QString::number(m_school.t1));
    ASSERT_TRUE(m.QueryItems(other, ids, true, true));
    CXMap none;
    // For t1 the call returns 0 and fills nothing into the query.
    EXPECT_EQ(m.MakeRelateQuery(other, ID_REL_WAGES, none, FixtureUser()), 0);
    UnregisterModule(&wages);
}

} // namespace
