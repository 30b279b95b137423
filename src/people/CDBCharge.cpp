/*
 * Describes the lesson package record to the record framework: its table, columns, edit flags,
 * defaults, formats and help texts. The overrides tie the fields together. Sale status comes from
 * the check dates. Whether the package is short-term decides which period fields are shown.
 * Receipts already sold lock the pricing fields, bar deletion and bound the sale dates. Validate
 * derives the price and clears the fields of the unused period mode before the base validation
 * runs.
 */
#include "CDBCharge.h"
#include "RecordWriter.h"

#include "CommandIds.h"
#include "RecordCopy.h"
#include "FormatString.h"
#include "ResourceIds.h"
#include "Resources.h"

#include <algorithm>

// The same offsets register the fields in StaticHeads and identify them in GetAccess and GetRange,
// so a field is known there only by the member named here.
#define CHARGE_OFFSET(member) XOFFSET(CDBCharge, member)

CHeads* CDBCharge::StaticHeads()
{
    return BuildHeadsOnce<CDBCharge>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("课时包");
        heads.m_strItemUnit = QStringLiteral("项");
        heads.m_strTable = QStringLiteral("TB_CHARGE");
        heads.m_bGoodStatus = 1;
        heads.SetSqlResource(IDR_SQL_CHARGE);
        const QString none;
        const QString noRecord = QStringLiteral("无记录");
        const QString nothing = QStringLiteral("无");
        const QString longTerm = QStringLiteral("长期");
        const QString priceHelp = QStringLiteral("价格=单价×课时");
        // Date defaults are day numbers relative to today: sale starts today, the course period
        // runs from tomorrow to a week from today.
        const int today = kToday;
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN, CHARGE_OFFSET(m_nID), none,
                                none, 0, 0, 0, none);
        heads.AddHead({}, QStringLiteral("名称"), IN_EDIT | IN_WEB_REQUIRED | IN_DUP_REFUSE,
                      QStringLiteral("RecordName"), XSW, CHARGE_OFFSET(m_strName), 0, 0, 0, none, none, LIST_TITLE,
                      COL_SCHEMES, 20, none);
        Decisive(heads.AddHead({}, QStringLiteral("生效日期"), IN_EDIT | IN_WEB, QStringLiteral("CheckBgn"), XDT,
                               CHARGE_OFFSET(m_dtCheckBgn), today, 0, 0, none, none, LIST_SORT_ASC, COL_SCHEMES, 0,
                               none));
        Decisive(heads.AddColumnHead({}, QStringLiteral("截止日期"), IN_EDIT | IN_WEB, QStringLiteral("CheckEnd"), XDT,
                                     CHARGE_OFFSET(m_dtCheckEnd), none, QStringLiteral("未截止"), 0, COL_SCHEMES, 0,
                                     QStringLiteral("截止日期，无截止日期表示该课时包未截止")));
        heads.AddColumnHead({}, QStringLiteral("课程"), IN_EDIT | IN_WEB_REQUIRED, QString(), XAR,
                            CHARGE_OFFSET(m_courses), none, none, LIST_MARK | LIST_GROUP_VIEW, COL_SCHEMES, 10, none);
        heads.AddColumnHead({}, QStringLiteral("排课"), IN_EDIT | IN_WEB, QStringLiteral("FixedDate"), XIN,
                            CHARGE_OFFSET(m_nFixedDate), QStringLiteral("长期|短期"), none, 0, COL_SCHEMES, 0, none);
        heads.AddColumnHead({}, QStringLiteral("计费"), IN_EDIT | IN_WEB, QStringLiteral("ClassType"), XIN,
                            CHARGE_OFFSET(m_nClassType), QStringLiteral("计次|定期"), none, 0, COL_SCHEMES, 0,
                            QStringLiteral("计次计费方式时在上课达到确定次数后结课。定期计费方式时只在 “有效期” 或 "
                                           "“排课日” 内上课，到期自动结课且不计上课次数。"));
        heads.AddComputedHead({}, QStringLiteral("有效期"), XSW, CHeads::Getter(&CDBCharge::GetValidText), none, none,
                              0, COL_BRIEF | COL_VIEW, 20,
                              QStringLiteral("长期排课方式时的有效期长或短期排课方式时的开课日期和结课日期"));
        heads.AddHead({}, QStringLiteral("有效期长"), IN_EDIT | IN_WEB, QStringLiteral("ValidDays"), XIN,
                      CHARGE_OFFSET(m_nValidDays), 180, 1, 0, QStringLiteral("%d 天"), none, 0, COL_DETAIL, 3,
                      QStringLiteral("长期排课方式时的有效期长"));
        heads.AddComputedHead({}, QStringLiteral("开结课日期"), XDR, CHeads::Getter(&CDBCharge::GetUsefulRange), none,
                              longTerm, 0, COL_DETAIL, 0, QStringLiteral("短期排课方式时的开课日期和结课日期"));
        Decisive(heads.AddHead({}, QStringLiteral("开课日期"), IN_EDIT | IN_WEB, QStringLiteral("UsefulBgn"), XDT,
                               CHARGE_OFFSET(m_dtUsefulBgn), today + 1, 0, 0, none, longTerm, 0, COL_DETAIL, 0,
                               QStringLiteral("短期排课方式时的开课日期")));
        Decisive(heads.AddHead({}, QStringLiteral("结课日期"), IN_EDIT | IN_WEB, QStringLiteral("UsefulEnd"), XDT,
                               CHARGE_OFFSET(m_dtUsefulEnd), today + 7, 0, 0, none, longTerm, 0, COL_DETAIL, 0,
                               QStringLiteral("短期排课方式时的结课日期")));
        // Defaults to 15 lessons, with a range of 1 to 999.
        heads.AddHead({}, QStringLiteral("课时"), IN_EDIT | IN_WEB_REQUIRED, QStringLiteral("LessonNum"), XIN,
                      CHARGE_OFFSET(m_nLessonNum), 15, 1, 999, QStringLiteral("%d 次/期"), none, 0, COL_SCHEMES, 0,
                      priceHelp);
        heads.AddHead({}, QStringLiteral("单价"), IN_EDIT | IN_WEB_REQUIRED, QStringLiteral("UnitPrice"), XNU,
                      CHARGE_OFFSET(m_fUnitPrice), 100, 0, 0, QStringLiteral("¥%1.2f /次"), nothing, 0,
                      COL_VIEW | COL_DETAIL, 6, priceHelp);
        // Not editable on the desktop: Validate sets it to 课时 × 单价, e.g. 15 × 100 = 1500.
        heads.AddHead({}, QStringLiteral("价格"), IN_WEB, QStringLiteral("ChgPrice"), XNU, CHARGE_OFFSET(m_fChgPrice),
                      0, 0, 0, QStringLiteral("¥%1.2f /期"), nothing, 0, COL_SCHEMES, 0, priceHelp);
        heads.AddComputedHead({}, QStringLiteral("状态"), XIN, CHeads::Getter(&CDBCharge::GetSaleStatus),
                              QStringLiteral("未生效|可报名|已截止"), none,
                              LIST_MARK | LIST_GROUP_VIEW | LIST_GROUP_BRIEF, COL_SCHEMES, 0, none);
        heads.AddViewColumnHead(ID_REL_RECEIPT, QStringLiteral("首次报名"), QStringLiteral("rcpPayMin"), XDT,
                                CHARGE_OFFSET(m_dtRcpPayMin), none, noRecord, 0, COL_DETAIL, 0,
                                QStringLiteral("首次报名日期"));
        heads.AddViewColumnHead(ID_REL_RECEIPT, QStringLiteral("最近报名"), QStringLiteral("rcpPayMax"), XDT,
                                CHARGE_OFFSET(m_dtRcpPayMax), none, noRecord, 0, COL_DETAIL, 0,
                                QStringLiteral("最近报名日期"));
        heads.AddViewColumnHead(ID_REL_RECEIPT, QStringLiteral("已报名"), QStringLiteral("rcpPayTimes"), XIN,
                                CHARGE_OFFSET(m_nRcpPayTimes), QStringLiteral("%d 人次"), nothing, 0,
                                COL_VIEW | COL_DETAIL, 3, QStringLiteral("累计报名次数"));
        heads.AddViewColumnHead(ID_REL_RECEIPT, QStringLiteral("报名金额"), QStringLiteral("rcpPaySum"), XNU,
                                CHARGE_OFFSET(m_fRcpPaySum), none, nothing, 0, COL_VIEW | COL_DETAIL, 0,
                                QStringLiteral("累计报名金额（已计入后期变更）"));
        heads.AddColumnHead({}, QStringLiteral("备注"), IN_EDIT, QStringLiteral("RecordMemo"), XSW,
                            CHARGE_OFFSET(m_strMemo), none, QStringLiteral("空"), 0, COL_SCHEMES, 0, none);
        AddStampHeads(heads, STAMP_CREATED | STAMP_MODIFIED);
        AddRowVersionHead(heads, CHARGE_OFFSET(m_nRowVersion)); // last: the web forms' field positions stay
    });
}

int CDBCharge::GetSaleStatus() const
{
    // Whole day numbers are compared, so the time of day never shifts the status.
    const double today = XDateTime::Today().Day();
    // A sale starting tomorrow is still 未生效 today.
    if (m_dtCheckBgn.Day() > today)
        return CHARGE_NOT_YET;
    // A CheckEnd of 0 means open-ended; a CheckEnd of today is still on sale.
    if (m_dtCheckEnd.Day() == 0 || m_dtCheckEnd.Day() >= today)
        return CHARGE_ON_SALE;
    return CHARGE_CLOSED;
}

QString CDBCharge::GetValidText() const
{
    // A nonzero m_nFixedDate (短期) shows the course period; a long-term package formats ValidDays
    // through its own head, so its "%d 天" format applies.
    if (m_nFixedDate)
        return GetUsefulRange().Format();
    const CHead* head = StaticHeads()->FindByOffset(CHARGE_OFFSET(m_nValidDays));
    return FormatText(head, true, true, true);
}

QString CDBCharge::GetDeleteError(const CXItem* user) const
{
    // Any sold receipt bars deletion, whatever the base rules would allow.
    if (m_nRcpPayTimes)
        return FormatString(u"已有关联的%s。", LoadCommandText(MDU_RECEIPT));
    return CXItem::GetDeleteError(user);
}

int CDBCharge::GetAccess(const CHead* head, const CXItem* user) const
{
    int access = CXItem::GetAccess(head, user);
    // Computed heads have no member, and -1 matches no CHARGE_OFFSET, so the offset tests below
    // skip them.
    const int offset = head->m_pfnGet ? -1 : head->m_nOffset;
    // What receipts were sold under stays as it was sold.
    if (m_nRcpPayTimes && access > 0 &&
        (offset == CHARGE_OFFSET(m_nClassType) || offset == CHARGE_OFFSET(m_nFixedDate) ||
         offset == CHARGE_OFFSET(m_nLessonNum) || offset == CHARGE_OFFSET(m_fUnitPrice) ||
         offset == CHARGE_OFFSET(m_fChgPrice) || offset == CHARGE_OFFSET(m_courses)))
        access = 0;
    // The 开结课日期 range is computed, so it is recognised by its type and name rather than by an
    // offset.
    const bool coursePeriod = offset == CHARGE_OFFSET(m_dtUsefulBgn) || offset == CHARGE_OFFSET(m_dtUsefulEnd) ||
                              (head->m_nType == XDR && head->m_strName == QStringLiteral("开结课日期"));
    // -1 hides a field. The hiding runs after the lock, so the unused mode's fields are hidden
    // even when they were locked above.
    if (!m_nFixedDate && coursePeriod)
        return -1;
    if (m_nFixedDate && offset == CHARGE_OFFSET(m_nValidDays))
        return -1;
    return access;
}

void CDBCharge::GetRange(const CHead* head, int& min, int& max) const
{
    CXItem::GetRange(head, min, max);
    // Computed heads keep the base range.
    if (head->m_pfnGet)
        return;
    // Receipts already sold must stay inside the sale period.
    if (head->m_nOffset == CHARGE_OFFSET(m_dtCheckBgn)) {
        // CheckBgn cannot move past the first sale: with a first receipt on day 120, the max
        // becomes at most 120. No receipt (day 0) leaves the max as it is.
        if (const int first = static_cast<int>(m_dtRcpPayMin.Day()))
            max = std::min(max, first);
    } else if (head->m_nOffset == CHARGE_OFFSET(m_dtCheckEnd)) {
        // CheckEnd cannot fall before the later of CheckBgn and the last receipt: with CheckBgn on
        // day 100 and a last receipt on day 130, the min is at least 130.
        if (const int lo = static_cast<int>(std::max(m_dtCheckBgn.Day(), m_dtRcpPayMax.Day())))
            min = std::max(min, lo);
    }
}

int CDBCharge::Validate(const CXItem* user, bool bCheckDuplicates)
{
    // Clears earlier findings so repeated validation does not pile them up.
    m_status.clear();
    // The price is always derived here, e.g. 15 lessons × 100 = 1500 per period.
    m_fChgPrice = m_nLessonNum * m_fUnitPrice;
    // Clears the unused mode's fields, so the record stores only what GetAccess shows for that
    // mode.
    if (m_nFixedDate) {
        m_nValidDays = 0;
    } else {
        m_dtUsefulBgn = XDateTime(0.0);
        m_dtUsefulEnd = XDateTime(0.0);
    }
    if (m_strName.isEmpty())
        AddStatus(ST_STOP, &m_strName, "请输入名称！");
    if (m_courses.IsEmpty())
        AddStatus(ST_STOP, &m_courses, "请添加适用课程！");
    // Only a warning: a package need not have been sold.
    if (!m_nRcpPayTimes)
        AddStatus(ST_WARN, nullptr, "无关联%s。", LoadCommandText(MDU_RECEIPT));
    const int status = GetSaleStatus();
    // A package not yet on sale warns; a closed package is only grayed.
    if (status == CHARGE_NOT_YET)
        AddStatus(ST_WARN, nullptr, "未生效！");
    else if (status == CHARGE_CLOSED)
        AddStatus(ST_GRAY, nullptr, "已截止！");
    // The base validation runs last, after the price and mode fields have been set.
    return CXItem::Validate(user, bCheckDuplicates);
}

void CDBCharge::MakeNewCopy()
{
    PrepareNewCopy(*this);
    // a new package has sold nothing yet
    m_nRcpPayTimes = 0;
    m_fRcpPaySum = 0;
    m_dtRcpPayMin = XDateTime(0.0);
    m_dtRcpPayMax = XDateTime(0.0);
}
