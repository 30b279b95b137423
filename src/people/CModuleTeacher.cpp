/*
 * Runs the teacher module: its query options and quick schemes, SQL conditions over teachers'
 * resume lines, courses, roles and logins, relation checks and dates, and the login helpers.
 * Employment comes from resume lines with an empty unit and a stage of 7 or more, grouped per
 * teacher: the first hire is the smallest start, and the end is kEmploymentEnd. ReadQuery appends
 * the generic conditions, then the teacher conditions, then the login conditions on one session,
 * and stops at the first failure. LoginQuery builds the map that ReadLoginUsers reads, and
 * CanLogIn checks a teacher read that way.
 */
#include "CModuleTeacher.h"

#include "CXDBSession.h"
#include "CodePages.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "FormatString.h"
#include "LoginGrant.h"
#include "PersonLookups.h"
#include "QueryKeys.h"
#include "ResourceIds.h"
#include "Resources.h"
#include "SqlPrepare.h"
#include "WebLogins.h"

#include <algorithm>
#include <cmath>

namespace {

// Floors before the cast, so the time fraction of a date is dropped.
int DayOf(const XDateTime& date) { return static_cast<int>(std::floor(date.Day())); }

// The latest end of a teacher's employment lines here, an open line (0) counting as the
// largest: without folding, a rehired teacher's old closed line would end the new one.
const char16_t* const kEmploymentEnd = u"MAX(CASE WHEN DateEnd=0 THEN 999999 ELSE DateEnd END)";

} // namespace

QString CModuleTeacher::TeacherCourseSql()
{
    // The course condition nests the prepared text as a derived table with TeacherID and CourseID
    // columns.
    return PrepareSql(LoadResourceText(IDR_SQL_TEACHER_COURSE, RT_SQL, CP_UTF8));
}

CModuleTeacher::CModuleTeacher()
{
    const XDateTime today = XDateTime::Today();
    // 20 years of 365.24 days before today, the month the birthday options start at.
    const XDateTime twentyYearsAgo(today.Day() - 20 * 365.24);
    const auto add = [this](auto&&... args) { m_options.push_back(std::make_unique<CXQueryOption>(args...)); };
    add(QUERY_FIND, ID_FIND_WHAT);
    add(QUERY_OPTION, IDC_MALE, 0, QStringLiteral("性别"), QStringLiteral("男|女"));
    add(QUERY_MONTH, QKEY_BIRTHDAY_FROM, 0, QStringLiteral("生日≥"), QString(), QString(), twentyYearsAgo);
    add(QUERY_MONTH, QKEY_BIRTHDAY_TO, 0, QStringLiteral("生日≤"), QString(), QString(), twentyYearsAgo);
    add(QUERY_MONTH, QKEY_DATE_FROM, 0, QStringLiteral("入职日期≥"), QString(), QString(), today);
    add(QUERY_MONTH, QKEY_DATE_TO, 0, QStringLiteral("入职日期≤"), QString(), QString(), today);
    add(QUERY_MONTH, QKEY_END_FROM, 0, QStringLiteral("离职日期≥"), QString(), QString(), today);
    add(QUERY_MONTH, QKEY_END_TO, 0, QStringLiteral("离职日期≤"), QString(), QString(), today);
    // Role indices go straight into RightRole; the quick scheme "1,2" picks 操作员 and 管理员.
    add(QUERY_OPTION, IDC_ROLE_USER, 0, QStringLiteral("角色"), QStringLiteral("普通用户|操作员|管理员"));
    add(QUERY_OPTION, IDC_LOGIN, 0, QStringLiteral("登录"), QStringLiteral("禁止登录|允许登录"));
    add(QUERY_OPTION, QKEY_WECHAT_BOUND, 0, QStringLiteral("微信"), QStringLiteral("未绑定|已绑定"));
    add(QUERY_OPTION, QKEY_TEACHER_TYPE, 0, QStringLiteral("类型"), QStringLiteral("社会人才|在校学生"));
    add(QUERY_OPTION, QKEY_STAGE, 0, QStringLiteral("阶段"), TeacherStageOptions());
    add(QUERY_ITEM, MDU_COURSE);
    // The hidden login keys; LoginQuery fills IDC_TITLE.
    add(QUERY_HIDE, IDC_TITLE);
    add(QUERY_HIDE, QKEY_PHONE_ACCOUNT);
}

void CModuleTeacher::AddQuickQueries(CXArray& schemes)
{
    const XDateTime today = XDateTime::Today();
    const XDateTime tomorrow(DayOf(today) + 1);
    // Employed in year Y means first hired on or before 31 December of Y, and either still open or
    // ended on or after 1 January of Y. yearsAgo=1 checks last year.
    const auto employedIn = [&](int yearsAgo, const char* name, const char* memo, bool separator) {
        CXMap query;
        query.SetDate(QKEY_DATE_TO, XDateTime(today.Year() - yearsAgo, 12, 31));
        query.SetDate(QKEY_END_FROM, XDateTime(today.Year() - yearsAgo, 1, 1));
        AddQueryScheme(schemes, query, 0, QString::fromUtf8(name), QString::fromUtf8(memo), separator);
    };
    CXMap query;
    // An open employment line, or one ending after today, counts as employed.
    query.SetDate(QKEY_END_FROM, tomorrow);
    AddQueryScheme(schemes, query, 0, QStringLiteral("在职"), QStringLiteral("未离职或离职日期在今天之后的教师"),
                   false);
    query.SetDate(QKEY_END_TO, today);
    AddQueryScheme(schemes, query, 0, QStringLiteral("离职"), QStringLiteral("离职日期在今天及之前的教师"), false);
    employedIn(0, "今年在职", "今年在职的教师", false);
    employedIn(1, "去年在职", "去年在职的教师", false);
    employedIn(2, "前年在职", "前年在职的教师", true);
    query.SetDate(QKEY_END_FROM, tomorrow);
    query.SetText(IDC_ROLE_USER, QStringLiteral("1,2"));
    AddQueryScheme(schemes, query, 0, QStringLiteral("操作员或管理员"), QStringLiteral("在职操作员或管理员"), true);
    AddQueryScheme(schemes, query, 0, QStringLiteral("全部"), QStringLiteral("全部"), false);
}

void CModuleTeacher::AddTeacherConditions(QStringList& conditions, const CXMap& query)
{
    // An empty result from IntListText gives 1=0, so the key finds nothing.
    const auto list = [&](int key, const char16_t* format) {
        const QString ints = IntListText(query.GetText(key));
        conditions << (ints.isEmpty() ? QStringLiteral("1=0") : FormatString(format, ints));
    };
    if (query.Has(IDC_MALE))
        conditions << FormatString(u"Sex=%d", query.GetInt(IDC_MALE));
    if (query.Has(QKEY_BIRTHDAY_FROM))
        conditions << FormatString(u"Birthday>=%d", FirstOfMonth(query.GetDate(QKEY_BIRTHDAY_FROM)));
    if (query.Has(QKEY_BIRTHDAY_TO))
        conditions << FormatString(u"Birthday<=%d", LastOfMonth(query.GetDate(QKEY_BIRTHDAY_TO)));

    // The employment bounds go into HAVING over each teacher's grouped lines. The join wraps each
    // in parentheses, so the OR of the end bound keeps its meaning beside the ANDs.
    QStringList having;
    if (query.Has(QKEY_DATE_FROM))
        having << FormatString(u"MIN(DateBgn)>=%d", DayOf(query.GetDate(QKEY_DATE_FROM)));
    if (query.Has(QKEY_DATE_TO))
        having << FormatString(u"MIN(DateBgn)<=%d", DayOf(query.GetDate(QKEY_DATE_TO)));
    if (query.Has(QKEY_END_FROM))
        having << FormatString(u"%s=999999 OR %s>=%d", kEmploymentEnd, kEmploymentEnd,
                               DayOf(query.GetDate(QKEY_END_FROM)));
    // 999999 marks an open line, so a teacher still employed never counts as having left.
    if (query.Has(QKEY_END_TO))
        having << FormatString(u"%s<>999999 AND %s<=%d", kEmploymentEnd, kEmploymentEnd,
                               DayOf(query.GetDate(QKEY_END_TO)));
    if (!having.isEmpty())
        conditions << FormatString(u"ID IN(SELECT TeacherID FROM TB_TEACHER_RESUME WHERE LEN(Unit)=0 AND Stage>=7 "
                                   u"GROUP BY TeacherID HAVING (%s))",
                                   having.join(QStringLiteral(") AND (")));

    // 在校学生 (index 1) means a resume line of stage 6 or lower that ends after today; index 0 takes
    // the teachers without one. The CAST drops the day fraction before comparing.
    if (query.Has(QKEY_TEACHER_TYPE))
        conditions << FormatString(u"ID %s (SELECT DISTINCT TeacherID FROM TB_TEACHER_RESUME WHERE Stage<=6 AND "
                                   u"CAST(DateEnd AS INTEGER)>%d)",
                                   QString::fromUtf8(query.GetInt(QKEY_TEACHER_TYPE) ? "IN" : "NOT IN"),
                                   DayOf(XDateTime::Today()));
    // Each teacher's highest such stage must be among the chosen ones.
    if (query.Has(QKEY_STAGE))
        list(QKEY_STAGE, u"ID IN (SELECT DISTINCT TeacherID FROM TB_TEACHER_RESUME WHERE Stage<=6 GROUP BY TeacherID "
                         u"HAVING MAX(Stage) IN (%s))");
    if (query.Has(MDU_COURSE)) {
        const QString courses = IntListText(query.GetIdList(MDU_COURSE));
        conditions << (courses.isEmpty() ? QStringLiteral("1=0")
                                         : FormatString(u"ID IN (SELECT DISTINCT TeacherID FROM (%s) WHERE CourseID "
                                                        u"IN (%s))",
                                                        TeacherCourseSql(), courses));
    }
    if (query.Has(IDC_ROLE_USER))
        list(IDC_ROLE_USER, u"RightRole IN (%s)");
    if (query.Has(IDC_LOGIN))
        conditions << FormatString(u"IsEnabled=%d", query.GetInt(IDC_LOGIN));
    if (query.Has(QKEY_WECHAT_BOUND))
        conditions << FormatString(u"ID %s (SELECT DISTINCT UserID FROM TB_OPERLOG WHERE TypeID='OPER_LOGIN' AND "
                                   u"UserMduID='MDU_TEACHER' AND JLEFT(UserSession,3)='wx_')",
                                   QString::fromUtf8(query.GetInt(QKEY_WECHAT_BOUND) ? "IN" : "NOT IN"));
}

bool CModuleTeacher::ReadQuery(CXArray& items, CXMap query, bool bNoImages, bool bExpectOne, XPageRead* page)
{
    QStringList conditions;
    BuildQueryConditions(conditions, query);
    AddTeacherConditions(conditions, query);
    CXDBSession session;
    session.Connect();
    // The lookups need the connected session; a false ends the read before any item is read.
    if (!AddPersonLoginConditions(session, conditions, query, MDU_TEACHER, QStringLiteral("TB_TEACHER"),
                                  QStringLiteral("读取教师")))
        return false;
    if (!ReadItems(session, items, conditions, bNoImages, bExpectOne, nullptr, query.GetText(ID_FIND_WHAT), page))
        return false;
    return ReadLinkTitles(session, items, page);
}

int CModuleTeacher::HasRelated(const CDBTeacher& teacher, int command) const
{
    // Any other command gives -1, which makes CModulePersonT return 0 without a query; the
    // operation log is handled there before this is asked.
    switch (command) {
    case ID_REL_EDURCD:
        return teacher.m_nRcdCountIn > 0 ? 1 : 0;
    case ID_REL_EDUSCH:
        return teacher.m_nSchAll != 0 ? 1 : 0;
    case ID_REL_WAGES:
        return teacher.m_pays.IsEmpty() ? 0 : 1;
    default:
        return -1;
    }
}

void CModuleTeacher::AddRelateDates(int command, CXMap& query) const
{
    // Only the wages query starts with dates: the whole current calendar year.
    if (command != ID_REL_WAGES)
        return;
    const int year = XDateTime::Today().Year();
    query.SetDate(QKEY_DATE_FROM, XDateTime(year, 1, 1));
    query.SetDate(QKEY_DATE_TO, XDateTime(year, 12, 31));
}

QString CModuleTeacher::GetItemTitleSql() const
{
    // The petname tells apart people who share a name. Asked per row through the name index:
    // counting every name of the school first cost as much as the rows' own reading.
    return QStringLiteral("SELECT T.ID, CASE WHEN T.Petname<>'' AND EXISTS (SELECT 1 FROM TB_TEACHER AS D "
                          "WHERE D.RealName=T.RealName AND D.ID<>T.ID) THEN T.RealName||' ('||T.Petname||')' "
                          "ELSE T.RealName END AS ItemTitle FROM TB_TEACHER AS T");
}

CXMap CModuleTeacher::LoginQuery(const QString& userText, bool phoneOnly)
{
    CXMap query;
    // phoneOnly asks for ordinary users alone; otherwise the query asks for operators and
    // administrators.
    query.SetText(IDC_ROLE_USER, phoneOnly ? QString::number(ROLE_USER)
                                           : QStringLiteral("%1,%2").arg(ROLE_OPERATOR).arg(ROLE_ADMIN));
    AddLoginAdmissionKeys(query);
    // With empty text no IDC_TITLE is set, so only the role and admission keys filter.
    if (!userText.isEmpty())
        query.SetPlainText(IDC_TITLE, userText);
    return query;
}

bool CModuleTeacher::ReadLoginUsers(CXArray& users, const QString& userText, bool phoneOnly)
{
    return QueryItems(users, LoginQuery(userText, phoneOnly), true, false);
}

// Both checks must hold, and MayLogIn is not asked when GrantsRights fails.
bool CModuleTeacher::CanLogIn(const CDBTeacher& teacher) { return GrantsRights(teacher) && MayLogIn(teacher); }
