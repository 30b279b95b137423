/*
 * Defines the timetable record: its field table, the figures computed from its dates and student
 * lines, and the rules for defaults, access, ranges, deletion and related-record queries. Dates
 * are handled as whole day numbers from DayOf, where 0 means not set. WeeksDue counts the weekly
 * lessons between two such days, up to today. The designated student in m_student decides, through
 * ForDesignated, which student lines feed the per-student figures. Several rules read program
 * preferences through SetupInt. New teacher and student lines are created inside the timetable's
 * arrays before their defaults are set, so those defaults can read the timetable.
 */
#include "CDBEduSch.h"
#include "RecordWriter.h"
#include "CDBEduSch_Heads.h"

#include "CModule.h"
#include "CommandIds.h"
#include "FormatString.h"
#include "QueryKeys.h"
#include "ResourceIds.h"
#include "Resources.h"
#include "TextUtils.h"
#include "XAppServices.h"

#include <QtCore/QVariant>

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

// Byte offset of a timetable member. Heads store it, and the rule methods compare head->m_nOffset
// against it to tell which field a head refers to.
#define SCH_OFFSET(member) XOFFSET(CDBEduSch, member)

namespace {

using namespace EduSchHeads;

// Begin and end of a time span in minutes of the day.
int SpanBeginPart(int v) { return v / 10000; }
// SpanEndPart keeps the four low digits. With SpanBeginPart, 10201065 splits into 1020 and 1065,
// and GetStudentTime joins the parts back as begin * 10000 + end.
int SpanEndPart(int v) { return v % 10000; }

} // namespace

// ---------------------------------------------------------------------------------------
// Shared day arithmetic

int EduSch::DayOf(const XDateTime& date) { return static_cast<int>(std::floor(date.Day())); }

int EduSch::Today() { return DayOf(XDateTime::Today()); }

// Counts lessons on begin's weekday. Begin 100, end 0 and today 120 give last 120 and diff 20, so
// 20 / 7 + 1 = 3 lessons (days 100, 107 and 114). An unset begin gives 0.
int EduSch::WeeksDue(int begin, int end)
{
    if (begin == 0)
        return 0;
    // An end later than today is cut to today, so only lessons already due are counted.
    const int last = end != 0 ? std::min(end, EduSch::Today()) : EduSch::Today();
    const int diff = last - begin;
    // floor division: a begin after the last day gives no lesson
    const int weeks = (diff >= 0 ? diff / 7 : -((-diff + 6) / 7)) + 1;
    // Begin 125 with today 120 gives diff -5, which floors to -1; adding 1 gives 0. Diff -8 gives
    // -1 before this clamp lifts it to 0.
    return std::max(weeks, 0);
}

// Unset bounds become the extreme long long values, so an open side contains every day. The test
// only asks whether one of a's ends lies in b: a = 1..100 with b = 10..20 gives false, while a =
// 15..0 with b = 10..20 gives true.
bool EduSch::PeriodTouches(int aBgn, int aEnd, int bBgn, int bEnd)
{
    const long long lo = bBgn != 0 ? bBgn : LLONG_MIN;
    const long long hi = bEnd != 0 ? bEnd : LLONG_MAX;
    const long long a1 = aBgn != 0 ? aBgn : LLONG_MIN;
    const long long a2 = aEnd != 0 ? aEnd : LLONG_MAX;
    return (a1 >= lo && a1 <= hi) || (a2 >= lo && a2 <= hi);
}

// Reads the preference while holding the application's mutex. A missing value, or one that does
// not convert to an int, yields fallback; for example, SetupInt("DefaultDur1", 45) gives 45 when
// the preference is unset.
int EduSch::SetupInt(const char* key, int fallback)
{
    XAppServices& app = AppServices();
    std::lock_guard lock(app.Mutex());
    const QVariant v = app.SetupValue(QString::fromUtf8(key));
    bool ok = false;
    const int n = v.toInt(&ok);
    return v.isValid() && ok ? n : fallback;
}

// ---------------------------------------------------------------------------------------
// The field table

CHeads* CDBEduSch::StaticHeads()
{
    // The lambda fills the table of heads shared by all timetables. Each head ties a caption
    // either to a member offset or to a getter, and the offsets registered here are the ones the
    // rule methods below compare against.
    return BuildHeadsOnce<CDBEduSch>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("课程表");
        heads.m_strItemUnit = QStringLiteral("项");
        heads.m_strTable = QStringLiteral("TB_EDUSCH");
        heads.m_bGoodStatus = 1;
        heads.SetSqlResource(IDR_SQL_EDUSCH);
        const QString none, nothing = QStringLiteral("无"), empty = QStringLiteral("空"),
                            noRecord = QStringLiteral("无记录"), times = QStringLiteral("%d 次"),
                            states = QStringLiteral("结课|排课");
        // rcd groups the class-record figures; student groups the heads that describe the
        // designated student.
        const XGroup rcd(ID_REL_EDURCD), student(u"学员");
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN, SCH_OFFSET(m_nID), none,
                                none, 0, 0, 0, none);
        heads.AddMemberHead({}, QStringLiteral("日期"), XDR, SCH_OFFSET(m_date), none, none, LIST_TITLE,
                            COL_BRIEF | COL_SUB, 0, QStringLiteral("开始上课日期～结束上课日期"));
        // detail value 2: every reader takes it as set, like 1
        Decisive(heads.AddHead({}, QStringLiteral("开始日期"), IN_EDIT | IN_WEB, QStringLiteral("DateBgn"), XDT,
                               SCH_OFFSET(m_date.m_begin), kToday, 0, 0, none, none, 0, COL_VIEW | 2 * COL_DETAIL, 0,
                               QStringLiteral("开始上课日期")));
        Decisive(heads.AddColumnHead({}, QStringLiteral("结束日期"), IN_EDIT | IN_WEB, QStringLiteral("DateEnd"), XDT,
                                     SCH_OFFSET(m_date.m_end), none, QStringLiteral("未结束"), 0, COL_VIEW | COL_DETAIL,
                                     0, QStringLiteral("结束上课日期")));
        // Reads the same DateBgn member, shown with %A, so the lesson weekday is always the
        // weekday of the begin date and has no field of its own.
        heads.AddHead({}, QStringLiteral("星期"), IN_WEB, QString(), XDT, SCH_OFFSET(m_date.m_begin), kToday, 0, 0,
                      QStringLiteral("%A"), none, LIST_TITLE | LIST_GROUP_VIEW | LIST_GROUP_BRIEF, COL_ALL, 0,
                      QStringLiteral("每个星期的星期几上课"));
        heads.AddColumnHead({}, QStringLiteral("课程"), IN_EDIT | IN_WEB_REQUIRED, QStringLiteral("CourseID"), XLK,
                            SCH_OFFSET(m_course), none, none, LIST_TITLE, COL_ALL, 15, none);
        heads.AddColumnHead({}, QStringLiteral("编制"), IN_EDIT | IN_WEB, QStringLiteral("ClassForm"), XIN,
                            SCH_OFFSET(m_nClassForm), QStringLiteral("一对多|一对一"), none, LIST_TITLE, COL_ALL, 0,
                            QStringLiteral("一对多课在每次上课时可以有一个或多个学员，如英语课、美术课，一对一课在每次"
                                           "上课时只有一个学员，如乐器培训 ..."));
        heads.AddColumnHead({}, QStringLiteral("时间"), IN_EDIT | IN_WEB, QStringLiteral("TimeSpan"), XTS,
                            SCH_OFFSET(m_time), none, none, 0, COL_SCHEMES, 0, QStringLiteral("上下课时间和时长"));
        heads.AddColumnHead({}, QStringLiteral("地点"), IN_EDIT, QStringLiteral("EduLocation"), XSW,
                            SCH_OFFSET(m_strLocation), none, empty, 0, COL_DETAIL, 0, QStringLiteral("地点"));
        heads.AddColumnHead({}, QStringLiteral("教师"), IN_EDIT | IN_WEB_REQUIRED, QString(), XAR,
                            SCH_OFFSET(m_teachers), none, none, LIST_TITLE, COL_ALL, 8, none);
        heads.AddColumnHead({}, QStringLiteral("学员"), IN_EDIT, QString(), XAR, SCH_OFFSET(m_students), none, none, 0,
                            COL_SCHEMES, 60, QStringLiteral("全部上课学员，含已结课学员"));
        // Computed heads carry a getter instead of an offset; the rule methods below tell them
        // apart by testing m_pfnGet.
        heads.AddComputedHead({}, QStringLiteral("状态"), XIN, CHeads::Getter(&CDBEduSch::GetStatus), states, none,
                              LIST_MARK, COL_SCHEMES, 0, none);
        heads.AddComputedHead(rcd, QStringLiteral("已排课"), XIN, CHeads::Getter(&CDBEduSch::GetScheduled), times,
                              nothing, 0, COL_VIEW | COL_DETAIL, 3, none);
        heads.AddViewColumnHead(rcd, QStringLiteral("已考勤"), QStringLiteral("rcdTimes"), XIN, SCH_OFFSET(m_nRcdTimes),
                                times, nothing, 0, COL_VIEW | COL_DETAIL, 3,
                                QStringLiteral("有考勤记录的课堂记录次数，可能包括今天之后的课堂记录"));
        heads.AddViewColumnHead(rcd, QStringLiteral("已上课"), QStringLiteral("rcdCountIn"), XIN,
                                SCH_OFFSET(m_nRcdCountIn), times, nothing, 0, COL_VIEW | COL_DETAIL, 3,
                                QStringLiteral("有考勤记录且实际上课的课堂记录次数，可能包括今天之后的课堂记录，如果小"
                                               "于已考勤数，表示有对应课堂记录已取消"));
        heads.AddViewColumnHead(rcd, QStringLiteral("首次考勤"), QStringLiteral("rcdMin"), XDT,
                                SCH_OFFSET(m_rcd.m_begin), none, noRecord, 0, COL_DETAIL, 0, none);
        heads.AddViewColumnHead(rcd, QStringLiteral("最近考勤"), QStringLiteral("rcdMax"), XDT, SCH_OFFSET(m_rcd.m_end),
                                none, noRecord, 0, COL_DETAIL, 0, none);
        // These heads read m_student and the GetStudent getters, which return empty, -1 or 0 while
        // no student is designated.
        heads.AddMemberHead(student, QStringLiteral("学员"), XLK, SCH_OFFSET(m_student), none, none, 0, COL_SUB, 0,
                            QStringLiteral("当前指定学员"));
        heads.AddComputedHead(student, QStringLiteral("日期"), XSW, CHeads::Getter(&CDBEduSch::GetStudentPeriod), none,
                              none, 0, COL_SUB, 0, QStringLiteral("当前指定学员在本课程表中的排课日期"));
        heads.AddComputedHead(student, QStringLiteral("时间"), XTS, CHeads::Getter(&CDBEduSch::GetStudentTime), none,
                              none, 0, COL_SUB, 0, QStringLiteral("当前指定学员在本课程表中的排课时间"));
        heads.AddComputedHead(student, QStringLiteral("状态"), XIN, CHeads::Getter(&CDBEduSch::GetStudentStatus),
                              states, none, 0, COL_SUB, 0, QStringLiteral("当前指定学员在本课程表中的排课状态"));
        heads.AddComputedHead(rcd, QStringLiteral("已排课"), XIN, CHeads::Getter(&CDBEduSch::GetStudentScheduled),
                              times, none, 0, COL_SUB, 0, QStringLiteral("当前指定学员在本课程表中已排课次数"));
        heads.AddComputedHead(rcd, QStringLiteral("已考勤"), XIN, CHeads::Getter(&CDBEduSch::GetStudentRcdTimes), times,
                              none, 0, COL_SUB, 0, QStringLiteral("当前指定学员在本课程表中已考勤次数"));
        heads.AddComputedHead(rcd, QStringLiteral("已消课"), XIN, CHeads::Getter(&CDBEduSch::GetStudentRcdCountIn),
                              times, none, 0, COL_SUB, 0, QStringLiteral("当前指定学员在本课程表中已消课次数"));
        heads.AddColumnHead({}, QStringLiteral("备注"), IN_EDIT, QStringLiteral("RecordMemo"), XSW,
                            SCH_OFFSET(m_strMemo), none, empty, 0, COL_SCHEMES, 0, none);
        AddStampHeads(heads, STAMP_CREATED | STAMP_MODIFIED | STAMP_NOTIFIED);
        AddRowVersionHead(heads, SCH_OFFSET(m_nRowVersion)); // last: the web forms' field positions stay
    });
}

// Runs the base reset, then restores the module ids of the course and designated-student links. It
// also clears the designated student, the cached date text and the record range, so a reset item
// keeps none of them.
void CDBEduSch::Reset()
{
    CXItem::Reset();
    m_course.m_nMduID = MDU_COURSE;
    m_course.m_strName.clear();
    m_student.m_nMduID = MDU_STUDENT;
    m_student.m_nID = 0;
    m_student.m_strName.clear();
    m_date.m_strText.clear();
    m_rcd = CXDateRange();
}

// ---------------------------------------------------------------------------------------
// Computed fields

bool CDBEduSch::IsEnded() const
{
    // An open end (0) never counts as ended. An end equal to today already does: end 120 with
    // today 120 makes GetStatus return 0.
    const int end = EduSch::DayOf(m_date.m_end);
    return end != 0 && end <= EduSch::Today();
}

int CDBEduSch::GetScheduled() const
{
    // Lessons of the whole timetable, from DateBgn to DateEnd or to today, whichever comes first.
    return EduSch::WeeksDue(EduSch::DayOf(m_date.m_begin), EduSch::DayOf(m_date.m_end));
}

namespace {

// Calls f for every student line whose id equals the designated student's. A student may have
// several lines; when no student is designated (id 0), f is never called.
template <class F> void ForDesignated(const CDBEduSch& sch, F f)
{
    if (sch.m_student.m_nID == 0)
        return;
    for (const CDBEduSchStudent* line : EduSch::Lines(sch.m_students))
        if (line->m_nID == sch.m_student.m_nID)
            f(*line);
}

} // namespace

QString CDBEduSch::GetStudentPeriod() const
{
    int bgn = 0, end = 0;
    bool any = false, open = false;
    ForDesignated(*this, [&](const CDBEduSchStudent& line) {
        const int b = EduSch::DayOf(line.GetEffectiveBegin());
        const int e = EduSch::DayOf(line.GetEffectiveEnd());
        bgn = any ? std::min(bgn, b) : b;
        open = open || e == 0;
        end = std::max(end, e);
        any = true;
    });
    if (!any)
        return QString();
    return CXDateRange(XDateTime(static_cast<double>(bgn)), XDateTime(static_cast<double>(open ? 0 : end)))
        .Format(kLongDate);
}

CXTimeSpan CDBEduSch::GetStudentTime() const
{
    if (m_student.m_nID == 0)
        return CXTimeSpan();
    // Only one-to-one timetables give their lines their own times; in other forms every student
    // shows the timetable's time.
    if (m_nClassForm != CLASS_ONE_TO_ONE)
        return m_time;
    int bgn = INT_MAX, end = 0;
    // Joins the designated student's lines into one span, from the earliest begin part to the
    // latest end part: 10201065 and 10651110 give 10201110. With no matching line, bgn stays
    // INT_MAX and the span is empty.
    ForDesignated(*this, [&](const CDBEduSchStudent& line) {
        bgn = std::min(bgn, SpanBeginPart(line.m_time));
        end = std::max(end, SpanEndPart(line.m_time));
    });
    return bgn == INT_MAX ? CXTimeSpan() : CXTimeSpan(bgn * 10000 + end);
}

int CDBEduSch::GetStudentStatus() const
{
    if (m_student.m_nID == 0)
        return -1;
    // Takes the highest line status, so one running line (1) makes the student running. It stays 0
    // when no line matches, while -1 above means no student is designated.
    int status = 0;
    ForDesignated(*this, [&](const CDBEduSchStudent& line) { status = std::max(status, line.GetStatus()); });
    return status;
}

int CDBEduSch::GetStudentScheduled() const
{
    // This sum and the two below stay 0 when no student is designated or none of the lines match.
    int sum = 0;
    ForDesignated(*this, [&](const CDBEduSchStudent& line) { sum += line.GetScheduled(); });
    return sum;
}

int CDBEduSch::GetStudentRcdTimes() const
{
    int sum = 0;
    ForDesignated(*this, [&](const CDBEduSchStudent& line) { sum += line.m_nRcdTimes; });
    return sum;
}

int CDBEduSch::GetStudentRcdCountIn() const
{
    int sum = 0;
    ForDesignated(*this, [&](const CDBEduSchStudent& line) { sum += line.m_nRcdCountIn; });
    return sum;
}

// ---------------------------------------------------------------------------------------
// Field rules

int CDBEduSch::GetDefault(const CHead* head) const
{
    // LtdClassForm 0 or 2 takes DefaultDur0 (90 minutes when unset); any other value takes
    // DefaultDur1 (45). The begin hour comes from today's weekday number: 17:00 below 5, 9:00
    // otherwise.
    if (head && !head->m_pfnGet && head->m_nOffset == SCH_OFFSET(m_time)) {
        const int form = EduSch::SetupInt("LtdClassForm", 0);
        const int minutes =
            (form == 0 || form == 2) ? EduSch::SetupInt("DefaultDur0", 90) : EduSch::SetupInt("DefaultDur1", 45);
        const XDateTime today = XDateTime::Today();
        const int hour = today.DayOfWeek() < 5 ? 17 : 9;
        CXTimeSpan span;
        span.SetBeginDuration(XDateTime(1899, 12, 30, hour, 0, 0), minutes);
        return span;
    }
    // LtdClassForm 1 or 3 defaults to one-to-one; 0, 2 and any other value default to one-to-many.
    if (head && !head->m_pfnGet && head->m_nOffset == SCH_OFFSET(m_nClassForm)) {
        const int form = EduSch::SetupInt("LtdClassForm", 0);
        return (form == 1 || form == 3) ? CLASS_ONE_TO_ONE : CLASS_ONE_TO_MANY;
    }
    return CXItem::GetDefault(head);
}

int CDBEduSch::GetAccess(const CHead* head, const CXItem* user) const
{
    // Starts from the base access; the rules below only lower it with std::min(access, 0) or
    // return -1, and never raise it.
    const int access = CXItem::GetAccess(head, user);
    if (head->m_pfnGet)
        return access;
    const int offset = head->m_nOffset;
    // In one-to-one timetables each student line keeps its own time, so this field gives -1 while
    // there are no student lines and is capped at 0 otherwise.
    if (offset == SCH_OFFSET(m_time) && head->m_nType == XTS && m_nClassForm == CLASS_ONE_TO_ONE)
        return m_students.IsEmpty() ? -1 : std::min(access, 0);
    // The course is capped once the timetable has an id, that is, after its first save.
    if (offset == SCH_OFFSET(m_course) && head->m_nType == XLK && m_nID != 0)
        return std::min(access, 0);
    // Once class records exist, the begin date is capped, and with it the lesson weekday shown
    // from that date.
    if (offset == SCH_OFFSET(m_date.m_begin) && m_nRcdTimes > 0)
        return std::min(access, 0);
    // LtdClassForm 2 or 3 returns -1 for the class form whatever the base access; other settings
    // cap the field only after the first save.
    if (offset == SCH_OFFSET(m_nClassForm)) {
        const int form = EduSch::SetupInt("LtdClassForm", 0);
        if (form == 2 || form == 3)
            return -1;
        if (m_nID != 0)
            return std::min(access, 0);
    }
    return access;
}

void CDBEduSch::GetRange(const CHead* head, int& min, int& max) const
{
    CXItem::GetRange(head, min, max);
    // Only the stored DateEnd head is narrowed. Begin 100 with the last record on day 140 gives
    // min 140; with no records, DayOf yields 0 and min is the begin day. The upper bound is lifted
    // to INT_MAX.
    if (!head->m_pfnGet && head->m_nOffset == SCH_OFFSET(m_date.m_end) && head->m_nType == XDT) {
        // class records already taken stay inside the timetable
        min = std::max(EduSch::DayOf(m_date.m_begin), EduSch::DayOf(m_rcd.m_end));
        max = INT_MAX;
    }
}

QString CDBEduSch::GetDeleteError(const CXItem* user) const
{
    // Any class record blocks deletion, with a message naming the class-record module; without
    // records the base rule decides.
    if (m_nRcdTimes >= 1)
        return FormatString(u"已有关联的%s。", LoadCommandText(MDU_EDURCD));
    return CXItem::GetDeleteError(user);
}

CXMap CDBEduSch::GetRelateQuery(const CHead* head, const CXMap* base) const
{
    if (!head)
        return CXItem::GetRelateQuery(head, base);
    // Works on a copy of base, or on an empty map when base is null, so the caller's map is left
    // as it was.
    CXMap query = base ? *base : CXMap();
    // The course picker offers only entries whose IDC_ENABLED is 1, and the base query is skipped.
    if (head->m_nType == XLK && head->m_nOffset == SCH_OFFSET(m_course)) {
        query.SetText(IDC_ENABLED, QStringLiteral("1"));
        return query;
    }
    if (head->m_nType == XAR && head->m_nOffset == SCH_OFFSET(m_teachers)) {
        // teachers employed after the first lesson day
        const int bgn = EduSch::DayOf(m_date.m_begin);
        // Sets QKEY_END_FROM to the day after DateBgn, or the day after today when DateBgn is
        // unset: begin 100 gives day 101.
        query.SetDate(QKEY_END_FROM, XDateTime(static_cast<double>((bgn != 0 ? bgn : EduSch::Today()) + 1)));
        return CXItem::GetRelateQuery(head, &query);
    }
    // Applies only once a course is chosen; without a course, the students query goes to the base
    // with nothing added.
    if (head->m_nType == XAR && head->m_nOffset == SCH_OFFSET(m_students) && m_course.m_nID != 0) {
        // students holding receipts of the course in the states 停课, 超期, 上课
        query.SetPlainText(MDU_COURSE, m_course.GetLink());
        query.SetText(IDC_CHOICE_0, QStringLiteral("1,2,3"));
        // in a one-to-one timetable a student may take two lesson times
        if (m_nClassForm == CLASS_ONE_TO_ONE)
            return query;
    }
    return CXItem::GetRelateQuery(head, &query);
}

// ---------------------------------------------------------------------------------------
// New lines

CDBEduSchStudent* CDBEduSch::NewStudentLine(int studentId, const QString& name)
{
    auto* line = m_students.CreateTyped();
    line->Reset(); // the defaults ask the timetable, which the line now knows
    // The id and name are set after Reset, so the values passed here are the ones the new line
    // keeps.
    line->m_nID = studentId;
    line->m_strName = name;
    return line;
}

CDBEduSchTeacher* CDBEduSch::NewTeacherLine(int teacherId, const QString& name)
{
    // Follows the same order as NewStudentLine: create the line in m_teachers, reset it while the
    // timetable is reachable, then fill in the teacher's id and name.
    auto* line = m_teachers.CreateTyped();
    line->Reset();
    line->m_nID = teacherId;
    line->m_strName = name;
    return line;
}
