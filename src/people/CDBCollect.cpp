/*
 * Defines a general receipt's columns, defaults, checks, totals and print keywords. StaticHeads
 * builds the column table once: stored columns map to members by offset, while computed heads call
 * getters such as GetAmount or the per-row getters, which read m_items through RowItem. GetDefault
 * and GetRange tie the date column to today at call time. FillPrintKeywords swaps in a freshly
 * built demonstration receipt for sample previews.
 */
#include "CDBCollect.h"
#include "RecordWriter.h"

#include "RecordCopy.h"
#include "FormatString.h"
#include "TextUtils.h"
#include "OperLog.h"

#define COLLECT_OFFSET(member) XOFFSET(CDBCollect, member)

namespace {

// Builds the help line of one per-row print keyword from the field's description, which is passed
// in by the loop over rowHelp.
QString RowKeywordHelp(const char16_t* what)
{
    return FormatString(u"第 [ID] 个收款项的%s。含 [ID] 的关键词应放在同一表格行，打印时将展开为多行。",
                        QString::fromUtf16(what));
}

} // namespace

// ---------------------------------------------------------------------------------------
// CDBCollect

CHeads* CDBCollect::StaticHeads()
{
    return BuildHeadsOnce<CDBCollect>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("普通收据");
        heads.m_strItemUnit = QStringLiteral("项");
        heads.m_strTable = QStringLiteral("TB_COLLECT");
        heads.m_bGoodStatus = 1;
        const QString none;
        const QString empty = QStringLiteral("空");
        const QString noRecord = QStringLiteral("无记录");
        const QString print = QStringLiteral("打印");
        const unsigned listed = COL_SCHEMES | COL_PRINT;
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN, COLLECT_OFFSET(m_nID),
                                none, none, 0, 0, 0, none);
        heads.AddColumnHead({}, QStringLiteral("编号"), IN_EDIT | IN_DUP_REFUSE, QStringLiteral("KeyName"), XSW,
                            COLLECT_OFFSET(m_strName), none, empty, 0, listed, 0, none);
        // default and latest day: today when asked (GetDefault, GetRange), not when built
        Decisive(heads.AddColumnHead(
            {}, QStringLiteral("日期"), IN_EDIT | IN_WEB, QStringLiteral("PayDate"), XDT, COLLECT_OFFSET(m_dtDate),
            none, none, LIST_TITLE | LIST_GROUP_VIEW | LIST_GROUP_BRIEF | LIST_SORT_DESC, listed, 0, none));
        heads.AddColumnHead({}, QStringLiteral("交款人"), IN_EDIT | IN_WEB, QStringLiteral("Payer"), XSW,
                            COLLECT_OFFSET(m_strPayer), none, none, LIST_TITLE, listed, 20, QStringLiteral("交款人"));
        heads.AddColumnHead({}, QStringLiteral("交款项"), IN_EDIT | IN_WEB, QString(), XAR, COLLECT_OFFSET(m_items),
                            none, none, LIST_GROUP_VIEW, listed, 60, none);
        // Each pair names a per-row keyword and its getter, so the loop registers content.[ID],
        // unit.[ID] and so on. rowHelp is indexed by the same position, so both arrays must keep
        // the same order and length.
        const std::pair<const char16_t*, QString (CDBCollect::*)(int) const> rows[] = {
            {u"content", &CDBCollect::GetRowContent}, {u"unit", &CDBCollect::GetRowUnit},
            {u"num", &CDBCollect::GetRowNum},         {u"unitprice", &CDBCollect::GetRowUnitPrice},
            {u"price", &CDBCollect::GetRowPrice},
        };
        const char16_t* rowHelp[] = {u"品名规格", u"单位", u"数量", u"单价", u"金额"};
        for (std::size_t i = 0; i < std::size(rows); ++i)
            heads.AddComputedHead(print, QString::fromUtf16(rows[i].first) + QStringLiteral(".[ID]"), XRW,
                                  CHeads::RowGetter(rows[i].second), none, none, 0, COL_PRINT, 0,
                                  RowKeywordHelp(rowHelp[i]));
        // The amount is computed from the items on every read and has no stored column, so editing
        // an item line changes it.
        heads.AddComputedHead({}, QStringLiteral("金额"), XNU, CHeads::Getter(&CDBCollect::GetAmount), none,
                              QStringLiteral("无"), LIST_TITLE, listed, 0, QStringLiteral("全部交款项的合计金额"));
        heads.AddComputedHead({}, QStringLiteral("大写金额"), XSW, CHeads::Getter(&CDBCollect::GetAmountUpper), none,
                              none, 0, COL_PRINT, 0, none);
        heads.AddColumnHead({}, QStringLiteral("支付方式"), IN_EDIT | IN_WEB_REQUIRED, QStringLiteral("PayType"), XSW,
                            COLLECT_OFFSET(m_strPayType), none, empty, 0, COL_DETAIL | COL_PRINT, 0,
                            QStringLiteral("现金、支付宝、微信、POS 等"));
        // The handler is read from the created stamp through StampUser, so it follows whoever
        // issued the receipt.
        heads.AddComputedHead(
            {}, QStringLiteral("经手人"), XSW,
            [](const CXItem& r, int) -> XFieldValue { return StampUser(r.Created()); }, none, noRecord, 0, listed, 0,
            QStringLiteral("开具此收据的用户"));
        // Under the print group's ID keyword this gives the item count, the same number
        // GetPrintRowCount returns.
        heads.AddComputedHead(print, QStringLiteral("ID"), XIN, CHeads::Getter(&CDBCollect::GetRowCount), none, none, 0,
                              COL_PRINT, 0, none);
        heads.AddColumnHead({}, QStringLiteral("备注"), IN_EDIT | IN_WEB, QStringLiteral("RecordMemo"), XSW,
                            COLLECT_OFFSET(m_strMemo), none, empty, 0, COL_BRIEF | COL_DETAIL | COL_PRINT, 0, none);
        AddStampHeads(heads, STAMP_CREATED | STAMP_PRINTED | STAMP_MODIFIED);
        AddRowVersionHead(heads, COLLECT_OFFSET(m_nRowVersion)); // last: the web forms' field positions stay
    });
}

// Only a stored head (no getter) at the date member's offset gets today's day number, read anew on
// each call. Every other head falls back to the base default.
int CDBCollect::GetDefault(const CHead* head) const
{
    if (head && !head->m_pfnGet && head->m_nOffset == COLLECT_OFFSET(m_dtDate))
        return static_cast<int>(XDateTime::Today().Day());
    return CXItem::GetDefault(head);
}

// The base range is taken first and only its upper bound is replaced, so the date keeps the base
// minimum but cannot pass today.
void CDBCollect::GetRange(const CHead* head, int& min, int& max) const
{
    CXItem::GetRange(head, min, max);
    if (head && !head->m_pfnGet && head->m_nOffset == COLLECT_OFFSET(m_dtDate))
        max = static_cast<int>(XDateTime::Today().Day());
}

// Status is cleared first so earlier messages do not linger. A missing payer, item list or pay
// type adds a stop status on that member, and the base Validate runs last and gives the result.
int CDBCollect::Validate(const CXItem* user, bool bCheckDuplicates)
{
    m_status.clear();
    if (m_strPayer.isEmpty())
        AddStatus(ST_STOP, &m_strPayer, "请输入交款人！");
    if (m_items.IsEmpty())
        AddStatus(ST_STOP, &m_items, "请添加交款项！");
    if (m_strPayType.isEmpty())
        AddStatus(ST_STOP, &m_strPayType, "请输入支付方式！");
    return CXItem::Validate(user, bCheckDuplicates);
}

// Adds subtotals in item order, and no items give 0. For the demo receipt: 12000×1 + 100×2 + 13×1
// = 12213.
double CDBCollect::GetAmount() const
{
    double sum = 0;
    for (const CXItem* item : m_items)
        sum += static_cast<const CDBCollectItem*>(item)->GetSubtotal();
    return sum;
}

QString CDBCollect::GetAmountUpper() const { return FormatMoneyUpper(GetAmount()); }

// Rows are 1-based: with three items, row 3 reads index 2, while row 0 or row 4 gives null. Each
// row getter turns that null into an empty string.
const CDBCollectItem* CDBCollect::RowItem(int row) const
{
    return row >= 1 && row <= m_items.GetSize() ? m_items.GetAt(row - 1) : nullptr;
}

QString CDBCollect::GetRowContent(int row) const
{
    const CDBCollectItem* item = RowItem(row);
    return item ? item->m_strMemo : QString();
}

QString CDBCollect::GetRowUnit(int row) const
{
    const CDBCollectItem* item = RowItem(row);
    return item ? item->m_strUnit : QString();
}

QString CDBCollect::GetRowNum(int row) const
{
    const CDBCollectItem* item = RowItem(row);
    return item ? FormatString(u"%d", item->m_nPayNum) : QString();
}

QString CDBCollect::GetRowUnitPrice(int row) const
{
    const CDBCollectItem* item = RowItem(row);
    return item ? FormatString(u"¥%1.2f", item->m_fUnitPrice) : QString();
}

QString CDBCollect::GetRowPrice(int row) const
{
    const CDBCollectItem* item = RowItem(row);
    return item ? FormatString(u"¥%1.2f", item->GetSubtotal()) : QString();
}

// The line comes from the array's own CreateItem, so it has the array's item type. It is filled,
// appended at the end and returned for further changes.
CDBCollectItem* CDBCollect::AddItem(const QString& content, const QString& unit, int num, double unitPrice)
{
    auto* item = static_cast<CDBCollectItem*>(m_items.CreateItem());
    item->m_strMemo = content;
    item->m_strUnit = unit;
    item->m_nPayNum = num;
    item->m_fUnitPrice = unitPrice;
    m_items.Add(item);
    return item;
}

void CDBCollect::MakeNewCopy()
{
    PrepareNewCopy(*this);
    m_strName.clear(); // numbered even where the module is not registered
}

void CDBCollect::MakeDemo(const CXItem* user)
{
    // Reset comes first because AddItem appends: without it, a reused object would keep its old
    // items and add three more.
    Reset();
    m_strName = QStringLiteral("示例");
    m_dtDate = XDateTime::Today();
    m_strPayer = QStringLiteral("李小雨妈妈");
    m_strPayType = QStringLiteral("支付宝");
    m_strMemo = QStringLiteral("演示收据");
    // With a user, the created stamp takes the user's base fields and then drops the copied
    // m_pArray pointer. Either way, its time is set to now below.
    if (user) {
        Created().CopyBase(*user);
        Created().m_pArray = nullptr;
    }
    Created().m_dtDate = XDateTime::Now();
    const struct
    {
        const char16_t* content;
        const char16_t* unit;
        double price;
        int num;
    } demo[] = {
        {u"立式钢琴 UP-121", u"台", 12000.00, 1},  // 12000.00
        {u"电子节拍器 M-20", u"台", 100.00, 2},    // + 200.00
        {u"钢琴基础教程 第一册", u"本", 13.00, 1}, // + 13.00 = 12213.00
    };
    for (const auto& d : demo)
        AddItem(QString::fromUtf16(d.content), QString::fromUtf16(d.unit), d.num, d.price);
}

// Only kind 1 takes the demo path. The demo is validated before its keywords are read, and the
// base method is called on it by name, because calling the override would take this branch again
// and recurse without end.
void CDBCollect::FillPrintKeywords(XPrintKeywords& keywords, int kind, const CXItem* user) const
{
    if (kind != 1) {
        CXItem::FillPrintKeywords(keywords, kind, user);
        return;
    }
    CDBCollect demo;
    demo.MakeDemo(user);
    demo.Validate(user, false);
    demo.CXItem::FillPrintKeywords(keywords, kind, user);
}
