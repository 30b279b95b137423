/*
 * Describes a class record to the item framework: its field table, defaults, access limits,
 * formats, relation queries, validation, wages and computed columns. StaticHeads binds each
 * caption to a member offset or a getter, and the per-head overrides below recognise a stored
 * field by that offset, or a computed one by its getter and caption. A planned record (nonzero
 * timetable ID) is rebuilt from its timetable by AutoReset and filled by AutoSet. Validate then
 * normalises attendance and times, adds status lines and settles receipts before the base
 * validation runs. Every wage method starts from the designated teacher's line.
 */
#include "SpanMinutes.h"
#include "CDBEduRcd.h"
#include "RecordWriter.h"
#include "TypedLines.h"

#include "CModule.h"
#include "FormatString.h"
#include "QueryKeys.h"
#include "TextUtils.h"
#include "XAppServices.h"

#include <QtCore/QVariant>

#include <algorithm>

// The same offsets register the heads and later identify them in the overrides, so every head
// bound to one member shares that member's defaults and access rules.
#define RCD_OFFSET(member) XOFFSET(CDBEduRcd, member)

namespace {

// An unset key gives the fallback; a set value goes through QVariant::toInt, so text that is not a
// number reads as 0.
int Preference(const char* key, int fallback)
{
    const QVariant value = AppServices().SetupValue(QString::fromUtf8(key));
    return value.isValid() ? value.toInt() : fallback;
}

const QColor kRed(192, 0, 0);

} // namespace

int GetRcdAdvance() { return Preference("RcdAdvance", 180); }
int GetWarnRemained() { return Preference("WarnRemained", 3); }
int GetLtdClassForm() { return Preference("LtdClassForm", 0); }
// Class form 1 (one-to-one) reads DefaultDur1 with 45 as fallback; any other form reads
// DefaultDur0 with 90 as fallback.
int GetDefaultDuration(int classForm)
{
    return classForm == 1 ? Preference("DefaultDur1", 45) : Preference("DefaultDur0", 90);
}

// ---------------------------------------------------------------------------------------
// The field table

CHeads* CDBEduRcd::StaticHeads()
{
    return BuildHeadsOnce<CDBEduRcd>([](CHeads& heads) {
        using C = CDBEduRcd;
        heads.m_strItemType = QStringLiteral("课堂记录");
        heads.m_strItemUnit = QStringLiteral("次");
        heads.m_strTable = QStringLiteral("TB_EDURCD");
        heads.m_bGoodStatus = 1;
        const QString none, nothing = QStringLiteral("无"), persons = QStringLiteral("%d 人");
        const XGroup attence(u"考勤"), student(u"学员");
        // Adds a computed count head under group g, with the persons pattern as its format and "无"
        // as its empty text; fn must be a const member of this class returning int.
        const auto count = [&](const XGroup& g, const char16_t* caption, int (C::*fn)() const, unsigned cols,
                               const char16_t* help) {
            heads.AddComputedHead(g, QString::fromUtf16(caption), XIN, CHeads::Getter(fn), persons, nothing, 0, cols, 2,
                                  QString::fromUtf16(help));
        };
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN, RCD_OFFSET(m_nID), none,
                                none, 0, 0, 0, none);
        Decisive(heads.AddHead({}, QStringLiteral("日期"), IN_EDIT | IN_WEB, QStringLiteral("ClassDate"), XDT,
                               RCD_OFFSET(m_dtDate), kToday, 0, 0, QStringLiteral("%Y年%#m月%#d日%A"), none,
                               LIST_TITLE | LIST_SORT_DESC, COL_ALL, 0, none));
        // A second head on m_dtDate with no column name, showing only the weekday; because
        // overrides match by offset, the date's access limit for planned records applies to it
        // too.
        heads.AddHead({}, QStringLiteral("星期"), IN_WEB, QString(), XDT, RCD_OFFSET(m_dtDate), kToday, 0, 0,
                      QStringLiteral("%A"), none, LIST_GROUP_VIEW | LIST_GROUP_BRIEF, COL_DETAIL, 0, none);
        heads.AddComputedHead({}, QStringLiteral("相对日期"), XSW, CHeads::Getter(&C::GetRelativeDay), none, none, 0,
                              COL_DETAIL, 0, none);
        heads.AddColumnHead({}, QStringLiteral("课程"), IN_EDIT | IN_WEB_REQUIRED, QStringLiteral("CourseID"), XLK,
                            RCD_OFFSET(m_course), none, none, LIST_TITLE, COL_ALL, 15, none);
        heads.AddColumnHead({}, QStringLiteral("编制"), IN_EDIT | IN_WEB, QStringLiteral("ClassForm"), XIN,
                            RCD_OFFSET(m_nClassForm), QStringLiteral("一对多|一对一"), none, LIST_TITLE, COL_ALL, 0,
                            QStringLiteral("一对多课在每次上课时可以有一个或多个学员，如英语课、美术课，一对一课在每次"
                                           "上课时只有一个学员，如乐器培训 ..."));
        heads.AddComputedHead({}, QStringLiteral("计划"), XIN, CHeads::Getter(&C::IsAuto), QStringLiteral("临时|计划"),
                              QStringLiteral("计划"), LIST_MARK, COL_SCHEMES, 0, none);
        heads.AddComputedHead({}, QStringLiteral("计划时间"), XTS, CHeads::Getter(&C::GetPlannedTime), none, nothing, 0,
                              COL_DETAIL, 0, QStringLiteral("课程表的上下课时间和时长"));
        heads.AddColumnHead({}, QStringLiteral("时间"), IN_EDIT | IN_WEB, QStringLiteral("TimeSpan"), XTS,
                            RCD_OFFSET(m_timeSpan), none, QStringLiteral("同课程表"), 0, COL_SCHEMES, 0,
                            QStringLiteral("实际上下课时间和时长，计划课未调课时与课程表计划时间相同"));
        heads.AddViewColumnHead({}, QStringLiteral("课程表"), QStringLiteral("EduSchID"), XLK, RCD_OFFSET(m_sch), none,
                                nothing, 0, COL_BRIEF | COL_DETAIL, 0, none);
        heads.AddColumnHead({}, QStringLiteral("地点"), IN_EDIT, QStringLiteral("EduLocation"), XSW,
                            RCD_OFFSET(m_strLocation), none, QStringLiteral("空"), 0, COL_DETAIL, 0,
                            QStringLiteral("地点"));
        heads.AddColumnHead({}, QStringLiteral("状态"), IN_EDIT, QStringLiteral("ClassStatus"), XIN,
                            RCD_OFFSET(m_nClassStatus), QStringLiteral("待定|取消|正常"), QStringLiteral("待定"),
                            LIST_MARK, COL_SCHEMES, 0, none);
        heads.AddColumnHead({}, QStringLiteral("教师"), IN_EDIT | IN_WEB_REQUIRED, QString(), XAR,
                            RCD_OFFSET(m_teachers), none, none, LIST_TITLE, COL_ALL, 8, none);
        heads.AddColumnHead({}, QStringLiteral("学员"), IN_EDIT, QString(), XAR, RCD_OFFSET(m_students), none, none, 0,
                            COL_SCHEMES, 60, none);
        count({}, u"计划", &C::CountPlanned, COL_VIEW | COL_DETAIL, u"课程表中的学员数量。学员数=计划+临时+试听");
        count({}, u"临时", &C::CountTemporary, COL_VIEW | COL_DETAIL, u"非课程表中的学员数量。学员数=计划+临时+试听");
        count({}, u"试听", &C::CountTrial, COL_VIEW | COL_DETAIL, u"试听的学员数量，试听不消课。学员数=计划+临时+试听");
        count(attence, u"待定", &C::CountPending, COL_DETAIL,
              u"考勤待定的学员数量。学员数=待定+取消+请假+准时+迟到+缺勤");
        count(attence, u"取消", &C::CountCancelled, COL_DETAIL,
              u"考勤取消的学员数量，不消课。学员数=待定+取消+请假+准时+迟到+缺勤");
        // CountAttence takes the attendance code, so it cannot be a plain member getter; each head
        // gets a lambda that captures its code and casts the item back to this class.
        const auto attenceCount = [&](const char16_t* caption, int code, const char16_t* help) {
            heads.AddComputedHead(
                attence, QString::fromUtf16(caption), XIN,
                [code](const CXItem& item, int) -> XFieldValue {
                    return static_cast<const C&>(item).CountAttence(code);
                },
                persons, nothing, 0, COL_VIEW | COL_DETAIL, 2, QString::fromUtf16(help));
        };
        attenceCount(u"请假", ATTENCE_LEAVE, u"考勤请假的学员数量，不消课。学员数=待定+取消+请假+准时+迟到+缺勤");
        attenceCount(u"准时", ATTENCE_ONTIME, u"考勤准时的学员数量。学员数=待定+取消+请假+准时+迟到+缺勤");
        attenceCount(u"迟到", ATTENCE_LATE, u"考勤迟到的学员数量。学员数=待定+取消+请假+准时+迟到+缺勤");
        attenceCount(u"缺勤", ATTENCE_ABSENT, u"考勤缺勤的学员数量，缺勤需消课。学员数=待定+取消+请假+准时+迟到+缺勤");
        count(attence, u"消课", &C::CountConsumed, COL_VIEW | COL_DETAIL, u"消课数=准时+迟到+缺勤");
        // The student group's columns describe only the student named by m_student; each of their
        // getters selects lines by m_student.m_nID, and ID 0 leaves them empty.
        heads.AddMemberHead(student, QStringLiteral("学员"), XLK, RCD_OFFSET(m_student), none, nothing, 0, COL_SUB, 0,
                            QStringLiteral("指定学员"));
        heads.AddComputedHead(student, QStringLiteral("类型"), XSW, CHeads::Getter(&C::GetStudentKinds), none, none, 0,
                              COL_SUB, 0, QStringLiteral("指定学员的排课类型：计划、临时、试听"));
        heads.AddComputedHead(student, QStringLiteral("时间"), XTS, CHeads::Getter(&C::GetStudentTime), none, none, 0,
                              COL_SUB, 0, QStringLiteral("指定学员的上课时间"));
        heads.AddComputedHead(student, QStringLiteral("状态"), XSW, CHeads::Getter(&C::GetStudentAttence), none, none,
                              0, COL_SUB, 0, QStringLiteral("指定学员的考勤状态：待定、取消、请假、准时、迟到、缺勤"));
        heads.AddComputedHead(student, QStringLiteral("消课收据"), XSW, CHeads::Getter(&C::GetStudentReceipts), none,
                              nothing, 0, COL_SUB, 0, QStringLiteral("指定学员的考勤对应收据"));
        heads.AddComputedHead(student, QStringLiteral("课时"), XIN, CHeads::Getter(&C::GetStudentRemained), none, none,
                              0, COL_SUB, 10, QStringLiteral("指定学员的课时"));
        heads.AddMemberHead({}, QStringLiteral("指定教师"), XIN, RCD_OFFSET(m_nTeacher), none, none, 0, 0, 0,
                            QStringLiteral("指定教师"));
        heads.AddColumnHead({}, QStringLiteral("备注"), IN_EDIT, QStringLiteral("RecordMemo"), XSW,
                            RCD_OFFSET(m_strMemo), none, QStringLiteral("空"), 0, COL_SCHEMES, 0, none);
        AddStampHeads(heads, STAMP_CREATED | STAMP_MODIFIED | STAMP_NOTIFIED);
        // last, so that the web forms' field positions stay as they were
        AddRowVersionHead(heads, RCD_OFFSET(m_nRowVersion));
    });
}

// ---------------------------------------------------------------------------------------
// Life cycle

void CDBEduRcd::Reset()
{
    CXItem::Reset();
    // m_student is reset before its module ID is set, so the ID survives the reset; course and
    // timetable links get their module IDs on every reset.
    m_student.Reset();
    m_student.m_nMduID = MDU_STUDENT;
    m_course.m_nMduID = MDU_COURSE;
    m_sch.m_nMduID = MDU_EDUSCH;
    m_nTeacher = 0;
}

CXItem* CDBEduRcd::CopyTo(CXItem* target) const
{
    // The base copy runs first and may supply the target; the designated student and teacher are
    // copied only when the target is a different CDBEduRcd.
    target = CXItem::CopyTo(target);
    if (auto* t = dynamic_cast<CDBEduRcd*>(target); t && t != this) {
        t->m_student.CopyBase(m_student);
        t->m_student.m_pArray = nullptr;
        t->m_nTeacher = m_nTeacher;
    }
    return target;
}

void CDBEduRcd::BuildTitle()
{
    QStringList teachers;
    for (const CXItem* t : m_teachers)
        teachers << t->m_strName;
    // Date, course name and comma-joined teacher names are concatenated without separators; with
    // course "钢琴" and teachers A and B, the title ends in "钢琴A,B".
    m_strName = m_dtDate.Format(QStringLiteral("%Y年%#m月%#d日%A")) + m_course.m_strName + teachers.join(u',');
}

bool CDBEduRcd::IsLineValid(const CXDateRange& period) const
{
    // equal within half a second counts, as everywhere dates are compared
    const XDateTime day = m_dtDate.DateOnly();
    // A zero Day on either end leaves that side open; otherwise the class day must lie from begin
    // through end, so a period beginning on the class day itself counts.
    const bool begun = period.m_begin.Day() == 0 || period.m_begin < day || period.m_begin == day;
    const bool running = period.m_end.Day() == 0 || day < period.m_end || period.m_end == day;
    return begun && running;
}

bool CDBEduRcd::IsAutoEmpty() const
{
    // A planned record needs storing once it has left the plan: any status other than pending,
    // another location, or a line that is no longer auto-empty.
    if (!CXItem::IsAutoEmpty() || m_nClassStatus != CLASS_PENDING || m_strLocation != m_sch.m_strLocation)
        return false;
    // A one-to-one class's time is derived from its students in Validate, so only other forms
    // compare it with the timetable.
    if (!IsOneToOne() && m_timeSpan != m_sch.m_time)
        return false;
    for (const CXItem* t : m_teachers)
        if (!t->IsAutoEmpty())
            return false;
    for (const CXItem* s : m_students)
        if (!s->IsAutoEmpty())
            return false;
    return true;
}

void CDBEduRcd::AutoReset()
{
    if (!IsAuto())
        return;
    // The stored row keeps its ID: saving the reset record then deletes that row with its
    // lines. A zeroed ID would leave the attendance and the lessons it consumed stored.
    m_nClassStatus = CLASS_PENDING;
    m_course.CopyBase(m_sch.m_course);
    m_course.m_pArray = nullptr;
    m_strLocation = m_sch.m_strLocation;
    m_timeSpan = m_sch.m_time;
    m_strMemo.clear();
    // Both line lists are rebuilt from the timetable, keeping only lines whose own period holds
    // this date; new lines are numbered -1, -2, … in order, and each student keeps its timetable
    // line in m_nSchSubID.
    m_teachers.RemoveAll(this);
    m_students.RemoveAll(this);
    int row = 0;
    for (const auto* line : Typed(m_sch.m_teachers)) {
        if (!IsLineValid(line->m_edu))
            continue;
        CDBEduRcdTeacher* t = m_teachers.CreateTyped();
        t->m_nID = line->m_nID;
        t->m_strName = line->m_strName;
        t->m_nSubID = --row;
        m_teachers.Add(t);
        t->AutoReset();
    }
    row = 0;
    for (const auto* line : Typed(m_sch.m_students)) {
        if (!IsLineValid(line->m_edu))
            continue;
        CDBEduRcdStudent* s = m_students.CreateTyped();
        s->m_nID = line->m_nID;
        s->m_strName = line->m_strName;
        s->m_nSchSubID = line->m_nSubID;
        s->m_nSubID = --row;
        m_students.Add(s);
        s->AutoReset();
    }
}

void CDBEduRcd::AutoSet()
{
    // Marks the class held and lets each teacher and student line set its own attendance.
    m_nClassStatus = CLASS_HELD;
    for (CXItem* t : m_teachers)
        t->AutoSet();
    for (CXItem* s : m_students)
        s->AutoSet();
}

// ---------------------------------------------------------------------------------------
// Validation

int CDBEduRcd::Validate(const CXItem* user, bool bCheckDuplicates)
{
    // Order matters: statuses are cleared and the title rebuilt before anything else, attendance
    // is normalised before the times and counts read it, and the base validation runs last, its
    // result being returned.
    m_status.clear();
    BuildTitle();
    if (IsCancelled()) {
        // a cancelled class consumes nothing, but an absence stays recorded
        for (auto* t : Typed(m_teachers))
            if (t->m_nAttence != ATTENCE_ABSENT)
                t->m_nAttence = ATTENCE_PENDING;
        for (auto* s : Typed(m_students))
            if (s->m_nAttence != ATTENCE_ABSENT) {
                s->m_nAttence = ATTENCE_PENDING;
                s->m_receipt.Reset();
                s->m_receipt.m_nMduID = MDU_RECEIPT;
            }
    }
    // A one-to-one class spans from the earliest begin to the latest end of the students who
    // attend; spans 5400630 and 6000660 give begin 540, end 660 and 5400660, and with no
    // qualifying student the span becomes 0.
    if (IsOneToOne()) {
        int begin = 0, end = 0;
        for (const auto* s : Typed(m_students)) {
            if (s->m_nAttence == ATTENCE_LEAVE || s->m_nAttence == ATTENCE_ABSENT || s->m_timeSpan == 0)
                continue;
            const int b = s->m_timeSpan.Value() / 10000, e = s->m_timeSpan.Value() % 10000;
            if (begin == 0 || b < begin)
                begin = b;
            if (end == 0 || e > end)
                end = e;
        }
        m_timeSpan = CXTimeSpan(begin * 10000 + end);
    } else {
        // An empty span takes the default through the time head, and every student line then
        // carries the class's span.
        if (m_timeSpan == 0)
            m_timeSpan = GetDefault(GetHeads()->FindByOffset(RCD_OFFSET(m_timeSpan)));
        for (auto* s : Typed(m_students))
            s->m_timeSpan = m_timeSpan;
    }
    if (m_teachers.IsEmpty())
        AddStatus(ST_WARN, &m_teachers, "无%s！", QStringLiteral("教师"));
    if (m_students.IsEmpty())
        AddStatus(ST_WARN, &m_students, "无%s！", QStringLiteral("学员"));
    if (!IsCancelled() && !IsOneToOne() && IsAuto() && m_timeSpan != m_sch.m_time)
        AddStatus(ST_WARN, nullptr, "%s 调整至 %s。", m_sch.m_time.Format(), m_timeSpan.Format());
    if (!IsOneToOne() && EndsByItsBegin(m_timeSpan))
        AddStatus(ST_STOP, &m_timeSpan, EndsByItsBeginText());
    // (one stored before such a time was refused is over at its end on the next day)
    const XDateTime over =
        XDateTime(m_dtDate.DateOnly().Day() + m_timeSpan.GetEnd().Day() + (EndsByItsBegin(m_timeSpan) ? 1 : 0));
    const bool isOver = over < XDateTime::Now();
    // Only one branch applies: an unfinished pending class warns, a cancelled one is grayed, and a
    // held one warns for each side that still has a line at attendance 0.
    if (m_nClassStatus == CLASS_PENDING && isOver) {
        AddStatus(ST_WARN, &m_nClassStatus, "未完成考勤！");
    } else if (IsCancelled()) {
        AddStatus(ST_GRAY, nullptr, "已取消！");
    } else if (m_nClassStatus == CLASS_HELD && isOver) {
        if (std::any_of(m_teachers.begin(), m_teachers.end(),
                        [](const CXItem* t) { return static_cast<const CDBEduRcdTeacher*>(t)->m_nAttence == 0; }))
            AddStatus(ST_WARN, &m_teachers, "未完成%s的考勤！", QStringLiteral("教师"));
        if (std::any_of(m_students.begin(), m_students.end(),
                        [](const CXItem* s) { return static_cast<const CDBEduRcdStudent*>(s)->m_nAttence == 0; }))
            AddStatus(ST_WARN, &m_students, "未完成%s的考勤！", QStringLiteral("学员"));
    }
    // Every line of the designated student is validated, and its statuses above good, or gray with
    // text, are repeated on the record without a field.
    if (m_student.m_nID) {
        for (auto* s : Typed(m_students)) {
            if (s->m_nID != m_student.m_nID)
                continue;
            s->Validate(user, bCheckDuplicates);
            for (const CXStatus& st : s->m_status)
                if (st.m_nLevel > ST_GOOD || (st.m_nLevel == ST_GRAY && !st.m_strText.isEmpty()))
                    AddStatusText(st.m_nLevel, nullptr, st.m_strText);
        }
    }
    // a save never stores a lesson charged to a receipt that does not cover its day: a moved
    // class's lines are charged again for the new day, and a choice of the office that does not
    // cover it stops the save, each line saying why
    if (bCheckDuplicates)
        for (auto* s : Typed(m_students)) {
            // Runs only when duplicates are checked; each student line is settled against its
            // receipt, and a nonempty barred text stops the save, shown on the date with the
            // student's name.
            s->SettleReceipt(true);
            if (const QString why = s->BarredChargeText(); !why.isEmpty())
                AddStatusText(ST_STOP, &m_dtDate, FormatString(u"%s：%s", s->m_strName, why));
        }
    if (m_nTeacher && GetLessonWage() == 0)
        AddStatusText(ST_GRAY, nullptr, QString());
    return CXItem::Validate(user, bCheckDuplicates);
}

// ---------------------------------------------------------------------------------------
// Defaults, access, formats

int CDBEduRcd::GetDefault(const CHead* head) const
{
    // The class-form default is LtdClassForm modulo 2, so a preference of 3 gives 1; the time
    // default takes that form's duration and starts at 9×60 = 540 when today's DayOfWeek is 5 or
    // more, otherwise at 1020, so form 0 gives 1020 to 1110.
    if (!head->m_pfnGet && head->m_nOffset == RCD_OFFSET(m_nClassForm))
        return GetLtdClassForm() % 2;
    if (!head->m_pfnGet && head->m_nOffset == RCD_OFFSET(m_timeSpan)) {
        const int weekday = XDateTime::Today().DayOfWeek();
        const int begin = weekday >= 5 ? 9 * 60 : 17 * 60;
        return MakeSpan(begin, begin + GetDefaultDuration(GetLtdClassForm() % 2)).Value();
    }
    return CXItem::GetDefault(head);
}

int CDBEduRcd::GetAccess(const CHead* head, const CXItem* user) const
{
    // Limits only tighten the base access: min(access, 0) caps it, -1 is returned outright. The
    // date is capped for planned records, the course once planned or stored, and a one-to-one time
    // is -1 without students, otherwise capped since Validate derives it.
    const int access = CXItem::GetAccess(head, user);
    if (head->m_pfnGet)
        return access;
    const int off = head->m_nOffset;
    if (off == RCD_OFFSET(m_dtDate) && IsAuto())
        return std::min(access, 0);
    if (off == RCD_OFFSET(m_timeSpan) && IsOneToOne())
        return m_students.IsEmpty() ? -1 : std::min(access, 0);
    if (off == RCD_OFFSET(m_course) && (IsAuto() || m_nID > 0))
        return std::min(access, 0);
    // A class-form preference of 2 or more gives -1 for this field; otherwise it is capped once
    // the record is planned or stored.
    if (off == RCD_OFFSET(m_nClassForm)) {
        if (GetLtdClassForm() >= 2)
            return -1;
        if (IsAuto() || m_nID > 0)
            return std::min(access, 0);
    }
    return access;
}

QString CDBEduRcd::GetFormat(const CHead* head) const
{
    // For a cancelled class, the designated student's status column indexes this list: pending (0)
    // reads 取消, and codes 2 and 3 show blank, matching GetStudentAttence.
    if (IsCancelled() && head->m_pfnGet && head->m_strName == QStringLiteral("状态") && head->m_nColSub)
        return QStringLiteral("取消|请假|||缺勤");
    return CXItem::GetFormat(head);
}

QString CDBEduRcd::GetEmptyText(const CHead* head) const
{
    // A temporary record shows nothing for an empty time; a planned one-to-many record shows the
    // timetable's time with a note; a planned one-to-one record falls to the base text.
    if (!head->m_pfnGet && head->m_nOffset == RCD_OFFSET(m_timeSpan)) {
        if (!IsAuto())
            return QString();
        if (!IsOneToOne())
            return m_sch.m_time.Format() + QStringLiteral(" (同课程表)");
    }
    return CXItem::GetEmptyText(head);
}

QColor CDBEduRcd::GetTextColor(const CHead* head) const
{
    if (!head->m_pfnGet && head->m_nOffset == RCD_OFFSET(m_timeSpan) && IsAuto() && !IsOneToOne() &&
        m_timeSpan != m_sch.m_time)
        return kRed;
    return CXItem::GetTextColor(head);
}

QString CDBEduRcd::FormatText(const CHead* head, bool bUnit, bool bPrefix, bool bDisplay) const
{
    // The 课时 column shows the remaining text of the first line of the designated student, and is
    // empty when there is none.
    if (head && head->m_pfnGet && head->m_nColSub && head->m_strName == QStringLiteral("课时")) {
        for (const auto* s : Typed(m_students))
            if (m_student.m_nID && s->m_nID == m_student.m_nID)
                return s->GetRemainedText();
        return QString();
    }
    return CXItem::FormatText(head, bUnit, bPrefix, bDisplay);
}

CXMap CDBEduRcd::GetRelateQuery(const CHead* head, const CXMap* base) const
{
    // A planned record with ID 0 or less is looked up by its timetable ID and a date range of this
    // one day.
    if (!head && IsAuto() && m_nID <= 0) {
        // a planned record not stored yet is found among the generated ones
        CXMap result = base ? *base : CXMap();
        result.SetText(MDU_EDUSCH, QString::number(m_sch.m_nID));
        result.SetDate(QKEY_DATE_FROM, m_dtDate.DateOnly());
        result.SetDate(QKEY_DATE_TO, m_dtDate.DateOnly());
        return result;
    }
    if (head && head->m_nType == XAR && head->m_nOffset == RCD_OFFSET(m_students) && IsOneToOne())
        return base ? *base : CXMap(); // a one-to-one class may have the same student twice
    if (head && head->m_nType == XAR && head->m_nOffset == RCD_OFFSET(m_teachers)) {
        CXMap result = CXItem::GetRelateQuery(head, base);
        // The teacher lookup keeps the base query and adds an end-from key of the day after the
        // class date.
        result.SetDate(QKEY_END_FROM, m_dtDate.DateOnly().AddDays(1));
        return result;
    }
    if (head && head->m_nType == XLK && head->m_nOffset == RCD_OFFSET(m_course)) {
        CXMap result = base ? *base : CXMap();
        result.SetText(IDC_ENABLED, QStringLiteral("1"));
        return result;
    }
    return CXItem::GetRelateQuery(head, base);
}

// ---------------------------------------------------------------------------------------
// Wages

const CDBEduRcdTeacher* CDBEduRcd::FindTeacherLine(int teacherId) const
{
    for (const auto* t : Typed(m_teachers))
        if (t->m_nID == teacherId)
            return t;
    return nullptr;
}

// Counts student lines charged to a receipt; with 3 lines, 2 of them charged, and a per-student
// rate of 20, the part is 40.
double CDBEduRcd::GetPerStudentWage() const
{
    const CDBEduRcdTeacher* t = FindTeacherLine(m_nTeacher);
    if (!t || !t->HasTaught())
        return 0;
    int consuming = 0;
    for (const auto* s : Typed(m_students))
        consuming += s->m_receipt.m_nID != 0 ? 1 : 0;
    return t->m_pay.m_fPerStudent * consuming;
}

double CDBEduRcd::GetShareWage() const
{
    const CDBEduRcdTeacher* t = FindTeacherLine(m_nTeacher);
    if (!t || !t->HasTaught())
        return 0;
    double income = 0;
    for (const auto* s : Typed(m_students))
        income += s->m_fIncome;
    // The per-unit rate is a percentage of the summed student income: income 300 at 10 gives 30.
    return income * t->m_pay.m_fPerUnit / 100;
}

double CDBEduRcd::GetBaseWage() const
{
    const CDBEduRcdTeacher* t = FindTeacherLine(m_nTeacher);
    return t && t->HasTaught() ? t->m_pay.m_fPerEduRcd : 0;
}

double CDBEduRcd::GetMinimumWage() const
{
    const CDBEduRcdTeacher* t = FindTeacherLine(m_nTeacher);
    if (!t || !t->HasTaught())
        return 0;
    // Tops the other parts up to the minimum: parts 40 + 30 + 50 = 120 against a minimum of 150
    // give 30, so GetLessonWage returns 150; parts already above it give 0.
    return std::max(0.0, t->m_pay.m_fPerMin - (GetPerStudentWage() + GetShareWage() + GetBaseWage()));
}

double CDBEduRcd::GetLessonWage() const
{
    return GetPerStudentWage() + GetShareWage() + GetBaseWage() + GetMinimumWage();
}

// ---------------------------------------------------------------------------------------
// Computed fields

QString CDBEduRcd::GetRelativeDay() const
{
    // Whole days from today to the class date; the five nearest days get their own words, so 3
    // gives "3天后" and -5 gives "5天前".
    const int days = static_cast<int>(m_dtDate.DateOnly().Day() - XDateTime::Today().Day());
    switch (days) {
    case 0:
        return QStringLiteral("今天");
    case 1:
        return QStringLiteral("明天");
    case 2:
        return QStringLiteral("后天");
    case -1:
        return QStringLiteral("昨天");
    case -2:
        return QStringLiteral("前天");
    default:
        return days > 0 ? FormatString(u"%d天后", days) : FormatString(u"%d天前", -days);
    }
}

int CDBEduRcd::CountPlanned() const
{
    return static_cast<int>(std::count_if(m_students.begin(), m_students.end(), [](const CXItem* s) {
        return static_cast<const CDBEduRcdStudent*>(s)->GetKind() == 1;
    }));
}

int CDBEduRcd::CountTrial() const
{
    return static_cast<int>(std::count_if(m_students.begin(), m_students.end(), [](const CXItem* s) {
        return static_cast<const CDBEduRcdStudent*>(s)->m_nLessonType == 1;
    }));
}

// Temporary students are whatever remains after the trial and planned lines are subtracted from
// all lines.
int CDBEduRcd::CountTemporary() const { return m_students.GetSize() - CountTrial() - CountPlanned(); }

int CDBEduRcd::CountAttence(int attence) const
{
    return static_cast<int>(std::count_if(m_students.begin(), m_students.end(), [attence](const CXItem* s) {
        return static_cast<const CDBEduRcdStudent*>(s)->m_nAttence == attence;
    }));
}

int CDBEduRcd::CountConsumed() const
{
    return static_cast<int>(std::count_if(m_students.begin(), m_students.end(), [](const CXItem* s) {
        return static_cast<const CDBEduRcdStudent*>(s)->m_receipt.m_nID != 0;
    }));
}

QString CDBEduRcd::GetStudentKinds() const
{
    // Indexed by GetKind, so it must return 0, 1 or 2: temporary, planned, trial.
    static const char16_t* kinds[] = {u"临时", u"计划", u"试听"};
    QStringList parts;
    for (const auto* s : Typed(m_students))
        if (m_student.m_nID && s->m_nID == m_student.m_nID)
            parts << QString::fromUtf16(kinds[s->GetKind()]);
    return parts.join(u' ');
}

CXTimeSpan CDBEduRcd::GetStudentTime() const
{
    if (!m_student.m_nID)
        return {};
    // A one-to-many class gives every student the class time; a one-to-one class spans the
    // student's own lines, counting leave and absence as well, unlike Validate.
    if (!IsOneToOne())
        return m_timeSpan;
    int begin = 0, end = 0;
    for (const auto* s : Typed(m_students)) {
        if (s->m_nID != m_student.m_nID || s->m_timeSpan == 0)
            continue;
        const int b = s->m_timeSpan.Value() / 10000, e = s->m_timeSpan.Value() % 10000;
        begin = begin == 0 ? b : std::min(begin, b);
        end = std::max(end, e);
    }
    return CXTimeSpan(begin * 10000 + end);
}

QString CDBEduRcd::GetStudentAttence() const
{
    // Attendance codes index this list, and codes outside it are skipped; for a cancelled class,
    // pending reads 取消 and codes 2 and 3 read blank.
    const QStringList options =
        (IsCancelled() ? QStringLiteral("取消|请假|||缺勤") : QStringLiteral("待定|请假|准时|迟到|缺勤")).split(u'|');
    QStringList parts;
    for (const auto* s : Typed(m_students))
        if (m_student.m_nID && s->m_nID == m_student.m_nID && s->m_nAttence >= 0 && s->m_nAttence < options.size())
            parts << options[s->m_nAttence];
    return parts.join(u' ');
}

QString CDBEduRcd::GetStudentReceipts() const
{
    QStringList parts;
    // Lists the receipts of the designated student's consuming lines, by name or, when a receipt
    // has no name, by its ID.
    for (const auto* s : Typed(m_students))
        if (m_student.m_nID && s->m_nID == m_student.m_nID && s->Consumes() && s->m_receipt.m_nID)
            parts << (s->m_receipt.m_strName.isEmpty() ? QString::number(s->m_receipt.m_nID) : s->m_receipt.m_strName);
    return parts.join(u' ');
}

int CDBEduRcd::GetStudentRemained() const
{
    // The first line of the designated student gives the remaining count; no such line, or ID 0,
    // gives 0.
    for (const auto* s : Typed(m_students))
        if (m_student.m_nID && s->m_nID == m_student.m_nID)
            return s->m_rcpRemained;
    return 0;
}
