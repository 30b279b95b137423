/*
 * Checks the module base class. Rights are decided from a module's rights words and an account's
 * role, and every listed module gets default words, a group and a description. Titles and default
 * passwords are drawn from setup, and window calls are routed through an installed host. The
 * built-in query and column schemes are numbered from module and position. The last fixture counts
 * reads of stored query schemes: GetQuerySchemes must cache them per day, reread an empty result,
 * drop the cache on save or delete, and give each caller its own copy across threads.
 */
#include "RecordDbFixture.h"

#include "CDBOperLog.h"
#include "CDBPrjOrder.h"
#include "CDBPrjQuery.h"
#include "QueryKeys.h"
#include "RecordWriter.h"

#include <QtCore/QObject>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// A module of a given id without records: for the rights words alone.
class CBareModule : public CModule
{
public:
    // Only the id and the three rights words are set. No heads or items exist, so only rights and
    // texts can be asked of it.
    CBareModule(int id, int caps, int student, int teacher) : CModule(id)
    {
        m_nCaps = caps;
        m_nStudentRights = student;
        m_nTeacherRights = teacher;
    }
    CHeads* GetHeads() const override { return nullptr; }
    CXItem* CreateItem() const override { return nullptr; }
};

// Builds an account of the given module and role, with record id 5. The rights text is the
// per-module map that role 1 reads.
std::shared_ptr<CXItem> User(int mdu, int role, const QString& rights = QString())
{
    auto user = std::make_shared<CXItem>();
    user->m_nMduID = mdu;
    user->m_nID = 5;
    user->RightRole() = role;
    user->RightData() = rights;
    return user;
}

TEST(ModuleRights, RolesAgainstTheRightsWords)
{
    // The constructor arguments are the capability word, the student word and the teacher word.
    const CBareModule receipts(MDU_RECEIPT, 0x5e, 0x02, 0x00);
    const CBareModule collects(MDU_COLLECT, 0x5e, 0x00, 0x00);
    const CBareModule students(MDU_STUDENT, 0x1e, 0x00, 0x00);
    const CBareModule wages(MDU_WAGES, 0x02, 0x00, 0x02);
    // Role 1 reads this map, keyed by module id, and receipts (331) get 30, which per the cases
    // below allows query and add but not print.
    const QString rights = QStringLiteral("<r><x id=\"331\">30</x></r>");
    // As the cases show, role 2 gets what the capability word allows, and role 1 needs an entry
    // for the module. Role 0 uses the student or teacher word, chosen by the account's module, and
    // gets nothing for other accounts; role 3 gets nothing.
    const struct
    {
        const CModule& module;
        std::shared_ptr<CXItem> user;
        int bits;
        bool expected;
    } cases[] = {
        {students, User(MDU_TEACHER, 2), RIGHT_PRT, false}, // not a capability of the module
        {students, User(MDU_TEACHER, 2), RIGHT_QRY | RIGHT_DEL, true},
        {receipts, User(MDU_STUDENT, 0), RIGHT_QRY, true},
        {collects, User(MDU_STUDENT, 0), RIGHT_QRY, false},
        {wages, User(MDU_TEACHER, 0), RIGHT_QRY, true},
        {receipts, User(MDU_TEACHER, 0), RIGHT_QRY, false},
        {receipts, User(MDU_COURSE, 0), RIGHT_QRY, false}, // neither a student nor a teacher account
        {receipts, User(MDU_TEACHER, 1, rights), RIGHT_QRY | RIGHT_ADD, true},
        {receipts, User(MDU_TEACHER, 1, rights), RIGHT_PRT, false},
        {collects, User(MDU_TEACHER, 1, rights), RIGHT_QRY, false}, // no entry for the module
        {receipts, User(MDU_TEACHER, 3), RIGHT_QRY, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.module.HasRight(*c.user, c.bits), c.expected)
            << c.module.GetMduID() << " role " << c.user->RightRole() << " bits " << c.bits;

    // These decide on the capability word alone, with no account involved.
    EXPECT_TRUE(wages.HasCapability(RIGHT_QRY, true));
    EXPECT_FALSE(wages.HasCapability(RIGHT_ADD, false));
    EXPECT_TRUE(receipts.HasCapability(RIGHT_PRT | RIGHT_QRY, false));
}

TEST(ModuleRights, EveryModuleInCreationOrderHasItsWordsAndDocumentString)
{
    // The expected groups and capability words are in the order ModuleRows lists the modules.
    const char* groups[] = {"日常管理", "日常管理", "日常管理", "日常管理", "日常管理", "日常管理", "统计查询",
                            "基础设置", "基础设置", "基础设置", "基础设置", "基础设置", "统计查询"};
    const int caps[] = {0x5e, 0x5e, 0x1e, 0x1e, 0x1e, 0x1e, 0x02, 0x1e, 0x1e, 0x1e, 0x1e, 0x1e, 0x02};
    ASSERT_EQ(ModuleRows().size(), std::size(caps));
    for (int i = 0; i < 13; ++i) {
        // Each module starts with all words zero, so SetDefaultRightsWords alone fills them.
        CBareModule module(ModuleRows()[i].mduId, 0, 0, 0);
        SetDefaultRightsWords(module);
        EXPECT_EQ(module.m_nCaps, caps[i]) << module.GetMduID();
        EXPECT_EQ(module.GetGroupName(), QString::fromUtf8(groups[i])) << module.GetMduID();
        EXPECT_FALSE(module.GetDescription().isEmpty());
    }
    // These three modules check single words: wages give teachers but not the oper word, the
    // course module sets the oper word, and MDU_EDURCD gives both students and teachers.
    CBareModule wages(MDU_WAGES, 0, 0, 0), course(MDU_COURSE, 0, 0, 0), edu(MDU_EDURCD, 0, 0, 0);
    SetDefaultRightsWords(wages);
    SetDefaultRightsWords(course);
    SetDefaultRightsWords(edu);
    EXPECT_EQ(wages.m_nOperRights, 0x00);
    EXPECT_EQ(wages.m_nTeacherRights, 0x02);
    EXPECT_EQ(course.m_nOperRights, 0x02);
    EXPECT_EQ(edu.m_nStudentRights, 0x02);
    EXPECT_EQ(edu.m_nTeacherRights, 0x02);
}

TEST(ModuleRights, RightsAreReadFromSeveralThreads)
{
    // Two threads share one const module and account. Every call must grant, giving 2 × 200 = 400.
    const CBareModule receipts(MDU_RECEIPT, 0x5e, 0x02, 0x00);
    const auto op = User(MDU_TEACHER, 1, QStringLiteral("<r><x id=\"331\">30</x></r>"));
    std::atomic<int> granted{0};
    auto work = [&] {
        for (int i = 0; i < 200; ++i)
            granted += receipts.HasRight(*op, RIGHT_ADD) ? 1 : 0;
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(granted.load(), 400);
}

TEST(ModuleParts, DocumentStringTitleSqlPasswordsAndDates)
{
    CTestModuleCourse course;
    // A module over records builds its title query from its table and name column. The log module
    // has no such query and returns an empty text.
    EXPECT_EQ(course.GetItemTitleSql(), QStringLiteral("SELECT ID, RecordName AS ItemTitle FROM TB_TEST_COURSE"));
    CModuleT<CDBOperLog> log;
    EXPECT_EQ(log.GetItemTitleSql(), QString());

    const CBareModule students(MDU_STUDENT, 0, 0, 0);
    const CBareModule teachers(MDU_TEACHER, 0, 0, 0);
    const CBareModule receipts(MDU_RECEIPT, 0, 0, 0);
    EXPECT_EQ(students.GetName(), QStringLiteral("学员"));
    EXPECT_EQ(students.GetGroupName(), QStringLiteral("日常管理"));
    EXPECT_EQ(students.GetDescription(),
              QStringLiteral("管理所有学员的信息。新学员在有试听、报名等任何活动前应首先登记。"));

    // Student accounts read DefaultPwd1 and teacher accounts DefaultPwd0, while other modules have
    // none. The setup is cleared afterwards so later tests start with none.
    auto& app = CFakeAppServices::Installed();
    app.setup[QStringLiteral("DefaultPwd1")] = QStringLiteral("s123");
    app.setup[QStringLiteral("DefaultPwd0")] = QStringLiteral("t456");
    EXPECT_EQ(students.GetDefaultPassword(), QStringLiteral("s123"));
    EXPECT_EQ(teachers.GetDefaultPassword(), QStringLiteral("t456"));
    EXPECT_EQ(receipts.GetDefaultPassword(), QString());
    app.setup.clear();

    // At 23:59 the maximum query date is still the current day. Resetting the clock lets later
    // tests use the real time.
    XClock::SetFixed(XDateTime(2025, 3, 5, 23, 59, 0));
    EXPECT_EQ(receipts.GetMaxQueryDate(), static_cast<int>(XDateTime(2025, 3, 5).Day()));
    XClock::Reset();
}

// The shell's side, as the modules see it.
class CFakeHost : public XModuleHost
{
public:
    // Each override records its call as text, so the test can check order and arguments together.
    bool OpenDocument(CModule& module) override
    {
        calls.append(QStringLiteral("open:%1").arg(module.GetMduID()));
        return true;
    }
    QObject* GetView(const CModule&) const override { return view; }
    void ActivateView(CModule& module) override { calls.append(QStringLiteral("activate:%1").arg(module.GetMduID())); }
    void UpdateAllViews(CModule& module, int hint) override
    {
        calls.append(QStringLiteral("update:%1:%2").arg(module.GetMduID()).arg(hint));
    }
    void SetDocumentTitle(CModule& module, const QString& title) override
    {
        calls.append(QStringLiteral("title:%1:%2").arg(module.GetMduID()).arg(title));
    }
    QStringList calls;
    QObject* view = nullptr;
};

TEST(ModuleHost, WindowsGoThroughTheHost)
{
    CBareModule receipts(MDU_RECEIPT, 0, 0, 0);
    // With no host installed, opening fails and there is no view.
    EXPECT_FALSE(receipts.OpenDocument());
    EXPECT_EQ(receipts.GetView(), nullptr);
    CFakeHost host;
    QObject view;
    host.view = &view;
    // SetModuleHost returns the host it replaces, which is put back before the checks so later
    // tests keep it.
    XModuleHost* previous = SetModuleHost(&host);
    EXPECT_TRUE(receipts.OpenDocument());
    receipts.SetDefaultTitle();
    receipts.ActivateView();
    receipts.UpdateAllViews(3);
    EXPECT_EQ(receipts.GetView(), &view);
    SetModuleHost(previous);
    // The calls arrive in the order made, with the receipt module's default title passed to the
    // host.
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("open:331"), QStringLiteral("title:331:报名收据"),
                                       QStringLiteral("activate:331"), QStringLiteral("update:331:3")}));
}

TEST(ModuleSchemes, BuiltInQuerySchemesNumberedByPositionAndTheMapEmptied)
{
    CBareModule receipts(MDU_RECEIPT, 0, 0, 0);
    CXArray schemes(nullptr, true);
    CXMap query;
    query.SetText(5, QStringLiteral("x"));
    // AddQueryScheme stores the map's XML as the scheme's rights data and then empties the map, so
    // the same map can be refilled for the next scheme.
    receipts.AddQueryScheme(schemes, query, 2, QStringLiteral("本月"), QStringLiteral("说明"), true);
    EXPECT_TRUE(query.IsEmpty());
    query.SetText(6, QStringLiteral("y"));
    receipts.AddQueryScheme(schemes, query, 0, QStringLiteral("上月"), QString(), false);
    ASSERT_EQ(schemes.GetSize(), 2);
    const auto* first = static_cast<const CDBPrjQuery*>(schemes[0]);
    const auto* second = static_cast<const CDBPrjQuery*>(schemes[1]);
    // Ids are negative and built from module and position: receipts are 331, so the first scheme
    // gets -(331 × 100 + 0) = -33100 and the second gets -33101.
    EXPECT_EQ(first->m_nID, -33100);
    EXPECT_EQ(second->m_nID, -33101);
    EXPECT_EQ(first->m_nParentID, MDU_RECEIPT);
    // The users argument 2 becomes m_nUsers, and the final true becomes m_bSeparator 1.
    EXPECT_EQ(first->m_nUsers, 2);
    EXPECT_EQ(first->RightData(), QStringLiteral("<r><x id=\"5\">x</x></r>"));
    EXPECT_EQ(first->m_strName, QStringLiteral("本月"));
    EXPECT_EQ(first->m_strMemo, QStringLiteral("说明"));
    EXPECT_EQ(first->m_bSeparator, 1);
    EXPECT_EQ(second->RightData(), QStringLiteral("<r><x id=\"6\">y</x></r>"));
    EXPECT_EQ(first->m_pArray, &schemes);
}

TEST(ModuleSchemes, BuiltInColumnSchemesOnlyWhenTheyDiffer)
{
    CModuleT<CDBOperLog> log;
    CXArray schemes(nullptr, true);
    // The log module's flag sets differ, so it gets three column schemes, numbered -33600 to
    // -33602 by position.
    log.AddBuiltInHeadSchemes(schemes);
    ASSERT_EQ(schemes.GetSize(), 3);
    // Each setup is a comma list with one entry per column, either -1 or a rising place number.
    const struct
    {
        int id;
        const char* name;
        const char* memo;
        const char* setup;
    } expected[] = {
        {-33600, "默认", "显示重要信息。", "-1,0,1,-1,2,-1,3,-1,4,5,-1,6,7,-1"},
        {-33601, "简要", "显示简要信息。", "-1,0,1,-1,2,-1,-1,-1,3,4,-1,-1,5,-1"},
        {-33602, "详细", "显示详细信息。", "-1,0,1,-1,2,-1,3,-1,4,5,-1,6,7,8"},
    };
    for (int i = 0; i < 3; ++i) {
        const auto* s = static_cast<const CDBPrjOrder*>(schemes[i]);
        EXPECT_EQ(s->m_nID, expected[i].id);
        EXPECT_EQ(s->m_strName, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(s->m_strMemo, QString::fromUtf8(expected[i].memo));
        EXPECT_EQ(s->RightData(), QString::fromUtf8(expected[i].setup));
        EXPECT_EQ(s->m_nParentID, MDU_OPERLOG);
    }

    // The teacher module's flag sets are equal, so only the first scheme is added, numbered the
    // same way: -32200.
    CModuleT<CTestTeacher> teachers; // the three flag sets are equal
    CXArray one(nullptr, true);
    teachers.AddBuiltInHeadSchemes(one);
    ASSERT_EQ(one.GetSize(), 1);
    EXPECT_EQ(one[0]->m_strName, QStringLiteral("默认"));
    EXPECT_EQ(one[0]->m_nID, -32200);
}

// The query-scheme module: the schemes stored for the module in the query map, counted.
class CCountingSchemes : public CModuleT<CDBPrjQuery, 0, true>
{
public:
    // Counts each call, then reads the stored schemes whose FitMduID equals the module held under
    // QKEY_MODULE in the query, together with their link titles.
    bool QueryItems(CXArray& items, CXMap query, bool bNoImages, bool bExpectOne) override
    {
        ++reads;
        QStringList conditions{QStringLiteral("FitMduID=%1").arg(query.GetInt(QKEY_MODULE))};
        CXDBSession session;
        session.Connect();
        return ReadItems(session, items, conditions, bNoImages, bExpectOne) && ReadLinkTitles(session, items);
    }
    // It is atomic because the thread test reads from two threads at once.
    std::atomic<int> reads{0};
};

class ModuleSchemesDb : public RecordDb
{
protected:
    // Registers the counting module so that GetQuerySchemes reaches it, and marks the writable
    // columns of the scheme heads against the open database.
    void SetUp() override
    {
        RecordDb::SetUp();
        RegisterModule(&m_schemes);
        CXDBSession session;
        session.Connect();
        ASSERT_TRUE(MarkWritableColumns(session, *CDBPrjQuery::StaticHeads()));
    }
    // Returns how many schemes the module hands out, using a fresh array for each call.
    int Read(CModule& module)
    {
        CXArray out(nullptr, true);
        module.GetQuerySchemes(out);
        return out.GetSize();
    }
    // Inserts a stored scheme row for the given module. The name is pasted into the SQL, so it
    // must not contain a quote.
    static void StoreScheme(int fit, const char* name)
    {
        ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_PROJECT (MduID,FitMduID,PrjName) VALUES (323,%1,'%2')")
                             .arg(fit)
                             .arg(QString::fromUtf8(name))));
    }
    CCountingSchemes m_schemes;
};

TEST_F(ModuleSchemesDb, ReadOnceADayAgainWhileEmptyAndAfterASchemeChanged)
{
    EXPECT_EQ(Read(m_schemes), 0); // hidden: nothing, and nothing read
    EXPECT_EQ(m_schemes.reads, 0);

    // An empty result is not cached, so each of these reads queries again.
    EXPECT_EQ(Read(m_receipt), 0);
    EXPECT_EQ(Read(m_receipt), 0);
    EXPECT_EQ(m_schemes.reads, 2); // an empty result is read again

    StoreScheme(MDU_RECEIPT, "本月");
    StoreScheme(MDU_COURSE, "其他");
    // Only the receipt scheme counts, and the second read comes from the cache, so reads stay at
    // 3.
    EXPECT_EQ(Read(m_receipt), 1);
    EXPECT_EQ(Read(m_receipt), 1);
    EXPECT_EQ(m_schemes.reads, 3);

    XClock::SetFixed(XDateTime(2025, 3, 6, 0, 0, 1)); // past midnight
    // The cache belongs to a day, so the new day forces read 4.
    EXPECT_EQ(Read(m_receipt), 1);
    EXPECT_EQ(m_schemes.reads, 4);

    // a scheme saved through the writer reaches the cache at once
    CDBPrjQuery saved;
    saved.m_nParentID = MDU_RECEIPT;
    saved.m_strName = QStringLiteral("另存");
    ASSERT_TRUE(SaveItem(nullptr, &saved, nullptr, m_user));
    // Saving and deleting each drop the cache, so both reads query: 2 schemes after the save and 1
    // after the delete, 6 reads in all.
    EXPECT_EQ(Read(m_receipt), 2);
    ASSERT_TRUE(DeleteItem(nullptr, &saved, m_user));
    EXPECT_EQ(Read(m_receipt), 1);
    EXPECT_EQ(m_schemes.reads, 6);
}

TEST_F(ModuleSchemesDb, CallersGetCopiesFromSeveralThreads)
{
    StoreScheme(MDU_RECEIPT, "本月");
    std::atomic<int> wrong{0};
    auto work = [&] {
        for (int i = 0; i < 20; ++i) {
            // Every fifth pass drops the cache, so refills in one thread overlap reads in the
            // other.
            if (i % 5 == 0)
                InvalidateQuerySchemes();
            CXArray out(nullptr, true);
            m_receipt.GetQuerySchemes(out);
            // Each result must hold the one scheme and belong to the caller's own array.
            if (out.GetSize() != 1 || out[0]->m_strName != QStringLiteral("本月") || out[0]->m_pArray != &out)
                ++wrong;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
