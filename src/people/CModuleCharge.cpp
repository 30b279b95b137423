/*
 * Queries lesson packages. The constructor lists the query options, AddQuickQueries stores
 * ready-made schemes on the sale-date keys and kind options, and AddChargeConditions turns each
 * key present in a query map into a SQL term. ReadQuery reads the items through one session and
 * then their link titles. MakeRelateQuery allows the receipt relation only for packages already
 * sold.
 */
#include "CModuleCharge.h"

#include "CModuleCourse.h"
#include "CXDBSession.h"
#include "CommandIds.h"
#include "FormatString.h"
#include "QueryKeys.h"
#include "TextUtils.h"

CModuleCharge::CModuleCharge()
{
    // Each call forwards its arguments to a new CXQueryOption, which is appended to m_options in
    // the order listed here.
    const auto add = [this](auto&&... args) { m_options.push_back(std::make_unique<CXQueryOption>(args...)); };
    add(QUERY_FIND, ID_FIND_WHAT);
    add(QUERY_MONTH, QKEY_DATE_FROM, 0, QStringLiteral("生效日期≥"));
    add(QUERY_MONTH, QKEY_DATE_TO, 0, QStringLiteral("生效日期≤"));
    add(QUERY_MONTH, QKEY_END_FROM, 0, QStringLiteral("截止日期≥"));
    add(QUERY_MONTH, QKEY_END_TO, 0, QStringLiteral("截止日期≤"));
    add(QUERY_ITEM, MDU_COURSE);
    add(QUERY_OPTION, IDC_CLASS_COUNTED, 0, QStringLiteral("计费方式"), QStringLiteral("计次|定期"));
    add(QUERY_OPTION, IDC_FIXED_LONG, 0, QStringLiteral("排课方式"), QStringLiteral("长期|短期"));
    add(QUERY_OPTION, QKEY_ENROLLED, 0, QStringLiteral("报名"), QStringLiteral("无报名|有报名"));
}

void CModuleCharge::AddQuickQueries(CXArray& schemes)
{
    const XDateTime today = XDateTime::Today();
    const XDateTime tomorrow = today.AddDays(1);
    CXMap q;
    // Sets the on-sale window: begun by today and ending tomorrow or later. It is set again before
    // each on-sale scheme that follows a change to a kind option.
    const auto onSale = [&] {
        q.SetDate(QKEY_DATE_TO, today);
        q.SetDate(QKEY_END_FROM, tomorrow);
    };
    const auto add = [&](const QString& name, const QString& memo, bool separator) {
        AddQueryScheme(schemes, q, 0, name, memo, separator);
    };
    onSale();
    add(QStringLiteral("可报名"), QStringLiteral("可报名（生效日期在今天及之前、截止日期在明天及之后）的课时包"),
        false);
    q.SetDate(QKEY_END_TO, today);
    add(QStringLiteral("已截止"), QStringLiteral("已截止（截止日期在今天及之前）的课时包"), false);
    q.SetDate(QKEY_END_FROM, tomorrow);
    add(QStringLiteral("未截止"), QStringLiteral("未截止（截止日期在明天及之后）的课时包"), false);
    q.SetDate(QKEY_DATE_FROM, tomorrow);
    add(QStringLiteral("未生效"), QStringLiteral("未生效（生效日期在明天及之后）的课时包"), true);
    q.SetDate(QKEY_END_FROM, today.AddDays(-30));
    add(QStringLiteral("近一个月"), QStringLiteral("最近一个月内截止或未截止的课时包"), false);
    q.SetDate(QKEY_END_FROM, today.AddDays(-91));
    add(QStringLiteral("近三个月"), QStringLiteral("最近三个月内截止或未截止的课时包"), true);
    q.SetText(IDC_CLASS_COUNTED, QStringLiteral("0"));
    onSale();
    add(QStringLiteral("可报名计次收费课程"), QStringLiteral("当前可报名的计费方式是计次的课时包"), false);
    q.SetText(IDC_CLASS_COUNTED, QStringLiteral("1"));
    onSale();
    add(QStringLiteral("可报名定期收费课程"), QStringLiteral("当前可报名的计费方式是定期的课时包"), true);
    q.SetText(IDC_FIXED_LONG, QStringLiteral("0"));
    onSale();
    add(QStringLiteral("可报名长期排课课程"), QStringLiteral("当前可报名的排课方式是长期的课时包"), false);
    q.SetText(IDC_FIXED_LONG, QStringLiteral("1"));
    onSale();
    add(QStringLiteral("可报名短期排课课程"), QStringLiteral("当前可报名的排课方式是短期的课时包"), true);
    add(QStringLiteral("全部"), QStringLiteral("全部"), false);
}

void CModuleCharge::AddChargeConditions(QStringList& conditions, const CXMap& query)
{
    // Dates reach the SQL as the integer from XDateTime::Day and are compared with CheckBgn and
    // CheckEnd as numbers.
    const auto day = [&query](int key) { return static_cast<int>(query.GetDate(key).Day()); };
    if (query.Has(QKEY_DATE_FROM))
        conditions << FormatString(u"CheckBgn>=%d", day(QKEY_DATE_FROM));
    if (query.Has(QKEY_DATE_TO))
        conditions << FormatString(u"CheckBgn<=%d", day(QKEY_DATE_TO));
    // A CheckEnd of 0 counts as never ending: it passes an end-from bound such as end ≥ tomorrow,
    // and it fails any end-to bound.
    if (query.Has(QKEY_END_FROM))
        conditions << FormatString(u"(CheckEnd=0 OR CheckEnd>=%d)", day(QKEY_END_FROM));
    if (query.Has(QKEY_END_TO))
        conditions << FormatString(u"(CheckEnd<>0 AND CheckEnd<=%d)", day(QKEY_END_TO));
    if (query.Has(MDU_COURSE)) {
        // Links from the desktop, plain ID lists from the web: only integers reach the SQL.
        QList<int> ids;
        SplitInts(query.GetIdList(MDU_COURSE), ids);
        // An ID list that yields no integers gives 1=0, which matches nothing, instead of dropping
        // the course filter.
        conditions << (ids.isEmpty()
                           ? QStringLiteral("1=0")
                           : FormatString(
                                 u"ID IN (SELECT DISTINCT ChargeID FROM TB_CHARGE_COURSE WHERE CourseID IN (%s))",
                                 JoinInts(ids)));
    }
    if (query.Has(IDC_CLASS_COUNTED))
        conditions << FormatString(u"ClassType=%d", query.GetInt(IDC_CLASS_COUNTED));
    if (query.Has(IDC_FIXED_LONG))
        conditions << FormatString(u"FixedDate=%d", query.GetInt(IDC_FIXED_LONG));
    // A nonzero value keeps packages that have a rcpPayTimes, that is, sold ones; 0 keeps those
    // never sold.
    if (query.Has(QKEY_ENROLLED))
        conditions << (query.GetInt(QKEY_ENROLLED) ? QStringLiteral("rcpPayTimes IS NOT NULL")
                                                   : QStringLiteral("rcpPayTimes IS NULL"));
}

bool CModuleCharge::ReadQuery(CXArray& items, CXMap query, bool bNoImages, bool bExpectOne, XPageRead* page)
{
    QStringList conditions;
    // The generic terms come first, then the package terms; ReadItems gets the whole list together
    // with the find text.
    BuildQueryConditions(conditions, query);
    AddChargeConditions(conditions, query);
    CXDBSession session;
    session.Connect();
    if (!ReadItems(session, items, conditions, bNoImages, bExpectOne, nullptr, query.GetText(ID_FIND_WHAT), page))
        return false;
    // Link titles are read on the same session. When images aren't wanted they are skipped, and
    // the call reports success.
    return bNoImages || ReadLinkTitles(session, items, page);
}

int CModuleCharge::MakeRelateQuery(const CXArray& items, int command, CXMap& query, const CXItem& user) const
{
    const int base = CModule::MakeRelateQuery(items, command, query, user);
    // Any nonzero result from the base class, and every command except the receipt relation,
    // passes through unchanged.
    if (base != 0 || command != ID_REL_RECEIPT)
        return base;
    bool sold = false;
    // Items are taken as CDBCharge. One with a nonzero m_nRcpPayTimes is enough; with none, the
    // relation returns -1.
    for (const CXItem* item : items)
        sold = sold || static_cast<const CDBCharge*>(item)->m_nRcpPayTimes;
    if (!sold)
        return -1;
    query.SetText(MDU_CHARGE, ItemLinks(items));
    return 1;
}
