/*
 * Tests the command target that moves a module's query through periods and query schemes. It
 * covers period arithmetic on date ranges, the next-period and scheme commands with their enable
 * and check states, the query labels, and the per-module cache of targets. The ModuleCommands_
 * fixture supplies a course module, a host whose refresh count and list pointer the tests read or
 * clear, and a scheme store that AddSchemes fills. Dispatching a command replaces the module's
 * m_query, writes an OPER_QUERY row to TB_OPERLOG when the query changed, and refreshes the host.
 */
#include "CDBPrjQuery.h"
#include "CModuleCommands.h"
#include "CXListCtrl.h"
#include "CommandIds.h"
#include "ModuleWindowFixture.h"
#include "QueryKeys.h"

namespace {

// Shorthand so the case tables below read as plain year, month and day.
XDateTime Day(int y, int m, int d) { return XDateTime(y, m, d); }

// Builds a query holding only the two date keys, the form that GetNextPeriod and GetPrevPeriod
// step.
CXMap Range(const XDateTime& from, const XDateTime& to)
{
    CXMap q;
    q.SetDate(QKEY_DATE_FROM, from);
    q.SetDate(QKEY_DATE_TO, to);
    return q;
}

// Renders a query as from..to so a failing check prints both dates. An empty map, which the period
// functions return when there is nothing to move to, renders as a dash.
QString RangeText(const CXMap& q)
{
    return q.IsEmpty() ? QStringLiteral("-")
                       : q.GetText(QKEY_DATE_FROM) + QStringLiteral("..") + q.GetText(QKEY_DATE_TO);
}

// Records the last state the update handler set; -1 in either field means the handler never called
// that method.
class CheckUI : public XCmdUI
{
public:
    void Enable(bool on) override { enabled = on; }
    void SetCheck(int state) override { checked = state; }
    int enabled = -1;
    int checked = -1;
};

class ModuleCommands_ : public ModuleWindowDb
{
protected:
    // Adds n schemes under the course module with IDs 1 to n, each storing a query whose ID list
    // is its own number, so applying scheme k sets QKEY_IDS to k. Only the second one (i == 1)
    // carries the separator flag, which gives the menu its second separator.
    void AddSchemes(int n)
    {
        for (int i = 0; i < n; ++i) {
            auto* s = new CDBPrjQuery;
            s->m_nID = i + 1;
            s->m_nParentID = MDU_COURSE;
            s->m_strName = QStringLiteral("方案%1").arg(i + 1);
            CXMap q;
            q.SetText(QKEY_IDS, QString::number(i + 1));
            s->RightData() = q.ToXml();
            s->m_bSeparator = i == 1;
            m_schemes.schemes.Add(s);
        }
        InvalidateQuerySchemes();
    }
    // Counts OPER_QUERY log rows; the tests expect one per applied change of query.
    int QueryLogRows()
    {
        return Count(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=%1").arg(OPER_QUERY));
    }
};

TEST(ModulePeriods, MonthsQuartersAndWeeksMoveByTheirLength)
{
    CTestModuleCourse course;
    struct Case
    {
        XDateTime from, to;
        QString next, prev;
    };
    // A month, a quarter and a Monday-to-Sunday week, and each steps by its own kind of length.
    // March 2024 goes forward to all of April and back to a February of 29 days. The April–June
    // quarter goes to July–September and back to January–March.
    const Case cases[] = {
        {Day(2024, 3, 1), Day(2024, 3, 31), "2024-04-01..2024-04-30", "2024-02-01..2024-02-29"},
        {Day(2024, 4, 1), Day(2024, 6, 30), "2024-07-01..2024-09-30", "2024-01-01..2024-03-31"},
        {Day(2024, 3, 4), Day(2024, 3, 10), "2024-03-11..2024-03-17", "2024-02-26..2024-03-03"},
    };
    // Pins today to 2025-01-01 so the checks against today give fixed answers; Reset at the end
    // hands the real clock back to later tests.
    XClock::SetFixed(XDateTime(2025, 1, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(RangeText(Range(c.from, c.to)).toStdString());
        EXPECT_EQ(RangeText(course.GetNextPeriod(Range(c.from, c.to))), c.next);
        EXPECT_EQ(RangeText(course.GetPrevPeriod(Range(c.from, c.to))), c.prev);
    }
    // no end, or an end past the latest query date: no next period
    CXMap open;
    open.SetDate(QKEY_DATE_FROM, Day(2025, 3, 1));
    EXPECT_TRUE(course.GetNextPeriod(open).IsEmpty());
    // This range ends 2025-01-31, after the pinned today of 2025-01-01.
    EXPECT_TRUE(course.GetNextPeriod(Range(Day(2024, 12, 1), Day(2025, 1, 31))).IsEmpty());
    // a future range without end goes back to itself
    EXPECT_TRUE(course.GetPrevPeriod(open).IsEqual(open));
    // a past one goes back by its length up to today
    CXMap past;
    past.SetDate(QKEY_DATE_FROM, Day(2024, 12, 22));
    // Without an end, the range runs from 2024-12-22 up to the pinned 2025-01-01, which is 11
    // days. The previous period is therefore the 11 days that end on the day before its start.
    EXPECT_EQ(RangeText(course.GetPrevPeriod(past)), QStringLiteral("2024-12-11..2024-12-21"));
    XClock::Reset();
}

TEST_F(ModuleCommands_, NextPeriodCommandStepsTheQueryAndLogsItOnce)
{
    // The checks below take today to be 2025-03-05, so a February range ends before it and can be
    // stepped.
    m_course.m_query = Range(Day(2025, 2, 1), Day(2025, 2, 28));
    CModuleCommands& cmds = ModuleCommands(m_course);
    CheckUI ui;
    // The update handler reads which command to report on from m_nID, so one CheckUI serves
    // several commands.
    ui.m_nID = ID_QUERY_NEXT;
    cmds.OnUpdateSchemeCommand(&ui);
    EXPECT_EQ(ui.enabled, 1); // 2025-02-28 is before today (2025-03-05)

    // One step moves the query to all of March, logs one query and refreshes the host once.
    ASSERT_TRUE(cmds.DispatchCommand(ID_QUERY_NEXT));
    EXPECT_EQ(RangeText(m_course.m_query), QStringLiteral("2025-03-01..2025-03-31"));
    EXPECT_EQ(QueryLogRows(), 1);
    EXPECT_EQ(m_host.refreshes, 1);

    cmds.OnUpdateSchemeCommand(&ui);
    EXPECT_EQ(ui.enabled, 0); // March ends after today

    m_course.ApplyQuery(m_course.m_query); // the same query: refreshed, not logged again
    EXPECT_EQ(QueryLogRows(), 1);
    EXPECT_EQ(m_host.refreshes, 2);
}

TEST_F(ModuleCommands_, EveryOneOfThirtyQuerySchemesResponds)
{
    // Thirty-two schemes meet thirty menu slots. The menu's scheme items fill exactly the IDs from
    // ID_QUERY_PRJ00 to ID_QUERY_PRJ00+29.
    AddSchemes(32);
    CModuleCommands& cmds = ModuleCommands(m_course);
    const XMenuSpec menu = m_course.CreateQueryMenu();
    int schemes = 0, separators = 0;
    for (const XMenuItem& it : menu) {
        schemes += it.id >= ID_QUERY_PRJ00 && it.id < ID_QUERY_PRJ00 + 30;
        separators += it.IsSeparator();
    }
    EXPECT_EQ(schemes, 30);
    EXPECT_EQ(separators, 2); // after the user item and after the flagged scheme
    EXPECT_EQ(menu.front().id, ID_QUERY_USER);

    // The last slot applies the 30th scheme, whose stored ID list is 30; afterwards its item
    // reports checked and its neighbour unchecked.
    ASSERT_TRUE(cmds.DispatchCommand(ID_QUERY_PRJ00 + 29));
    EXPECT_EQ(m_course.m_query.GetText(QKEY_IDS), QStringLiteral("30"));
    CheckUI ui;
    ui.m_nID = ID_QUERY_PRJ00 + 29;
    cmds.OnUpdateSchemeCommand(&ui);
    EXPECT_EQ(ui.checked, 1);
    ui.m_nID = ID_QUERY_PRJ00 + 28;
    cmds.OnUpdateSchemeCommand(&ui);
    EXPECT_EQ(ui.checked, 0);
}

TEST_F(ModuleCommands_, QueryTextsNameSchemesAndTerms)
{
    AddSchemes(1);
    const QString name = m_course.GetName();
    // An empty query gets the all-records label. A query equal to a scheme's query gets that
    // scheme's name followed by the bracketed term for its ID list, which names the module.
    EXPECT_EQ(m_course.GetQueryText(CXMap(), true, true), QStringLiteral("全部"));
    CXMap one;
    one.SetText(QKEY_IDS, QStringLiteral("1"));
    EXPECT_EQ(m_course.GetQueryText(one, true, true), QStringLiteral("方案1 [指定") + name + QStringLiteral("]"));
    CXMap other;
    other.SetText(QKEY_IDS, QStringLiteral("5"));
    other.SetText(QKEY_NOT_IDS, QStringLiteral("6"));
    // This query matches no scheme. With only the first flag set, the text is the custom-query
    // label. With only the second, it is the bracketed terms, one for the ID list and one for the
    // excluded IDs, each naming the module.
    EXPECT_EQ(m_course.GetQueryText(other, true, false), QStringLiteral("自定义查询"));
    EXPECT_EQ(m_course.GetQueryText(other, false, true), QStringLiteral(" [指定%1] [排除已选%1]").arg(name));
}

TEST_F(ModuleCommands_, WithoutAWindowSchemeCommandsDoNothing)
{
    // Clearing the host's list leaves the target without a window, so the January range must stay
    // unchanged and nothing is logged.
    m_host.list = nullptr;
    m_course.m_query = Range(Day(2025, 1, 1), Day(2025, 1, 31));
    ModuleCommands(m_course).DispatchCommand(ID_QUERY_NEXT);
    EXPECT_EQ(RangeText(m_course.m_query), QStringLiteral("2025-01-01..2025-01-31"));
    EXPECT_EQ(QueryLogRows(), 0);
}

// Each module's target goes with the module; a later module, wherever it lands, gets a
// target of its own.
TEST(ModuleCommandsCache, ATargetGoesWithItsModule)
{
    // Later counts compare against this baseline rather than zero.
    const int before = ModuleCommandsCount();
    for (int round = 0; round < 3; ++round) {
        auto course = std::make_unique<CTestModuleCourse>();
        // A repeated lookup must return the same target, bound to this module, and destroying the
        // module must drop exactly that target.
        CModuleCommands& cmds = ModuleCommands(*course);
        EXPECT_EQ(&ModuleCommands(*course), &cmds);
        EXPECT_EQ(&cmds.m_module, course.get());
        EXPECT_EQ(ModuleCommandsCount(), before + 1);
        course.reset();
        EXPECT_EQ(ModuleCommandsCount(), before);
    }
    // two modules at once keep two targets; destroying one leaves the other's
    CTestModuleCourse a;
    auto b = std::make_unique<CTestModuleCourse>();
    CModuleCommands& targetA = ModuleCommands(a);
    ModuleCommands(*b);
    EXPECT_EQ(ModuleCommandsCount(), before + 2);
    b.reset();
    EXPECT_EQ(ModuleCommandsCount(), before + 1);
    EXPECT_EQ(&ModuleCommands(a), &targetA);
}

} // namespace
