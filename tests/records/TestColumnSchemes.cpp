/*
 * Tests how a column set (CDBPrjOrder) is read, listed and edited, against a temporary database.
 * GetContentText turns a saved list of positions into the shown and hidden field names, and
 * returns "无" when the list no longer matches the module's heads. Built-in sets come from the
 * module in memory, are listed before the saved ones, and saved rows without a name are deleted on
 * reading. The fixture registers the set module and the operation-log module on top of RecordDb
 * and unregisters them in reverse order. Read queries the sets kept for the operation log.
 */
#include "RecordDbFixture.h"

#include "CDBOperLog.h"
#include "CDBPrjOrder.h"
#include "CDBPrjQuery.h"
#include "CModulePrjOrder.h"
#include "QueryKeys.h"

namespace {

// Three fields, all offered by the column sets.
class CThreeFields : public CXItemT<MDU_TEMPL>
{
public:
    // All three heads read the same member, m_strName, so their values are equal; only the
    // captions differ, and the captions are all GetContentText lists.
    static CHeads* StaticHeads()
    {
        return BuildHeadsOnce<CThreeFields>([](CHeads& heads) {
            for (const char16_t* name : {u"甲", u"乙", u"丙"})
                heads.AddMemberHead({}, QString::fromUtf16(name), XSW, XOFFSET(CThreeFields, m_strName), QString(),
                                    QString(), 0, COL_ALL, 0, QString());
        });
    }
    CHeads* GetHeads() const override { return StaticHeads(); }
    CXItem* CreateNew() const override { return new CThreeFields; }
};

class ColumnSchemes : public RecordDb
{
protected:
    void SetUp() override
    {
        RecordDb::SetUp();
        RegisterModule(&m_schemes);
        RegisterModule(&m_log);
        CXDBSession session;
        session.Connect();
        // The set table's columns must be marked writable before set rows can be saved or deleted
        // by the module during Read.
        ASSERT_TRUE(MarkWritableColumns(session, *CDBPrjOrder::StaticHeads()));
    }
    void TearDown() override
    {
        UnregisterModule(&m_log);
        UnregisterModule(&m_schemes);
        RecordDb::TearDown();
    }
    // Without ids, every set for the operation log comes back, in the query's order. Each name
    // gets a trailing "|" where m_bSeparator is set, which the tests expect on the last built-in
    // set only.
    QStringList Read(const QString& ids = QString())
    {
        CXMap q;
        q.SetText(QKEY_MODULE, QString::number(MDU_OPERLOG));
        if (!ids.isEmpty())
            q.SetText(QKEY_IDS, ids);
        CXArray out(nullptr, true);
        EXPECT_TRUE(m_schemes.QueryItems(out, q, true, false));
        QStringList names;
        for (const CXItem* s : out)
            names << s->m_strName +
                         (static_cast<const CDBPrjOrder*>(s)->m_bSeparator ? QStringLiteral("|") : QString());
        return names;
    }
    CModulePrjOrder m_schemes;
    CModuleT<CDBOperLog> m_log;
};

} // namespace

TEST_F(ColumnSchemes, ContentTextShowsColumnsInOrderAndHiddenOnes)
{
    const CHeads* heads = CDBOperLog::StaticHeads();
    QStringList positions, shown, hidden;
    int next = 0;
    // Show the offered fields in reverse order; the last offered one stays hidden.
    std::vector<int> offered;
    // Only heads that report InSchemes are offered. The rest keep position -1 and appear in
    // neither list.
    for (int i = 0; i < heads->GetSize(); ++i)
        if (heads->GetAt(i)->InSchemes())
            offered.push_back(i);
    ASSERT_GE(offered.size(), 2u);
    std::vector<int> pos(static_cast<size_t>(heads->GetSize()), -1);
    // The post-decrement runs k from size-2 down to 0, so the offered fields are numbered in
    // reverse. With three offered, k is 1 then 0, giving them positions 0 and 1, while the last
    // offered field stays -1 and hidden.
    for (size_t k = offered.size() - 1; k-- > 0;) {
        pos[static_cast<size_t>(offered[k])] = next++;
        shown << heads->GetAt(offered[k])->m_strName;
    }
    hidden << heads->GetAt(offered.back())->m_strName;
    for (int p : pos)
        positions << QString::number(p);

    CDBPrjOrder scheme;
    scheme.m_nParentID = MDU_OPERLOG;
    scheme.RightData() = positions.join(u',');
    EXPECT_EQ(scheme.GetContentText(), QStringLiteral("显示：\r\n") + shown.join(QStringLiteral(" | ")) +
                                           QStringLiteral("\r\n\r\n隐藏：\r\n") + hidden.join(QStringLiteral(" | ")));
    // Three entries against the operation log's own count of heads is a mismatch, so the whole set
    // is refused.
    scheme.RightData() = QStringLiteral("1,-1,0"); // another number of fields
    EXPECT_EQ(scheme.GetContentText(), QStringLiteral("无"));
}

TEST_F(ColumnSchemes, ContentTextOrdersFieldsAsRecordArraysSort)
{
    CModuleT<CThreeFields> three;
    RegisterModule(&three);
    const struct
    {
        const char* setup;
        const char16_t* shown;
        const char16_t* hidden;
    } cases[] = {
        {"1,-1,0", u"丙 | 甲", u"乙"},
        {"-1,-1,0", u"丙", u"乙 | 甲"}, // equal positions come in the exchange sort's order
        {"0,1,2", u"甲 | 乙 | 丙", u"无"},
        {"-1,-1,-1", u"无", u"甲 | 乙 | 丙"},
    };
    for (const auto& c : cases) {
        CDBPrjOrder scheme;
        scheme.m_nParentID = MDU_TEMPL;
        scheme.RightData() = QString::fromUtf8(c.setup);
        EXPECT_EQ(scheme.GetContentText(), QStringLiteral("显示：\r\n") + QString::fromUtf16(c.shown) +
                                               QStringLiteral("\r\n\r\n隐藏：\r\n") + QString::fromUtf16(c.hidden))
            << c.setup;
    }
    UnregisterModule(&three);
}

TEST_F(ColumnSchemes, SchemeSavedBeforeTheRowVersionStillApplies)
{
    // Schemes keep a trailing row version; the operation log has none.
    const struct
    {
        int kind;
        int delta; // saved fields minus the table's fields
        bool applies;
    } cases[] = {
        {MDU_PRJORDER, -1, true}, // saved before the table gained its row version
        {MDU_PRJORDER, 0, true},  {MDU_PRJORDER, -2, false}, {MDU_PRJORDER, 1, false}, {MDU_OPERLOG, -1, false},
    };
    for (const auto& c : cases) {
        const CHeads* heads = FindModule(c.kind)->GetHeads();
        ASSERT_EQ(heads->GetAt(heads->GetSize() - 1)->m_strColumn == QStringLiteral("RowVersion"),
                  c.kind == MDU_PRJORDER);
        QStringList positions, shown, hidden;
        // With delta 1, the extra index reuses the last head through std::min but is never shown
        // or listed. Every offered head at an even index is shown at its own index.
        for (int i = 0; i < heads->GetSize() + c.delta; ++i) {
            const CHead* head = heads->GetAt(std::min(i, heads->GetSize() - 1));
            const bool show = i < heads->GetSize() && head->InSchemes() && i % 2 == 0;
            positions << QString::number(show ? i : -1);
            if (i < heads->GetSize() && head->InSchemes())
                (show ? shown : hidden) << head->m_strName;
        }
        CDBPrjOrder scheme;
        scheme.m_nParentID = c.kind;
        scheme.RightData() = positions.join(u',');
        const QString expected = QStringLiteral("显示：\r\n") + shown.join(QStringLiteral(" | ")) +
                                 QStringLiteral("\r\n\r\n隐藏：\r\n") + hidden.join(QStringLiteral(" | "));
        // Only a row version missing from the end (delta -1) is tolerated, and only for the kind
        // whose last column is RowVersion.
        EXPECT_EQ(scheme.GetContentText(), c.applies ? expected : QStringLiteral("无")) << c.kind << " " << c.delta;
    }
}

TEST_F(ColumnSchemes, BuiltInFromMemorySavedFromTheTableNamelessOnesDeleted)
{
    // Two rows for one MduID, one of them nameless, plus one row for another MduID. Only the
    // nameless one is expected to disappear.
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_PROJECT (MduID,FitMduID,PrjName,SetupData) VALUES "
                                    "(324,%1,'我的','0'),(324,%1,'','0'),(323,%1,'查询','')")
                         .arg(MDU_OPERLOG)));
    CXArray builtIns(nullptr, true);
    m_log.AddBuiltInHeadSchemes(builtIns);
    ASSERT_GE(builtIns.GetSize(), 1);
    QStringList expected;
    for (const CXItem* s : builtIns)
        expected << s->m_strName;
    // The last built-in set carries the separator, and the saved set "我的" follows it.
    expected.back() += QLatin1Char('|');
    expected << QStringLiteral("我的");
    EXPECT_EQ(Read(), expected);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_PROJECT")), 2); // the nameless one is gone

    // A negative ID of -MDU_OPERLOG*100 selects the built-in set "默认". Adding ID 1 also brings the
    // first saved row, and the separator stays on the built-in set.
    EXPECT_EQ(Read(QString::number(-MDU_OPERLOG * 100)), QStringList{QStringLiteral("默认")});
    EXPECT_EQ(Read(QStringLiteral("%1,1").arg(-MDU_OPERLOG * 100)),
              (QStringList{QStringLiteral("默认|"), QStringLiteral("我的")}));

    // A built-in scheme keeps its name and memo and cannot be put on top.
    const CDBPrjOrder* builtIn = static_cast<const CDBPrjOrder*>(builtIns[0]);
    const CHeads* heads = CDBPrjOrder::StaticHeads();
    for (int i = 0; i < heads->GetSize(); ++i) {
        const CHead* h = heads->GetAt(i);
        if (h->m_nOffset == XOFFSET(CDBPrjOrder, m_strName)) {
            // A built-in set's name is read-only (0) and its on-top field is refused (-1).
            EXPECT_EQ(builtIn->GetAccess(h, nullptr), 0);
        }
        if (h->m_nOffset == XOFFSET(CDBPrjOrder, m_bDispOnTop)) {
            EXPECT_EQ(builtIn->GetAccess(h, nullptr), -1);
        }
    }
}

namespace {

// Access of name, on-top and memo for a scheme with the ID.
template <class Scheme> std::vector<int> SchemeAccess(int id)
{
    // Captions are matched by their text, so the vector holds access for name, on-top and memo in
    // that order. A caption not found leaves the vector shorter and fails the comparison.
    Scheme scheme;
    scheme.m_nID = id;
    std::vector<int> access;
    const CHeads* heads = Scheme::StaticHeads();
    for (const char* caption : {"名称", "置顶", "备注"})
        for (int i = 0; i < heads->GetSize(); ++i)
            if (heads->GetAt(i)->m_strName == QString::fromUtf8(caption))
                access.push_back(scheme.GetAccess(heads->GetAt(i), nullptr));
    return access;
}

} // namespace

TEST(SchemeRecords, BothKindsEditNameOnTopAndMemoOnlyWhenSaved)
{
    // A negative ID behaves as a built-in set and a positive one as a saved set. The same rule
    // holds for both the query and the order kinds.
    const std::vector<int> builtIn{0, -1, 0}, saved{1, 1, 1};
    EXPECT_EQ(SchemeAccess<CDBPrjOrder>(-32100), builtIn);
    EXPECT_EQ(SchemeAccess<CDBPrjOrder>(7), saved);
    EXPECT_EQ(SchemeAccess<CDBPrjQuery>(-32101), builtIn);
    EXPECT_EQ(SchemeAccess<CDBPrjQuery>(7), saved);
}

TEST(SchemeRecords, SchemeMadeByAModulesArrayIsForThatModule)
{
    CXItem owner;
    owner.m_nID = MDU_STUDENT;
    CXArrayT<CDBPrjQuery> queries(&owner);
    CXArrayT<CDBPrjOrder> orders(&owner);
    // An item made by an array owned by an item takes the owner's ID as its parent. An order set
    // also starts with m_bDispOnTop set to 1.
    const std::unique_ptr<CXItem> query(queries.CreateItem());
    const std::unique_ptr<CXItem> order(orders.CreateItem());
    EXPECT_EQ(query->m_nParentID, MDU_STUDENT);
    EXPECT_EQ(order->m_nParentID, MDU_STUDENT);
    EXPECT_EQ(static_cast<const CDBPrjOrder*>(order.get())->m_bDispOnTop, 1);
}
