/*
 * Builds, once, the columns of a receipt item line, where Content maps to the memo member and 小计
 * is computed by GetSubtotal. The file also supplies the line's quantity unit and its
 * required-field checks. CDBCollect reads these lines for its amount and its per-row print
 * keywords.
 */
#include "CDBCollect.h"

#define COLLECT_ITEM_OFFSET(member) XOFFSET(CDBCollectItem, member)

CHeads* CDBCollectItem::StaticHeads()
{
    return BuildHeadsOnce<CDBCollectItem>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("交款项");
        heads.m_strTable = QStringLiteral("TB_COLLECT_ITEM");
        const QString none;
        const QString empty = QStringLiteral("空");
        const QString nothing = QStringLiteral("无");
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN, COLLECT_ITEM_OFFSET(m_nID),
                                none, none, 0, 0, 0, none);
        heads.AddViewColumnHead({}, QStringLiteral("ParentID"), QStringLiteral("CollectID"), XIN,
                                COLLECT_ITEM_OFFSET(m_nParentID), none, none, 0, 0, 0, none);
        heads.AddColumnHead({}, QStringLiteral("品名规格"), IN_EDIT | IN_WEB_REQUIRED, QStringLiteral("Content"), XSW,
                            COLLECT_ITEM_OFFSET(m_strMemo), none, empty, LIST_TITLE, COL_BRIEF | COL_DETAIL, -1,
                            QStringLiteral("交款项的品名及型号规格等详细说明"));
        // Price and quantity use AddHead. Its first numbers, 100 and 1, equal the members' initial
        // values.
        heads.AddHead({}, QStringLiteral("单价"), IN_EDIT | IN_WEB, QStringLiteral("UnitPrice"), XNU,
                      COLLECT_ITEM_OFFSET(m_fUnitPrice), 100, 0, 0, none, nothing, 0, 0, 0, none);
        heads.AddHead({}, QStringLiteral("数量"), IN_EDIT | IN_WEB, QStringLiteral("PayNum"), XIN,
                      COLLECT_ITEM_OFFSET(m_nPayNum), 1, 1, 0, none, nothing, LIST_TITLE, COL_BRIEF | COL_DETAIL, 0,
                      none);
        heads.AddColumnHead({}, QStringLiteral("单位"), IN_EDIT | IN_WEB_REQUIRED, QStringLiteral("Unit"), XSW,
                            COLLECT_ITEM_OFFSET(m_strUnit), none, empty, LIST_TITLE, COL_BRIEF | COL_DETAIL, 0,
                            QStringLiteral("单位"));
        heads.AddComputedHead({}, QStringLiteral("小计"), XNU, CHeads::Getter(&CDBCollectItem::GetSubtotal), none, none,
                              LIST_TITLE, COL_BRIEF | COL_DETAIL, 0, none);
    });
}

// Only the quantity column gets the line's own unit, so a quantity of 2 with unit 台 can read as 2
// 台. Every other head gets none. head must not be null.
QString CDBCollectItem::GetCountUnit(const CHead* head) const
{
    return head->m_nOffset == COLLECT_ITEM_OFFSET(m_nPayNum) ? m_strUnit : QString();
}

// Content and unit are both required. Status is cleared first, and the base check runs last and
// gives the result.
int CDBCollectItem::Validate(const CXItem* user, bool bCheckDuplicates)
{
    m_status.clear();
    if (m_strMemo.isEmpty())
        AddStatus(ST_STOP, &m_strMemo, "请输入品名规格！");
    if (m_strUnit.isEmpty())
        AddStatus(ST_STOP, &m_strUnit, "请输入单位！");
    return CXItem::Validate(user, bCheckDuplicates);
}
