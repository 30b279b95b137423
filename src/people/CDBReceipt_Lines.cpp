/*
 * Column heads and behaviour of a receipt's two line types: the courses its package covers, and
 * its later alterations and refunds. Each head table is built once and ties captions to stored
 * columns by member offset. An alteration's text, editability and validation all read its three
 * amounts (price, lessons, validity) and its type, where type 1 is a refund.
 */
#include "CDBReceipt.h"

#include "ResourceIds.h"

#include <algorithm>

// Offsets into an alteration, used to declare its heads and to find them again in GetAlterText and
// GetAccess.
#define ALT_OFFSET(member) XOFFSET(CDBReceiptAlter, member)

CHeads* CDBReceiptCourse::StaticHeads()
{
    return BuildHeadsOnce<CDBReceiptCourse>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("课程");
        heads.m_strItemUnit = QStringLiteral("门");
        heads.SetSqlResource(IDR_SQL_RECEIPT_COURSE);
        const QString none;
        // The parent link is read from the view's ID column into m_nParentID and gets no list or
        // column flags, so it is neither listed nor shown.
        heads.AddViewColumnHead({}, QStringLiteral("ParentID"), QStringLiteral("ID"), XIN,
                                XOFFSET(CDBReceiptCourse, m_nParentID), none, none, 0, 0, 0, none);
        heads.AddViewColumnHead({}, QStringLiteral("课程"), QStringLiteral("CourseID"), XLK, 0, none, none, LIST_TITLE,
                                COL_BRIEF | COL_DETAIL, 0, none);
    });
}

CHeads* CDBReceiptAlter::StaticHeads()
{
    return BuildHeadsOnce<CDBReceiptAlter>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("后期变更");
        heads.m_strItemUnit = QStringLiteral("项");
        heads.m_strTable = QStringLiteral("TB_RECEIPT_ALTER");
        const QString none, nothing = QStringLiteral("无");
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN, ALT_OFFSET(m_nSubID), none,
                                none, 0, 0, 0, none);
        heads.AddViewColumnHead({}, QStringLiteral("ParentID"), QStringLiteral("ReceiptID"), XIN,
                                ALT_OFFSET(m_nParentID), none, none, 0, 0, 0, none);
        // The date is decisive and defaults to today; lists sort alterations by it, earliest
        // first.
        Decisive(heads.AddHead({}, QStringLiteral("日期"), IN_EDIT | IN_WEB, QStringLiteral("RecordDate"), XDT,
                               ALT_OFFSET(m_dtDate), kToday, 0, kToday, none, none, LIST_TITLE | LIST_SORT_ASC,
                               COL_BRIEF | COL_DETAIL, 0, QStringLiteral("变更日期")));
        // Option index 0 is an alteration and 1 a refund; GetAccess and Validate test for 1.
        heads.AddColumnHead({}, QStringLiteral("变更"), IN_EDIT | IN_WEB, QStringLiteral("AlterType"), XIN,
                            ALT_OFFSET(m_nAlterType), QStringLiteral("变更|退费"), QStringLiteral("变更"), LIST_TITLE,
                            COL_BRIEF | COL_DETAIL, 0, none);
        // as wide as an alteration of all three: "¥+1,500.00+10 次+30 天"
        heads.AddComputedHead({}, QStringLiteral("变更项"), XSW, CHeads::Getter(&CDBReceiptAlter::GetAlterText), none,
                              nothing, LIST_TITLE, COL_BRIEF | COL_DETAIL, 20, none);
        heads.AddColumnHead({}, QStringLiteral("金额"), IN_EDIT | IN_WEB, QStringLiteral("AlterPrice"), XNU,
                            ALT_OFFSET(m_fAlterPrice), QStringLiteral("¥%+1.2f"), nothing, 0, COL_DETAIL, 0,
                            QStringLiteral("实收金额变更"));
        heads.AddColumnHead({}, QStringLiteral("课时"), IN_EDIT | IN_WEB, QStringLiteral("AlterLesson"), XIN,
                            ALT_OFFSET(m_nAlterLesson), QStringLiteral("%+d 次"), nothing, 0, COL_DETAIL, 0,
                            QStringLiteral("课时变更"));
        heads.AddColumnHead({}, QStringLiteral("有效期"), IN_EDIT | IN_WEB, QStringLiteral("AlterValid"), XIN,
                            ALT_OFFSET(m_nAlterValid), QStringLiteral("%+d 天"), nothing, 0, COL_DETAIL, 0,
                            QStringLiteral("有效期变更"));
        heads.AddColumnHead({}, QStringLiteral("知情人"), IN_EDIT | IN_WEB, QStringLiteral("Insider"), XSW,
                            ALT_OFFSET(m_strInsider), none, QStringLiteral("空"), 0, COL_BRIEF | COL_DETAIL, 0, none);
        heads.AddColumnHead({}, QStringLiteral("备注"), IN_EDIT | IN_WEB, QStringLiteral("RecordMemo"), XSW,
                            ALT_OFFSET(m_strMemo), none, QStringLiteral("空"), 0, COL_BRIEF | COL_DETAIL, 0, none);
    });
}

// Joins the signed formats of the non-zero amounts, with unit and prefix, in the order price,
// lessons, validity: price -200 with lessons +10 gives "¥-200.00+10 次". The result is empty when
// all three are zero.
QString CDBReceiptAlter::GetAlterText() const
{
    QString text;
    const CHeads* heads = StaticHeads();
    if (m_fAlterPrice != 0)
        text += FormatText(heads->FindByOffset(ALT_OFFSET(m_fAlterPrice)), true, true, true);
    if (m_nAlterLesson != 0)
        text += FormatText(heads->FindByOffset(ALT_OFFSET(m_nAlterLesson)), true, true, true);
    if (m_nAlterValid != 0)
        text += FormatText(heads->FindByOffset(ALT_OFFSET(m_nAlterValid)), true, true, true);
    return text;
}

// Narrows access only for the validity amount; computed heads and every other field keep the base
// access.
int CDBReceiptAlter::GetAccess(const CHead* head, const CXItem* user) const
{
    const int access = CXItem::GetAccess(head, user);
    if (head->m_pfnGet || head->m_nOffset != ALT_OFFSET(m_nAlterValid))
        return access;
    // A refund cannot change validity, which Validate clears for it anyway.
    if (m_nAlterType == 1)
        return -1;
    // Also read-only when the alteration sits in the array of a receipt whose package has
    // m_nFixedDate set; an alteration outside any array, or under another module, keeps the base
    // access.
    const CXItem* owner = m_pArray ? m_pArray->m_pParent : nullptr;
    if (owner && owner->m_nMduID == MDU_RECEIPT && static_cast<const CDBReceipt*>(owner)->m_charge.m_nFixedDate)
        return -1;
    return access;
}

// Clears earlier status, normalises a refund, then adds stop messages for an empty alteration and
// for a missing insider and memo before running the base checks.
int CDBReceiptAlter::Validate(const CXItem* user, bool bCheckDuplicates)
{
    m_status.clear();
    if (m_nAlterType == 1) {
        // a refund gives money back, never takes more
        m_nAlterLesson = 0;
        m_nAlterValid = 0;
        // A refund of -300 stays -300, while a positive amount such as +200 becomes 0.
        m_fAlterPrice = std::min(m_fAlterPrice, 0.0);
    } else if (m_fAlterPrice == 0 && m_nAlterLesson == 0 && m_nAlterValid == 0) {
        AddStatus(ST_STOP, &m_fAlterPrice, "请输入有效的价格、课时或有效期变更！");
    }
    // Either an insider or a memo is enough; the message attaches to the insider field.
    if (m_strInsider.isEmpty() && m_strMemo.isEmpty())
        AddStatus(ST_STOP, &m_strInsider, "请输入知情人或备注！");
    return CXItem::Validate(user, bCheckDuplicates);
}
