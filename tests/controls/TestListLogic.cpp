/*
 * Tests the list's helper functions, with no widgets involved: comparing items by column type and
 * sort direction, cleaning up cell text, encoding and decoding the layout (including the trailing
 * row version head), picking state images, the fill column's width, group ids and row colours,
 * group statistics and header texts, pinyin find with wrap-around, menu specs and header tips. Any
 * test that changes heads first copies the lesson record's shared static heads into a local
 * CHeads. That way, no change leaks into other tests.
 */
#include "CommandIds.h"
#include "DialogIds.h"
#include "TestListRecord.h"
#include "TestSupport.h"
#include "RecordWriter.h"
#include "XListLogic.h"

#include <gtest/gtest.h>

namespace {

// Returns the shared static head; only for tests that read heads without changing them.
const CHead* Head(int i) { return CTestLesson::StaticHeads()->GetAt(i); }

TEST(ListLogic, CompareItemsByTypeAndDirection)
{
    // A local copy, so that setting the fee's sort direction below does not change the shared
    // heads.
    CHeads heads;
    heads.CopyFrom(*CTestLesson::StaticHeads());
    CTestLesson upper(QStringLiteral("Zed"), 0, 5), lower(QStringLiteral("apple"), 1, 20);
    // capitals before lower case: code units, no locale
    EXPECT_EQ(CompareListItems(&upper, &lower, heads[H_NAME]), -1);
    // Fees 5 and 20 compare -1 in the default direction; with m_nListSort at 2 the same pair
    // compares 1.
    EXPECT_EQ(CompareListItems(&upper, &lower, heads[H_FEE]), -1);
    heads[H_FEE]->m_nListSort = 2;
    EXPECT_EQ(CompareListItems(&upper, &lower, heads[H_FEE]), 1);
    EXPECT_EQ(CompareListItems(&upper, &upper, heads[H_FEE]), 0);
    // A null item compares equal instead of failing.
    EXPECT_EQ(CompareListItems(nullptr, &upper, heads[H_FEE]), 0);

    // "%A": Monday first, Sunday last, whatever the dates. Day 2 (1900-01-01) is a Monday.
    CTestLesson sunday(QString(), 0, 0, 8.0), monday(QString(), 0, 0, 9.0), tuesday(QString(), 0, 0, 3.0);
    // Day 9 is a Monday and day 8 the Sunday before it, so Monday sorts first even though its day
    // number is larger. Day 3, a Tuesday, still comes before Sunday but after Monday.
    EXPECT_EQ(CompareListItems(&monday, &sunday, heads[H_WEEK]), -1);
    EXPECT_EQ(CompareListItems(&tuesday, &sunday, heads[H_WEEK]), -1);
    EXPECT_EQ(CompareListItems(&tuesday, &monday, heads[H_WEEK]), 1);
    // the main date compares its day numbers
    EXPECT_EQ(CompareListItems(&sunday, &monday, heads[H_DATE]), -1);
}

TEST(ListLogic, CellTextsAreNormalisedAndCappedAtTheBuffer)
{
    // CR LF becomes a single space, so a cell stays on one line.
    EXPECT_EQ(NormaliseCellText(QStringLiteral("a\r\nb")), "a b");
    EXPECT_EQ(NormaliseCellText(QStringLiteral("a    b")), "a  b"); // one pass only
    // A text one short of kListTextBuffer is kept whole; at kListTextBuffer characters it is
    // replaced by a fixed hint.
    EXPECT_EQ(NormaliseCellText(QString(kListTextBuffer - 1, u'x')).size(), kListTextBuffer - 1);
    EXPECT_EQ(NormaliseCellText(QString(kListTextBuffer, u'x')), "双击或在详细信息栏中查看 ...");
}

TEST(ListLogic, LayoutTextHasFiveNumbersPerHead)
{
    CHeads heads;
    heads.CopyFrom(*CTestLesson::StaticHeads());
    // The key text starts with the first two captions and ends with the last head's caption
    // followed by its numbers.
    EXPECT_EQ(LayoutKeyText(heads, 0, IDC_RECORD_LIST).left(4), "名称状态");
    EXPECT_TRUE(LayoutKeyText(heads, 0, IDC_RECORD_LIST).endsWith(QStringLiteral("课时01243")));
    heads[H_NAME]->m_nPixels = 96;
    heads[H_NAME]->m_nPos = 0;
    const QString text = EncodeLayout(heads, 2, 1, 0);
    // Sort 2, group 1 and colour 0 come first, then the name head's five numbers, which include
    // its position 0 and width 96.
    EXPECT_TRUE(text.startsWith(QStringLiteral("2,1,0,0,0,96,1,0,"))) << text.toStdString();

    CHeads other;
    other.CopyFrom(heads);
    int sort = -1, group = -1, color = 1;
    // The outputs start at values unlike the encoded ones, so the checks show that decoding wrote
    // them.
    ASSERT_TRUE(DecodeLayout(text, other, sort, group, color));
    EXPECT_EQ(sort, 2);
    EXPECT_EQ(group, 1);
    EXPECT_EQ(color, 0);
    EXPECT_EQ(other[H_NAME]->m_nPixels, 96);
    // a layout of a table with one more head is ignored
    EXPECT_FALSE(DecodeLayout(text + QStringLiteral(",0,1,50,1,0"), other, sort, group, color));
    // Text that is not numbers is refused rather than partly applied.
    EXPECT_FALSE(DecodeLayout(QStringLiteral("garbage"), other, sort, group, color));
}

TEST(ListLogic, LayoutSavedBeforeTheRowVersionStillApplies)
{
    CHeads before;
    before.CopyFrom(*CTestLesson::StaticHeads());
    before[H_NAME]->m_nPixels = 96;
    before[H_NAME]->m_nPos = 0;
    const QString saved = EncodeLayout(before, 2, 1, 0);
    const QString field = QStringLiteral(",0,1,50,1,0");

    CHeads grown; // the same table after the upgrade gave it a trailing row version
    grown.CopyFrom(before);
    // The grown table gets one more head at its end, bound to m_nSubID, so a layout saved from
    // before is one head short.
    AddRowVersionHead(grown, XOFFSET(CXItem, m_nSubID));
    // Only a layout missing exactly the trailing row version head is accepted besides an exact
    // match. Cutting the last five fields (section to -6) leaves grown two heads short. For
    // before, that cut removes an ordinary head, and both are refused, as is a layout one head too
    // long.
    const struct
    {
        const CHeads* heads;
        QString text;
        bool applies;
    } cases[] = {
        {&grown, saved, true},
        {&grown, saved + field, true},
        {&grown, saved.section(u',', 0, -6), false},  // two fields short
        {&before, saved.section(u',', 0, -6), false}, // the missing field is not a row version
        {&grown, saved + field + field, false},
    };
    for (const auto& c : cases) {
        CHeads heads;
        heads.CopyFrom(*c.heads);
        // The name width and the last head's position are disturbed first, so an accepted layout
        // visibly restores 96 and, for the short text, sets the row version head's position.
        heads[H_NAME]->m_nPixels = 0;
        heads[heads.GetSize() - 1]->m_nPos = 7;
        int sort = -1, group = -1, color = 1;
        EXPECT_EQ(DecodeLayout(c.text, heads, sort, group, color), c.applies) << c.text.toStdString();
        if (c.applies) {
            EXPECT_EQ(sort, 2);
            EXPECT_EQ(heads[H_NAME]->m_nPixels, 96);
        }
        // Only the text without the row version's fields leaves that head at -1; the text carrying
        // its own field is not checked here.
        if (c.applies && c.text == saved) {
            EXPECT_EQ(heads[heads.GetSize() - 1]->m_nPos, -1); // never shown
        }
    }
}

TEST(ListLogic, StateImagesAndFillColumn)
{
    struct Case
    {
        int mode;
        bool ro, enabled, hot, checked;
        int id;
    };
    // A disabled image wins over a hot one. With ro set in mode 2, a checked radio still shows the
    // plain ON image while an unchecked one shows OFF_DISABLED, whereas mode 3 with ro gives the
    // disabled check for the checked row.
    const Case cases[] = {
        {2, true, true, false, true, ID_IMAGE_RADIO_ON},
        {2, true, true, false, false, ID_IMAGE_RADIO_OFF_DISABLED},
        {2, false, false, false, true, ID_IMAGE_RADIO_ON_DISABLED},
        {2, false, false, false, false, ID_IMAGE_RADIO_OFF_DISABLED},
        {2, false, true, true, true, ID_IMAGE_RADIO_ON_HOT},
        {2, false, true, true, false, ID_IMAGE_RADIO_OFF_HOT},
        {2, false, true, false, true, ID_IMAGE_RADIO_ON},
        {2, false, true, false, false, ID_IMAGE_RADIO_OFF},
        {3, true, true, false, true, ID_IMAGE_CHECK_ON_DISABLED},
        {3, false, false, false, false, ID_IMAGE_CHECK_OFF_DISABLED},
        {3, false, true, true, true, ID_IMAGE_CHECK_ON_HOT},
        {3, false, true, true, false, ID_IMAGE_CHECK_OFF_HOT},
        {3, false, true, false, true, ID_IMAGE_CHECK_ON},
        {3, false, true, false, false, ID_IMAGE_CHECK_OFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListStateImageId(c.mode, c.ro, c.enabled, c.hot, c.checked), c.id)
            << c.mode << c.ro << c.enabled << c.hot << c.checked;

    // From 500, 300 and 100 the width is 198, two less than 500 minus 300.
    EXPECT_EQ(FillColumnWidth(500, 300, 100), 198);
    // When the current width already equals that result, -1 means nothing to change.
    EXPECT_EQ(FillColumnWidth(500, 300, 198), -1); // already fitted
    // With only 1 pixel between 300 and 299 there is no room, and -1 leaves the column as it is.
    EXPECT_EQ(FillColumnWidth(300, 299, 100), -1); // too narrow: keeps its last width
}

TEST(ListLogic, GroupIdsAndRowColours)
{
    // The id sums each code unit times its 1-based position: A=65, B=66 give 65 + 132 = 197, and
    // C=67, A=65 give 67 + 130 = 197. So different texts can share an id, and the empty text is 0.
    // The sum is kept in 32 bits and wraps.
    EXPECT_EQ(GroupIdOf(QStringLiteral("AB")), 197);
    EXPECT_EQ(GroupIdOf(QStringLiteral("CA")), 197);
    EXPECT_EQ(GroupIdOf(QString()), 0);
    // wraps around instead of overflowing
    EXPECT_EQ(GroupIdOf(QString(70000, QChar(0xFFFF))),
              static_cast<int>(static_cast<uint32_t>(0xFFFFull * 70000ull * 70001ull / 2)));

    // Face is the colour used for ST_GRAY; with the flag false every status falls back to the base
    // colour.
    const QColor white(255, 255, 255), face(240, 240, 240);
    EXPECT_EQ(StatusRowColor(ST_WARN, true, white, face), QColor(255, 255, 160));
    EXPECT_EQ(StatusRowColor(ST_STOP, true, white, face), QColor(255, 160, 160));
    EXPECT_EQ(StatusRowColor(ST_GOOD, true, white, face), QColor(160, 255, 160));
    EXPECT_EQ(StatusRowColor(ST_GRAY, true, white, face), face);
    EXPECT_EQ(StatusRowColor(ST_WARN, false, white, face), white);
    // An odd row is darkened to 98 % with truncation: 255 becomes 249 and 160 becomes 156; an even
    // row keeps its colour.
    EXPECT_EQ(ShadeRow(QColor(255, 255, 160), 1), QColor(249, 249, 156));
    EXPECT_EQ(ShadeRow(QColor(255, 255, 160), 2), QColor(255, 255, 160));
}

TEST(ListLogic, GroupStatistics)
{
    const CHeads& heads = *CTestLesson::StaticHeads();
    // b has a zero fee and c a state of 0, so the fee sum is 100 + 0 + 250 = 350 and the state
    // counts split 1 to 2.
    CTestLesson a(QStringLiteral("a"), 1, 100), b(QStringLiteral("b"), 1, 0), c(QStringLiteral("c"), 0, 250);
    a.m_fRate = 0;
    b.m_fRate = 100;
    c.m_fRate = 50;
    // b keeps zero hours, so the average takes only 1.5 and 2.5, giving 2.0.
    a.m_fHours = 1.5;
    c.m_fHours = 2.5;
    a.m_nTime = 8301000;
    c.m_nTime = 9001130;
    const std::vector<const CXItem*> items{&a, &b, &c};
    EXPECT_EQ(GroupStatistic(heads, *Head(H_FEE), items), "   实收合计 ¥350.00");
    // "%": 0 counts, 100 does not -> (0 + 50) / 2 is a sum of 50
    EXPECT_EQ(GroupStatistic(heads, *Head(H_RATE), items), "   折扣合计 50%");
    // "1.1f": the average of the non-zero values
    EXPECT_EQ(GroupStatistic(heads, *Head(H_HOURS), items), "   平均课时 2.0 小时");
    EXPECT_EQ(GroupStatistic(heads, *Head(H_TIME), items), "   时间 8:30~11:30");
    EXPECT_EQ(GroupStatistic(heads, *Head(H_STATE), items), "   停用 1 个   启用 2 个");
    // A name column has no statistic, so the text is empty rather than a count.
    EXPECT_EQ(GroupStatistic(heads, *Head(H_NAME), items), "");
    const std::vector<const CXItem*> none{&b};
    // With only b, the time and date columns give nothing to report.
    EXPECT_EQ(GroupStatistic(heads, *Head(H_TIME), none), "");
    EXPECT_EQ(GroupStatistic(heads, *Head(H_DATE), none), "");

    // option column: caption prefix; the main date: none; the grouping column never counts itself
    CHeads calc;
    calc.CopyFrom(heads);
    // State and fee are marked for statistics. Grouping by state drops the state's own count and
    // keeps the fee sum, while grouping by date keeps the state count.
    calc[H_STATE]->m_bCalc = 1;
    calc[H_FEE]->m_bCalc = 1;
    EXPECT_EQ(GroupHeaderText(calc, H_STATE, QStringLiteral("启用"), items), "状态：启用 (3)   实收合计 ¥350.00");
    EXPECT_EQ(GroupHeaderText(calc, H_DATE, QStringLiteral("2024年5月"), none), "2024年5月 (1)   启用 1 个");
}

TEST(ListLogic, FindMatchesPinyinAndWrapsAround)
{
    // The pinyin initials zs match 张三 in loose mode. With the third flag set, only the whole text
    // or the full pinyin matches, still ignoring case. The fourth flag also makes case count. An
    // empty pattern matches any non-empty text, and an empty text matches nothing.
    EXPECT_TRUE(MatchListText(QStringLiteral("张三"), QStringLiteral("zs"), false, false));
    EXPECT_TRUE(MatchListText(QStringLiteral("张三"), QStringLiteral("ZhangSan"), true, false));
    EXPECT_FALSE(MatchListText(QStringLiteral("张三"), QStringLiteral("z"), true, false));
    EXPECT_TRUE(MatchListText(QStringLiteral("A12"), QStringLiteral("12"), false, false));
    EXPECT_FALSE(MatchListText(QStringLiteral("A12"), QStringLiteral("12"), true, false));
    EXPECT_TRUE(MatchListText(QStringLiteral("Abc"), QStringLiteral("aBC"), true, false));
    EXPECT_FALSE(MatchListText(QStringLiteral("Ab1"), QStringLiteral("aB1"), true, true));
    EXPECT_TRUE(MatchListText(QStringLiteral("x"), QString(), false, false));
    EXPECT_FALSE(MatchListText(QString(), QString(), false, false));

    const std::vector<QStringList> rows{{QStringLiteral("王五"), QString()},
                                        {QString(), QStringLiteral("张三")},
                                        {QStringLiteral("李四"), QStringLiteral("zs")}};
    // From -1 the search starts at the top and finds row 1 through pinyin. From 2 it wraps past
    // row 0 to row 1. Upward from 1 it skips row 0 and wraps to row 2. The start row itself is
    // tried last. The empty pattern stops at row 0, the first non-empty text.
    EXPECT_EQ(FindInRows(rows, -1, QStringLiteral("zs"), true, false, false), 1);
    EXPECT_EQ(FindInRows(rows, 1, QStringLiteral("zs"), true, false, false), 2);
    EXPECT_EQ(FindInRows(rows, 2, QStringLiteral("zs"), true, false, false), 1);   // wraps to the top
    EXPECT_EQ(FindInRows(rows, 1, QStringLiteral("zs"), false, false, false), 2);  // upward wraps to the end
    EXPECT_EQ(FindInRows(rows, 2, QStringLiteral("李四"), true, false, false), 2); // the start row last
    EXPECT_EQ(FindInRows(rows, -1, QString(), true, false, false), 0);
    EXPECT_EQ(FindInRows(rows, -1, QStringLiteral("none"), true, false, false), -1);

    // Each cell is followed by a space and each row by CR LF.
    EXPECT_EQ(ListCopyText({{"a", "b"}, {"c", "d"}}), "a b \r\nc d \r\n");
}

TEST(ListLogic, MenusAndTips)
{
    CHeads heads;
    heads.CopyFrom(*CTestLesson::StaticHeads());
    // Shown heads get positions 0, 1, 2 in order and hidden ones -1, as the menus read only shown
    // columns for units.
    int pos = 0;
    for (CXItem* h : heads)
        static_cast<CHead*>(h)->m_nPos = static_cast<CHead*>(h)->m_nColView ? pos++ : -1;
    // one unit column: no "show/hide all"
    const XMenuSpec units = UnitMenuSpec(heads);
    // Only the rate column has a unit, so the menu holds its single entry and no show/hide all
    // pair.
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].text, "折扣 (%)");
    EXPECT_EQ(units[0].id, ID_XCTRL_UNIT00);

    const XMenuSpec group = GroupMenuSpec(heads, true, true);
    ASSERT_GE(group.size(), 4u);
    // The group menu starts with the no-group entry, puts the first groupable column at index 2
    // and ends with descending sort.
    EXPECT_EQ(group[0].id, ID_XCTRL_GRPNONE);
    EXPECT_EQ(group[2].text, "状态");
    EXPECT_EQ(group[2].id, ID_XCTRL_GROUP00);
    EXPECT_EQ(group.back().id, ID_XCTRL_GRPSORTDESC);

    // limits: 30 grouping, 30 statistic and 16 unit entries
    CHeads many;
    // Forty shown number columns with a unit and forty hidden date columns give each menu more
    // candidates than its cap.
    for (int i = 0; i < 40; ++i) {
        CHead* h = many.AddMemberHead({}, QStringLiteral("列%1").arg(i), XNU, 8, QStringLiteral("%g"), QString(), 24,
                                      COL_BRIEF | COL_VIEW | COL_SUB, 50, QString());
        h->m_strUnit = QStringLiteral("元");
        h->m_nPos = i;
        CHead* g = many.AddMemberHead({}, QStringLiteral("组%1").arg(i), XDT, 8, QString(), QString(), 24,
                                      COL_BRIEF | COL_VIEW | COL_SUB, 50, QString());
        g->m_nPos = -1;
    }
    // The counts are the caps plus the fixed entries around them.
    EXPECT_EQ(CalcMenuSpec(many).size(), 30u + 3u);
    EXPECT_EQ(UnitMenuSpec(many).size(), 16u + 3u);
    EXPECT_EQ(GroupMenuSpec(many, false, false).size(), 2u + 30u + 3u);

    // A tip joins the description and a unit line; the rate has only the unit, and the fee with
    // neither gets no tip.
    EXPECT_EQ(HeaderTipText(*Head(H_HOURS)), "每次课的时长\n单位：小时");
    EXPECT_EQ(HeaderTipText(*Head(H_RATE)), "单位：%");
    EXPECT_EQ(HeaderTipText(*Head(H_FEE)), "");
}

} // namespace
