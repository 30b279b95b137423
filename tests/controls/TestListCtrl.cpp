#include "CFakeAppServices.h"
#include "CXArray.h"
#include "CXListCtrl.h"
#include "CommandIds.h"
#include "DbTestSupport.h"
#include "TestListRecord.h"
#include "RecordWriter.h"
#include "TestSupport.h"
#include "XCellDraw.h"
#include "XDrawing.h"
#include "XListLogic.h"
#include "XListModel.h"
#include "XReadOnly.h"
#include "XUi.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolTip>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <unordered_map>

namespace {

using Lessons = CXArrayT<CTestLesson>;

// Failures the model checker reports (it warns instead of aborting the run).
int g_modelFailures = 0;
QtMessageHandler g_previousHandler = nullptr;
void CountModelFailures(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains(QLatin1String("FAIL!")))
        ++g_modelFailures;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

// A shown list of lessons with a model checker attached.
struct ListFixture
{
    explicit ListFixture(int mode = 0, int imageMode = 0)
    {
        list.resize(640, 300);
        list.m_bGroupable = 0; // no grouping unless a test asks for it
        static const bool installed = (g_previousHandler = qInstallMessageHandler(CountModelFailures), true);
        Q_UNUSED(installed);
        g_modelFailures = 0;
        tester = std::make_unique<QAbstractItemModelTester>(list.Model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Warning);
        this->mode = mode;
        this->imageMode = imageMode;
    }
    ~ListFixture() { EXPECT_EQ(g_modelFailures, 0); }
    void Add(const QString& name, int state, double fee, double day = 0)
    {
        items.AddAdopted(new CTestLesson(name, state, fee, day));
    }
    // Lessons named as given, fees 1, 2, 3 ..., all of state 0, then bound.
    void BindNamed(const QStringList& names)
    {
        for (int i = 0; i < names.size(); ++i)
            Add(names[i], 0, i + 1);
        Bind();
    }
    void Bind() { list.SetItems(&items, CTestLesson::StaticHeads(), mode, imageMode); }
    QStringList Column(int c) const
    {
        QStringList texts;
        for (int i = 0; i < list.GetItemCount(); ++i)
            texts << list.GetItemText(i, c);
        return texts;
    }
    void ClickHeader(int c)
    {
        QHeaderView* h = list.header();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(c) + 5, 5));
    }

    TempDatabase db; // the saved layouts
    Lessons items;
    CXListCtrl list;
    std::unique_ptr<QAbstractItemModelTester> tester;
    int mode = 0;
    int imageMode = 0;
};

TEST(ListCtrl, ColumnsComeFromTheHeadsOfTheMode)
{
    ListFixture f;
    f.Add(QStringLiteral("钢琴"), 1, 100);
    f.Bind();
    EXPECT_EQ(f.list.GetColumnCount(), 7); // the hours head is in no column set
    EXPECT_EQ(f.list.Model()->headerData(0, Qt::Horizontal).toString(), "名称");
    EXPECT_EQ(f.list.GetHeadOfColumn(2), H_FEE);
    EXPECT_EQ(f.list.GetItemText(0, 1), "启用");
    EXPECT_EQ(f.list.GetItemText(0, 2), "¥100.00");
    EXPECT_EQ(f.list.m_heads[H_HOURS]->m_nPos, -1);
    EXPECT_TRUE(f.list.header()->sectionsMovable());
    EXPECT_EQ(f.list.GetItemData(0), f.items[0]);
    // the default grouping column: the first head that may group in this mode
    CXListCtrl other;
    other.SetHeads(CTestLesson::StaticHeads(), 0, 0);
    EXPECT_EQ(other.m_nGroupHead, H_STATE);
}

TEST(ListCtrl, HeaderClicksSortStablyAndToggle)
{
    ListFixture f;
    f.Add(QStringLiteral("b"), 0, 30);
    f.Add(QStringLiteral("a"), 1, 10);
    f.Add(QStringLiteral("B"), 0, 10);
    f.Add(QStringLiteral("c"), 1, 20);
    f.Bind();
    f.list.show();
    f.ClickHeader(0);
    EXPECT_EQ(f.list.m_nSelColumn, 0);
    EXPECT_EQ(f.Column(0), QStringList({"B", "a", "b", "c"}));
    f.ClickHeader(0);
    EXPECT_EQ(f.Column(0), QStringList({"c", "b", "a", "B"}));
    EXPECT_EQ(f.list.header()->sortIndicatorSection(), 0);
    EXPECT_EQ(f.list.header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // another column: ascending the first time; equal fees keep their order (stable)
    f.ClickHeader(2);
    EXPECT_EQ(f.Column(0), QStringList({"a", "B", "c", "b"}));
    // the first column remembers its direction
    f.ClickHeader(0);
    EXPECT_EQ(f.Column(0), QStringList({"c", "b", "a", "B"}));
    EXPECT_EQ(f.list.m_heads[H_NAME]->m_nListSort, 2);
}

TEST(ListCtrl, OneItemIsNotSortedButTheColumnIsHighlighted)
{
    ListFixture f;
    f.Add(QStringLiteral("a"), 0, 1);
    f.Bind();
    f.list.show();
    f.ClickHeader(1);
    EXPECT_EQ(f.list.m_nSelColumn, 1);
    EXPECT_EQ(f.list.m_nSortHead, -1);
}

TEST(ListCtrl, BindingTheBoundArrayAgainKeepsItsRecords)
{
    ListFixture f;
    f.Add(QStringLiteral("a"), 0, 1);
    f.Add(QStringLiteral("b"), 0, 2);
    f.Bind();
    f.Bind();
    EXPECT_EQ(f.items.GetSize(), 2);
    EXPECT_EQ(f.list.GetItemCount(), 2);
    // another array: the previous one is emptied (its records go with its rows)
    Lessons next;
    next.AddAdopted(new CTestLesson(QStringLiteral("c"), 0, 3));
    f.list.SetItems(&next, CTestLesson::StaticHeads(), 0, 0);
    EXPECT_EQ(f.items.GetSize(), 0);
    EXPECT_EQ(f.list.GetItemCount(), 1);
    // deleting an item takes its record out of the bound array
    EXPECT_TRUE(f.list.DeleteItem(0));
    EXPECT_EQ(next.GetSize(), 0);
}

TEST(ListCtrl, RebindingTheEmptiedArrayStartsWithoutSelection)
{
    ListFixture f;
    for (int i = 0; i < 5; ++i)
        f.Add(QString::number(i), 0, i);
    f.Bind();
    f.list.SetItemSelected(1, true);
    f.list.SetItemSelected(4, true);
    ASSERT_EQ(f.list.GetSelectedCount(), 2);
    // refilled with fewer records, as a refresh does
    f.items.RemoveAll();
    f.Add(QStringLiteral("a"), 0, 1);
    f.Add(QStringLiteral("b"), 0, 2);
    f.Bind();
    EXPECT_EQ(f.list.GetSelectedCount(), 0);
    EXPECT_EQ(f.list.GetFirstSelected(), -1);
    EXPECT_FALSE(f.list.IsItemSelected(4));
    EXPECT_EQ(f.list.selectionModel()->selectedRows().size(), 0);
    // sorting keeps the selection it finds: only rows that exist
    f.list.show();
    f.list.SetItemSelected(1, true);
    f.ClickHeader(2);
    EXPECT_EQ(f.list.GetSelectedCount(), 1);
    ASSERT_EQ(f.list.GetSelectedItems().size(), 1u);
    EXPECT_EQ(f.list.GetItemData(f.list.GetFirstSelected())->m_strName, QStringLiteral("b"));
}

// Paints its name cell itself and notes the colours it was handed.
class CPaintedLesson : public CTestLesson
{
public:
    using CTestLesson::CTestLesson;
    bool DrawCell(const CHead* head, XCellDraw* cd) override
    {
        if (head->m_nOffset != CTestLesson::StaticHeads()->GetAt(H_NAME)->m_nOffset)
            return CTestLesson::DrawCell(head, cd);
        if (cd) {
            text = cd->palette.color(QPalette::Active, QPalette::WindowText);
            grey = cd->palette.color(QPalette::Disabled, QPalette::WindowText);
        }
        return true;
    }
    QColor text, grey;
};

TEST(ListCtrl, CellsRecordsPaintGetTheTextColoursNotTheBorders)
{
    ListFixture f;
    auto* plain = new CPaintedLesson(QStringLiteral("a"), 0, 1);
    auto* chosen = new CPaintedLesson(QStringLiteral("b"), 0, 2);
    f.items.AddAdopted(plain);
    f.items.AddAdopted(chosen);
    f.Bind();
    f.list.show();
    f.list.SetItemSelected(1, true);
    f.list.grab();
    const QPalette app = QApplication::palette(&f.list);
    EXPECT_EQ(plain->text, app.color(QPalette::Active, QPalette::WindowText));
    EXPECT_EQ(plain->grey, app.color(QPalette::Disabled, QPalette::WindowText));
    EXPECT_EQ(chosen->text, f.list.palette().color(QPalette::HighlightedText));
    // the border keeps its light colour
    EXPECT_EQ(f.list.palette().color(QPalette::WindowText), QColor(218, 219, 220));
}

TEST(ListCtrl, ItemApiSelectionAndAdd)
{
    ListFixture f;
    for (int i = 0; i < 5; ++i)
        f.Add(QString::number(i), 0, i);
    f.Bind();
    f.list.SelectOnly(3);
    EXPECT_EQ(f.list.GetSelectedCount(), 1);
    EXPECT_EQ(f.list.GetFirstSelected(), 3);
    f.list.SetItemSelected(1, true);
    EXPECT_EQ(f.list.GetFirstSelected(), 1);

    EXPECT_EQ(f.list.GetNextSelected(1), 3);
    EXPECT_EQ(f.list.GetNextSelected(3), -1);
    const int added = f.list.AddItem(new CTestLesson(QStringLiteral("x"), 0, 9), 2);
    EXPECT_EQ(added, 5);
    EXPECT_EQ(f.items.GetSize(), 6);
    EXPECT_EQ(f.list.GetSelectedItems(), std::vector<int>({5}));
    f.list.AddItem(new CTestLesson(QStringLiteral("y"), 0, 9), 1);
    EXPECT_EQ(f.list.GetSelectedItems(), std::vector<int>({5, 6}));
    EXPECT_EQ(f.items[6]->m_pArray, &f.items);
}

TEST(ListCtrl, RadioAndCheckModesChooseByTheImage)
{
    ListFixture f(2, 2);
    f.Add(QStringLiteral("a"), 0, 1);
    f.Add(QStringLiteral("b"), 0, 2);
    f.items[1]->m_bOrgSelected = 1;
    f.Bind();
    f.list.show();
    EXPECT_TRUE(f.list.GetCheck(1));
    const QRect cell = f.list.visualRect(f.list.Model()->IndexOfItem(0));
    QTest::mouseClick(f.list.viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(4, cell.height() / 2));
    EXPECT_TRUE(f.list.GetCheck(0));
    EXPECT_FALSE(f.list.GetCheck(1));
    EXPECT_EQ(f.items[0]->m_bSelected, 1);
    EXPECT_EQ(f.items[1]->m_bSelected, 0);
    // outside the image: nothing changes
    QTest::mouseClick(f.list.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 200, cell.center().y()));
    EXPECT_TRUE(f.list.GetCheck(0));

    // check mode: a disabled record cannot be checked, Space toggles the selected item
    ListFixture g(2, 3);
    g.Add(QStringLiteral("a"), 0, 1);
    g.Add(QStringLiteral("b"), 0, 2);
    g.items[1]->m_bEnabled = 0;
    g.Bind();
    g.list.show();
    g.list.SelectOnly(1);
    QTest::keyClick(&g.list, Qt::Key_Space);
    EXPECT_FALSE(g.list.GetCheck(1));
    g.list.SelectOnly(0);
    QTest::keyClick(&g.list, Qt::Key_Space);
    EXPECT_TRUE(g.list.GetCheck(0));
    QTest::keyClick(&g.list, Qt::Key_Space);
    EXPECT_FALSE(g.list.GetCheck(0));
}

TEST(ListCtrl, LayoutsAreSharedByKeyAndRoundTrip)
{
    ListFixture f;
    f.Add(QStringLiteral("a"), 0, 1);
    f.Add(QStringLiteral("b"), 1, 2);
    f.Bind();
    QString key;
    {
        CXListCtrl first;
        Lessons items;
        items.AddAdopted(new CTestLesson(QStringLiteral("a"), 0, 1));
        items.AddAdopted(new CTestLesson(QStringLiteral("b"), 0, 2));
        first.SetItems(&items, CTestLesson::StaticHeads(), 0, 0);
        first.show();
        QHeaderView* hv = first.header();
        QTest::mouseClick(hv->viewport(), Qt::LeftButton, {}, QPoint(hv->sectionViewportPosition(2) + 5, 5));
        hv->resizeSection(0, 133);
        hv->moveSection(1, 0); // the state column dragged to the front
        key = first.GetLayoutKey();
    }
    CXListCtrl second;
    second.SetHeads(CTestLesson::StaticHeads(), 0, 0);
    EXPECT_EQ(second.GetLayoutKey(), key);
    EXPECT_EQ(second.m_nSortHead, H_FEE);
    EXPECT_EQ(second.m_heads[H_FEE]->m_nListSort, 1);
    EXPECT_EQ(second.header()->sectionSize(0), 133);
    EXPECT_EQ(second.header()->logicalIndex(0), 1);
    EXPECT_EQ(second.GetColumnOrder().front(), 1);
    // another mode is another layout
    CXListCtrl brief;
    brief.SetHeads(CTestLesson::StaticHeads(), 2, 0);
    EXPECT_NE(brief.GetLayoutKey(), key);
    EXPECT_EQ(brief.m_nSortHead, -1);

    // the resolution changed while running: widths measured at the old one are not saved
    SetScreenDpiOverride(96, 144);
    {
        CXListCtrl changed;
        changed.SetHeads(CTestLesson::StaticHeads(), 0, 0);
        changed.header()->resizeSection(0, 200);
    }
    SetScreenDpiOverride(0);
    CXListCtrl third;
    third.SetHeads(CTestLesson::StaticHeads(), 0, 0);
    EXPECT_EQ(third.header()->sectionSize(0), 133);
}

TEST(ListCtrl, ALayoutSavedBeforeTheTableGainedItsRowVersionIsStillFound)
{
    TempDatabase db; // the saved layouts
    {
        CXListCtrl before;
        before.SetHeads(CTestLesson::StaticHeads(), 1, 0);
        before.show();
        before.header()->resizeSection(0, 141);
    }
    CHeads grown; // the same table after the upgrade gave it a trailing row version
    grown.CopyFrom(*CTestLesson::StaticHeads());
    AddRowVersionHead(grown, XOFFSET(CXItem, m_nSubID));
    {
        CXListCtrl after;
        after.SetHeads(&grown, 1, 0);
        EXPECT_EQ(after.header()->sectionSize(0), 141);
        after.header()->resizeSection(0, 152); // saved under the new key from now on
    }
    CXListCtrl again;
    again.SetHeads(&grown, 1, 0);
    EXPECT_EQ(again.header()->sectionSize(0), 152);
}

TEST(ListCtrl, GroupsCarryCountsStatisticsAndStatusColours)
{
    ListFixture f;
    f.list.m_bGroupable = 1;
    f.list.m_nGroupHead = H_STATE;
    f.Add(QStringLiteral("a"), 1, 100);
    f.Add(QStringLiteral("b"), 0, 50);
    f.Add(QStringLiteral("c"), 1, 250);
    f.items[2]->AddStatusText(ST_WARN, nullptr, QStringLiteral("未付清"));
    f.Bind();
    f.list.m_heads[H_FEE]->m_bCalc = 1;
    f.list.UpdateGroups();
    XListModel* m = f.list.Model();
    ASSERT_TRUE(f.list.IsGroupView());
    ASSERT_EQ(m->rowCount(), 2);
    // groups in order of their first rows, items in item order
    EXPECT_EQ(m->index(0, 0).data().toString(), "状态：启用 (2)   实收合计 ¥350.00");
    EXPECT_EQ(m->index(1, 0).data().toString(), "状态：停用 (1)   实收合计 ¥50.00");
    EXPECT_EQ(m->rowCount(m->index(0, 0)), 2);
    EXPECT_EQ(m->index(1, 0, m->index(0, 0)).data(XListModel::ItemIndexRole).toInt(), 2);
    EXPECT_EQ(f.list.GetGroups()[0].firstItem, 0);
    // the warned row is yellow; row numbers follow display order, so it is the second row (2 % darker)
    const QColor warned = m->index(1, 0, m->index(0, 0)).data(Qt::BackgroundRole).value<QColor>();
    EXPECT_EQ(warned, QColor(249, 249, 156));
    EXPECT_EQ(f.list.TipTextAt(f.list.visualRect(m->index(0, 1, m->index(0, 0))).center()), "");
    // status colours off: only the shade stays
    f.list.OnListCommand(ID_XCTRL_STCOLOR);
    const QColor plain = m->index(1, 0, m->index(0, 0)).data(Qt::BackgroundRole).value<QColor>();
    EXPECT_NE(plain, warned);

    // collapsed groups stay collapsed across a regrouping; a statistic toggle regroups
    f.list.SetGroupState(m->GroupAt(1).id, 1, 1);

    f.list.OnListCommand(ID_XCTRL_CALC00 + 0); // first statistic head: the state column
    EXPECT_FALSE(f.list.isExpanded(m->index(1, 0)));
    EXPECT_TRUE(f.list.isExpanded(m->index(0, 0)));
    EXPECT_EQ(m->index(0, 0).data().toString(), "状态：启用 (2)   实收合计 ¥350.00"); // grouping head: no statistic
    f.list.OnListCommand(ID_XCTRL_GRPEXPANDALL);
    EXPECT_TRUE(f.list.isExpanded(m->index(1, 0)));
    // no grouping column: a flat list
    f.list.OnListCommand(ID_XCTRL_GRPNONE);
    EXPECT_FALSE(f.list.IsGroupView());
    EXPECT_EQ(m->rowCount(), 3);
}

TEST(ListCtrl, UpdatePassesFollowTheListState)
{
    struct UI : XCmdUI
    {
        void Enable(bool on) override { enabled = on; }
        void SetCheck(int s) override { check = s; }
        void SetRadio(bool on) override { radio = on; }
        bool enabled = true;
        int check = -1;
        bool radio = false;
    };
    auto update = [](CXListCtrl& list, int id) {
        UI ui;
        ui.m_nID = id;
        list.OnCmdMsg(id, XCN_UPDATE, &ui);
        return ui;
    };
    ListFixture f;
    f.Add(QStringLiteral("a"), 0, 1);
    f.Add(QStringLiteral("b"), 1, 2);
    f.Bind();
    f.list.show();
    EXPECT_FALSE(update(f.list, ID_EDIT_COPYSEL).enabled);
    EXPECT_TRUE(update(f.list, ID_XCTRL_SELALL).enabled);
    f.list.OnListCommand(ID_XCTRL_SELALL);
    EXPECT_EQ(f.list.GetSelectedCount(), 2);
    EXPECT_FALSE(update(f.list, ID_XCTRL_SELALL).enabled);
    f.list.SetItemSelected(0, false);
    f.list.OnListCommand(ID_XCTRL_SELREV);
    EXPECT_EQ(f.list.GetSelectedItems(), std::vector<int>({0}));
    // the selection follows its records through a sort
    f.list.m_nSortHead = H_NAME;
    f.list.m_heads[H_NAME]->m_nListSort = 2;
    f.list.Resort();
    EXPECT_EQ(f.list.GetSelectedItems(), std::vector<int>({1}));
    EXPECT_EQ(f.list.GetItemData(1)->m_strName, "a");

    // the header menu's "升序" sorts the column under the pointer and then shows the radio mark
    XUiTestHooks hooks;
    hooks.menuChoice = ID_XCTRL_SORTASC;
    QHeaderView* h = f.list.header();
    f.list.ShowContextMenu(h->viewport()->mapToGlobal(QPoint(h->sectionViewportPosition(2) + 5, 5)));
    ASSERT_EQ(hooks.Calls(QStringLiteral("Menu")).size(), 1u);
    EXPECT_EQ(f.list.m_nSortHead, H_FEE);
    EXPECT_TRUE(update(f.list, ID_XCTRL_SORTASC).radio);
    EXPECT_FALSE(update(f.list, ID_XCTRL_SORTDESC).radio);
    EXPECT_EQ(update(f.list, ID_XCTRL_STCOLOR).check, 1);
    EXPECT_FALSE(update(f.list, ID_XCTRL_CALCALL).enabled); // no groups
    EXPECT_EQ(update(f.list, ID_XCTRL_GRPNONE).check, 1);
}

TEST(ListCtrl, DeleteAsksAndRemovesTheSelectedRecords)
{
    ListFixture f;
    f.BindNamed({"a", "b", "c"});
    f.list.SetItemSelected(0, true);
    f.list.SetItemSelected(2, true);
    XUiTestHooks hooks;
    hooks.answer = IDCANCEL;
    f.list.OnListCommand(ID_EDIT_DELETE);
    ASSERT_EQ(hooks.Calls(QStringLiteral("MessageBox")).size(), 1u);
    EXPECT_EQ(hooks.Calls(QStringLiteral("MessageBox"))[0].text, "确定要删除选中的 2 个课程吗？");
    EXPECT_EQ(f.list.GetItemCount(), 3);
    hooks.answer = IDOK;
    f.list.OnListCommand(ID_EDIT_DELETE);
    EXPECT_EQ(f.list.GetItemCount(), 1);
    EXPECT_EQ(f.items.GetSize(), 1);
    EXPECT_EQ(f.items[0]->m_strName, "b");
}

TEST(ListCtrl, DeletingGeneratedRecordsResetsThemInGroups)
{
    ListFixture f;
    f.list.m_bGroupable = 1;
    f.list.m_nGroupHead = H_STATE;
    for (int i = 0; i < 6; ++i)
        f.Add(QString::number(i), i % 2, 10 + i);
    f.items[4]->m_bAuto = true;
    f.Bind();
    for (int i : {1, 2, 4, 5})
        f.list.SetItemSelected(i, true);
    XUiTestHooks hooks;
    f.list.OnListCommand(ID_EDIT_DELETE);
    ASSERT_EQ(f.list.GetItemCount(), 3);
    QStringList names;
    for (CXItem* item : f.items)
        names << item->m_strName;
    EXPECT_EQ(names, QStringList({"0", "3", "4"}));
    EXPECT_EQ(f.items[2]->m_fFee, 0); // reset, kept
    EXPECT_EQ(f.list.GetGroups().size(), 2u);
    EXPECT_EQ(f.list.GetGroups()[0].count, 2);
    f.list.DeleteAllItems();
    EXPECT_EQ(f.items.GetSize(), 0);
    EXPECT_FALSE(f.list.IsGroupView());
}

TEST(ListCtrl, FindNextAndCopy)
{
    ListFixture f;
    f.BindNamed({"王五", "张三", "赵四"});
    EXPECT_TRUE(f.list.FindNext(QStringLiteral("zs"), true, false, false));
    EXPECT_EQ(f.list.GetSelectedItems(), std::vector<int>({1}));
    EXPECT_TRUE(f.list.FindNext(QStringLiteral("zs"), true, false, false));
    EXPECT_EQ(f.list.GetSelectedItems(), std::vector<int>({2}));
    EXPECT_FALSE(f.list.FindNext(QStringLiteral("nobody"), true, false, false));
    EXPECT_EQ(f.list.GetSelectedItems(), std::vector<int>({2}));

    CFakeAppServices& app = CFakeAppServices::Installed();
    app.expectPrompts = true; // the copy confirms what it copied
    f.list.CopySelection();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("赵四 停用 ¥3.00 ")));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("\r\n")));
    EXPECT_EQ(app.messages.size(), 1u);
    app.Clear();
}

TEST(ListCtrl, CommandStripButtonsAndTips)
{
    ListFixture f(2);
    f.Add(QStringLiteral("a"), 0, 1);
    f.Bind();
    int ran = 0;
    struct Owner : QObject
    {};
    f.list.AddCmd(new CXCmd(ID_LIST_ADDITEM));
    f.list.AddCmd(new CXCmd(0));
    f.list.AddCmd(new CXCmd(ID_EDIT_DELETE));
    f.list.AddCmd(new CXCmd(ID_EDIT_MODIFY, true, true, true));
    f.list.show();
    EXPECT_EQ(f.list.GetCmdCount(), 4);
    const int h = RowHeight();
    EXPECT_EQ(f.list.m_cmds[0]->m_rc, QRect(0, 0, h, h));
    EXPECT_TRUE(f.list.m_cmds[1]->m_rc.isEmpty());
    EXPECT_EQ(f.list.m_cmds[2]->m_rc, QRect(0, h, h, h));
    EXPECT_EQ(f.list.m_cmds[3]->m_rc, QRect(0, 2 * h, h, h));

    // press on delete, release outside: nothing; back inside while pressed shows it pressed
    QWidget* strip = f.list.Strip();
    XUiTestHooks hooks;
    hooks.answer = IDCANCEL;
    f.list.SelectOnly(0);
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(h / 2, h + h / 2));
    EXPECT_TRUE(f.list.m_cmds[2]->m_bPressed);
    QMouseEvent away(QEvent::MouseMove, QPointF(h / 2, 5 * h), strip->mapToGlobal(QPointF(h / 2, 5 * h)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(strip, &away);
    EXPECT_FALSE(f.list.m_cmds[2]->m_bPressed);
    QMouseEvent back(QEvent::MouseMove, QPointF(h / 2, h + 3), strip->mapToGlobal(QPointF(h / 2, h + 3)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(strip, &back);
    EXPECT_TRUE(f.list.m_cmds[2]->m_bPressed);
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(h / 2, 5 * h));
    QCoreApplication::processEvents();
    EXPECT_TRUE(hooks.Calls(QStringLiteral("MessageBox")).empty());
    // a real click on delete with the row selected asks
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(h / 2, h + h / 2));
    QCoreApplication::processEvents();
    EXPECT_EQ(hooks.Calls(QStringLiteral("MessageBox")).size(), 1u);

    // double-click runs the default command through routing (the list opens through its hook)
    CXListCtrl::s_openItems = [&ran](CModule*, CXArray& items, bool viewOnly) {
        ran += items.GetSize();
        EXPECT_TRUE(viewOnly || items.GetSize() == 1);
        return IDCANCEL;
    };
    const QRect row = f.list.visualRect(f.list.Model()->IndexOfItem(0, 1));
    QTest::mouseDClick(f.list.viewport(), Qt::LeftButton, {}, row.center());
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1);
    CXListCtrl::s_openItems = nullptr;

    // tooltips: the delete prompt over its button, messages over a row
    QHelpEvent tip(QEvent::ToolTip, QPoint(h / 2, h + h / 2), strip->mapToGlobal(QPoint(h / 2, h + h / 2)));
    QApplication::sendEvent(strip, &tip);
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("删除选中项。")));
    f.items[0]->AddStatusText(ST_WARN, nullptr, QStringLiteral("未付清"));
    EXPECT_EQ(f.list.TipTextAt(row.center()), "未付清");
    EXPECT_EQ(f.list.HeaderTipAt(0), "课程的名称");

    // read-only: no strip
    SetWndReadOnly(&f.list, true);
    f.list.LayoutCmds();
    EXPECT_EQ(f.list.GetCmdCount(), 0);
    EXPECT_FALSE(strip->isVisible());
}

TEST(ListCtrl, HundredThousandRecordsGroupAndSort)
{
    ListFixture f;
    f.list.m_bGroupable = 1;
    f.list.m_nGroupHead = H_DATE;
    const int n = 100000;
    f.items.Reserve(n);
    for (int i = 0; i < n; ++i) {
        auto* item =
            new CTestLesson(QStringLiteral("学员%1").arg((i * 7919) % n), i % 2, (i * 37) % 1000, 45000 + (i % 700));
        if (i % 10 == 0)
            item->AddStatusText(ST_WARN, nullptr, QStringLiteral("w"));
        f.items.AddAdopted(item);
    }
    f.tester.reset(); // the checker walks every row on each reset
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point a) { return std::chrono::duration<double, std::milli>(Clock::now() - a).count(); };
    auto t = Clock::now();
    f.Bind();
    const double bind = ms(t);
    f.list.show();
    t = Clock::now();
    f.list.m_nSortHead = H_NAME;
    f.list.m_heads[H_NAME]->m_nListSort = 1;
    f.list.Resort();
    const double sortText = ms(t);
    t = Clock::now();
    f.list.m_nSortHead = H_FEE;
    f.list.m_heads[H_FEE]->m_nListSort = 2;
    f.list.Resort();
    const double sortMoney = ms(t);
    t = Clock::now();
    f.list.m_heads[H_FEE]->m_bCalc = 1;
    f.list.UpdateGroups();
    const double group = ms(t);
    t = Clock::now();
    f.list.grab();
    const double paint = ms(t);
    std::printf("[ list 100000 ] bind+group %.0f ms, sort by text %.0f ms, sort by money %.0f ms, "
                "regroup with statistics %.0f ms, first paint %.0f ms, groups %zu\n",
                bind, sortText, sortMoney, group, paint, f.list.GetGroups().size());
    ASSERT_EQ(f.list.GetItemCount(), n);
    EXPECT_EQ(f.list.GetGroups().size(), 24u);
    // money descending inside the groups' item order
    for (int i = 1; i < n; ++i)
        ASSERT_GE(f.items.GetAt(0) ? static_cast<CTestLesson*>(f.list.GetItemData(i - 1))->m_fFee : 0,
                  static_cast<CTestLesson*>(f.list.GetItemData(i))->m_fFee);
}

// A long list keeps the texts of a bounded number of rows: a pass over every row gives each
// row its own texts, and once the rows change places no kept text names another row.
TEST(ListCtrl, TextsAreKeptForABoundedNumberOfRows)
{
    ListFixture f;
    f.tester.reset();
    const int n = 2 * XListModel::kKeptRows + 10;
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << QStringLiteral("学员%1").arg(i);
    f.BindNamed(names); // fees 1, 2, 3 ...
    EXPECT_EQ(f.Column(0), names);
    EXPECT_GT(f.list.Model()->KeptRowCount(), 0);
    EXPECT_LE(f.list.Model()->KeptRowCount(), XListModel::kKeptRows);
    f.list.m_nSortHead = H_FEE;
    f.list.m_heads[H_FEE]->m_nListSort = 2;
    f.list.Resort();
    EXPECT_EQ(f.list.GetItemText(n - 1, 0), names[0]); // a row the pass kept last
    QStringList reversed(names.rbegin(), names.rend());
    EXPECT_EQ(f.Column(0), reversed);
}

// Records added to the bound array after its first rows (the rest of a list read in two
// parts) join the rows without those being made again, and the list is then what the whole
// array bound anew gives, as a list that takes its rest has always shown it: the same rows
// in the same order, the same groups with the same headers, all open, the same selection
// and scroll position. A sorted list declines and stays as it was.
TEST(ListCtrl, RecordsAddedAfterTheFirstRowsJoinThemAsTheWholeArrayBound)
{
    struct Case
    {
        const char* what;
        int groupHead; // -1: flat
        bool collapse; // the first group collapsed before the rest comes
        std::vector<int> selected;
        bool sorted;
    };
    const Case cases[] = {
        {"flat, selected rows", -1, false, {3, 25}, false},
        {"flat, scrolled to the end", -1, false, {}, false},
        {"by state: a group grows, one is new", H_STATE, false, {27}, false},
        {"by state, the grown group collapsed meanwhile", H_STATE, true, {4}, false},
        {"by month: groups old and new", H_DATE, false, {0, 29}, false},
        {"sorted: declined", -1, false, {5}, true},
    };
    const int firstRows = 30, allRows = 100;
    // the first rows all enabled, on 1-10 March 2026; the rest of either state, from 10 March
    // back to the last day of 2025
    auto lesson = [](int i) {
        const bool first = i < firstRows;
        return new CTestLesson(QStringLiteral("课%1").arg(i), first || i % 3 != 0 ? 1 : 0, 10 + i % 7,
                               first ? 46082 + i % 10 : 46091 - i % 70);
    };
    struct Shown
    {
        std::vector<int> rows; // each row's record by its place in the array
        QStringList headers;
        std::vector<std::vector<int>> groupRows;
        std::vector<bool> open;
        std::vector<int> selected;
        int current = -1;
        int top = 0;
    };
    auto shown = [](ListFixture& f) {
        QApplication::processEvents(); // the view lays out its rows when asked to paint
        std::unordered_map<const CXItem*, int> place;
        for (int i = 0; i < f.items.GetSize(); ++i)
            place[f.items[i]] = i;
        Shown s;
        for (int i = 0; i < f.list.GetItemCount(); ++i)
            s.rows.push_back(place.at(f.list.GetItemData(i)));
        const XListModel* m = f.list.Model();
        for (int g = 0; g < m->GroupCount(); ++g) {
            s.headers << m->GroupAt(g).header;
            s.groupRows.push_back(m->GroupAt(g).rows);
            s.open.push_back(f.list.isExpanded(m->IndexOfGroup(g)));
        }
        s.selected = f.list.GetSelectedItems();
        s.current = f.list.Model()->ItemOf(f.list.currentIndex());
        s.top = f.list.verticalScrollBar()->value();
        return s;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // the first rows shown, selected, scrolled and maybe collapsed as the case says; then
        // the rest added to the array
        auto firstShown = [&](ListFixture& f) {
            f.list.m_bGroupable = c.groupHead >= 0 ? 1 : 0;
            f.list.m_nGroupHead = c.groupHead;
            for (int i = 0; i < firstRows; ++i)
                f.items.AddAdopted(lesson(i));
            f.Bind();
            f.list.show();
            if (c.sorted) {
                f.list.m_nSortHead = H_FEE;
                f.list.m_heads[H_FEE]->m_nListSort = 1;
                f.list.Resort();
            }
            if (c.collapse)
                f.list.SetGroupState(f.list.Model()->GroupAt(0).id, 1, 1);
            QApplication::processEvents();
            f.list.verticalScrollBar()->setValue(f.list.verticalScrollBar()->maximum());
            for (int i : c.selected)
                f.list.SetItemSelected(i, true);
            for (int i = firstRows; i < allRows; ++i)
                f.items.AddAdopted(lesson(i));
        };
        auto thenFirstSelectedInView = [](ListFixture& f) {
            if (const int first = f.list.GetFirstSelected(); first >= 0)
                f.list.EnsureVisible(first, false);
        };

        ListFixture appended;
        firstShown(appended);
        const Shown before = shown(appended);
        const bool took = appended.list.AppendItems(firstRows);
        EXPECT_EQ(took, !c.sorted);
        if (took)
            thenFirstSelectedInView(appended);
        const Shown got = shown(appended);

        // the whole array bound anew, its selection made again
        ListFixture whole;
        firstShown(whole);
        const std::vector<int> selected = whole.list.GetSelectedItems();
        whole.list.SetItems(&whole.items, &whole.list.m_heads, 0, 0);
        for (int i : selected)
            whole.list.SetItemSelected(i, true);
        thenFirstSelectedInView(whole);
        const Shown want = c.sorted ? before : shown(whole);

        EXPECT_EQ(got.rows, want.rows);
        EXPECT_EQ(got.headers, want.headers);
        EXPECT_EQ(got.groupRows, want.groupRows);
        EXPECT_EQ(got.open, want.open);
        EXPECT_EQ(got.selected, want.selected);
        EXPECT_EQ(got.current, want.current);
        EXPECT_EQ(got.top, want.top);
        if (!c.sorted) {
            EXPECT_EQ(got.rows.size(), static_cast<std::size_t>(allRows));
        }
    }
}

// Grey texts (empty values) read at 4.5:1 at least on every row colour, odd rows included,
// and keep their own colour where it reads already; so do the colours a cell paints itself.
TEST(ListCtrl, GreyTextsReadOnEveryRowColour)
{
    const QPalette pal = QApplication::palette();
    const QColor window = pal.color(QPalette::Base), face = pal.color(QPalette::Button);
    const QColor greys[] = {pal.color(QPalette::Disabled, QPalette::WindowText), QColor(190, 190, 190),
                            QColor(109, 109, 109)};
    for (int level : {ST_NONE, ST_GRAY, ST_GOOD, ST_WARN, ST_STOP})
        for (int row : {0, 1})
            for (const QColor& grey : greys) {
                const QColor back = ShadeRow(StatusRowColor(level, true, window, face), row);
                const QColor text = ReadableOn(grey, back);
                EXPECT_GE(ContrastRatio(text, back), 4.5) << level << " " << row << " " << qPrintable(grey.name());
                if (ContrastRatio(grey, back) >= 4.5)
                    EXPECT_EQ(text, grey);
                else // still a grey, not black
                    EXPECT_NE(text, QColor(Qt::black)) << qPrintable(grey.name());
            }
    // the selection's colour: light grey on a dark highlight turns lighter
    const QColor highlight(48, 140, 198);
    EXPECT_GE(ContrastRatio(ReadableOn(QColor(160, 160, 160), highlight), highlight), 4.5);
    EXPECT_EQ(ReadableOn(Qt::black, Qt::white), QColor(Qt::black));

    // what the list hands its painter for an empty date on a green row
    ListFixture f;
    f.Add(QStringLiteral("古筝"), 1, 100);
    f.items[0]->AddStatusText(ST_GOOD, nullptr, QStringLiteral("正常"));
    f.Bind();
    int column = -1;
    for (int c = 0; c < f.list.GetColumnCount(); ++c)
        if (f.list.GetHeadOfColumn(c) == H_DATE)
            column = c;
    const QModelIndex date = f.list.Model()->index(0, column);
    ASSERT_TRUE(f.list.GetItemText(0, date.column()).isEmpty());
    const QColor back = date.data(Qt::BackgroundRole).value<QColor>();
    EXPECT_EQ(back, QColor(160, 255, 160));
    EXPECT_GE(ContrastRatio(date.data(Qt::ForegroundRole).value<QColor>(), back), 4.5);

    // and the grey a cell paints itself with (the lessons left under the line), odd rows too
    ListFixture painted;
    for (const char* name : {"a", "b"}) {
        auto* lesson = new CPaintedLesson(QString::fromLatin1(name), 0, 1);
        lesson->AddStatusText(ST_GOOD, nullptr, QStringLiteral("正常"));
        painted.items.AddAdopted(lesson);
    }
    painted.Bind();
    painted.list.show();
    painted.list.grab();
    for (int i = 0; i < 2; ++i) {
        const QColor row = painted.list.Model()->index(i, 0).data(Qt::BackgroundRole).value<QColor>();
        EXPECT_GE(ContrastRatio(static_cast<CPaintedLesson*>(painted.items[i])->grey, row), 4.5) << i;
    }
}

TEST(ListCtrl, ScreenshotOfAGroupedList)
{
    ListFixture f;
    f.list.m_bGroupable = 1;
    f.list.m_nGroupHead = H_STATE;
    const char* names[] = {"钢琴启蒙", "小提琴", "声乐", "古筝", "美术素描", "书法", "舞蹈", "吉他"};
    for (int i = 0; i < 8; ++i) {
        f.Add(QString::fromUtf8(names[i]), i % 3 ? 1 : 0, 100.0 * (i + 1), 45400 + i * 9);
        f.items[i]->AddStatusText(i % 4 == 1   ? ST_WARN
                                  : i % 4 == 2 ? ST_STOP
                                  : i % 4 == 3 ? ST_GOOD
                                               : ST_NONE,
                                  nullptr, QStringLiteral("m"));
    }
    f.Bind();
    f.list.m_heads[H_FEE]->m_bCalc = 1;
    f.list.AddCmd(new CXCmd(ID_LIST_ADDITEM));
    f.list.AddCmd(new CXCmd(ID_EDIT_DELETE));
    f.list.resize(760, 360);
    f.list.show();
    f.list.UpdateGroups();
    f.list.SelectOnly(2);
    const QString path = QStringLiteral("/tmp/list-grouped.png");
    EXPECT_TRUE(f.list.grab().save(path));
    std::printf("[ screenshot ] %s\n", qPrintable(path));
}

} // namespace
