/*
 * Defines how a student record is stored, listed and checked. Its head table maps stored columns,
 * figures the view derives from receipts, timetables and class records, and values computed when
 * read. Per-course figures live in the course lines of m_courses, and the sum, latest and range
 * helpers fold them into student-wide totals, while school, class and grade come from the newest
 * resume. Validate turns each course line's status into a status line, and GetDeleteError refuses
 * removal while receipts or lesson lines still name the student.
 */
#include "CDBStudent.h"
#include "RecordWriter.h"

#include "RecordCopy.h"
#include "CommandIds.h"
#include "FormatString.h"
#include "IdentityChecks.h"
#include "LoginGrant.h"
#include "ReferenceTables.h"
#include "ResourceIds.h"

#include <algorithm>
#include <cmath>

namespace {

// Offsets into a student, used to declare heads and to find them again in GetDefault, FormatText
// and GetLastActiveText.
#define S_OFFSET(member) XOFFSET(CDBStudent, member)

// Six years of 365 days plus one leap day: 6 × 365 + 1 = 2191.
constexpr int kDefaultAgeDays = 2191; // a new student is taken as six years old

// A zero day stands for no date and formats as empty, so a status line then reads without a date.
QString DateText(const XDateTime& date)
{
    return date.Day() == 0 ? QString() : date.Format(QStringLiteral("%Y年%#m月%#d日"));
}

// What opens a student's login besides the grant: the numbers.
XLoginKeys StudentLoginKeys(const CXItem& person)
{
    // The phone numbers come from the account lines; the second key is always 0 here.
    return {LoginPhonesOf(static_cast<const CDBStudent&>(person).m_accounts), 0};
}

} // namespace

CHeads* CDBStudent::StaticHeads()
{
    return BuildHeadsOnce<CDBStudent>([](CHeads& heads) {
        using C = CDBStudent;
        SetLoginKeysReader(heads, StudentLoginKeys);
        using K = CDBStudentCourse;
        heads.m_strItemType = QStringLiteral("学员");
        heads.m_strItemUnit = QStringLiteral("名");
        heads.m_strTable = QStringLiteral("TB_STUDENT");
        heads.m_bGoodStatus = 1;
        heads.SetSqlResource(IDR_SQL_STUDENT);
        const QString none, nil = QStringLiteral("无"), noRecord = QStringLiteral("无记录"),
                            unknown = QStringLiteral("未登记"), times = QStringLiteral("%d 次");
        const XGroup rcp(ID_REL_RECEIPT), sch(ID_REL_EDUSCH), rcd(ID_REL_EDURCD), oper(ID_REL_OPERLOG), stat(u"统计");
        // Adds a computed integer head whose value is SumOf the given course-line member over all
        // lines; the row index the getter receives is ignored.
        const auto sum = [&](const XGroup& g, const char16_t* caption, int K::*member, const QString& format,
                             const QString& empty, unsigned cols, int width, const QString& help) {
            heads.AddComputedHead(
                g, QString::fromUtf16(caption), XIN,
                [member](const CXItem& item, int) -> XFieldValue { return static_cast<const C&>(item).SumOf(member); },
                format, empty, 0, cols, width, help);
        };
        // Adds a computed date head whose value is MaxOf the given course-line date; a student
        // with no dated lines gets day 0, shown as the empty text.
        const auto latest = [&](const XGroup& g, const char16_t* caption, XDateTime K::*member, const QString& empty,
                                unsigned cols, const QString& help) {
            heads.AddComputedHead(
                g, QString::fromUtf16(caption), XDT,
                [member](const CXItem& item, int) -> XFieldValue { return static_cast<const C&>(item).MaxOf(member); },
                none, empty, 0, cols, 0, help);
        };
        // Adds a computed range head running from the earliest non-zero first date to the latest
        // last date of the course lines (RangeOf); with no dates it shows 无记录.
        const auto range = [&](const XGroup& g, const char16_t* caption, XDateTime K::*first, XDateTime K::*last,
                               const QString& help) {
            heads.AddComputedHead(
                g, QString::fromUtf16(caption), XDR,
                [first, last](const CXItem& item, int) -> XFieldValue {
                    return static_cast<const C&>(item).RangeOf(first, last);
                },
                none, noRecord, 0, COL_DETAIL, 0, help);
        };

        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN, S_OFFSET(m_nID), none,
                                none, 0, 0, 0, none);
        heads.AddViewColumnHead({}, QStringLiteral("名称"), QStringLiteral("ItemTitle"), XSW, S_OFFSET(m_strName), none,
                                none, LIST_TITLE, COL_BRIEF | COL_VIEW, 0,
                                QStringLiteral("姓名，有重名时同时显示别名。"));
        // The name-and-petname column refuses duplicates, while the real name alone only warns, so
        // namesakes are allowed when their petnames differ.
        heads.AddColumnHead({}, QStringLiteral("姓名和别名"), IN_DUP_REFUSE, QStringLiteral("FullName"), XSW,
                            S_OFFSET(m_strFullName), none, none, 0, 0, 0, none);
        heads.AddColumnHead({}, QStringLiteral("姓名"), IN_EDIT | IN_WEB_REQUIRED | IN_DUP_WARN,
                            QStringLiteral("RealName"), XSW, S_OFFSET(m_strRealName), none, none, 0, COL_DETAIL, 0,
                            none);
        heads.AddViewColumnHead({}, QStringLiteral("重名"), QStringLiteral("RptCount"), XIN, S_OFFSET(m_nRptCount),
                                QStringLiteral("%d 人"), nil, 0, COL_DETAIL, 0, QStringLiteral("不含自身的重名人数"));
        heads.AddColumnHead({}, QStringLiteral("别名"), IN_EDIT | IN_WEB, QStringLiteral("Petname"), XSW,
                            S_OFFSET(m_strPetname), none, unknown, 0, COL_VIEW | COL_DETAIL, 0,
                            QStringLiteral("小名、曾用名、英文名等，存在重名时可以以不同的别名区分。"));
        // Sex is stored as 0 or 1, defaulting to 0, and indexes the options 男|女.
        heads.AddHead({}, QStringLiteral("性别"), IN_EDIT | IN_WEB_REQUIRED, QStringLiteral("Sex"), XIN,
                      S_OFFSET(m_nSex), 0, 0, 1, QStringLiteral("男|女"), none, LIST_MARK, COL_SCHEMES, 0, none);
        heads.AddColumnHead({}, QStringLiteral("生日"), IN_EDIT | IN_WEB_REQUIRED, QStringLiteral("Birthday"), XDT,
                            S_OFFSET(m_dtBirthday), none, none, 0, COL_SCHEMES, 0, none);
        // Whether the birthday is approximate; it is stored but has no edit or column flags.
        heads.AddColumnHead({}, QStringLiteral("近似生日"), 0, QStringLiteral("BirthApprox"), XIN,
                            S_OFFSET(m_bBirthApprox), none, none, 0, 0, 0, none);
        heads.AddComputedHead({}, QStringLiteral("年龄"), XNU, CHeads::Getter(&C::GetAge), QStringLiteral("≈%1.1f 岁"),
                              none, LIST_MARK, COL_SCHEMES, 4, none);
        heads.AddColumnHead({}, QStringLiteral("民族"), IN_EDIT, QStringLiteral("Nation"), XSW, S_OFFSET(m_strNation),
                            none, unknown, 0, COL_DETAIL, 0, none);
        heads.AddColumnHead({}, QStringLiteral("住址"), IN_EDIT | IN_WEB, QStringLiteral("AreaAddr"), XSW,
                            S_OFFSET(m_strAreaAddr), none, unknown, 0, COL_DETAIL, 15,
                            QStringLiteral("住址的大概位置，如小区名。"));
        heads.AddColumnHead({}, QStringLiteral("详细住址"), IN_EDIT, QStringLiteral("ExactAddr"), XSW,
                            S_OFFSET(m_strExactAddr), none, unknown, 0, COL_DETAIL, 15,
                            QStringLiteral("住址的准确地址，如楼栋和门牌号。"));
        // Shows only whether an ID number is registered, as 无 or 有; the number itself is a detail
        // column.
        heads.AddComputedHead({}, QStringLiteral("身份证"), XIN, CHeads::Getter(&C::HasIdCard), QStringLiteral("无|有"),
                              none, 0, COL_VIEW, 0, QStringLiteral("是否已登记身份证号。"));
        heads.AddColumnHead({}, QStringLiteral("身份证号"), IN_EDIT | IN_WEB | IN_DUP_WARN, QStringLiteral("IDCard"),
                            XSW, S_OFFSET(m_strIDCard), none, unknown, 0, COL_DETAIL, 0,
                            QStringLiteral("输入身份证号后自动设定生日和性别。"));
        heads.AddComputedHead({}, QStringLiteral("籍贯"), XSW, CHeads::Getter(&C::GetNativePlace), none, unknown, 0,
                              COL_DETAIL, 0, QStringLiteral("从身份证号（如有）中获取的籍贯。"));
        heads.AddColumnHead({}, QStringLiteral("推荐人"), IN_EDIT | IN_WEB, QStringLiteral("Refereer"), XSW,
                            S_OFFSET(m_strRefereer), none, unknown, 0, COL_VIEW | COL_DETAIL, 0, none);
        heads.AddComputedHead({}, QStringLiteral("学校"), XSW, CHeads::Getter(&C::GetSchool), none, unknown, 0,
                              COL_SCHEMES, 12, none);
        heads.AddComputedHead({}, QStringLiteral("班级"), XSW, CHeads::Getter(&C::GetClass), none, unknown, 0,
                              COL_DETAIL, 0, none);
        heads.AddComputedHead({}, QStringLiteral("年级"), XIN, CHeads::Getter(&C::GetGrade), StudentGradeOptions(),
                              none, 0, COL_SCHEMES, 0, QStringLiteral("根据简历登记年级和登记日期所预测的当前年级。"));
        // Phones are an array of account lines; Validate stops on any entry that is not a mobile
        // number.
        heads.AddColumnHead({}, QStringLiteral("手机"), IN_EDIT | IN_WEB_REQUIRED, none, XAR, S_OFFSET(m_accounts),
                            none, unknown, 0, COL_SCHEMES, 16, none);
        heads.AddComputedHead({}, QStringLiteral("照片"), XIN, CHeads::Getter(&C::GetPhotoCount),
                              QStringLiteral("%d 张"), nil, 0, COL_VIEW | COL_DETAIL, 1,
                              QStringLiteral("已登记照片数量。"));
        // The photo lines are edited but not listed; the computed count above stands for them.
        heads.AddColumnHead({}, QStringLiteral("照片"), IN_EDIT, none, XAR, S_OFFSET(m_photos), none, nil, 0, 0, 0,
                            none);
        // Login defaults to allowed (1), and Validate warns when it is switched off.
        heads.AddHead({}, QStringLiteral("登录"), IN_EDIT, QStringLiteral("IsEnabled"), XIN, S_OFFSET(m_bEnabled), 1, 0,
                      1, QStringLiteral("禁止|允许"), none, 0, COL_SCHEMES, 0,
                      QStringLiteral("是否允许 Internet 登录访问。"));
        heads.AddViewColumnHead({}, QStringLiteral("微信用户"), QStringLiteral("WxBinds"), XIN, S_OFFSET(m_nWxBinds),
                                QStringLiteral("%d 名"), nil, 0, COL_VIEW | COL_DETAIL, 0,
                                QStringLiteral("绑定微信用户数量。"));
        heads.AddColumnHead({}, QStringLiteral("备注"), IN_EDIT, QStringLiteral("RecordMemo"), XSW, S_OFFSET(m_strMemo),
                            none, QStringLiteral("空"), 0, COL_SCHEMES, 0, none);
        // The password has no edit or column flags; MakeNewCopy clears it.
        heads.AddColumnHead({}, QStringLiteral("密码"), 0, QStringLiteral("UserPassword"), XSW, XRARE(m_strPassword),
                            none, none, 0, 0, 0, none);

        // Receipt figures: the payment-date range comes from the course lines, while the counts
        // and sums are view columns of the student itself.
        range(rcp, u"报名日期", &K::m_rcpPayMin, &K::m_rcpPayMax, QStringLiteral("首次报名日期和最近报名日期"));
        // the student's receipt totals count each receipt once, also when its package covers
        // several of the student's courses (the course lines each show it)
        heads.AddViewColumnHead(rcp, QStringLiteral("已报名"), QStringLiteral("PayTimes"), XIN, S_OFFSET(m_nPayTimes),
                                times, nil, 0, COL_DETAIL, 0, QStringLiteral("累计报名次数"));
        heads.AddViewColumnHead(rcp, QStringLiteral("报名金额"), QStringLiteral("PaySum"), XNU, S_OFFSET(m_fPaySum),
                                none, nil, 0, COL_DETAIL, 0, QStringLiteral("累计报名金额（已计入后期变更）"));
        latest(rcp, u"最近退费", &K::m_rcpRtrMax, noRecord, COL_DETAIL, none);
        heads.AddViewColumnHead(rcp, QStringLiteral("退费次数"), QStringLiteral("RtrTimes"), XIN, S_OFFSET(m_nRtrTimes),
                                times, nil, 0, COL_DETAIL, 0, none);
        // These lesson totals have no columns of their own; FormatText uses them to build the
        // breakdown shown for the remaining lessons.
        heads.AddViewColumnHead(rcp, QStringLiteral("有效课时"), QStringLiteral("LessonAc"), XIN, S_OFFSET(m_nLessonAc),
                                times, none, 0, 0, 0, QStringLiteral("累计有效课时"));
        heads.AddViewColumnHead(rcp, QStringLiteral("已消课时"), QStringLiteral("LessonCountIn"), XIN,
                                S_OFFSET(m_nLessonCountIn), times, none, 0, 0, 0, QStringLiteral("累计已消课时"));
        heads.AddViewColumnHead(rcp, QStringLiteral("失效课时"), QStringLiteral("LessonInvalid"), XIN,
                                S_OFFSET(m_nLessonInvalid), times, none, 0, 0, 0,
                                QStringLiteral("因退费或定期/短期课程超过有效期等原因失效的课时"));
        heads.AddViewColumnHead(rcp, QStringLiteral("剩余课时"), QStringLiteral("LessonRemained"), XIN,
                                S_OFFSET(m_nLessonRemained), times, nil, 0, COL_VIEW | COL_DETAIL, 10,
                                QStringLiteral("总课时-已消课时-当前消课(上标)±失效课时(下标)=剩余课时"));
        latest(rcp, u"有效期", &K::m_rcpEndMax, nil, COL_DETAIL, none);
        // Timetable figures, each folded from the course lines.
        range(sch, u"排课日期", &K::m_SchBgn, &K::m_SchEnd, none);
        sum(sch, u"全部排课", &K::m_SchAll, QStringLiteral("%d 次/周"), nil, COL_DETAIL, 0, none);
        sum(sch, u"当前排课", &K::m_SchCur, QStringLiteral("%d 次/周"), nil, COL_DETAIL, 0, none);
        sum(sch, u"已排课", &K::m_schRcd, times, nil, COL_DETAIL, 0, none);
        // Class-record figures: trial and attendance ranges, plus one count per outcome, each
        // summed over the course lines.
        range(rcd, u"试听日期", &K::m_dmoMin, &K::m_dmoMax, none);
        sum(rcd, u"试听", &K::m_dmoTimes, times, nil, COL_DETAIL, 0, none);
        range(rcd, u"考勤日期", &K::m_rcdMin, &K::m_rcdMax, none);
        sum(rcd, u"已考勤", &K::m_rcdTimes, times, nil, COL_DETAIL, 0, none);
        sum(rcd, u"消课", &K::m_rcdCountIn, times, nil, COL_DETAIL, 0, none);
        sum(rcd, u"请假", &K::m_rcdLeave, times, nil, COL_DETAIL, 0, none);
        sum(rcd, u"准时", &K::m_rcdMormal, times, nil, COL_DETAIL, 0, none);
        sum(rcd, u"迟到", &K::m_rcdLate, times, nil, COL_DETAIL, 0, none);
        sum(rcd, u"缺勤", &K::m_rcdAbsent, times, nil, COL_DETAIL, 0, none);
        sum(rcd, u"取消", &K::m_rcdCancel, times, nil, COL_DETAIL, 0, none);
        sum(rcd, u"待定", &K::m_rcdUncert, times, nil, COL_DETAIL, 0, none);

        // The last activity as text, date then type, built by GetLastActiveText from the two view
        // columns below.
        heads.AddComputedHead(stat, QStringLiteral("最近活动"), XSW, CHeads::Getter(&C::GetLastActiveText), none,
                              noRecord, LIST_MARK, COL_VIEW | COL_DETAIL, 20, none);
        // The view and brief lists group by this date, newest first.
        heads.AddViewColumnHead(stat, QStringLiteral("最近活动日期"), QStringLiteral("LastActive"), XDT,
                                S_OFFSET(m_dtLastActive), QStringLiteral("%Y年%#m月%#d日"), noRecord,
                                LIST_GROUP_VIEW | LIST_GROUP_BRIEF | LIST_SORT_DESC, 0, 0, none);
        // Index 0 means no record and 1 registration only; Validate treats both as no activity.
        heads.AddViewColumnHead(stat, QStringLiteral("最近活动类型"), QStringLiteral("ActiveType"), XIN,
                                S_OFFSET(m_nActiveType), QStringLiteral("无记录|登记|报名|变更|上课|试听"), noRecord, 0,
                                0, 0, none);
        heads.AddViewColumnHead(oper, QStringLiteral("首次操作"), QStringLiteral("OperMin"), XDT, XRARE(m_oper.m_begin),
                                QStringLiteral("%Y-%#m-%#d %#H:%M"), noRecord, 0, COL_DETAIL, 0,
                                QStringLiteral("首次操作日期"));
        heads.AddViewColumnHead(oper, QStringLiteral("最近操作"), QStringLiteral("OperMax"), XDT, XRARE(m_oper.m_end),
                                QStringLiteral("%Y-%#m-%#d %#H:%M"), noRecord, 0, COL_DETAIL, 0,
                                QStringLiteral("最近操作日期"));
        // Resumes are required on the web form and supply school, class and grade.
        heads.AddColumnHead({}, QStringLiteral("简历"), IN_EDIT | IN_WEB_REQUIRED, none, XAR, S_OFFSET(m_resumes), none,
                            none, 0, 0, 0, none);
        // Course lines are not edited here; they carry the per-course figures that every aggregate
        // head reads.
        heads.AddColumnHead({}, QStringLiteral("课程"), 0, none, XAR, S_OFFSET(m_courses), none, none, 0,
                            COL_BRIEF | COL_DETAIL, 0, none);
        AddStampHeads(heads, STAMP_CREATED | STAMP_MODIFIED);
        // not shown: whether timetable or class-record lines name the student (delete check)
        heads.AddViewColumnHead({}, QStringLiteral("课程表或课堂记录"), QStringLiteral("LessonLines"), XIN,
                                S_OFFSET(m_bHasLessonLines), none, none, 0, 0, 0, none);
        AddRowVersionHead(heads, S_OFFSET(m_nRowVersion));
    });
}

// Every head other than the birthday keeps the base default.
int CDBStudent::GetDefault(const CHead* head) const
{
    // "today" when a new student is made, not when the table was first built
    if (head && head->m_nOffset == S_OFFSET(m_dtBirthday))
        return WholeDay(XDateTime::Today()) - kDefaultAgeDays;
    return CXItem::GetDefault(head);
}

// After PrepareNewCopy, the copy drops the source's history. Course lines, namesake and binding
// counts, the lesson-line flag and the active type are zeroed. Receipt totals, last activity and
// the operation range are taken from a default-constructed student, so any later change to those
// defaults carries over here.
void CDBStudent::MakeNewCopy()
{
    const CDBStudent fresh;
    PrepareNewCopy(*this);
    StoredPassword().clear();
    m_courses.RemoveAll();
    m_nRptCount = 0;
    m_nWxBinds = 0;
    m_bHasLessonLines = 0;
    m_nPayTimes = fresh.m_nPayTimes;
    m_fPaySum = fresh.m_fPaySum;
    m_nRtrTimes = fresh.m_nRtrTimes;
    m_nLessonAc = fresh.m_nLessonAc;
    m_nLessonCountIn = fresh.m_nLessonCountIn;
    m_nLessonInvalid = fresh.m_nLessonInvalid;
    m_nLessonRemained = fresh.m_nLessonRemained;
    m_dtLastActive = fresh.m_dtLastActive;
    m_nActiveType = 0;
    Oper() = fresh.Oper();
}

// Picks the resume with the latest day. On equal days the earlier line in the array wins because
// the test is strict, and a resume with day 0 loses to any later-dated one. Returns null when
// there are no resumes.
const CDBStudentResume* CDBStudent::GetNewestResume() const
{
    const CDBStudentResume* newest = nullptr;
    for (const CXItem* item : m_resumes) {
        const auto* line = static_cast<const CDBStudentResume*>(item);
        if (!newest || line->m_dtDate.Day() > newest->m_dtDate.Day())
            newest = line;
    }
    return newest;
}

// Only the newest resume counts: when its stage is 21 or more the school is empty, even if an
// older resume names one.
QString CDBStudent::GetSchool() const
{
    const CDBStudentResume* line = GetNewestResume();
    return line && line->m_nStage < 21 ? line->m_strUnit : QString();
}

// Follows the same rule as GetSchool, giving the department of the newest resume.
QString CDBStudent::GetClass() const
{
    const CDBStudentResume* line = GetNewestResume();
    return line && line->m_nStage < 21 ? line->m_strDepartment : QString();
}

// A dated newest resume gives its own current grade; otherwise PredictGrade works the grade out
// from the birthday and today.
int CDBStudent::GetGrade() const
{
    const CDBStudentResume* line = GetNewestResume();
    if (line && line->m_dtDate.Day() != 0)
        return line->GetCurGrade();
    return PredictGrade(-3, m_dtBirthday, XDateTime::Today());
}

// Empty when there is no activity date, so the head shows 无记录; otherwise the date and the type
// label, both without unit or prefix, joined by a space.
QString CDBStudent::GetLastActiveText() const
{
    if (m_dtLastActive.Day() == 0)
        return QString();
    const CHeads* heads = GetHeads();
    return FormatText(heads->FindByOffset(S_OFFSET(m_dtLastActive)), false, false, true) + u' ' +
           FormatText(heads->FindByOffset(S_OFFSET(m_nActiveType)), false, false, true);
}

// Two course lines holding 3 and 2 give 5; no lines give 0.
int CDBStudent::SumOf(int CDBStudentCourse::*member) const
{
    int total = 0;
    for (const CXItem* item : m_courses)
        total += static_cast<const CDBStudentCourse*>(item)->*member;
    return total;
}

// Compares whole-day values; with no lines, or only undated ones, the result is day 0, which reads
// as no date.
XDateTime CDBStudent::MaxOf(XDateTime CDBStudentCourse::*member) const
{
    double latest = 0;
    for (const CXItem* item : m_courses)
        latest = std::max(latest, (static_cast<const CDBStudentCourse*>(item)->*member).Day());
    return XDateTime(latest);
}

// Undated first dates are skipped so they cannot become the earliest: first days 0, 120 and 90
// give a begin of 90. When every date is 0 the range is empty.
CXDateRange CDBStudent::RangeOf(XDateTime CDBStudentCourse::*first, XDateTime CDBStudentCourse::*last) const
{
    double begin = 0, end = 0;
    for (const CXItem* item : m_courses) {
        const auto* line = static_cast<const CDBStudentCourse*>(item);
        const double b = (line->*first).Day();
        if (b != 0 && (begin == 0 || b < begin))
            begin = b;
        end = std::max(end, (line->*last).Day());
    }
    if (begin == 0 && end == 0)
        return {};
    return {XDateTime(begin), XDateTime(end)};
}

// The remaining-lessons head shows the breakdown FormatLessonBreakdown builds from the total,
// consumed, invalid and remaining counts; when that is empty, the plain number is formatted as
// usual.
QString CDBStudent::FormatText(const CHead* head, bool bUnit, bool bPrefix, bool bDisplay) const
{
    if (head && head->m_nOffset == S_OFFSET(m_nLessonRemained)) {
        const QString text = FormatLessonBreakdown(m_nLessonAc, m_nLessonCountIn, m_nLessonInvalid, m_nLessonRemained);
        if (!text.isEmpty())
            return text;
    }
    return CXItem::FormatText(head, bUnit, bPrefix, bDisplay);
}

// Rebuilds the status list from scratch: person checks first, then login and phone checks, then
// one line per course by its status, and last an inactivity line only if nothing else was added.
int CDBStudent::Validate(const CXItem* user, bool bCheckDuplicates)
{
    m_status.clear();
    CheckPerson(false);
    if (!m_bEnabled)
        AddStatusText(ST_WARN, nullptr, QStringLiteral("已禁止 Internet 访问！"));
    // The loop stops at the first bad number, so several bad numbers still give a single message.
    for (const CXItem* item : m_accounts) {
        if (!IsMobileNumber(item->m_strName)) {
            AddStatusText(ST_STOP, &m_accounts, QStringLiteral("请输入 11 位数字的手机号！"));
            break;
        }
    }
    // Dates are compared as whole days, so the elapsed counts below ignore the time of day.
    const int today = WholeDay(XDateTime::Today());
    for (const CXItem* item : m_courses) {
        const auto* line = static_cast<const CDBStudentCourse*>(item);
        const QString& course = line->m_strName;
        switch (line->m_nItemStatus) {
        case CDBStudentCourse::Trial:
            // A trial less than GetDemoWarnDays days ago warns, and an older one is gray: with 7
            // warn days, a trial 3 days ago warns and one 10 days ago is gray.
            AddStatusText(today - WholeDay(line->m_dmoMax) < GetDemoWarnDays() ? ST_WARN : ST_GRAY, nullptr,
                          FormatString(u"%s：%s试听", course, DateText(line->m_dmoMax)));
            break;
        case CDBStudentCourse::Paused:
            AddStatusText(ST_WARN, nullptr, FormatString(u"%s：余 %d 次，停课中", course, line->m_rcpRemained));
            break;
        case CDBStudentCourse::Expired:
            // The overrun is counted from the latest validity end: an end 5 days before today
            // reads 超有效期 5 天.
            AddStatusText(ST_WARN, nullptr,
                          FormatString(u"%s：余 %d 次，超有效期 %d 天", course, line->m_rcpRemained,
                                       today - WholeDay(line->m_rcpEndMax)));
            break;
        case CDBStudentCourse::Attending:
            AddStatusText(ST_GOOD, nullptr, FormatString(u"%s：余 %d 次", course, line->m_rcpRemained));
            break;
        case CDBStudentCourse::Overdrawn:
            // The remaining count is negative when overdrawn and is shown negated: -2 reads 超 2 次.
            AddStatusText(ST_STOP, nullptr, FormatString(u"%s：超 %d 次", course, -line->m_rcpRemained));
            break;
        case CDBStudentCourse::Finished:
            AddStatusText(ST_GRAY, nullptr, FormatString(u"%s：%s结课", course, DateText(line->m_rcdMax)));
            break;
        case CDBStudentCourse::Refunded:
            AddStatusText(ST_GRAY, nullptr, FormatString(u"%s：%s退费", course, DateText(line->m_rcpRtrMax)));
            break;
        // Course lines with any other status add nothing.
        default:
            break;
        }
    }
    // The status is still empty only when no earlier line was added at all, so a disabled login, a
    // bad phone or any course status suppresses this one. It warns once inactivity exceeds
    // GetDemoWarnDays; note this test is a strict >, while the trial test uses <.
    if (m_status.isEmpty() && (m_nActiveType == 0 || m_nActiveType == 1))
        AddStatusText(today - WholeDay(m_dtLastActive) > GetDemoWarnDays() ? ST_WARN : ST_GRAY, nullptr,
                      QStringLiteral("登记后任何无活动记录。"));
    return CXItem::Validate(user, bCheckDuplicates);
}

// Collects every kind of link that blocks deletion before falling back to the base check: with
// receipts and course lines both present, the text is 已有关联的报名收据、课堂记录。
QString CDBStudent::GetDeleteError(const CXItem* user) const
{
    QStringList names;
    if (m_nPayTimes > 0)
        names << QStringLiteral("报名收据");
    // timetable and class-record lines without a course line would be orphaned as well
    if (m_courses.GetSize() > 0 || m_bHasLessonLines)
        names << QStringLiteral("课堂记录");
    if (!names.isEmpty())
        return FormatString(u"已有关联的%s。", names.join(QStringLiteral("、")));
    return CXItem::GetDeleteError(user);
}
