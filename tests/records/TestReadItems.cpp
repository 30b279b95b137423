/*
 * Tests how a record module turns a query map into SQL conditions and reads database rows into
 * typed records, using the RecordDb fixture's database, its Exec helper and the reports it
 * collects in m_errors. Each test seeds tables with Exec or a prepared command, runs QueryItems or
 * ReadItems on one of the fixture's modules, then checks field values, child lines, stamps taken
 * from TB_OPERLOG, link titles, ordering and the reports raised. Names sorts record names so
 * results can be compared whatever order the rows come back in, and Find wraps a find-text query.
 * Tests that change a field table's sort mark set it back to 0 before any assertion can end the
 * test early.
 */
#include "RecordDbFixture.h"

#include "CModule.h"
#include "CXMap.h"
#include "CommandIds.h"
#include "QueryKeys.h"

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>

#include <cstdio>

namespace {

// Adds helpers to the RecordDb fixture; the modules m_course, m_charge and m_receipt, Exec and
// m_errors come from the fixture.
class ReadItems : public RecordDb
{
protected:
    // Sorts the names so a comparison does not depend on the order in which rows were read.
    QStringList Names(const CXArray& items)
    {
        QStringList names;
        for (const CXItem* item : items)
            names.append(item->m_strName);
        names.sort();
        return names;
    }
    // Runs a quick find through the module's own QueryItems, with images read and no single-record
    // demand, and returns the sorted names; a failed read is recorded by EXPECT_TRUE, and the
    // names read so far are still returned.
    QStringList Find(CModule& module, const QString& text)
    {
        CXMap query;
        query.SetText(ID_FIND_WHAT, text);
        CXArrayT<CTestCourse> items;
        EXPECT_TRUE(module.QueryItems(items, query, false, false));
        return Names(items);
    }
    // Writes one operation-log row; the time is formatted with six decimals, so 45003.5 is written
    // as 45003.500000 and the fractional part of the day survives.
    static void Log(int type, int mdu, int item, double time, int userMdu, int user)
    {
        ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_OPERLOG (TypeID,MduID,ItemID,OperTime,UserMduID,UserID) "
                                        "VALUES (%1,%2,%3,%4,%5,%6)")
                             .arg(type)
                             .arg(mdu)
                             .arg(item)
                             .arg(time, 0, 'f', 6)
                             .arg(userMdu)
                             .arg(user)));
    }
};

// Whatever text the map holds under an ID key, the condition carries only integers: text after the
// leading number is dropped, a non-number becomes 0 (as in "4, x ,8" giving 4,0,8), and a link
// yields the ID it carries.
TEST_F(ReadItems, IdListsBecomeIntegersWhateverTheMapHolds)
{
    const struct
    {
        int key;
        const char* value;
        const char* condition;
    } cases[] = {
        {QKEY_IDS, "5,9", "ID IN (5,9)"},
        {QKEY_IDS, "3) OR (1=1", "ID IN (3)"},
        {QKEY_IDS, "", "ID IN ()"},
        {QKEY_NOT_IDS, "4, x ,8", "ID NOT IN (4,0,8)"},
        {QKEY_IDS, "<a href=\"xl:328:12\">A</a>", "ID IN (12)"},
    };
    // Each case starts from a list that already holds "stale"; the expectation of exactly one
    // entry shows that BuildQueryConditions replaces the list rather than appending to it.
    for (const auto& c : cases) {
        CXMap query;
        query.SetText(c.key, QString::fromUtf8(c.value));
        QStringList conditions{QStringLiteral("stale")};
        m_course.BuildQueryConditions(conditions, query);
        EXPECT_EQ(conditions, QStringList{QString::fromUtf8(c.condition)}) << c.value;
    }
}

// A find text yields one condition joined with OR: the record's own texts, the titles of linked
// teachers, and the child lines whose courses have a matching title.
TEST_F(ReadItems, QuickFindCoversTextsLinkTitlesAndChildLines)
{
    CXMap query;
    query.SetText(ID_FIND_WHAT, QStringLiteral("x"));
    QStringList conditions;
    m_charge.BuildQueryConditions(conditions, query);
    ASSERT_EQ(conditions.size(), 1);
    // the parameter's name carries the text: "x" is the byte 78 in hex
    EXPECT_EQ(conditions[0],
              QStringLiteral(
                  "RecordName LIKE :find_78 OR Room LIKE :find_78 OR TeacherID IN (SELECT DISTINCT ID FROM (SELECT ID "
                  "FROM (SELECT ID, RealName AS ItemTitle FROM TB_TEACHER) WHERE ItemTitle LIKE :find_78)) OR ID IN "
                  "(SELECT DISTINCT ChargeID FROM TB_TEST_CHARGE_COURSE WHERE CourseID IN (SELECT DISTINCT ID FROM "
                  "(SELECT ID FROM (SELECT ID, RecordName AS ItemTitle FROM TB_TEST_COURSE) WHERE ItemTitle LIKE "
                  ":find_78)))"));

    // Charge 3 has teacher 0 and shares course 2 with charge 2, so the find through child lines
    // can return two charges for one course.
    ASSERT_TRUE(Exec(QStringLiteral(
        "INSERT INTO TB_TEACHER (ID,RealName) VALUES (1,'李明'),(2,'张华');"
        "INSERT INTO TB_TEST_COURSE (ID,RecordName) VALUES (1,'钢琴'),(2,'小提琴');"
        "INSERT INTO TB_TEST_CHARGE (ID,RecordName,TeacherID) VALUES (1,'春季',1),(2,'秋季',2),(3,'冬季',0);"
        "INSERT INTO TB_TEST_CHARGE_COURSE (ChargeID,CourseID) VALUES (1,1),(2,2),(3,2);")));
    // Matches only a teacher's name, so only the charge linked to teacher 1 is found.
    EXPECT_EQ(Find(m_charge, QStringLiteral("李")), QStringList{QStringLiteral("春季")});
    // Matches course 2 only through the child-line table, which both charge 2 and charge 3
    // reference.
    EXPECT_EQ(Find(m_charge, QStringLiteral("提琴")), (QStringList{QStringLiteral("冬季"), QStringLiteral("秋季")}));
    EXPECT_EQ(Find(m_charge, QStringLiteral("钢琴")), QStringList{QStringLiteral("春季")});
    // Every charge name contains the text, so all three are found by their own name field.
    EXPECT_EQ(Find(m_charge, QStringLiteral("季")).size(), 3);
}

// Quotes, % and _ in the find text are matched as plain characters, so "50%" does not match "500
// off" and "a_b" does not match "axb".
TEST_F(ReadItems, FindTextMatchesQuotesAndPatternCharactersLiterally)
{
    ASSERT_TRUE(
        Exec(QStringLiteral("INSERT INTO TB_TEST_COURSE (RecordName) VALUES ('50% off'),('500 off'),('O''Brien'),"
                            "('Obrien'),('a_b'),('axb'),('[x]'),('MDU_STUDENT')")));
    EXPECT_EQ(Find(m_course, QStringLiteral("50%")), QStringList{QStringLiteral("50% off")});
    EXPECT_EQ(Find(m_course, QStringLiteral("O'B")), QStringList{QStringLiteral("O'Brien")});
    EXPECT_EQ(Find(m_course, QStringLiteral("a_b")), QStringList{QStringLiteral("a_b")});
    EXPECT_EQ(Find(m_course, QStringLiteral("[x]")), QStringList{QStringLiteral("[x]")});
    // Text shaped like an OR clause is only a search string and matches no name, so the result is
    // empty rather than every row.
    EXPECT_EQ(Find(m_course, QStringLiteral("' OR 1=1 --")), QStringList{});
    // The find text is compared as typed and is not replaced by any program symbol of the same
    // name.
    EXPECT_EQ(Find(m_course, QStringLiteral("MDU_STUDENT")), QStringList{QStringLiteral("MDU_STUDENT")});
    EXPECT_TRUE(m_errors.reports.empty());
}

// A module whose own read adds conditions and passes no find text to ReadItems.
class CForgetfulCourses : public CModuleT<CTestCourse>
{
public:
    // Builds the conditions from the query, adds its own, and calls ReadItems without passing the
    // map, so the find text can reach the read only through the conditions.
    bool QueryItems(CXArray& items, CXMap query, bool bNoImages, bool bExpectOne) override
    {
        QStringList conditions;
        BuildQueryConditions(conditions, query);
        // Hides disabled rows, which lets the test check that this extra condition and the find
        // text apply together.
        conditions.append(QStringLiteral("IsEnabled=1"));
        CXDBSession session;
        session.Connect();
        return ReadItems(session, items, conditions, bNoImages, bExpectOne);
    }
};

// Checks that a read driven only by a conditions list still applies the find text that
// BuildQueryConditions put into it.
TEST_F(ReadItems, FindTextReachesTheReadWithTheConditionsAlone)
{
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_TEST_COURSE (RecordName,IsEnabled) VALUES ('钢琴',1),('小提琴',1),"
                                    "('提琴旧',0)")));
    CForgetfulCourses forgetful;
    const struct
    {
        const char* find;
        QStringList names;
    } cases[] = {
        {"提琴", {QStringLiteral("小提琴")}},
        {"旧", {}},
        {"琴", {QStringLiteral("小提琴"), QStringLiteral("钢琴")}},
        {"无", {}},
    };
    // The disabled row matches "旧" but is filtered by IsEnabled=1, so that case expects no names.
    for (const auto& c : cases)
        EXPECT_EQ(Find(forgetful, QString::fromUtf8(c.find)), c.names) << c.find;

    // two queries' conditions read together keep their own texts
    CXMap piano, violin;
    // SetPlainText stores the text as given, whereas SetText replaces symbol names, as the last
    // lines of the next test show.
    piano.SetPlainText(ID_FIND_WHAT, QStringLiteral("钢"));
    violin.SetPlainText(ID_FIND_WHAT, QStringLiteral("小"));
    QStringList either, other;
    m_course.BuildQueryConditions(either, piano);
    m_course.BuildQueryConditions(other, violin);
    ASSERT_EQ(either.size(), 1);
    ASSERT_EQ(other.size(), 1);
    // Each condition names its parameter after its own text, so the two joined with OR keep
    // separate values and the read returns both courses.
    either = QStringList{either[0] + QStringLiteral(" OR ") + other[0]};
    CXDBSession session;
    session.Connect();
    CXArrayT<CTestCourse> items;
    ASSERT_TRUE(m_course.ReadItems(session, items, either, false, false));
    EXPECT_EQ(Names(items), (QStringList{QStringLiteral("小提琴"), QStringLiteral("钢琴")}));
    EXPECT_TRUE(m_errors.reports.empty());
}

// Find text that looks like a quoted symbol, a bracketed name or a comment is searched literally,
// even after a round trip through XML.
TEST_F(ReadItems, FindTextIsNeverTakenForTheProgramsSqlSymbolsOrNames)
{
    ASSERT_TRUE(
        Exec(QStringLiteral("INSERT INTO TB_TEST_COURSE (RecordName) VALUES ('''XIN'''),('1'),('''MDU_STUDENT'' x'),"
                            "('321 x'),('[V_RECEIPT]'),('a /*b*/ c')")));
    // a query map read back from its XML text, as saved schemes are
    const auto findFromXml = [this](const QString& text) {
        // Stores the text without symbol replacement, so a quoted name such as 'XIN' stays as
        // typed.
        CXMap typed;
        typed.SetPlainText(ID_FIND_WHAT, text);
        CXMap query(typed.ToXml());
        // The map rebuilt from XML must give back the same text before the read, so any mismatch
        // found later lies in the read itself.
        EXPECT_EQ(query.GetText(ID_FIND_WHAT), text);
        CXArrayT<CTestCourse> items;
        EXPECT_TRUE(m_course.QueryItems(items, query, false, false));
        return Names(items);
    };
    EXPECT_EQ(findFromXml(QStringLiteral("'XIN'")), QStringList{QStringLiteral("'XIN'")});
    EXPECT_EQ(findFromXml(QStringLiteral("'MDU_STUDENT'")), QStringList{QStringLiteral("'MDU_STUDENT' x")});
    EXPECT_EQ(findFromXml(QStringLiteral("[V_RECEIPT]")), QStringList{QStringLiteral("[V_RECEIPT]")});
    EXPECT_EQ(findFromXml(QStringLiteral("/*b*/")), QStringList{QStringLiteral("a /*b*/ c")});
    EXPECT_TRUE(m_errors.reports.empty());

    // the program's own texts still have their symbols replaced
    CXMap own;
    // SetText does replace a quoted symbol with its value, which is the behaviour the find-text
    // path must avoid.
    own.SetText(7, QStringLiteral("'ST_WARN'"));
    EXPECT_EQ(own.GetText(7), QStringLiteral("3"));
}

TEST_F(ReadItems, RequiredQueryWithoutConditionsRunsNothing)
{
    // The module built with true as its fourth template argument refuses to read with an empty
    // conditions list, as the test below shows.
    CModuleT<CTestCourse, 0, false, true> strict;
    CXArrayT<CTestCourse> items;
    CXDBSession session;
    session.Connect();
    // An empty list fails before any SQL runs, and exactly one report is raised, naming the
    // module's read task and carrying no detail.
    EXPECT_FALSE(strict.ReadItems(session, items, {}, false, false));
    ASSERT_EQ(m_errors.reports.size(), 1u);
    EXPECT_EQ(m_errors.reports[0].task, QStringLiteral("读取课程"));
    EXPECT_EQ(m_errors.reports[0].message, QStringLiteral("需设置至少一个有效查询选项！"));
    EXPECT_TRUE(m_errors.reports[0].detail.isEmpty());
}

// With bExpectOne, the read fails both when several rows come back and when none does, reporting a
// different message in each case.
TEST_F(ReadItems, ExpectOneFailsOnNoneAndOnSeveral)
{
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_TEST_COURSE (RecordName) VALUES ('A'),('B')")));
    CXArrayT<CTestCourse> items;
    CXMap query;
    // An empty query reads both rows, which breaks the single-record demand; one record is still
    // left in items, as the size check confirms.
    EXPECT_FALSE(m_course.QueryItems(items, query, false, true));
    ASSERT_EQ(m_errors.reports.size(), 1u);
    EXPECT_EQ(m_errors.reports[0].message, QStringLiteral("只需读取一门课程，却返回了多门！"));
    EXPECT_EQ(items.GetSize(), 1);

    // Cleared so the next check is not affected by the record left over from the failed read.
    items.RemoveAll();
    query.SetText(QKEY_IDS, QStringLiteral("99"));
    // No row has ID 99, so the read fails with a second report, the one for a record that could
    // not be read.
    EXPECT_FALSE(m_course.QueryItems(items, query, false, true));
    ASSERT_EQ(m_errors.reports.size(), 2u);
    EXPECT_EQ(m_errors.reports[1].message, QStringLiteral("未能读取一门课程！"));

    // ID 2 gives exactly one row, so the read succeeds and returns record B.
    query.SetText(QKEY_IDS, QStringLiteral("2"));
    EXPECT_TRUE(m_course.QueryItems(items, query, false, true));
    ASSERT_EQ(items.GetSize(), 1);
    EXPECT_EQ(items[0]->m_strName, QStringLiteral("B"));
}

// Each column fills the member of matching type; the date is a day number with a fraction, and a
// linked teacher gets both its ID and its title.
TEST_F(ReadItems, RowsFillFieldsByTypeAndNullsReadEmpty)
{
    ASSERT_TRUE(Exec(QStringLiteral(
        "INSERT INTO TB_TEACHER (ID,RealName) VALUES (4,'李明');"
        "INSERT INTO TB_TEST_CHARGE (ID,RecordName,Times,Price,BeginDate,TimeSpan,IsEnabled,Room,TeacherID,CourseID) "
        "VALUES (1,'春季',12,99.5,45721.75,8301000,1,'A1',4,0);")));
    CXArrayT<CTestCharge> items;
    ASSERT_TRUE(m_charge.QueryItems(items, CXMap(), false, false));
    ASSERT_EQ(items.GetSize(), 1);
    const CTestCharge& c = *items[0];
    EXPECT_EQ(c.m_nID, 1);
    EXPECT_EQ(c.m_nTimes, 12);
    EXPECT_DOUBLE_EQ(c.m_fPrice, 99.5);
    EXPECT_DOUBLE_EQ(c.m_dtBegin.Day(), 45721.75);
    EXPECT_EQ(c.m_nTimeSpan, 8301000);
    EXPECT_EQ(c.m_strRoom, QStringLiteral("A1"));
    EXPECT_EQ(c.m_teacher.m_nID, 4);
    EXPECT_EQ(c.m_teacher.m_strName, QStringLiteral("李明"));
    // Each read record points back to the array it was added to.
    EXPECT_EQ(c.m_pArray, &items);
}

// A binary long text is cut at the first zero byte within each piece it is read in, so only the 10
// bytes before the zero and the later "tail" remain; an image is loaded together with the ID of
// its row.
TEST_F(ReadItems, LongTextsStopAtZeroBytesPerPieceAndImagesKeepTheirRow)
{
    QImage picture(8, 4, QImage::Format_RGB888);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    QByteArray text = QByteArray(4096, 'a');
    text[10] = '\0';            // the rest of the first piece is dropped
    text += QByteArray("tail"); // the second piece is kept
    {
        CXDBSession session;
        session.Connect();
        CXAccessor cmd;
        ASSERT_TRUE(cmd.Prepare(
            session,
            QStringLiteral(
                "INSERT INTO TB_TEST_RECEIPT (ID,KeyName,Logo,Template) VALUES (1,'R1',?,?),(2,'R2',NULL,NULL)")));
        cmd.SetParamBytes(1, png);
        cmd.SetParamBytes(2, text);
        ASSERT_TRUE(cmd.Execute());
    }
    CXArrayT<CTestReceipt> items;
    ASSERT_TRUE(m_receipt.QueryItems(items, CXMap(), false, false));
    ASSERT_EQ(items.GetSize(), 2);
    // Row order is not fixed, so the records are picked by ID.
    CTestReceipt* r1 = items[0]->m_nID == 1 ? items[0] : items[1];
    CTestReceipt* r2 = items[0]->m_nID == 1 ? items[1] : items[0];
    EXPECT_EQ(r1->m_template, QByteArray(10, 'a') + "tail");
    EXPECT_EQ(r1->m_logo.GetWidth(), 8);
    // The image keeps the ID of the row it came from, here 1.
    EXPECT_EQ(r1->m_logo.m_nPhotoID, 1);
    EXPECT_TRUE(r2->m_template.isEmpty());
    EXPECT_TRUE(r2->m_logo.IsNull());

    // brief lists: no images and no stamps, long texts all the same
    Log(OPER_ADD, MDU_RECEIPT, 1, 45000, MDU_TEACHER, 7);
    CXArrayT<CTestReceipt> brief;
    // A brief read (bNoImages true) skips images and stamps but still reads long texts; the log
    // row added just before is therefore not turned into a Created stamp.
    ASSERT_TRUE(m_receipt.QueryItems(brief, CXMap(), true, false));
    CTestReceipt* b1 = brief[0]->m_nID == 1 ? brief[0] : brief[1];
    EXPECT_TRUE(b1->m_logo.IsNull());
    EXPECT_EQ(b1->m_template, QByteArray(10, 'a') + "tail");
    EXPECT_EQ(b1->Created().m_nID, 0);
}

// Child rows are sorted into the lines of the charge they reference; a row pointing to a charge
// that was not read is dropped.
TEST_F(ReadItems, ChildLinesGoToTheirParents)
{
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_TEST_COURSE (ID,RecordName) VALUES (1,'钢琴'),(2,'小提琴');"
                                    "INSERT INTO TB_TEST_CHARGE (ID,RecordName) VALUES (1,'春季'),(2,'秋季');"
                                    "INSERT INTO TB_TEST_CHARGE_COURSE (ID,ChargeID,CourseID,Lessons) VALUES "
                                    "(10,1,1,5),(11,2,2,6),(12,1,2,7),(13,99,1,1);")));
    CXArrayT<CTestCharge> items;
    ASSERT_TRUE(m_charge.QueryItems(items, CXMap(), false, false));
    ASSERT_EQ(items.GetSize(), 2);
    CTestCharge* spring = items[0]->m_nID == 1 ? items[0] : items[1];
    CTestCharge* autumn = items[0]->m_nID == 1 ? items[1] : items[0];
    // Rows 10 and 12 belong to charge 1 and row 11 to charge 2, while row 13 references charge 99,
    // which does not exist.
    ASSERT_EQ(spring->m_lines.GetSize(), 2);
    ASSERT_EQ(autumn->m_lines.GetSize(), 1);
    const CTestCourseLine* line = spring->m_lines[0];
    // In a line, m_nSubID holds the child row's own ID and m_nID holds the linked course, whose
    // title fills m_strName.
    EXPECT_EQ(line->m_nSubID, 10);
    EXPECT_EQ(line->m_nID, 1);
    EXPECT_EQ(line->m_strName, QStringLiteral("钢琴"));
    EXPECT_EQ(line->m_nLessons, 5);
    EXPECT_EQ(line->m_nParentID, 1);
    // A line points back to its parent's line array and not to the top-level array.
    EXPECT_EQ(line->m_pArray, &spring->m_lines);
    EXPECT_EQ(autumn->m_lines[0]->m_strName, QStringLiteral("小提琴"));
}

TEST_F(ReadItems, LinesAndStampsReachTheRecordsReadWhateverTheirIds)
{
    // 1-3 read as a range (the unread 2 inside it), 1 and 9000 as a bound list
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_TEST_COURSE (ID,RecordName) VALUES (1,'钢琴');"
                                    "INSERT INTO TB_TEST_CHARGE (ID,RecordName) VALUES (1,'a'),(2,'b'),(3,'c'),"
                                    "(5000,'d'),(9000,'e');"
                                    "INSERT INTO TB_TEST_CHARGE_COURSE (ChargeID,CourseID,Lessons) VALUES "
                                    "(1,1,1),(2,1,2),(2,1,2),(3,1,3),(3,1,3),(3,1,3),(9000,1,4),(8999,1,9);")));
    // Each log row's user ID equals its record ID, so every record's Created stamp can be checked
    // against its own ID.
    for (int id : {1, 2, 3, 5000, 9000})
        Log(OPER_ADD, MDU_CHARGE, id, 45000.5, MDU_TEACHER, id);
    const struct
    {
        const char* ids;
        const char* names;
    } cases[] = {
        {"1,3", "a,c"},
        {"1,9000", "a,e"},
        {"", "a,b,c,d,e"},
        {"5000", "d"},
    };
    // a record's lines: a 1, b 2, c 3, d none, e 4 (the line of 8999 belongs to no record)
    const QHash<int, int> lines{{1, 1}, {2, 2}, {3, 3}, {5000, 0}, {9000, 1}};
    // Each case reads either a subset by ID or, when the IDs are empty, everything; lines and
    // stamps must still reach exactly the records read.
    for (const auto& c : cases) {
        CXMap query;
        // An empty ID string leaves QKEY_IDS unset instead of setting it to an empty list.
        if (*c.ids)
            query.SetText(QKEY_IDS, QString::fromLatin1(c.ids));
        CXArrayT<CTestCharge> items;
        ASSERT_TRUE(m_charge.QueryItems(items, query, false, false)) << c.ids;
        QStringList names;
        for (int i = 0; i < items.GetSize(); ++i) {
            const CTestCharge* item = items[i];
            names.append(item->m_strName);
            // Records with no lines have no entry in the hash, and value returns 0 for them, which
            // matches 5000.
            EXPECT_EQ(item->m_lines.GetSize(), lines.value(item->m_nID)) << c.ids << " " << item->m_nID;
            for (const CXItem* line : item->m_lines)
                EXPECT_EQ(line->m_nParentID, item->m_nID);
            EXPECT_EQ(item->Created().m_nID, item->m_nID) << c.ids;
        }
        names.sort();
        EXPECT_EQ(names.join(u','), QString::fromLatin1(c.names));
    }
    EXPECT_TRUE(m_errors.reports.empty());
}

// For the view class, a brief read leaves its child list empty, while a full read fills it with
// both rows.
TEST_F(ReadItems, BriefReadsSkipTablelessChildLists)
{
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_TEST_CHARGE (ID,RecordName) VALUES (1,'春季');"
                                    "INSERT INTO TB_TEST_CHARGE_COURSE (ChargeID,Lessons) VALUES (1,4),(1,6)")));
    CModuleT<CTestChargeView> view;
    CXDBSession session;
    session.Connect();
    CXArrayT<CTestChargeView> full;
    // This module accepts an empty conditions list and reads every row.
    ASSERT_TRUE(view.ReadItems(session, full, {}, false, false));
    ASSERT_EQ(full.GetSize(), 1);
    EXPECT_EQ(full[0]->m_counts.GetSize(), 2);
    CXArrayT<CTestChargeView> brief;
    ASSERT_TRUE(view.ReadItems(session, brief, {}, true, false));
    EXPECT_EQ(brief[0]->m_counts.GetSize(), 0);
}

// Each stamp takes the user of the latest operation of its kind for the record; between equal
// times, the row stored first wins.
TEST_F(ReadItems, StampsTakeTheUserOfTheLatestOperation)
{
    ASSERT_TRUE(
        Exec(QStringLiteral("INSERT INTO TB_TEACHER (ID,RealName) VALUES (7,'王老师'),(8,'赵老师'),(9,'钱老师');"
                            "INSERT INTO TB_TEST_COURSE (ID,RecordName) VALUES (1,'钢琴'),(2,'小提琴');")));
    Log(OPER_ADD, MDU_COURSE, 1, 45000.1, MDU_TEACHER, 7);
    Log(OPER_MDF, MDU_COURSE, 1, 45003.5, MDU_TEACHER, 9); // the latest, stored before an older one
    Log(OPER_MDF, MDU_COURSE, 1, 45003.5, MDU_TEACHER, 8); // as late, logged after it: not the stamp's
    Log(OPER_MDF, MDU_COURSE, 1, 45002.0, MDU_TEACHER, 8);
    Log(OPER_MDF, MDU_COURSE, 1, 45001.0, MDU_TEACHER, 7);
    Log(OPER_PRT, MDU_COURSE, 2, 45004.0, MDU_TEACHER, 0);  // the built-in administrator
    Log(OPER_ADD, MDU_COURSE, 99, 45005.0, MDU_TEACHER, 8); // no such record
    Log(OPER_ADD, MDU_CHARGE, 2, 45006.0, MDU_TEACHER, 8);  // another module
    CXArrayT<CTestCourse> items;
    ASSERT_TRUE(m_course.QueryItems(items, CXMap(), false, false));
    CTestCourse* first = items[0]->m_nID == 1 ? items[0] : items[1];
    CTestCourse* second = items[0]->m_nID == 1 ? items[1] : items[0];
    // The creation stamp comes from the only OPER_ADD row for course 1, user 7, and also carries
    // that teacher's name.
    EXPECT_EQ(first->Created().m_nID, 7);
    EXPECT_EQ(first->Created().m_strName, QStringLiteral("王老师"));
    // Of the two changes at 45003.5, the one logged first, user 9, is taken, and the older changes
    // are ignored.
    EXPECT_EQ(first->Modified().m_nID, 9);
    EXPECT_EQ(first->Modified().m_nMduID, MDU_TEACHER);
    EXPECT_DOUBLE_EQ(first->Modified().m_dtDate.Day(), 45003.5);
    EXPECT_EQ(first->Modified().m_strName, QStringLiteral("钱老师"));
    // Course 2 has no add row, so its creation stamp stays empty; only its print stamp is filled.
    EXPECT_EQ(second->Created().m_nID, 0);
    EXPECT_DOUBLE_EQ(second->Printed().m_dtDate.Day(), 45004.0);
    // User 0 has no teacher row, so the print stamp has a time but no name.
    EXPECT_TRUE(second->Printed().m_strName.isEmpty());
    EXPECT_TRUE(m_errors.reports.empty());
}

// Each receipt gets its student's title when the student exists; ID 0 and the missing ID 42 both
// leave the name empty.
TEST_F(ReadItems, LinkTitlesOnePerTargetMissingRowsEmptyIdZeroUntouched)
{
    ASSERT_TRUE(Exec(QStringLiteral(
        "INSERT INTO TB_STUDENT (ID,RealName) VALUES (3,'小红');"
        "INSERT INTO TB_TEST_RECEIPT (ID,KeyName,StudentID) VALUES (1,'R1',3),(2,'R2',0),(3,'R3',42),(4,'R4',3);")));
    CXArrayT<CTestReceipt> items;
    // Titles of linked records are filled even in a brief read.
    ASSERT_TRUE(m_receipt.QueryItems(items, CXMap(), true, false));
    ASSERT_EQ(items.GetSize(), 4);
    for (const CTestReceipt* r : std::vector<CTestReceipt*>{items[0], items[1], items[2], items[3]}) {
        // Receipts 1 and 4 share student 3, and both must receive the title.
        const QString expected = r->m_student.m_nID == 3 ? QStringLiteral("小红") : QString();
        EXPECT_EQ(r->m_student.m_strName, expected) << r->m_nID;
    }
}

// Sort marks on field-table columns order both the top-level list and each child list: 2 sorts
// Times in descending order and 1 sorts Lessons in ascending order, as the expected results show.
TEST_F(ReadItems, ListsAndChildListsAreSortedByTheirMarks)
{
    // sort marks of the tables for this test only
    CHead* times = CTestCharge::StaticHeads()->FindByColumn(QStringLiteral("Times"));
    CHead* lessons = CTestCourseLine::StaticHeads()->FindByColumn(QStringLiteral("Lessons"));
    times->m_nSort = 2;
    lessons->m_nSort = 1;
    ASSERT_TRUE(Exec(QStringLiteral(
        "INSERT INTO TB_TEST_CHARGE (ID,RecordName,Times) VALUES (1,'a',5),(2,'b',9),(3,'c',7);"
        "INSERT INTO TB_TEST_CHARGE_COURSE (ChargeID,CourseID,Lessons) VALUES (2,1,8),(2,1,3),(2,1,5);")));
    CXArrayT<CTestCharge> items;
    // The result is kept so the marks can be reset before ASSERT_TRUE might end the test.
    const bool read = m_charge.QueryItems(items, CXMap(), false, false);
    times->m_nSort = 0;
    lessons->m_nSort = 0;
    ASSERT_TRUE(read);
    ASSERT_EQ(items.GetSize(), 3);
    // Times are 9, 7 and 5, so in descending order b comes before c, which comes before a.
    EXPECT_EQ(QStringList({items[0]->m_strName, items[1]->m_strName, items[2]->m_strName}),
              (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
    const CXArray& lines = items[0]->m_lines;
    ASSERT_EQ(lines.GetSize(), 3);
    // Charge b is first, and its lines are sorted by Lessons from 3 up to 8.
    EXPECT_EQ(static_cast<const CTestCourseLine*>(lines[0])->m_nLessons, 3);
    EXPECT_EQ(static_cast<const CTestCourseLine*>(lines[2])->m_nLessons, 8);
}

// Reads 100000 records with stamps and titles, prints the time taken, repeats the read with a
// sort, and then checks that a further row makes the read fail.
TEST_F(ReadItems, ReadsAHundredThousandRowsAndRefusesOneMore)
{
    // Generates 100000 courses with price i*1.5 and one operation-log row for each record.
    ASSERT_TRUE(Exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<100000) "
        "INSERT INTO TB_TEST_COURSE (ID,RecordName,Price,TeacherNote) SELECT i,'课程'||i,i*1.5,'说明' FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<100000) "
        "INSERT INTO TB_OPERLOG (TypeID,MduID,ItemID,OperTime,UserMduID,UserID) SELECT 4,328,i,45000+i/1000.0,322,0 "
        "FROM n;")));
    CXArrayT<CTestCourse> items;
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(m_course.QueryItems(items, CXMap(), false, false));
    const qint64 ms = timer.elapsed();
    // The time is only printed, not asserted, so slow machines do not fail the test.
    std::printf("[ figure ] read 100000 records with stamps and titles: %lld ms\n", static_cast<long long>(ms));
    ASSERT_EQ(items.GetSize(), 100000);
    int stamped = 0;
    for (const CXItem* c : items)
        stamped += c->Created().m_dtDate.Day() > 0 ? 1 : 0;
    // Every record must carry a creation date taken from its log row.
    EXPECT_EQ(stamped, 100000);
    EXPECT_TRUE(m_errors.reports.empty());

    // the same read sorted by a field the table marks (descending price)
    CHead* price = CTestCourse::StaticHeads()->FindByColumn(QStringLiteral("Price"));
    // Price grows with ID, so a descending sort puts ID 100000 first and ID 1 last.
    price->m_nSort = 2;
    items.RemoveAll();
    timer.restart();
    const bool sorted = m_course.QueryItems(items, CXMap(), false, false);
    std::printf("[ figure ] read and sort 100000 records: %lld ms\n", static_cast<long long>(timer.elapsed()));
    price->m_nSort = 0;
    ASSERT_TRUE(sorted);
    ASSERT_EQ(items.GetSize(), 100000);
    EXPECT_EQ(items[0]->m_nID, 100000);
    EXPECT_EQ(items[99999]->m_nID, 1);

    // This makes 100001 rows, one over the limit, so the read fails, leaves items empty and raises
    // one report.
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_TEST_COURSE (RecordName) VALUES ('one more')")));
    items.RemoveAll();
    EXPECT_FALSE(m_course.QueryItems(items, CXMap(), false, false));
    EXPECT_TRUE(items.IsEmpty());
    ASSERT_EQ(m_errors.reports.size(), 1u);
    EXPECT_EQ(m_errors.reports[0].message, QStringLiteral("查询到的课程数量过多（> 100000）！"));
}

} // namespace
