/*
 * Holds the field table and rules for a teacher's pay standards. Each standard starts on the first
 * of a month. Validate moves its begin there, stops a second standard that starts at the same time
 * in the same list, and shortens this standard's end to the day before a later sibling's month.
 * AppliesOn tests one day against the range, and CDBTeacher::GetPayOn picks among the standards
 * that apply. Status text says whether a standard is not yet in force or has lapsed.
 */
#include "CDBTeacherPay.h"

#include "CXArray.h"
#include "ResourceIds.h"

#include <cmath>

#define P_OFFSET(member) XOFFSET(CDBTeacherPay, member)

CHeads* CDBTeacherPay::StaticHeads()
{
    return BuildHeadsOnce<CDBTeacherPay>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("工资标准");
        heads.m_strItemUnit = QStringLiteral("项");
        heads.m_strTable = QStringLiteral("TB_TEACHER_PAY");
        heads.m_bGoodStatus = 1;
        heads.SetSqlResource(IDR_SQL_TEACHER_PAY);
        const QString none, nil = QStringLiteral("无"), month = QStringLiteral("%Y年%#m月");
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN, P_OFFSET(m_nSubID), none,
                                none, 0, 0, 0, none);
        heads.AddViewColumnHead({}, QStringLiteral("ParentID"), QStringLiteral("TeacherID"), XIN, P_OFFSET(m_nParentID),
                                none, none, 0, 0, 0, none);
        // the record ID is the teacher's: the parent, not a column of its own
        heads.AddMemberHead({}, QStringLiteral("教师"), XIN, P_OFFSET(m_nID), none, none, 0, 0, 0, none);
        heads.AddComputedHead({}, QStringLiteral("有效期"), XDR, CHeads::Getter(&CDBTeacherPay::GetValidity), month,
                              none, LIST_TITLE, 0, 0, none);
        // The begin month is the only edited date; the end is derived.
        Decisive(heads.AddColumnHead({}, QStringLiteral("生效月份"), IN_EDIT | IN_WEB, QStringLiteral("DateBgn"), XDT,
                                     P_OFFSET(m_validity.m_begin), month, none, 0, COL_BRIEF | COL_DETAIL, 0,
                                     QStringLiteral("本条标准的生效后，前一条工资标准自动失效")));
        // Read-only; Validate sets it from the next sibling's begin.
        heads.AddViewColumnHead({}, QStringLiteral("截止月份"), QStringLiteral("ValidEnd"), XDT,
                                P_OFFSET(m_validity.m_end), month, QStringLiteral("未截止"), 0, COL_BRIEF | COL_DETAIL,
                                0, none);
        const auto money = [&](const char16_t* caption, const char* column, int offset, const char16_t* format,
                               unsigned cols, int width, const char16_t* help) {
            heads.AddColumnHead({}, QString::fromUtf16(caption), IN_EDIT | IN_WEB, QString::fromUtf8(column), XNU,
                                offset, QString::fromUtf16(format), nil, 0, cols, width, QString::fromUtf16(help));
        };
        money(u"固定工资", "MonthlyPay", P_OFFSET(m_fMonthlyPay), u"¥%1.2f /月", COL_BRIEF | COL_DETAIL, 6,
              u"每个月固定发放的工资");
        money(u"人头工资", "PerStudent", P_OFFSET(m_fPerStudent), u"¥%1.2f /次", COL_BRIEF | COL_DETAIL, 5,
              u"每次课中每个消课课时应付的课时工资");
        // A percentage, not money, though it uses the same helper.
        money(u"分成工资", "PerUnit", P_OFFSET(m_fPerUnit), u"%1.1f %", COL_BRIEF | COL_DETAIL, 4,
              u"每次课中学员的折合课时费中教师课时工资的所占百分比");
        money(u"基数工资", "PerEduRcd", P_OFFSET(m_fPerEduRcd), u"¥%1.2f /次", COL_BRIEF | COL_DETAIL, 4,
              u"每次课应付的固定课时工资");
        money(u"最低工资", "PerMin", P_OFFSET(m_fPerMin), u"≥¥%1.2f /次", COL_BRIEF | COL_DETAIL, 5,
              u"每次课课时工资不低于此值");
        money(u"月全勤奖", "FullWork", P_OFFSET(m_fFullWork), u"¥%1.2f /月", 0, 0,
              u"每个月全勤无迟到、无请假、无缺勤时发放的奖金");
        money(u"迟到扣除", "PerLate", P_OFFSET(m_fPerLate), u"-¥%1.2f /次", 0, 0, u"");
        money(u"请假扣除", "PerLeave", P_OFFSET(m_fPerLeave), u"-¥%1.2f /次", 0, 0, u"");
        money(u"缺勤扣除", "PerCut", P_OFFSET(m_fPerCut), u"-¥%1.2f /次", 0, 0, u"");
        heads.AddColumnHead({}, QStringLiteral("备注"), IN_EDIT, QStringLiteral("RecordMemo"), XSW, P_OFFSET(m_strMemo),
                            none, QStringLiteral("空"), 0, COL_BRIEF | COL_DETAIL, 0, none);
    });
}

bool CDBTeacherPay::AppliesOn(const XDateTime& day) const
{
    // Both ends are inclusive and an end of day 0 is open: begin Mar 1, end Mar 31 applies on Mar
    // 31 but not on Apr 1.
    const int d = WholeDay(day);
    return WholeDay(m_validity.m_begin) <= d && (m_validity.m_end.Day() == 0 || d <= WholeDay(m_validity.m_end));
}

int CDBTeacherPay::Validate(const CXItem* user, bool bCheckDuplicates)
{
    m_status.clear();
    // The record ID follows its parent teacher whenever a parent is set.
    if (m_nParentID)
        m_nID = m_nParentID;
    XDateTime& begin = m_validity.m_begin;
    XDateTime& end = m_validity.m_end;
    // Moved to the first of its month; an unset begin (day 0) is left as it is.
    if (begin.Day() != 0)
        begin = XDateTime(begin.Year(), begin.Month(), 1);
    // Siblings are compared only when the standard sits in an array.
    if (m_pArray) {
        for (const CXItem* item : *m_pArray) {
            const auto* other = dynamic_cast<const CDBTeacherPay*>(item);
            // Skips itself, the record it is an edited copy of, and siblings with no begin.
            if (!other || other == this || other == m_pEditOf || other->m_validity.m_begin.Day() == 0)
                continue;
            const XDateTime& otherBegin = other->m_validity.m_begin;
            const XDateTime otherMonth(otherBegin.Year(), otherBegin.Month(), 1);
            // Begins less than half a second apart count as the same start.
            if (std::fabs(otherBegin.Day() - begin.Day()) < 0.5 / 86400)
                AddStatusText(ST_STOP, &m_validity, QStringLiteral("已存在生效月份相同的的工资标准！"));
            else if (begin.Day() < otherBegin.Day() && (end.Day() == 0 || end.Day() > otherMonth.Day()))
                end = XDateTime(otherMonth.Day() - 1);
        }
    }
    // Sets the status from today: not yet in force, or lapsed.
    const int today = WholeDay(XDateTime::Today());
    if (WholeDay(begin) > today)
        AddStatusText(ST_WARN, nullptr, QStringLiteral("未生效。"));
    else if (end.Day() != 0 && WholeDay(end) < today)
        AddStatusText(ST_GRAY, nullptr, QStringLiteral("已失效。"));
    return CXItem::Validate(user, bCheckDuplicates);
}
