/*
 * Tests the general receipt (collect) record and its module. Item lines drive the amount, its
 * capital spelling and the per-row print keywords. Validation reports the faulty field, and the
 * receipt date may not pass the day of use. Fixture tests read the seeded receipts back, save new
 * ones so the number sequence and the operation log advance, and run the module's quick queries
 * and conditions against the database. Several fixture tests each expect T260005 as the next
 * number, so each starts from the four seeded receipts. Tests that fix the clock or set the
 * KeyFmtClc preference undo it at their end.
 */
#include "CModuleCollect.h"
#include "CFakeAppServices.h"
#include "PeopleTestSupport.h"
#include "OperLog.h"
#include "RecordWriter.h"

#include "CommandIds.h"
#include "QueryKeys.h"

#include <gtest/gtest.h>

namespace {

using Collects = SchoolTest;

// Appends one item line through CDBCollect::AddItem, converting the UTF-8 literals to QString, and
// returns whatever AddItem returns; the callers here ignore it.
CDBCollectItem* AddLine(CDBCollect& c, const char* content, const char* unit, int num, double price)
{
    return c.AddItem(QString::fromUtf8(content), QString::fromUtf8(unit), num, price);
}

// Finds a column head by its displayed caption in the shared static head table; the result is
// nullptr when no head has that caption.
const CHead* Head(const char* caption) { return CDBCollect::StaticHeads()->FindByCaption(QString::fromUtf8(caption)); }

// Formats one column of any record by caption, as the tests expect it displayed; the three true
// flags go to FormatText as they stand.
QString Text(const CXItem& item, const char* caption) { return item.FormatText(Head(caption), true, true, true); }

// Joins a receipt's stored lines as content, x and count, separated by semicolons, e.g. three
// lines read as "AxN;BxN;CxN" with no spaces. The inner ORDER BY ID makes the text follow the
// order the lines were written.
QString Lines(int collectId)
{
    return QueryText(QStringLiteral("SELECT GROUP_CONCAT(Content||'x'||PayNum, ';') FROM (SELECT * FROM "
                                    "TB_COLLECT_ITEM WHERE CollectID=%1 ORDER BY ID)")
                         .arg(collectId));
}

// Each case builds a fresh receipt from its lines and checks three things: the summed amount, the
// capital-amount text, and that one print row is counted per line. E.g. 3 x 33.35 = 100.05 spells
// the empty jiao place as a zero before the fen. No lines at all gives zero yuan.
TEST(CollectRecord, AmountAndCapitalsFollowTheItems)
{
    struct Line
    {
        const char* content;
        int num;
        double price;
    };
    // amount is the expected sum of num x price over the lines, and upper is its expected capital
    // spelling.
    const struct
    {
        std::vector<Line> lines;
        double amount;
        const char* upper;
    } cases[] = {
        // 12000.00 x 1 + 100.00 x 2 + 13.00 x 1 = 12213.00
        {{{"钢琴", 1, 12000.00}, {"节拍器", 2, 100.00}, {"教程", 1, 13.00}}, 12213.00, "壹万贰仟贰佰壹拾叁元整"},
        // 0.29 x 100 is just below 29 fen in floating point: rounded, not cut to 贰角捌分
        {{{"报名表", 1, 0.29}}, 0.29, "贰角玖分"},
        // 0.1 + 0.2 sums just above 0.3
        {{{"铅笔", 1, 0.1}, {"橡皮", 1, 0.2}}, 0.3, "叁角"},
        {{{"琴房使用费", 3, 33.35}}, 100.05, "壹佰元零伍分"},
        {{}, 0, "零元整"},
    };
    for (const auto& c : cases) {
        // A new record per case, so no lines carry over from the case before.
        CDBCollect r;
        for (const Line& l : c.lines)
            AddLine(r, l.content, "个", l.num, l.price);
        // Compared with a tolerance because the sum is floating point; 0.1 + 0.2 is not exactly
        // 0.3.
        EXPECT_NEAR(r.GetAmount(), c.amount, 1e-9);
        // Streaming the amount names the failing case in the output.
        EXPECT_EQ(Text(r, "大写金额"), QString::fromUtf8(c.upper)) << c.amount;
        EXPECT_EQ(r.GetPrintRowCount(), static_cast<int>(c.lines.size()));
    }
}

// Three lines give row keywords suffixed .1 to .3 in the order the items were added, plus
// whole-receipt keywords. Rows outside 1 to 3 produce nothing: no keyword at all for row 4, and
// empty text when formatted directly.
TEST(CollectRecord, RowKeywordsExpandPerItemAndAreEmptyBeyondThem)
{
    CDBCollect r;
    r.m_strPayer = QStringLiteral("王芳");
    AddLine(r, "立式钢琴", "台", 1, 12000);
    AddLine(r, "电子节拍器", "台", 2, 100);
    AddLine(r, "钢琴基础教程", "本", 1, 13);
    XPrintKeywords keywords;
    // Mode 0 with no user fills the keywords from this receipt's own lines. The preview test below
    // uses mode 1, which fills demonstration data instead.
    r.FillPrintKeywords(keywords, 0, nullptr);
    EXPECT_EQ(keywords.value(QStringLiteral("[content.2]")), QStringLiteral("电子节拍器"));
    EXPECT_EQ(keywords.value(QStringLiteral("[unit.3]")), QStringLiteral("本"));
    EXPECT_EQ(keywords.value(QStringLiteral("[num.2]")), QStringLiteral("2"));
    // Unit price and line price carry the yuan sign and two decimals; the line price is num x unit
    // price, here 2 x 100 = 200.00.
    EXPECT_EQ(keywords.value(QStringLiteral("[unitprice.1]")), QStringLiteral("¥12000.00"));
    EXPECT_EQ(keywords.value(QStringLiteral("[price.2]")), QStringLiteral("¥200.00"));
    // With three lines, [ID] reads 3, the same as the line count.
    EXPECT_EQ(keywords.value(QStringLiteral("[ID]")), QStringLiteral("3"));
    EXPECT_EQ(keywords.value(QStringLiteral("[大写金额]")), QStringLiteral("壹万贰仟贰佰壹拾叁元整"));
    EXPECT_EQ(keywords.value(QStringLiteral("[交款人]")), QStringLiteral("王芳"));
    EXPECT_FALSE(keywords.contains(QStringLiteral("[content.4]")));

    // row 4 of three items, and row 0, read as empty texts for every row keyword
    for (const char* base : {"content", "unit", "num", "unitprice", "price"}) {
        const CHead* head = Head((std::string(base) + ".[ID]").c_str());
        // ASSERT so a missing template head stops before it is dereferenced.
        ASSERT_TRUE(head) << base;
        EXPECT_EQ(head->m_nType, XRW);
        for (int row : {0, 4}) {
            CHead named;
            head->CopyTo(&named);
            named.m_strName = QStringLiteral("%1.%2").arg(QString::fromUtf8(base)).arg(row);
            // Row 0 lies below the first item and row 4 above the last of three; both format as a
            // null QString.
            EXPECT_EQ(r.FormatText(&named, false, false, false), QString()) << base << row;
        }
    }
}

// Starts from a receipt that validates and spoils one field per case. Validate must then report
// that field's message, and the first status entry must carry the field's XOFFSET so the balloon
// can point at it.
TEST(CollectRecord, ValidationNamesTheFieldAtFault)
{
    // Factory for a fresh valid receipt, so one case's spoiling never reaches the next.
    const auto good = [] {
        auto r = std::make_unique<CDBCollect>();
        r->m_strPayer = QStringLiteral("王芳");
        r->m_strPayType = QStringLiteral("微信");
        AddLine(*r, "节拍器", "台", 1, 100);
        return r;
    };
    const struct
    {
        std::function<void(CDBCollect&)> spoil;
        const char* text;
        int member; // offset of the field the balloon points at
    } cases[] = {
        {[](CDBCollect& r) { r.m_strPayer.clear(); }, "请输入交款人！", XOFFSET(CDBCollect, m_strPayer)},
        {[](CDBCollect& r) { r.m_items.RemoveAll(); }, "请添加交款项！", XOFFSET(CDBCollect, m_items)},
        {[](CDBCollect& r) { r.m_strPayType.clear(); }, "请输入支付方式！", XOFFSET(CDBCollect, m_strPayType)},
    };
    for (const auto& c : cases) {
        auto r = good();
        c.spoil(*r);
        // Only one field is spoiled, so the error text is exactly that one message; Validate's
        // return value is not used here.
        r->Validate(nullptr, false);
        ASSERT_EQ(r->GetErrorText(), QString::fromUtf8(c.text));
        EXPECT_EQ(r->m_status[0].m_nMember, c.member) << c.text;
    }
    auto r = good();
    // The unspoiled receipt is ST_GOOD with no error text, which shows each case failed only
    // through its spoiled field.
    EXPECT_EQ(r->Validate(nullptr, false), ST_GOOD);
    EXPECT_TRUE(r->GetErrorText().isEmpty());

    const struct
    {
        const char* content;
        const char* unit;
        const char* text;
        int member;
    } items[] = {
        {"节拍器", "", "请输入单位！", XOFFSET(CDBCollectItem, m_strUnit)},
        {"", "台", "请输入品名规格！", XOFFSET(CDBCollectItem, m_strMemo)},
    };
    // Item lines validate on their own; the content is held in m_strMemo, so an empty content is
    // reported against that member.
    for (const auto& c : items) {
        CDBCollectItem item;
        item.m_strMemo = QString::fromUtf8(c.content);
        item.m_strUnit = QString::fromUtf8(c.unit);
        item.Validate(nullptr, false);
        ASSERT_EQ(item.GetErrorText(), QString::fromUtf8(c.text));
        EXPECT_EQ(item.m_status[0].m_nMember, c.member);
    }
}

// Two fixed clocks, one a minute before midnight, check the same rule. A new receipt's date starts
// at today's day, and GetRange caps the date column at today's day.
TEST(CollectRecord, PayDateDefaultsToTheDayOfUseAndMayNotPassIt)
{
    const CHead* date = Head("日期");
    ASSERT_TRUE(date);
    for (const XDateTime& now : {XDateTime(2026, 3, 18, 9, 0, 0), XDateTime(2027, 1, 2, 23, 59, 0)}) {
        XClock::SetFixed(now);
        CDBCollect r;
        // Only the day part is compared, so the clock's time of day does not matter.
        EXPECT_EQ(r.m_dtDate.Day(), now.DateOnly().Day());
        int min = 0, max = 0;
        r.GetRange(date, min, max);
        EXPECT_EQ(max, static_cast<int>(now.DateOnly().Day()));
    }
    // Restores the real clock for later tests.
    XClock::Reset();
}

// With mode 1 and a user, FillPrintKeywords fills a three-line demonstration receipt instead of
// the record's data. It totals the same 12213.00 as the first amount case and signs the user's
// name as handler, while the record itself keeps no items.
TEST(CollectRecord, TemplatePreviewShowsTheDemonstrationReceipt)
{
    XClock::SetFixed(FixtureNow());
    CDBCollect r; // an empty receipt still previews the full demonstration
    CXItem user;
    user.m_strName = QStringLiteral("前台");
    XPrintKeywords keywords;
    // The user passed here is what the handler keyword reads its name from.
    r.FillPrintKeywords(keywords, 1, &user);
    // The plain amount keyword has a thousands separator and no yuan sign.
    EXPECT_EQ(keywords.value(QStringLiteral("[金额]")), QStringLiteral("12,213.00"));
    EXPECT_EQ(keywords.value(QStringLiteral("[大写金额]")), QStringLiteral("壹万贰仟贰佰壹拾叁元整"));
    EXPECT_TRUE(keywords.value(QStringLiteral("[交款人]")).endsWith(QStringLiteral("妈妈")));
    EXPECT_EQ(keywords.value(QStringLiteral("[支付方式]")), QStringLiteral("支付宝"));
    EXPECT_EQ(keywords.value(QStringLiteral("[备注]")), QStringLiteral("演示收据"));
    EXPECT_EQ(keywords.value(QStringLiteral("[经手人]")), QStringLiteral("前台"));
    EXPECT_EQ(keywords.value(QStringLiteral("[ID]")), QStringLiteral("3"));
    EXPECT_EQ(keywords.value(QStringLiteral("[unit.3]")), QStringLiteral("本"));
    EXPECT_TRUE(r.m_items.IsEmpty()); // the receipt previewed is not changed
    XClock::Reset();
}

// Reads each seeded receipt back through ReadOne. Checks its number, the formatted amount with the
// yuan sign and thousands separator, the capital text, a creator stamp from the teacher module
// with the issuing user's ID, and the line count.
TEST_F(Collects, FixtureReceiptsAreNumberedAndReadBackWhole)
{
    const struct
    {
        int id;
        const char* number;
        const char* amount;
        const char* upper;
        int handler; // the issuing user; 经手人 reads that user's name once teachers are read
        int lines;
    } expected[] = {
        {m_school.c1, "T260001", "¥12,213.00", "壹万贰仟贰佰壹拾叁元整", 1, 3},
        {m_school.c2, "T260002", "¥0.29", "贰角玖分", 1, 1},
        {m_school.c3, "T260003", "¥91.00", "玖拾壹元整", 2, 1}, // 45.50 x 2
        {m_school.c4, "T260004", "¥90.00", "玖拾元整", 1, 1},   // 30.00 x 3
    };
    for (const auto& e : expected) {
        auto r = ReadOne<CDBCollect>(e.id);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->m_strName, QString::fromUtf8(e.number));
        EXPECT_EQ(Text(*r, "金额"), QString::fromUtf8(e.amount));
        EXPECT_EQ(Text(*r, "大写金额"), QString::fromUtf8(e.upper));
        EXPECT_EQ(r->Created().m_nMduID, MDU_TEACHER);
        EXPECT_EQ(r->Created().m_nID, e.handler);
        EXPECT_EQ(r->m_items.GetSize(), e.lines);
    }
}

// Without KeyFmtClc the next number continues the seeded T sequence. Once the pattern is set,
// [YYYY] takes the year and [nnn] a three-digit counter that starts at 001 under the new pattern
// and rises by one per save.
TEST_F(Collects, NumbersFollowThePreferencePattern)
{
    const struct
    {
        const char* pattern; // nullptr: the preference not set
        const char* number;
    } cases[] = {
        {nullptr, "T260005"}, // after T260004
        {"SF[YYYY]-[nnn]", "SF2026-001"},
        {"SF[YYYY]-[nnn]", "SF2026-002"},
    };
    for (const auto& c : cases) {
        if (c.pattern)
            CFakeAppServices::Installed().setup[QStringLiteral("KeyFmtClc")] = QString::fromUtf8(c.pattern);
        CDBCollect r;
        r.m_strPayer = QStringLiteral("周杰");
        r.m_strPayType = QStringLiteral("现金");
        AddLine(r, "谱架", "个", 1, 60);
        // SaveItem assigns m_strName, so the number is checked on the record after it is saved.
        ASSERT_TRUE(SaveItem(nullptr, &r, nullptr, FixtureUser()));
        EXPECT_EQ(r.m_strName, QString::fromUtf8(c.number));
    }
    // Erased so the pattern does not reach other tests.
    CFakeAppServices::Installed().setup.erase(QStringLiteral("KeyFmtClc"));
}

TEST_F(Collects, ModuleWordsOptionsAndSchemes)
{
    CModule* module = FindModule(MDU_COLLECT);
    ASSERT_TRUE(module);
    // The capability and rights masks are checked as exact values; the student and teacher rights
    // are zero.
    EXPECT_EQ(module->m_nCaps, 0x5e);
    EXPECT_EQ(module->m_nOperRights, 0x5e);
    EXPECT_EQ(module->m_nStudentRights, 0);
    EXPECT_EQ(module->m_nTeacherRights, 0);
    EXPECT_EQ(module->GetAddNewCmd(), ID_ADDNEW_COLLECT);
    EXPECT_FALSE(module->IsHidden());
    EXPECT_FALSE(module->RequiresQuery());
    std::vector<int> keys;
    for (const auto& option : module->m_options)
        keys.push_back(option->m_nKey);
    // The options must appear in exactly this order: find text, date from, date to, handler.
    EXPECT_EQ(keys, std::vector<int>({ID_FIND_WHAT, QKEY_DATE_FROM, QKEY_DATE_TO, MDU_TEACHER}));

    CXArray schemes(nullptr, true);
    module->AddQuickQueries(schemes);
    const struct
    {
        const char16_t* name;
        const char16_t* numbers;
        bool separator;
    } expected[] = {
        {u"近三个月", u"T260001,T260002,T260003", false}, // from today - 92, T260004 is a day older
        {u"今年", u"T260001,T260002", false},
        {u"去年", u"T260003,T260004", true},
        {u"全部", u"T260001,T260002,T260003,T260004", false},
    };
    // Exactly four schemes; the loop below indexes them by position.
    ASSERT_EQ(schemes.GetSize(), 4);
    for (int i = 0; i < 4; ++i) {
        const auto* scheme = static_cast<const CDBPrjQuery*>(schemes.GetAt(i));
        EXPECT_EQ(scheme->m_strName, QString::fromUtf16(expected[i].name));
        // A scheme's right-hand data is a query map; running it through the module lists the
        // matching receipt numbers.
        EXPECT_EQ(QueryNames(MDU_COLLECT, CXMap(scheme->RightData())), QString::fromUtf16(expected[i].numbers));
        EXPECT_EQ(scheme->m_bSeparator != 0, expected[i].separator);
    }
    // 近三个月 has a first day and no last one
    const CXMap recent(static_cast<const CDBPrjQuery*>(schemes.GetAt(0))->RightData());
    EXPECT_EQ(recent.GetDate(QKEY_DATE_FROM).Day(), XDateTime(2025, 12, 16).Day());
    EXPECT_FALSE(recent.Has(QKEY_DATE_TO));
}

// Handler conditions read teacher IDs as integers: a list matches any of its IDs, anything after a
// leading integer is dropped, and text with no integer matches nothing. Find text matches item
// content or payer and is bound as a parameter, so quotes and percent signs match literally.
TEST_F(Collects, QueryConditionsBindTextAndReadHandlersAsIntegers)
{
    const struct
    {
        int key;
        const char* value;
        const char* numbers;
    } cases[] = {
        {MDU_TEACHER, "2", "T260003"}, // issued by 前台
        {MDU_TEACHER, "1,2", "T260001,T260002,T260003,T260004"},
        {MDU_TEACHER, "2) OR (1=1", "T260003"}, // only the leading integer is taken
        {MDU_TEACHER, "x", ""},                 // no ID at all: nothing, not everything
        {ID_FIND_WHAT, "节拍器", "T260001"},    // an item's content
        {ID_FIND_WHAT, "李明", "T260002"},      // the payer
        {ID_FIND_WHAT, "%' OR '1'='1", ""},     // the text is bound, never spliced
    };
    for (const auto& c : cases) {
        CXMap query;
        query.SetText(c.key, QString::fromUtf8(c.value));
        EXPECT_EQ(QueryNames(MDU_COLLECT, query), QString::fromUtf8(c.numbers)) << c.value;
    }
    // the link list the desktop's picker writes
    CXMap picked;
    // The picker writes an HTML link whose last colon-separated part is the teacher ID; the
    // condition reads that ID and matches only that handler's receipt.
    picked.SetText(MDU_TEACHER, QStringLiteral("<a href=\"xl:322:2\">前台</a>"));
    EXPECT_EQ(QueryNames(MDU_COLLECT, picked), QStringLiteral("T260003"));
}

// Copies a seeded receipt and calls MakeNewCopy, which clears the ID, number and creator name so
// the save treats it as a new receipt. The copy then drops a line; the original's stored lines
// must stay whole, showing the copy's items were written as rows of their own.
TEST_F(Collects, CopyAsNewKeepsTheOriginalsItems)
{
    auto original = ReadOne<CDBCollect>(m_school.c1);
    ASSERT_TRUE(original);
    CDBCollect copy;
    original->CopyTo(&copy);
    copy.MakeNewCopy();
    EXPECT_EQ(copy.m_nID, 0);
    EXPECT_TRUE(copy.m_strName.isEmpty());
    EXPECT_TRUE(copy.Created().m_strName.isEmpty());
    // RemoveAt(0) drops the first line from the copy only.
    copy.m_items.RemoveAt(0);
    ASSERT_TRUE(SaveItem(nullptr, &copy, nullptr, FixtureUser()));
    EXPECT_EQ(copy.m_strName, QStringLiteral("T260005"));
    EXPECT_EQ(Lines(m_school.c1), QStringLiteral("立式钢琴 UP-121x1;电子节拍器x2;钢琴基础教程x1"));
    EXPECT_EQ(Lines(copy.m_nID), QStringLiteral("电子节拍器x2;钢琴基础教程x1"));
}

// The built-in administrator has no teacher record to be titled from: the receipts it issues
// and prints name it as the operation log does, printed (经手人) and in the delete warning.
TEST_F(Collects, WhatTheBuiltInAdministratorDidIsSignedAdmin)
{
    auto original = ReadOne<CDBCollect>(m_school.c1);
    ASSERT_TRUE(original);
    CDBCollect issued;
    original->CopyTo(&issued);
    issued.MakeNewCopy();
    // Saved and then logged as printed by the built-in administrator, which has no teacher record,
    // so the creator stamp keeps ID 0.
    ASSERT_TRUE(SaveItem(nullptr, &issued, nullptr, BuiltInAdmin()));
    ASSERT_TRUE(WriteOperLog(OPER_PRT, BuiltInAdmin(), 0, issued, QString(), QString()));

    auto read = ReadOne<CDBCollect>(issued.m_nID);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Created().m_nID, 0);
    // A creator ID of 0 formats the handler column as Admin rather than a teacher's name.
    EXPECT_EQ(Text(*read, "经手人"), QStringLiteral("Admin"));
    // The delete warning names who printed the receipt, taken from the print row just logged.
    EXPECT_TRUE(read->GetDeleteWarning().contains(QStringLiteral("由Admin打印")))
        << read->GetDeleteWarning().toStdString();
    // a receipt nobody issued yet still has no handler
    EXPECT_EQ(Text(CDBCollect(), "经手人"), QStringLiteral("无记录"));
}

// The office's road: the add-new command's module makes the receipt, validation refuses it
// until it is complete, the save numbers and journals it, and the list shows it.
TEST_F(Collects, JourneyIssueAGeneralReceipt)
{
    // Finds the module by its add-new command, not by module ID; if several match, the last one
    // wins.
    CModule* module = nullptr;
    for (CModule* m : GetModules())
        if (m->GetAddNewCmd() == ID_ADDNEW_COLLECT)
            module = m;
    ASSERT_TRUE(module);
    // CreateItem returns a new receipt, owned by the unique_ptr, whose date starts at the
    // fixture's today.
    std::unique_ptr<CXItem> item(module->CreateItem());
    auto& r = static_cast<CDBCollect&>(*item);
    EXPECT_EQ(r.m_dtDate.Day(), XDateTime(2026, 3, 18).Day());
    r.m_strPayer = QStringLiteral("陈晨妈妈");
    // With the user and a true flag, Validate reports every missing field, joined by CRLF in field
    // order: items first, then pay type.
    r.Validate(&FixtureUser(), true);
    EXPECT_EQ(r.GetErrorText(), QStringLiteral("请添加交款项！\r\n请输入支付方式！"));

    AddLine(r, "小提琴 4/4", "把", 1, 1680);
    AddLine(r, "松香", "块", 2, 25.5);
    r.m_strPayType = QStringLiteral("微信");
    EXPECT_EQ(r.Validate(&FixtureUser(), true), ST_GOOD);
    ASSERT_TRUE(SaveItem(nullptr, &r, nullptr, FixtureUser()));
    EXPECT_EQ(r.m_strName, QStringLiteral("T260005"));
    // Exactly one add row is logged for this module and item.
    EXPECT_EQ(QueryText(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=%1 AND MduID=%2 AND ItemID=%3")
                            .arg(OPER_ADD)
                            .arg(MDU_COLLECT)
                            .arg(r.m_nID)),
              QStringLiteral("1"));

    CXArray schemes(nullptr, true);
    module->AddQuickQueries(schemes);
    CXArray listed(nullptr, true);
    // Lists through the first scheme, the recent one; it has no end date, so today's receipt is
    // included.
    ASSERT_TRUE(
        module->QueryItems(listed, CXMap(static_cast<CDBPrjQuery*>(schemes.GetAt(0))->RightData()), false, false));
    const CXItem* row = nullptr;
    for (const CXItem* i : listed)
        if (i->m_nID == r.m_nID)
            row = i;
    ASSERT_TRUE(row);
    EXPECT_EQ(Text(*row, "金额"), QStringLiteral("¥1,731.00")); // 1680 + 2 x 25.50
    EXPECT_EQ(Text(*row, "大写金额"), QStringLiteral("壹仟柒佰叁拾壹元整"));
    EXPECT_EQ(row->Created().m_nID, FixtureUser().m_nID);
    EXPECT_EQ(Text(r, "经手人"), QStringLiteral("校长")); // the saved record took the operator's stamp
}

} // namespace
