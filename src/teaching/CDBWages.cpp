/*
 * Builds one teacher's pay for one month out of the class records held in m_records, and describes
 * it through three column tables: one for the monthly row, one for each class record and one for
 * each student line of a class. Each record is read through the line of its designated teacher,
 * found by TeacherLine; a record with no such line counts as pending attendance and shows no
 * minimum or deduction in the class table. The counts and sums walk m_records anew on each call,
 * so every getter reflects the records as they stand. Validate then adds warnings for unfinished
 * attendance, a missing pay standard and lessons consumed without a receipt.
 */
#include "CDBWages.h"

#include "CommandIds.h"
#include "FormatString.h"
#include "QueryKeys.h"
#include "TypedLines.h"

#include <algorithm>
#include <cmath>

// Field offsets within CDBWages for the member columns of the monthly table.
#define W_OFFSET(member) XOFFSET(CDBWages, member)

namespace {

// The designated teacher's line of a class record copied into a row.
const CDBEduRcdTeacher* TeacherLine(const CDBEduRcd& record) { return record.FindTeacherLine(record.m_nTeacher); }

// A record whose designated teacher has no line counts as pending, so it falls in CountPending or
// CountCancelled rather than any other attendance count.
int TeacherAttence(const CDBEduRcd& record)
{
    const CDBEduRcdTeacher* t = TeacherLine(record);
    return t ? t->m_nAttence : ATTENCE_PENDING;
}

// True only if the designated teacher's line exists and says it was taught, so a true result also
// means TeacherLine is not null.
bool TeacherTaught(const CDBEduRcd& record)
{
    const CDBEduRcdTeacher* t = TeacherLine(record);
    return t && t->HasTaught();
}

// The deduction standard of the class when the designated teacher's attendance is the one given.
double Deduction(const CDBEduRcd& record, int attence, double CDBTeacherPay::*rate)
{
    const CDBEduRcdTeacher* t = TeacherLine(record);
    // At most one deduction of a class is non-zero, since the teacher's line holds a single
    // attendance: a late class yields m_fPerLate here and 0 for leave and absence.
    return t && t->m_nAttence == attence ? t->m_pay.*rate : 0;
}

// The consumed amount of a class is the plain sum of its students' m_fIncome, with no filtering by
// attendance here.
double Income(const CDBEduRcd& record)
{
    double income = 0;
    for (const auto* s : Typed(record.m_students))
        income += s->m_fIncome;
    return income;
}

// Shared as the format of the teacher's and the students' attendance columns, so both tables label
// the codes alike.
const QString kAttenceCodes = QStringLiteral("待定|请假|准时|迟到|缺勤");

} // namespace

// ---------------------------------------------------------------------------------------
// The field tables

CHeads* CDBWages::StaticHeads()
{
    return BuildHeadsOnce<CDBWages>([](CHeads& heads) {
        using C = CDBWages;
        heads.m_strItemType = QStringLiteral("应发工资");
        heads.m_strItemUnit = QStringLiteral("项");
        heads.m_bGoodStatus = 1;
        const QString none, nothing = QStringLiteral("无"), month = QStringLiteral("%Y年%#m月"),
                            times = QStringLiteral("%d 次"), minus = QStringLiteral("¥-%1.2f");
        // Each XGroup gathers the columns after it under one caption; classes is keyed by a
        // command id rather than a text.
        const XGroup standard(u"工资标准"), classes(ID_REL_EDURCD), lessons(u"课时工资"), owed(u"应发工资");
        heads.AddMemberHead({}, QStringLiteral("统计月份"), XDT, W_OFFSET(m_dtDate), month, none,
                            LIST_TITLE | LIST_GROUP_VIEW, COL_SCHEMES, 0, none);
        heads.AddMemberHead({}, QStringLiteral("教师"), XLK, W_OFFSET(m_pay), none, none, LIST_TITLE, COL_SCHEMES, 0,
                            none);
        // The standard's begin date is read off the row's m_pay and shown in the same month format
        // as the row's own date.
        heads.AddComputedHead(
            standard, QStringLiteral("标准生效日期"), XDT,
            [](const CXItem& item, int) -> XFieldValue { return static_cast<const C&>(item).m_pay.m_validity.m_begin; },
            month, none, 0, COL_SCHEMES, 0, QStringLiteral("本月核算工资所使用工资标准的生效日期"));
        // Each rate column reads one CDBTeacherPay member through a pointer-to-member captured by
        // value; heads is captured by reference, which holds because the lambda runs only inside
        // this build.
        const auto rate = [&](const char16_t* caption, double CDBTeacherPay::*member, const char16_t* format,
                              const char16_t* help) {
            heads.AddComputedHead(
                standard, QString::fromUtf16(caption), XNU,
                [member](const CXItem& item, int) -> XFieldValue { return static_cast<const C&>(item).m_pay.*member; },
                QString::fromUtf16(format), nothing, 0, COL_DETAIL, 0, QString::fromUtf16(help));
        };
        rate(u"固定工资标准", &CDBTeacherPay::m_fMonthlyPay, u"¥%1.2f /月", u"每个月固定发放的工资，多是全职教师");
        rate(u"全勤奖标准", &CDBTeacherPay::m_fFullWork, u"¥%1.2f /月",
             u"每个月无迟到、请假、旷课时额外发放的奖励工资");
        rate(u"迟到扣除标准", &CDBTeacherPay::m_fPerLate, u"¥-%1.2f /次", u"每迟到一次扣除的工资");
        rate(u"请假扣除标准", &CDBTeacherPay::m_fPerLeave, u"¥-%1.2f /次", u"每请假一次扣除的工资");
        rate(u"缺勤扣除标准", &CDBTeacherPay::m_fPerCut, u"¥-%1.2f /次", u"每缺勤一次扣除的工资");
        rate(u"人头工资标准", &CDBTeacherPay::m_fPerStudent, u"¥%1.2f /人", u"每次课中每个消课课时应付的课时工资");
        rate(u"分成工资标准", &CDBTeacherPay::m_fPerUnit, u"%1.1f %",
             u"每次课中每个消课的核算单价中教师工资的所占百分比");
        rate(u"基数工资标准", &CDBTeacherPay::m_fPerEduRcd, u"¥%1.2f /次", u"每次课应付的固定课时工资");
        rate(u"最低工资标准", &CDBTeacherPay::m_fPerMin, u"≥ ¥%1.2f /次", u"每次课的最低工资");

        // Count columns sit in the classes group and share the times format; cols decides in which
        // column sets each one appears.
        const auto count = [&](const char16_t* caption, XFieldGetter getter, unsigned cols, const char16_t* help) {
            heads.AddComputedHead(classes, QString::fromUtf16(caption), XIN, std::move(getter), times, nothing, 0, cols,
                                  2, QString::fromUtf16(help));
        };
        count(u"计划", CHeads::Getter(&C::CountPlanned), COL_DETAIL,
              u"教师排计划课次数，含未授课。总上课数=计划+临时+试听");
        count(u"临时", CHeads::Getter(&C::CountTemporary), COL_DETAIL,
              u"教师排临时课次数，含未授课。总上课数=计划+临时+试听");
        count(u"试听", CHeads::Getter(&C::CountTrial), COL_DETAIL,
              u"教师排试听课次数，含未授课。总上课数=计划+临时+试听。试听课不参与核算教师课时工资。");
        count(u"待定", CHeads::Getter(&C::CountPending), COL_VIEW | COL_DETAIL,
              u"教师考勤待定次数。待定不参与核算教师课时工资");
        count(u"取消", CHeads::Getter(&C::CountCancelled), COL_VIEW | COL_DETAIL,
              u"教师考勤取消次数。取消不参与核算教师课时工资");
        // Makes a getter bound to one attendance code, so the four attendance columns share
        // CountAttence and differ only in the code.
        const auto attence = [](int code) {
            return [code](const CXItem& item, int) -> XFieldValue {
                return static_cast<const C&>(item).CountAttence(code);
            };
        };
        count(u"请假", attence(ATTENCE_LEAVE), COL_VIEW | COL_DETAIL, u"教师考勤请假次数。请假不参与核算教师课时工资");
        count(u"准时", attence(ATTENCE_ONTIME), COL_VIEW | COL_DETAIL, u"教师考勤准时次数。");
        count(u"迟到", attence(ATTENCE_LATE), COL_VIEW | COL_DETAIL, u"教师考勤迟到次数。");
        count(u"缺勤", attence(ATTENCE_ABSENT), COL_VIEW | COL_DETAIL, u"教师考勤缺勤次数。缺勤不参与核算教师课时工资");
        count(u"消课", CHeads::Getter(&C::CountConsumed), COL_SCHEMES, u"教师本月授课累计消课学员课时数");
        heads.AddComputedHead(classes, QStringLiteral("消课金额"), XNU, CHeads::Getter(&C::GetConsumedAmount), none,
                              nothing, 0, COL_VIEW | COL_DETAIL, 0,
                              QStringLiteral("教师本月授课累计消课学员课时数和课时包 “单价” 折算的消课金额合计"));

        // Amount columns take a const member function of CDBWages returning double; the format
        // argument lets the deductions print with a minus sign and the balance with a sign either
        // way.
        const auto amount = [&](const XGroup& g, const char16_t* caption, double (C::*fn)() const,
                                const QString& format, unsigned cols, const char16_t* help) {
            heads.AddComputedHead(g, QString::fromUtf16(caption), XNU, CHeads::Getter(fn), format, nothing, 0, cols, 0,
                                  QString::fromUtf16(help));
        };
        amount(lessons, u"人头课时工资", &C::GetPerStudentWage, none, COL_SCHEMES,
               u"按人头工资标准，每次课中每个消课课时应付的课时工资合计");
        amount(lessons, u"基数课时工资", &C::GetBaseWage, none, COL_SCHEMES,
               u"按基数工资标准，每次课应付的固定课时工资合计");
        amount(lessons, u"分成课时工资", &C::GetShareWage, none, COL_SCHEMES,
               u"按分成工资标准，按每次课中消课的核算单价和分成工资标准计算的分成工资合计");
        amount(lessons, u"补足课时工资", &C::GetTopUpWage, none, COL_SCHEMES,
               u"按最低工资标准，每次课核算的课时工资低于最低工资时补发的工资合计");
        amount(lessons, u"课时工资小计", &C::GetLessonWage, none, COL_SCHEMES,
               u"课时工资=人头工资+分成工资+基数工资，如果少于最低工资，则按最低工资标准补足");
        amount(owed, u"固定工资", &C::GetMonthlyPay, none, COL_SCHEMES, u"每个月固定发放的工资");
        // IsFullWork returns an int of 0 or 1, so it is an integer column with the two-word 否|是
        // format.
        heads.AddComputedHead(owed, QStringLiteral("全勤"), XIN, CHeads::Getter(&C::IsFullWork),
                              QStringLiteral("否|是"), none, 0, COL_DETAIL, 0,
                              QStringLiteral("本月度有授课且无迟到、请假、缺勤"));
        amount(owed, u"全勤奖", &C::GetFullWorkBonus, none, COL_DETAIL, u"按全勤奖标准，本月度全勤时的奖励工资");
        amount(owed, u"迟到扣除", &C::GetLateDeduction, minus, COL_DETAIL,
               u"按每次迟到扣除标准，本月度因迟到扣除的工资");
        amount(owed, u"请假扣除", &C::GetLeaveDeduction, minus, COL_DETAIL,
               u"按每次请假扣除标准，本月度因请假扣除的工资");
        amount(owed, u"缺勤扣除", &C::GetCutDeduction, minus, COL_DETAIL,
               u"按每次缺勤扣除标准，本月度因缺勤扣除的工资");
        amount(owed, u"奖惩小计", &C::GetBonusTotal, QStringLiteral("¥%+1.2f"), COL_SCHEMES, u"");
        amount(owed, u"应发合计", &C::GetTotal, none, COL_SCHEMES, u"月应发工资合计=固定工资+课时工资小计+奖惩小计");
        // These two members are fields with no columns in any set; m_records holds the class
        // records every figure above is drawn from.
        heads.AddMemberHead({}, QStringLiteral("离职日期"), XDT, W_OFFSET(m_dtLeave), none, none, 0, 0, 0, none);
        heads.AddMemberHead({}, QStringLiteral("课堂记录"), XAR, W_OFFSET(m_records), none, none, 0, 0, 0, none);
    });
}

namespace {

// Heads for the records of another class: a table of its own, built once.
template <int Which> CHeads* OnceHeads(void (*build)(CHeads&))
{
    // Which gives each caller its own static table and once_flag: LessonHeads uses 1 and
    // ShareHeads 2, and reusing a number for a new table would hand back whichever table was built
    // first. std::call_once runs the build exactly once, even with concurrent first calls.
    static CHeads heads;
    static std::once_flag once;
    std::call_once(once, build, std::ref(heads));
    return &heads;
}

} // namespace

CHeads* CDBWages::LessonHeads()
{
    // Rows of this table are class records, so member offsets are taken in R, and the wage columns
    // are read through each record's designated teacher.
    return OnceHeads<1>([](CHeads& heads) {
        using R = CDBEduRcd;
        heads.m_strItemType = QStringLiteral("课时工资明细");
        heads.m_bGoodStatus = 1;
        const QString none, nothing = QStringLiteral("无"), persons = QStringLiteral("%d 人"),
                            minus = QStringLiteral("¥-%1.2f"),
                            total = QStringLiteral("\n总学员数=待定或取消+请假+准时+迟到+缺勤");
        heads.AddMemberHead({}, QStringLiteral("日期"), XDT, XOFFSET(R, m_dtDate), QStringLiteral("%Y年%#m月%#d日%A"),
                            none, 0, COL_BRIEF | COL_DETAIL, 0, none);
        heads.AddMemberHead({}, QStringLiteral("星期"), XDT, XOFFSET(R, m_dtDate), QStringLiteral("%A"), none,
                            LIST_GROUP_VIEW | LIST_GROUP_BRIEF, 0, 0, none);
        heads.AddMemberHead({}, QStringLiteral("课程"), XLK, XOFFSET(R, m_course), none, none, 0,
                            COL_BRIEF | COL_DETAIL, 15, none);
        heads.AddMemberHead({}, QStringLiteral("编制"), XIN, XOFFSET(R, m_nClassForm), QStringLiteral("一对多|一对一"),
                            none, 0, COL_BRIEF | COL_DETAIL, 0, none);
        heads.AddComputedHead({}, QStringLiteral("计划"), XIN, CHeads::Getter(&R::IsAuto), QStringLiteral("临时|计划"),
                              QStringLiteral("计划"), 0, COL_BRIEF | COL_DETAIL, 0, none);
        heads.AddMemberHead({}, QStringLiteral("状态"), XIN, XOFFSET(R, m_nClassStatus),
                            QStringLiteral("待定|取消|正常"), none, LIST_MARK, COL_BRIEF | COL_DETAIL, 0, none);
        heads.AddComputedHead(
            {}, QStringLiteral("教师考勤"), XIN,
            [](const CXItem& item, int) -> XFieldValue { return TeacherAttence(static_cast<const R&>(item)); },
            kAttenceCodes, none, 0, COL_BRIEF | COL_DETAIL, 0, none);
        const auto count = [&](const char16_t* caption, XFieldGetter getter, const QString& help) {
            heads.AddComputedHead({}, QString::fromUtf16(caption), XIN, std::move(getter), persons, nothing, 0,
                                  COL_BRIEF | COL_DETAIL, 0, help);
        };
        // Pending and cancelled share one help text, as the pair together makes the first term of
        // the formula in total.
        count(u"待定", CHeads::Getter(&R::CountPending), QStringLiteral("考勤待定或取消的学员数") + total);
        count(u"取消", CHeads::Getter(&R::CountCancelled), QStringLiteral("考勤待定或取消的学员数") + total);
        const auto attence = [](int code) {
            return [code](const CXItem& item, int) -> XFieldValue {
                return static_cast<const R&>(item).CountAttence(code);
            };
        };
        count(u"请假", attence(ATTENCE_LEAVE), QStringLiteral("考勤请假的学员数") + total);
        count(u"准时", attence(ATTENCE_ONTIME), QStringLiteral("考勤准时的学员数") + total);
        count(u"迟到", attence(ATTENCE_LATE), QStringLiteral("考勤迟到的学员数") + total);
        count(u"缺勤", attence(ATTENCE_ABSENT), QStringLiteral("考勤缺勤的学员数") + total);
        count(u"消课", CHeads::Getter(&R::CountConsumed), QStringLiteral("考勤准时、迟到、缺勤的学员数，不含试听学员"));
        const auto money = [&](const char16_t* caption, XFieldGetter getter, const QString& format,
                               const QString& help) {
            heads.AddComputedHead({}, QString::fromUtf16(caption), XNU, std::move(getter), format, nothing, 0,
                                  COL_BRIEF | COL_DETAIL, 0, help);
        };
        money(u"人头工资", CHeads::Getter(&R::GetPerStudentWage), none, none);
        money(u"分成工资", CHeads::Getter(&R::GetShareWage), none, none);
        money(u"基数工资", CHeads::Getter(&R::GetBaseWage), none, none);
        // The minimum shows only for a class the teacher taught; TeacherTaught being true
        // guarantees TeacherLine is not null, so the dereference needs no check of its own.
        money(
            u"最低工资",
            [](const CXItem& item, int) -> XFieldValue {
                const auto& r = static_cast<const R&>(item);
                return TeacherTaught(r) ? TeacherLine(r)->m_pay.m_fPerMin : 0.0;
            },
            none, none);
        money(u"课时工资小计", CHeads::Getter(&R::GetLessonWage), none,
              QStringLiteral("人头工资+分成工资+基数工资，小于最低工资时取最低工资"));
        // Each deduction column is bound to one attendance code and the pay rate that goes with
        // it.
        const auto deduction = [](int code, double CDBTeacherPay::*rate) {
            return [code, rate](const CXItem& item, int) -> XFieldValue {
                return Deduction(static_cast<const R&>(item), code, rate);
            };
        };
        money(u"迟到扣除", deduction(ATTENCE_LATE, &CDBTeacherPay::m_fPerLate), minus,
              QStringLiteral("因迟到需扣除的工资"));
        money(u"请假扣除", deduction(ATTENCE_LEAVE, &CDBTeacherPay::m_fPerLeave), minus,
              QStringLiteral("因请假需扣除的工资"));
        money(u"缺勤扣除", deduction(ATTENCE_ABSENT, &CDBTeacherPay::m_fPerCut), minus,
              QStringLiteral("因缺勤需扣除的工资"));
    });
}

CHeads* CDBWages::ShareHeads()
{
    // Rows here are the student lines of classes, one per student, each with its own share wage.
    return OnceHeads<2>([](CHeads& heads) {
        using S = CDBEduRcdStudent;
        heads.m_strItemType = QStringLiteral("分成工资明细");
        heads.m_bGoodStatus = 1;
        const QString none, nothing = QStringLiteral("无");
        heads.AddComputedHead({}, QStringLiteral("日期"), XDT, CHeads::Getter(&S::GetClassDate),
                              QStringLiteral("%Y年%#m月%#d日%A"), none, 0, COL_BRIEF | COL_DETAIL, 0, none);
        heads.AddComputedHead({}, QStringLiteral("星期"), XDT, CHeads::Getter(&S::GetClassDate), QStringLiteral("%A"),
                              none, LIST_GROUP_VIEW | LIST_GROUP_BRIEF, 0, 0, none);
        heads.AddMemberHead({}, QStringLiteral("时间"), XTS, XOFFSET(S, m_timeSpan), none, none, 0,
                            COL_BRIEF | COL_DETAIL, 0, none);
        heads.AddMemberHead({}, QStringLiteral("学员"), XLK, 0, none, none, 0, COL_BRIEF | COL_DETAIL, 0, none);
        heads.AddComputedHead({}, QStringLiteral("课程"), XSW, CHeads::Getter(&S::GetCourseName), none, none, 0,
                              COL_BRIEF | COL_DETAIL, 0, none);
        heads.AddMemberHead({}, QStringLiteral("试听"), XIN, XOFFSET(S, m_nLessonType), QStringLiteral("正式|试听"),
                            QStringLiteral("正式"), 0, COL_BRIEF | COL_DETAIL, 0, none);
        heads.AddMemberHead({}, QStringLiteral("考勤"), XIN, XOFFSET(S, m_nAttence), kAttenceCodes, none, LIST_MARK,
                            COL_BRIEF | COL_DETAIL, 0, none);
        heads.AddMemberHead({}, QStringLiteral("消课收据"), XLK, XOFFSET(S, m_receipt), none, nothing, 0,
                            COL_BRIEF | COL_DETAIL, 0, none);
        heads.AddComputedHead({}, QStringLiteral("分成工资"), XNU, CHeads::Getter(&S::GetShareWage), none, nothing, 0,
                              COL_BRIEF | COL_DETAIL, 0, none);
    });
}

// ---------------------------------------------------------------------------------------
// Life cycle

void CDBWages::Reset()
{
    CXItem::Reset();
    // m_nMduID is set to MDU_TEACHER after m_pay.Reset(), so that reset cannot undo it; the record
    // list is emptied so no earlier month's classes remain.
    m_pay.Reset();
    m_pay.m_nMduID = MDU_TEACHER;
    m_dtLeave = XDateTime();
    m_records.RemoveAll();
}

XDateTime CDBWages::GetMonthEnd() const
{
    // Last day of m_dtDate's month: its first day, one month on, one day back; for a 30-day month
    // that is the 1st, the next month's 1st, then the 30th, and a leap February ends on the 29th
    // with no special case.
    const QDate first(m_dtDate.Year(), m_dtDate.Month(), 1);
    return XDateTime::FromDate(first.addMonths(1).addDays(-1));
}

// ---------------------------------------------------------------------------------------
// The month's figures

int CDBWages::CountKind(int kind) const
{
    // Records without a designated teacher line are counted under no kind.
    int n = 0;
    for (const auto* r : Typed(m_records))
        if (const CDBEduRcdTeacher* t = TeacherLine(*r); t && t->GetKind() == kind)
            ++n;
    return n;
}

int CDBWages::CountPending() const
{
    // CountPending and CountCancelled split the records whose teacher attendance is pending by
    // whether the class itself is cancelled, so the two together equal
    // CountAttence(ATTENCE_PENDING).
    int n = 0;
    for (const auto* r : Typed(m_records))
        n += !r->IsCancelled() && TeacherAttence(*r) == ATTENCE_PENDING ? 1 : 0;
    return n;
}

int CDBWages::CountCancelled() const
{
    int n = 0;
    for (const auto* r : Typed(m_records))
        n += r->IsCancelled() && TeacherAttence(*r) == ATTENCE_PENDING ? 1 : 0;
    return n;
}

int CDBWages::CountAttence(int attence) const
{
    // Counts records, one per class, by the designated teacher's attendance, not by students.
    int n = 0;
    for (const auto* r : Typed(m_records))
        n += TeacherAttence(*r) == attence ? 1 : 0;
    return n;
}

int CDBWages::CountConsumed() const
{
    // Sums each record's own consumed count, so a class with three consuming students adds 3.
    int n = 0;
    for (const auto* r : Typed(m_records))
        n += r->CountConsumed();
    return n;
}

template <class F> double CDBWages::SumRecords(F value) const
{
    // Works with any callable taking a const CDBEduRcd&, such as the free function Income or a
    // lambda calling one of a record's wage getters.
    double sum = 0;
    for (const auto* r : Typed(m_records))
        sum += value(*r);
    return sum;
}

double CDBWages::GetConsumedAmount() const { return SumRecords(Income); }
double CDBWages::GetPerStudentWage() const
{
    return SumRecords([](const CDBEduRcd& r) { return r.GetPerStudentWage(); });
}
double CDBWages::GetBaseWage() const
{
    return SumRecords([](const CDBEduRcd& r) { return r.GetBaseWage(); });
}
double CDBWages::GetShareWage() const
{
    return SumRecords([](const CDBEduRcd& r) { return r.GetShareWage(); });
}
double CDBWages::GetLessonWage() const
{
    return SumRecords([](const CDBEduRcd& r) { return r.GetLessonWage(); });
}
// Summed class by class, each at least 0: the month's subtotal less its parts would leave the
// rounding of the sums behind (-0.00 where nothing was topped up).
double CDBWages::GetTopUpWage() const
{
    return SumRecords([](const CDBEduRcd& r) { return r.GetMinimumWage(); });
}

double CDBWages::GetMonthlyPay() const
{
    // a teacher who left on or before the month's first day is paid nothing fixed for it
    if (m_dtLeave.Day() != 0 && WholeDay(m_dtLeave) <= WholeDay(m_dtDate))
        return 0;
    return m_pay.m_fMonthlyPay;
}

int CDBWages::IsFullWork() const
{
    // lessons taken in classes whose teacher's attendance is still pending earn no bonus: it
    // needs a class he taught
    if (CountConsumed() == 0 || std::none_of(m_records.begin(), m_records.end(), [](const CXItem* r) {
            return TeacherTaught(*static_cast<const CDBEduRcd*>(r));
        }))
        return 0;
    return CountAttence(ATTENCE_LEAVE) + CountAttence(ATTENCE_LATE) + CountAttence(ATTENCE_ABSENT) == 0 ? 1 : 0;
}

double CDBWages::GetFullWorkBonus() const { return IsFullWork() ? m_pay.m_fFullWork : 0; }

double CDBWages::GetBonusTotal() const
{
    // Deductions are positive amounts, shown with a minus by their column formats, so they are
    // subtracted here: a bonus of 200 with 30 for late and 50 for absence gives 120.
    return GetFullWorkBonus() - GetLateDeduction() - GetLeaveDeduction() - GetCutDeduction();
}

// Fixed pay, lesson pay and the balance of bonus and deductions; Validate tests the same sum to
// mark a row that owes nothing.
double CDBWages::GetTotal() const { return GetLessonWage() + GetBonusTotal() + GetMonthlyPay(); }

// ---------------------------------------------------------------------------------------
// Validation and relations

int CDBWages::Validate(const CXItem* user, bool bCheckDuplicates)
{
    m_status.clear();
    // The row's name is the teacher's name plus the month, rebuilt on each validation so it
    // follows m_pay and m_dtDate.
    m_strName = m_pay.m_strName + u' ' + m_dtDate.Format(QStringLiteral("%Y年%#m月"));
    if (m_pay.m_validity.m_begin.Day() == 0)
        AddStatusText(ST_WARN, &m_pay, QStringLiteral("未制定工资标准！"));
    // earliest is the first day of any record, 0 when there are none; attendance is asked for only
    // once that day is before today.
    int earliest = 0;
    for (const auto* r : Typed(m_records))
        if (earliest == 0 || WholeDay(r->m_dtDate) < earliest)
            earliest = WholeDay(r->m_dtDate);
    const int today = WholeDay(XDateTime::Today());
    if (earliest != 0 && earliest < today) {
        if (CountPending() != 0)
            AddStatus(ST_WARN, nullptr, "未完成%s的考勤！", QStringLiteral("教师"));
        // A row without a standard always passes the standard's condition; one whose
        // standard begins later than today has nothing of the students' to finish yet.
        bool studentsPending = false;
        for (const auto* r : Typed(m_records))
            studentsPending = studentsPending || r->CountPending() != 0;
        const int standardBegin = WholeDay(m_pay.m_validity.m_begin);
        if (studentsPending && standardBegin < today)
            AddStatus(ST_WARN, nullptr, "未完成%s的考勤！", QStringLiteral("学员"));
    }
    // a lesson taken without a receipt is neither charged nor paid: said here, where its
    // absence from the pay would otherwise go unseen
    bool uncharged = false;
    for (const auto* r : Typed(m_records))
        for (const auto* s : Typed(r->m_students))
            uncharged = uncharged || (s->Consumes() && s->m_receipt.m_nID == 0);
    if (uncharged)
        AddStatus(ST_WARN, &m_records, "有%s的考勤未对应%s，未计消课！", QStringLiteral("学员"),
                  CDBReceipt::StaticHeads()->m_strItemType);
    // Compared exactly with 0, in the same order as GetTotal: a row owing nothing gets a gray
    // status with no text.
    if (GetLessonWage() + GetBonusTotal() + GetMonthlyPay() == 0)
        AddStatusText(ST_GRAY, nullptr, QString());
    return CXItem::Validate(user, bCheckDuplicates);
}

CXMap CDBWages::GetRelateQuery(const CHead* head, const CXMap* base) const
{
    // A request for one column's relation is left to CXItem; with no column the query selects by
    // this row's month and m_nID.
    if (head)
        return CXItem::GetRelateQuery(head, base);
    // The base map is copied, so the caller's query is left unchanged; both date bounds are
    // m_dtDate, and m_nID is stored as text under the MDU_TEACHER key.
    CXMap query = base ? *base : CXMap();
    query.SetDate(QKEY_DATE_FROM, m_dtDate);
    query.SetDate(QKEY_DATE_TO, m_dtDate);
    query.SetText(MDU_TEACHER, QString::number(m_nID));
    return query;
}
