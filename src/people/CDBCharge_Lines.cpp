/*
 * Builds, once, the columns of one course line of a lesson package: the line's own row ID kept in
 * m_nSubID, the package ID as parent, and a CourseID lookup. GetRelateQuery then narrows what that
 * lookup offers.
 */
#include "CDBCharge.h"

#include "QueryKeys.h"

CHeads* CDBChargeCourse::StaticHeads()
{
    return BuildHeadsOnce<CDBChargeCourse>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("课程");
        heads.m_strItemUnit = QStringLiteral("门");
        heads.m_strTable = QStringLiteral("TB_CHARGE_COURSE");
        const QString none;
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN,
                                XOFFSET(CDBChargeCourse, m_nSubID), none, none, 0, 0, 0, none);
        heads.AddViewColumnHead({}, QStringLiteral("ParentID"), QStringLiteral("ChargeID"), XIN,
                                XOFFSET(CDBChargeCourse, m_nParentID), none, none, 0, 0, 0, none);
        heads.AddColumnHead({}, QStringLiteral("课程"), IN_EDIT | IN_WEB, QStringLiteral("CourseID"), XLK, 0, none,
                            none, LIST_TITLE, COL_BRIEF | COL_DETAIL, 0, none);
    });
}

CXMap CDBChargeCourse::GetRelateQuery(const CHead* head, const CXMap* base) const
{
    CXMap query = CXItem::GetRelateQuery(head, base);
    // With no head, or with a lookup head such as CourseID, the base query gains IDC_ENABLED = 1.
    // Any other head gets the base query unchanged.
    if (!head || head->m_nType == XLK)
        query.SetText(IDC_ENABLED, QStringLiteral("1"));
    return query;
}
