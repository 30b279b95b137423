#include "CDBTeacherResume.h"

#include "XAppServices.h"
#include "XString.h"

#include <QtCore/QVariant>

#include <mutex>

#define R_OFFSET(member) XOFFSET(CDBTeacherResume, member)

QString TeacherStageOptions() { return QStringLiteral("小初|高中|中专|大专|本科|硕士|博士|全职|兼职"); }

QString OrganisationName()
{
    // read by the phones' threads too, while the desktop may be storing new preferences
    XAppServices& app = AppServices();
    std::lock_guard lock(app.Mutex());
    return app.SetupValue(QStringLiteral("RecordName")).toString();
}

CHeads* CDBTeacherResume::StaticHeads()
{
    return BuildHeadsOnce<CDBTeacherResume>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("简历");
        heads.m_strItemUnit = QStringLiteral("项");
        heads.m_strTable = QStringLiteral("TB_TEACHER_RESUME");
        const QString none, unknown = QStringLiteral("未登记");
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN, R_OFFSET(m_nSubID), none,
                                none, 0, 0, 0, none);
        heads.AddViewColumnHead({}, QStringLiteral("ParentID"), QStringLiteral("TeacherID"), XIN, R_OFFSET(m_nParentID),
                                none, none, 0, 0, 0, none);
        heads.AddComputedHead({}, QStringLiteral("日期"), XDR, CHeads::Getter(&CDBTeacherResume::GetPeriod), none, none,
                              LIST_TITLE, 0, 0, none);
        heads.AddColumnHead({}, QStringLiteral("开始日期"), IN_EDIT | IN_WEB, QStringLiteral("DateBgn"), XDT,
                            R_OFFSET(m_period.m_begin), none, none, LIST_SORT_ASC, COL_BRIEF | COL_DETAIL, 0, none);
        heads.AddColumnHead({}, QStringLiteral("结束日期"), IN_EDIT | IN_WEB, QStringLiteral("DateEnd"), XDT,
                            R_OFFSET(m_period.m_end), none, QStringLiteral("至今"), 0, COL_BRIEF | COL_DETAIL, 0, none);
        heads.AddHead({}, QStringLiteral("阶段"), IN_EDIT | IN_WEB, QStringLiteral("Stage"), XIN, R_OFFSET(m_nStage), 7,
                      0, 8, TeacherStageOptions(), none, LIST_TITLE, COL_BRIEF | COL_DETAIL, 0, none);
        heads.AddColumnHead({}, QStringLiteral("学校/单位"), IN_EDIT | IN_WEB, QStringLiteral("Unit"), XSW,
                            R_OFFSET(m_strUnit), none, unknown, 0, COL_BRIEF | COL_DETAIL, 20,
                            QStringLiteral("学校/单位"));
        heads.AddColumnHead({}, QStringLiteral("专业/职务"), IN_EDIT, QStringLiteral("Department"), XSW,
                            R_OFFSET(m_strDepartment), none, unknown, 0, COL_BRIEF | COL_DETAIL, 0,
                            QStringLiteral("专业/职务"));
    });
}

int CDBTeacherResume::GetDefault(const CHead* head) const
{
    // "today" when the line is made, not when the table was built
    if (head && head->m_nOffset == R_OFFSET(m_period.m_begin))
        return static_cast<int>(XDateTime::Today().Day());
    return CXItem::GetDefault(head);
}

int CDBTeacherResume::GetAccess(const CHead* head, const CXItem* user) const
{
    // a primary or high school has no major
    if (head && head->m_nOffset == R_OFFSET(m_strDepartment) && m_nStage <= 1)
        return -1;
    return CXItem::GetAccess(head, user);
}

QString CDBTeacherResume::GetFormat(const CHead* head) const
{
    if (head && (head->m_nOffset == R_OFFSET(m_period.m_begin) || head->m_nOffset == R_OFFSET(m_period.m_end) ||
                 (head->m_nType == XDR && head->m_pfnGet)))
        return IsEmployment() ? QStringLiteral("%Y年%#m月%#d日") : QStringLiteral("%Y年%#m月");
    return CXItem::GetFormat(head);
}

QString CDBTeacherResume::GetEmptyText(const CHead* head) const
{
    if (head && head->m_nOffset == R_OFFSET(m_strUnit) && IsEmployment())
        return OrganisationName();
    return CXItem::GetEmptyText(head);
}

QString CDBTeacherResume::GetCaption(const CHead* head) const
{
    if (head && head->m_nOffset == R_OFFSET(m_strUnit))
        return IsEmployment() ? QStringLiteral("单位") : QStringLiteral("学校");
    if (head && head->m_nOffset == R_OFFSET(m_strDepartment))
        return IsEmployment() ? QStringLiteral("职务") : QStringLiteral("专业");
    return CXItem::GetCaption(head);
}

void CDBTeacherResume::ClearOwnSchoolName()
{
    // Whatever asks where a teacher works (the employment figures, the list's conditions, the
    // pay standards' ends) takes only an empty unit for this school, while the list shows an
    // empty unit as the school's name: typing the name is natural, and is stored as no name.
    if (!IsEmployment() || m_strUnit.isEmpty())
        return;
    const QString school = TrimWhite(OrganisationName());
    if (!school.isEmpty() && EqualsNoCase(TrimWhite(m_strUnit), school))
        m_strUnit.clear();
}

int CDBTeacherResume::Validate(const CXItem* user, bool bCheckDuplicates)
{
    // only the check before a store (the desktop's OK and save, the phone's save), never the
    // one that follows the typing, which would empty the field under the cursor
    if (bCheckDuplicates)
        ClearOwnSchoolName();
    return CXItem::Validate(user, bCheckDuplicates);
}
