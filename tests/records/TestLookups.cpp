/*
 * Runs the record lookups against a test database through the RecordDb fixture. Each test creates
 * or fills tables, then checks the counts returned, the ids chosen and the error reports the
 * fixture collects when a query fails. ReadInputHistory groups past inputs, FindDuplicate and
 * FindItemIdByName search titles, and QueryTextList gathers the texts of one column.
 */
#include "RecordDbFixture.h"

#include "RecordLookups.h"

namespace {

using Lookups = RecordDb;

TEST_F(Lookups, InputHistoryCountsDistinctValuesMostUsedFirst)
{
    // NOCASE on V makes Tom, tom and TOM one value. NULL, empty and blank rows are left out, while
    // " Ann " stays apart from "Ann" because values are not trimmed.
    ASSERT_TRUE(Exec(
        QStringLiteral("CREATE TABLE TB_H (ID INTEGER PRIMARY KEY, V TEXT COLLATE NOCASE);"
                       "INSERT INTO TB_H (V) VALUES ('Ann'),('Tom'),('tom'),(NULL),(''),('   '),('TOM'),(' Ann ')")));
    CTestStudent parent;
    parent.m_nID = 4;
    CXArray history(&parent, true);
    // There are three distinct values, most used first: the tom value with m_nID holding its count
    // 3, then each Ann variant with count 1. Each item gets the parent's id and points at the
    // array.
    EXPECT_EQ(ReadInputHistory(history, QStringLiteral("TB_H"), QStringLiteral("V")), 3);
    ASSERT_EQ(history.GetSize(), 3);
    EXPECT_EQ(history[0]->m_strName.toLower(), QStringLiteral("tom"));
    EXPECT_EQ(history[0]->m_nID, 3);
    EXPECT_EQ(history[0]->m_pArray, &history);
    EXPECT_EQ(history[0]->m_nParentID, 4);
    QStringList rest{history[1]->m_strName, history[2]->m_strName};
    rest.sort();
    EXPECT_EQ(rest, (QStringList{QStringLiteral(" Ann "), QStringLiteral("Ann")})); // as stored, untrimmed
    EXPECT_EQ(history[1]->m_nID, 1);

    // A missing table returns 0 and files exactly one error report.
    CXArray none(nullptr, true);
    EXPECT_EQ(ReadInputHistory(none, QStringLiteral("TB_NONE"), QStringLiteral("V")), 0);
    ASSERT_EQ(m_errors.reports.size(), 1u);
    EXPECT_EQ(m_errors.reports[0].task, QStringLiteral("读取历史记录"));
}

TEST_F(Lookups, DuplicatesIgnoreCaseAndTheOwnRow)
{
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_TEST_COURSE (ID,RecordName) VALUES (1,'Piano'),(2,'O''Neil')")));
    const QString table = QStringLiteral("TB_TEST_COURSE"), column = QStringLiteral("RecordName");
    // The result is the id of another row with the same name, ignoring case, or 0 when the only
    // match is the record's own id 1. A name with an embedded quote is matched as text.
    EXPECT_EQ(FindDuplicate(0, QStringLiteral("piano"), table, column), 1);
    EXPECT_EQ(FindDuplicate(1, QStringLiteral("Piano"), table, column), 0);
    EXPECT_EQ(FindDuplicate(0, QStringLiteral("O'Neil"), table, column), 2);
    // An empty name or an empty table name returns 0 without any error report.
    EXPECT_EQ(FindDuplicate(0, QString(), table, column), 0);
    EXPECT_EQ(FindDuplicate(0, QStringLiteral("x"), QString(), column), 0);
    EXPECT_TRUE(m_errors.reports.empty());
    EXPECT_EQ(FindDuplicate(0, QStringLiteral("x"), QStringLiteral("TB_NONE"), column), 0);
    ASSERT_EQ(m_errors.reports.size(), 1u);
    EXPECT_EQ(m_errors.reports[0].task, QStringLiteral("检查重名"));

    // validation searches the database unless a test replaces the finder
    CTestCourse course;
    course.m_strName = QStringLiteral("PIANO");
    // Validate runs the same search, so PIANO clashes with row 1 and sets the duplicate-name error
    // text.
    course.Validate(nullptr, true);
    EXPECT_EQ(course.GetErrorText(), QStringLiteral("名称存在重复项。"));
}

TEST_F(Lookups, ItemsByNameMatchPatternCharactersLiterallyAndPreferAnEqualTitle)
{
    ASSERT_TRUE(
        Exec(QStringLiteral("INSERT INTO TB_TEST_COURSE (ID,RecordName) VALUES (1,'50% off'),(2,'500 off'),(3,'a_b'),"
                            "(4,'axb'),(5,'钢琴一'),(6,'钢琴二'),(7,'O''Neil'),(8,'大提琴 (进阶)'),(9,'大提琴'),"
                            "(10,'Cello'),(11,'cello')")));
    // Each case gives the search text, the count expected and the id expected in the link.
    const struct
    {
        const char* text;
        int found;
        int id;
    } cases[] = {
        {"%", 1, 1}, {"_", 1, 3}, {"钢琴", 2, 5}, {"O'N", 1, 7}, {"'", 1, 7}, {"小提琴", 0, 0},
        // a title equal to the text is the one meant, even when listed after one containing it
        {"大提琴", 1, 9}, {"大提琴 (", 1, 8},
        // two titles equal but for case: the first, and the text is ambiguous
        {"CELLO", 2, 10},
    };
    // % and _ match only themselves: "%" finds "50% off" but not "500 off", and "_" finds "a_b"
    // but not "axb". Otherwise the first match is taken, so "钢琴" counts 2 and picks id 5.
    for (const auto& c : cases) {
        CXBase link;
        link.m_nMduID = MDU_COURSE;
        EXPECT_EQ(FindItemIdByName(link, QString::fromUtf8(c.text)), c.found) << c.text;
        EXPECT_EQ(link.m_nID, c.id) << c.text;
    }
    CXBase link;
    link.m_nMduID = MDU_COURSE;
    // The chosen full title is written into the link's name.
    FindItemIdByName(link, QStringLiteral("钢琴"));
    EXPECT_EQ(link.m_strName, QStringLiteral("钢琴一"));

    CXBase unknown;
    // A search under MDU_WAGES finds nothing and files no report.
    unknown.m_nMduID = MDU_WAGES;
    EXPECT_EQ(FindItemIdByName(unknown, QStringLiteral("x")), 0);
    EXPECT_TRUE(m_errors.reports.empty());
}

TEST_F(Lookups, TextListsTrimAndStopAfterTheFirstRowWhenAsked)
{
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE TB_H (ID INTEGER PRIMARY KEY, V TEXT COLLATE NOCASE);"
                                    "INSERT INTO TB_H (V) VALUES ('  '),(' a '),(NULL),('b')")));
    // Texts are appended to what the list holds. Blank and NULL values are skipped and the rest
    // trimmed, and the return value is the list's size afterwards: 3, counting "kept".
    QStringList list{QStringLiteral("kept")};
    EXPECT_EQ(QueryTextList(list, QStringLiteral("SELECT V FROM TB_H ORDER BY ID"), false), 3);
    EXPECT_EQ(list, (QStringList{QStringLiteral("kept"), QStringLiteral("a"), QStringLiteral("b")}));

    QStringList first;
    // With the first-row flag only one row is looked at. In ascending order it is blank, so
    // nothing is added and 0 is returned; in descending order "b" is added.
    EXPECT_EQ(QueryTextList(first, QStringLiteral("SELECT V FROM TB_H ORDER BY ID"), true), 0);
    EXPECT_EQ(QueryTextList(first, QStringLiteral("SELECT V FROM TB_H ORDER BY ID DESC"), true), 1);
    EXPECT_EQ(first, QStringList{QStringLiteral("b")});

    // A failing query returns 0 and files one report under the same task text as the history read.
    EXPECT_EQ(QueryTextList(first, QStringLiteral("SELECT V FROM TB_NONE"), false), 0);
    ASSERT_EQ(m_errors.reports.size(), 1u);
    EXPECT_EQ(m_errors.reports[0].task, QStringLiteral("读取历史记录"));
}

} // namespace
