/*
 * Runs the student module: its query options and quick schemes, the translation of a query map
 * into SQL over students and their course lines, reading through the login lookups, relation
 * checks, and the names put into paged reads. ReadQuery appends the generic conditions, then
 * AddStudentConditions, then the login conditions on the same session, and stops at the first
 * failure. Status and course filters go through the course-line SQL loaded from a resource, so a
 * student matches through any one of its lines. Relation queries come from CModulePersonT, which
 * asks HasRelated for each student.
 */
#include "CModuleStudent.h"

#include "CXAccessor.h"
#include "CodePages.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "OperLog.h"
#include "PersonLookups.h"
#include "CXDBSession.h"
#include "FormatString.h"
#include "IdentityChecks.h"
#include "QueryKeys.h"
#include "ResourceIds.h"
#include "Resources.h"
#include "TextUtils.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps only the integers SplitInts finds and joins them back, so text with none gives an empty
// string, which the callers turn into 1=0.
QString IntList(const QString& text)
{
    QList<int> ids;
    SplitInts(text, ids);
    return JoinInts(ids);
}

// December rolls over to 1 January of the next year; the result is that first day's day number.
int FirstOfNextMonth(const XDateTime& date)
{
    return date.Month() == 12 ? static_cast<int>(XDateTime(date.Year() + 1, 1, 1).Day())
                              : static_cast<int>(XDateTime(date.Year(), date.Month() + 1, 1).Day());
}

} // namespace

QString CModuleStudent::CourseLineSql()
{
    // AddStudentConditions nests the prepared text as a derived table and reads StudentID,
    // CourseID and ItemStatus from it.
    return PrepareSql(LoadResourceText(IDR_SQL_STUDENT_STATUS, RT_SQL, CP_UTF8));
}

CModuleStudent::CModuleStudent()
{
    const XDateTime today = XDateTime::Today();
    const auto add = [this](auto&&... args) { m_options.push_back(std::make_unique<CXQueryOption>(args...)); };
    add(QUERY_FIND, ID_FIND_WHAT);
    add(QUERY_MONTH, QKEY_DATE_FROM, 0, QStringLiteral("最近活动≥"), QString(), QString(), today);
    add(QUERY_MONTH, QKEY_DATE_TO, 0, QStringLiteral("最近活动≤"), QString(), QString(), today);
    add(QUERY_OPTION, IDC_MALE, 0, QStringLiteral("性别"), QStringLiteral("男|女"));
    add(QUERY_MONTH, QKEY_BIRTHDAY_FROM, 0, QStringLiteral("生日≥"), QString(), QString(),
        XDateTime(today.Day() - 6574.32));
    add(QUERY_MONTH, QKEY_BIRTHDAY_TO, 0, QStringLiteral("生日≤"), QString(), QString(),
        XDateTime(today.Day() - 1095.72));
    add(QUERY_OPTION, QKEY_STAGE, 0, QStringLiteral("年级"), StudentGradeOptions());
    add(QUERY_OPTION, IDC_LOGIN, 0, QStringLiteral("登录"), QStringLiteral("禁止登录|允许登录"));
    add(QUERY_OPTION, QKEY_WECHAT_BOUND, 0, QStringLiteral("微信"), QStringLiteral("未绑定|已绑定"));
    // Indices 0 to 6 are ItemStatus values of course lines. Index 7 (登记) stands for students with
    // no course line and gets its own branch in AddStudentConditions.
    add(QUERY_OPTION, IDC_CHOICE_0, 0, QStringLiteral("状态"),
        QStringLiteral("试听|停课|超期|上课|超课|结课|退费|登记"));
    add(QUERY_ITEM, MDU_COURSE);
    // The hidden keys carry the login lookups, which AddLoginConditions turns into ID conditions.
    add(QUERY_HIDE, IDC_TITLE);
    add(QUERY_HIDE, QKEY_PHONE_ACCOUNT);
}

void CModuleStudent::AddQuickQueries(CXArray& schemes)
{
    // Each scheme starts from its own empty map, so no key carries over. A scheme with a key and
    // no value gets this date, 365 days before today.
    const XDateTime yearAgo(XDateTime::Today().Day() - 365);
    struct Scheme
    {
        const char* name;
        const char* memo;
        int key;
        const char* value; // null: the date a year ago
        bool separator;
    };
    // Example: 近一年无活动 sets QKEY_DATE_TO a year back, which AddStudentConditions turns into
    // LastActive before the first day of the month after that date.
    static const Scheme table[] = {
        {"近一年有活动", "最近一年的有任何活动记录的学员", QKEY_DATE_FROM, nullptr, false},
        {"近一年无活动", "最近一年的无任何活动记录的学员", QKEY_DATE_TO, nullptr, true},
        {"幼儿", "幼儿园或之前的学员", QKEY_STAGE, "0,1,2,3,4", false},
        {"小学生", "小学生学员", QKEY_STAGE, "5,6,7,8,9,10", false},
        {"中学生", "中学生学员", QKEY_STAGE, "11,12,13,14,15,16", false},
        {"大学生", "大学生学员", QKEY_STAGE, "17,18,19,20", false},
        {"社会人士", "已参加工作或退休的学员", QKEY_STAGE, "21", true},
        {"有未结课程", "有未结课（含停课、超期、上课、超课）课程的学员", IDC_CHOICE_0, "1,2,3,4", false},
        {"有已结课程", "有结课（含结课、退费）课程的学员", IDC_CHOICE_0, "5,6", false},
        {"有正常上课课程", "无超期、无超课正常上课的学员", IDC_CHOICE_0, "3", false},
        {"有试听课程", "有试听课程且未报名的学员", IDC_CHOICE_0, "0", false},
        {"有异常课程", "有异常状态（含停课、超期、超课、退费）课程的学员", IDC_CHOICE_0, "1,2,4,6", false},
        {"无记录", "未报名和未试听任何课程的学员", IDC_CHOICE_0, "7", true},
        {"全部", "全部", 0, nullptr, false},
    };
    for (const Scheme& s : table) {
        CXMap query;
        if (s.key && s.value)
            query.SetText(s.key, QString::fromUtf8(s.value));
        else if (s.key)
            query.SetDate(s.key, yearAgo);
        AddQueryScheme(schemes, query, 0, QString::fromUtf8(s.name), QString::fromUtf8(s.memo), s.separator);
    }
}

void CModuleStudent::AddStudentConditions(QStringList& conditions, const CXMap& query)
{
    // The lower bound moves back to the first of its month, so the option's month is taken whole.
    if (query.Has(QKEY_DATE_FROM))
        conditions << FormatString(u"LastActive>=%d", FirstOfMonth(query.GetDate(QKEY_DATE_FROM)));
    // the whole last month, whatever activity code the day's fraction carries
    if (query.Has(QKEY_DATE_TO))
        conditions << FormatString(u"LastActive<%d", FirstOfNextMonth(query.GetDate(QKEY_DATE_TO)));
    if (query.Has(IDC_MALE))
        conditions << FormatString(u"Sex=%d", query.GetInt(IDC_MALE));
    if (query.Has(QKEY_BIRTHDAY_FROM))
        conditions << FormatString(u"Birthday>=%d", FirstOfMonth(query.GetDate(QKEY_BIRTHDAY_FROM)));
    // FirstOfNextMonth minus one is the last day of the chosen month: a birthday bound of March
    // takes in the 31st.
    if (query.Has(QKEY_BIRTHDAY_TO))
        conditions << FormatString(u"Birthday<=%d", FirstOfNextMonth(query.GetDate(QKEY_BIRTHDAY_TO)) - 1);
    if (query.Has(QKEY_STAGE)) {
        const QString grades = IntList(query.GetText(QKEY_STAGE));
        conditions << (grades.isEmpty() ? QStringLiteral("1=0") : FormatString(u"CurGrade IN (%s)", grades));
    }
    if (query.Has(IDC_LOGIN))
        conditions << FormatString(u"IsEnabled=%d", query.GetInt(IDC_LOGIN));

    // Status and course conditions share one subquery, so both must hold on the same course line.
    // A student whose chosen status sits on one course does not match a chosen course held on a
    // different line.
    QStringList lineConditions;
    QString statuses, courses;
    bool registered = false;
    if (query.Has(IDC_CHOICE_0)) {
        QList<int> list;
        SplitInts(query.GetText(IDC_CHOICE_0), list);
        // 7 also stays in the IN list while it turns on the no-line branch below.
        registered = list.contains(7);
        statuses = JoinInts(list);
        lineConditions << (statuses.isEmpty() ? QStringLiteral("1=0") : FormatString(u"ItemStatus IN(%s)", statuses));
    }
    if (query.Has(MDU_COURSE)) {
        courses = IntList(query.GetIdList(MDU_COURSE));
        lineConditions << (courses.isEmpty() ? QStringLiteral("1=0") : FormatString(u"CourseID IN(%s)", courses));
    }
    QStringList either;
    if (!lineConditions.isEmpty())
        either << FormatString(u"ID IN (SELECT DISTINCT StudentID FROM (%s) WHERE(%s))", CourseLineSql(),
                               lineConditions.join(QStringLiteral(") AND (")));
    // Registered means no course line at all, or none among the chosen courses when a course list
    // is given. This branch is ORed with the line subquery, so "1,7" finds students with a
    // status-1 line or with no line.
    if (registered)
        either << FormatString(u"ID NOT IN (SELECT DISTINCT StudentID FROM (%s) %s)", CourseLineSql(),
                               courses.isEmpty() ? QString() : FormatString(u" WHERE CourseID IN(%s)", courses));
    if (!either.isEmpty())
        conditions << u'(' + either.join(QStringLiteral(") OR (")) + u')';

    // Index 1 (已绑定) keeps students with a logged login whose session starts with wx_; index 0
    // keeps the rest.
    if (query.Has(QKEY_WECHAT_BOUND))
        conditions << FormatString(u"ID %s (SELECT DISTINCT UserID FROM TB_OPERLOG WHERE TypeID='OPER_LOGIN' AND "
                                   u"UserMduID='MDU_STUDENT' AND JLEFT(UserSession,3)='wx_')",
                                   QString::fromUtf8(query.GetInt(QKEY_WECHAT_BOUND) ? "IN" : "NOT IN"));
}

bool CModuleStudent::AddLoginConditions(CXDBSession& session, QStringList& conditions, const CXMap& query)
{
    return AddPersonLoginConditions(session, conditions, query, MDU_STUDENT, QStringLiteral("TB_STUDENT"),
                                    QStringLiteral("读取学员"));
}

bool CModuleStudent::ReadQuery(CXArray& items, CXMap query, bool bNoImages, bool bExpectOne, XPageRead* page)
{
    QStringList conditions;
    BuildQueryConditions(conditions, query);
    AddStudentConditions(conditions, query);
    CXDBSession session;
    session.Connect();
    // The lookups need the connected session, hence this order. A false ends the read before any
    // item is read.
    if (!AddLoginConditions(session, conditions, query))
        return false;
    if (!ReadItems(session, items, conditions, bNoImages, bExpectOne, nullptr, query.GetText(ID_FIND_WHAT), page))
        return false;
    return ReadLinkTitles(session, items, page);
}

int CModuleStudent::HasRelated(const CDBStudent& student, int command) const
{
    // Each relation looks at the sum of one figure over the student's course lines. Any other
    // command gives -1, which makes CModulePersonT return 0 without a query; the operation log is
    // handled there and never asks here.
    switch (command) {
    case ID_REL_EDURCD:
        return student.SumOf(&CDBStudentCourse::m_rcdTimes) > 0 ? 1 : 0;
    case ID_REL_EDUSCH:
        return student.SumOf(&CDBStudentCourse::m_SchAll) > 0 ? 1 : 0;
    case ID_REL_RECEIPT:
        return student.SumOf(&CDBStudentCourse::m_rcpPayTimes) > 0 ? 1 : 0;
    default:
        return -1;
    }
}

bool CModuleStudent::GetPageReadNames(XSqlNameMap& names, const QList<int>* pageIds, const QString& statement) const
{
    // The statement plays no part: every statement gets the same names.
    Q_UNUSED(statement);
    // (each receipt's figures from its own rows: the whole school's in one pass cost the
    // same whatever few students they are asked for)
    names[QString::fromLatin1(kReceiptViewSchoolToken)] = QStringLiteral("[V_RECEIPT]");
    if (!pageIds) {
        // Without page IDs the figures token becomes AND 0, a false condition, so the whole list
        // reads no figures.
        names[QString::fromLatin1(CHeads::kFigures)] = QStringLiteral("AND 0");
        return true;
    }
    // Example: page IDs 3 and 8 restrict the student, user and name parts to those two students.
    const QString ids = JoinInts(*pageIds);
    names[QString::fromLatin1(CHeads::kStudentIdInPage)] = FormatString(u"AND StudentID IN (%s)", ids);
    names[QString::fromLatin1(CHeads::kUserIdInPage)] = FormatString(u"AND UserID IN (%s)", ids);
    // (the count of a name is the whole school's; only the page's names are counted)
    names[QString::fromLatin1(CHeads::kRealNameInPage)] =
        FormatString(u"AND RealName IN (SELECT RealName FROM TB_STUDENT WHERE ID IN (%s))", ids);
    return true;
}

QString CModuleStudent::GetItemTitleSql() const
{
    // The petname tells apart people who share a name. Asked per row through the name index:
    // counting every name of the school first cost as much as the rows' own reading.
    return QStringLiteral("SELECT S.ID, CASE WHEN S.Petname<>'' AND EXISTS (SELECT 1 FROM TB_STUDENT AS D "
                          "WHERE D.RealName=S.RealName AND D.ID<>S.ID) THEN S.RealName||' ('||S.Petname||')' "
                          "ELSE S.RealName END AS ItemTitle FROM TB_STUDENT AS S");
}
