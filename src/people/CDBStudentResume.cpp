/*
 * Defines a student's school-year line: a date, a grade stage, and a school and class. StaticHeads
 * binds these to table TB_STUDENT_RESUME, sorted by date, and adds a computed current grade.
 * GetCurGrade projects the stored stage forward by the school years since the line's date.
 * GetCaption relabels the school and class fields when the stage is the capped top value of 21.
 */
#include "CDBStudentResume.h"

#include <algorithm>

// Pipe-separated grade labels, 22 entries, that serve as the display options for both the stored
// and the computed grade.
QString StudentGradeOptions()
{
    return QStringLiteral(
        "托前|托班|小班|中班|大班|一年级|二年级|三年级|四年级|五年级|六年级|初一|初二|初三|高一|高二|高三|"
        "大一|大二|大三|大四|社会人士");
}

// School years start in September. A date in August of year Y belongs to Y-1, and one in September
// of Y belongs to Y.
int SchoolYearOf(const XDateTime& date) { return date.Month() >= 9 ? date.Year() : date.Year() - 1; }

// Adds one grade per school year elapsed and caps at 21. For example, stage 5 recorded in October
// of Y and asked about in March of Y+2 gives school years Y and Y+1, so the result is 6. A stage
// above 20 stays at 21.
int PredictGrade(int stage, const XDateTime& registered, const XDateTime& today)
{
    if (stage > 20)
        return 21;
    return std::min(21, stage + SchoolYearOf(today) - SchoolYearOf(registered));
}

CHeads* CDBStudentResume::StaticHeads()
{
    return BuildHeadsOnce<CDBStudentResume>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("简历");
        heads.m_strItemUnit = QStringLiteral("项");
        heads.m_strTable = QStringLiteral("TB_STUDENT_RESUME");
        const QString none;
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN,
                                XOFFSET(CDBStudentResume, m_nSubID), none, none, 0, 0, 0, none);
        heads.AddViewColumnHead({}, QStringLiteral("ParentID"), QStringLiteral("StudentID"), XIN,
                                XOFFSET(CDBStudentResume, m_nParentID), none, none, 0, 0, 0, none);
        heads.AddColumnHead({}, QStringLiteral("日期"), IN_EDIT | IN_WEB, QStringLiteral("DateBgn"), XDT,
                            XOFFSET(CDBStudentResume, m_dtDate), QStringLiteral("%Y年%#m月"), none,
                            LIST_TITLE | LIST_SORT_ASC, COL_BRIEF | COL_DETAIL, 0, none);
        heads.AddHead({}, QStringLiteral("年级"), IN_EDIT | IN_WEB_REQUIRED, QStringLiteral("Stage"), XIN,
                      XOFFSET(CDBStudentResume, m_nStage), 4, 0, 21, StudentGradeOptions(), none, LIST_TITLE,
                      COL_BRIEF | COL_DETAIL, 0, QStringLiteral("登记简历时的年级，可能不是当前年级"));
        // Has no table column: its value comes from GetCurGrade each time it is read.
        heads.AddComputedHead({}, QStringLiteral("当前年级"), XIN, CHeads::Getter(&CDBStudentResume::GetCurGrade),
                              StudentGradeOptions(), none, 0, COL_BRIEF | COL_DETAIL, 0,
                              QStringLiteral("根据简历登记日期和登记年级预测的当前年级"));
        heads.AddColumnHead({}, QStringLiteral("学校"), IN_EDIT | IN_WEB, QStringLiteral("Unit"), XSW,
                            XOFFSET(CDBStudentResume, m_strUnit), none, QStringLiteral("未登记"), 0,
                            COL_BRIEF | COL_DETAIL, 20, QStringLiteral("学校"));
        heads.AddColumnHead({}, QStringLiteral("班级"), IN_EDIT, QStringLiteral("Department"), XSW,
                            XOFFSET(CDBStudentResume, m_strDepartment), none, QStringLiteral("未登记"), 0,
                            COL_BRIEF | COL_DETAIL, 0, QStringLiteral("班级"));
    });
}

int CDBStudentResume::GetDefault(const CHead* head) const
{
    // "today" when the default is asked for, not when the table was built
    if (head && head->m_nOffset == XOFFSET(CDBStudentResume, m_dtDate))
        return static_cast<int>(XDateTime::Today().Day());
    return CXItem::GetDefault(head);
}

// At stage 21 and above, the school and class fields are labeled "单位" and "部门"; every other head
// keeps its base caption.
QString CDBStudentResume::GetCaption(const CHead* head) const
{
    if (m_nStage >= 21 && head) {
        if (head->m_nOffset == XOFFSET(CDBStudentResume, m_strUnit))
            return QStringLiteral("单位");
        if (head->m_nOffset == XOFFSET(CDBStudentResume, m_strDepartment))
            return QStringLiteral("部门");
    }
    return CXItem::GetCaption(head);
}

// Uses today's date at each call, so the result advances each September without the line being
// saved.
int CDBStudentResume::GetCurGrade() const { return PredictGrade(m_nStage, m_dtDate, XDateTime::Today()); }
