#include "CDBReceipt.h"
#include "CFakeAppServices.h"
#include "OpenDatabase.h"
#include "CDBTeacherPay.h"
#include "CDBCollect.h"
#include "CDBCharge.h"
#include "CDBCourse.h"
#include "CDBEduSch.h"
#include "CDBPrjOrder.h"
#include "CDBStudent.h"
#include "CDBTeacher.h"
#include "PeopleTestSupport.h"
#include "QueryKeys.h"
#include "RecordWriter.h"

#include "TestModules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

QStringList Writable(const CHeads& heads)
{
    QStringList columns;
    for (int i = 0; i < heads.GetSize(); ++i)
        if (heads.GetAt(i)->m_bWritable)
            columns << heads.GetAt(i)->m_strColumn;
    return columns;
}

// The program opening a database that says it is of the given version: today fixed, no
// services, the fixture's modules registered; the clock and the services put back when it goes.
struct UpgradeFrom
{
    struct Start
    {
        explicit Start(const QString& version)
        {
            SetStoredVersion(version);
            XClock::SetFixed(FixtureNow());
            CFakeAppServices::Installed().Clear();
        }
    } start;
    FixtureModules modules;

    explicit UpgradeFrom(const QString& version) : start(version) {}
    ~UpgradeFrom()
    {
        XClock::Reset();
        CFakeAppServices::Installed().Clear();
    }
};

// A database of the first release (no course, package or receipt tables) opens, gains them,
// takes the fixture school and reads its statistics back.
TEST(SchemaUpgrade, FirstReleaseDatabaseGainsTheCourseAndPackageTables)
{
    TempDatabase db;
    for (const char* table : {"TB_COURSE", "TB_CHARGE", "TB_CHARGE_COURSE", "TB_RECEIPT", "TB_RECEIPT_ALTER",
                              "TB_COLLECT", "TB_COLLECT_ITEM", "TB_EDUSCH", "TB_EDUSCH_STUDENT", "TB_EDURCD",
                              "TB_EDURCD_STUDENT", "TB_EDUSCH_TEACHER", "TB_EDURCD_TEACHER", "TB_TEMPL"})
        ASSERT_TRUE(Exec(QStringLiteral("DROP TABLE %1").arg(QString::fromLatin1(table))));
    // the first release's student table, before the register's own columns
    for (const char* sql : {"DROP TABLE TB_STUDENT_RESUME", "DROP INDEX IX_STUDENT_NAME",
                            "DROP INDEX IX_STUDENT_IDCARD", "DROP INDEX IX_OPERLOG_FIND"})
        ASSERT_TRUE(Exec(QString::fromLatin1(sql)));
    for (const char* column : {"FullName", "Petname", "Sex", "Nation", "Birthday", "BirthApprox", "IDCard", "Refereer",
                               "AreaAddr", "ExactAddr", "IsEnabled", "RecordMemo"})
        ASSERT_TRUE(Exec(QStringLiteral("ALTER TABLE TB_STUDENT DROP COLUMN %1").arg(QString::fromLatin1(column))));
    // the first release's teacher table, before the teachers' register
    for (const char* sql : {"DROP TABLE TB_TEACHER_RESUME", "DROP TABLE TB_TEACHER_PAY", "DROP INDEX IX_TEACHER_NAME",
                            "DROP INDEX IX_TEACHER_IDCARD"})
        ASSERT_TRUE(Exec(QString::fromLatin1(sql)));
    for (const char* column : {"Petname", "Sex", "Nation", "Birthday", "BirthApprox", "IDCard", "Political", "AreaAddr",
                               "ExactAddr", "IsEnabled", "RecordMemo"})
        ASSERT_TRUE(Exec(QStringLiteral("ALTER TABLE TB_TEACHER DROP COLUMN %1").arg(QString::fromLatin1(column))));
    const UpgradeFrom upgrade(QStringLiteral("4.6.0.0"));

    ASSERT_TRUE(OpenDatabase());
    EXPECT_EQ(QueryText(QStringLiteral("SELECT KeyValue FROM TB_PROFILE WHERE KeyName='DatabaseVersion'")),
              GetProgramVersionText());
    EXPECT_EQ(
        QueryText(QStringLiteral(
            "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'IX_CHARGE_COURSE_%' OR name LIKE 'IX_RECEIPT_%'")),
        QStringLiteral("5"));

    // the column check: exactly the stored columns are written, the statistics never
    EXPECT_EQ(Writable(*CDBCourse::StaticHeads()),
              QStringList({"RecordName", "GroupName", "IsEnabled", "RecordMemo", "RowVersion"}));
    EXPECT_EQ(Writable(*CDBCharge::StaticHeads()),
              QStringList({"RecordName", "CheckBgn", "CheckEnd", "FixedDate", "ClassType", "ValidDays", "UsefulBgn",
                           "UsefulEnd", "LessonNum", "UnitPrice", "RecordMemo", "RowVersion"}));
    EXPECT_EQ(Writable(*CDBChargeCourse::StaticHeads()), QStringList({"ChargeID", "CourseID"}));
    EXPECT_EQ(Writable(*CDBTeacherPay::StaticHeads()),
              QStringList({"TeacherID", "DateBgn", "MonthlyPay", "PerStudent", "PerUnit", "PerEduRcd", "PerMin",
                           "FullWork", "PerLate", "PerLeave", "PerCut", "RecordMemo"}));
    EXPECT_EQ(Writable(*CDBCollect::StaticHeads()),
              QStringList({"KeyName", "PayDate", "Payer", "PayType", "RecordMemo", "RowVersion"}));
    EXPECT_EQ(Writable(*CDBCollectItem::StaticHeads()),
              QStringList({"CollectID", "Content", "UnitPrice", "PayNum", "Unit"}));
    EXPECT_EQ(Writable(*CDBReceipt::StaticHeads()),
              QStringList({"KeyName",     "PayDate",     "StudentID",    "Payer",       "ChargeID",     "AdjDcntVal",
                           "AdjDcntMemo", "AdjPriceVal", "AdjPriceMemo", "AdjLsnVal",   "AdjLsnMemo",   "AdjGiftVal",
                           "AdjGiftMemo", "AdjBgnVal",   "AdjBgnMemo",   "AdjValidVal", "AdjValidMemo", "PayNum",
                           "PayType",     "RecordMemo",  "RowVersion"}));
    EXPECT_EQ(Writable(*CDBReceiptAlter::StaticHeads()),
              QStringList({"ReceiptID", "RecordDate", "AlterType", "AlterPrice", "AlterLesson", "AlterValid", "Insider",
                           "RecordMemo"}));

    XFixtureSchool school;
    ASSERT_TRUE(BuildFixtureSchool(school));
    EXPECT_EQ(ReadOne<CDBCourse>(school.piano)->m_nChgAll, 3);
}

// A database of the version before an index gains it: the indexes that find class records by
// timetable and their lines by student or teacher, in the log a user's open logins and first
// and latest operation and a record's stamps. Its reads go through them.
TEST(SchemaUpgrade, DatabasesBeforeTheIndexesGainThem)
{
    const struct
    {
        const char* version;
        QStringList indexes;
        QStringList before; // what the older version had instead
        const char* read;
        const char* plan; // how the read finds its rows
    } cases[] = {
        {"4.6.0.11",
         {"IX_EDURCD_SCHEDULE", "IX_EDURCD_STUDENT_STUDENT", "IX_EDURCD_TEACHER_TEACHER", "IX_EDUSCH_STUDENT_STUDENT"},
         {},
         "SELECT COUNT(*) FROM TB_EDURCD WHERE EduSchID=1",
         "IX_EDURCD_SCHEDULE"},
        {"4.6.0.16",
         {"IX_OPERLOG_USER"},
         {"CREATE INDEX IX_OPERLOG_USER ON TB_OPERLOG (UserMduID, UserID, TypeID)"},
         "SELECT COUNT(*) FROM TB_OPERLOG WHERE UserMduID=321 AND UserID=1 AND TypeID=0 AND SessionEnd=0",
         "IX_OPERLOG_USER (UserMduID=? AND UserID=? AND TypeID=? AND SessionEnd=?)"},
        {"4.6.0.16",
         {"IX_OPERLOG_USER_TIME"},
         {},
         "SELECT MIN(OperTime) FROM TB_OPERLOG WHERE UserMduID=321 AND UserID=1",
         "IX_OPERLOG_USER_TIME"},
        {"4.6.0.17",
         {"IX_OPERLOG_ITEM"},
         {"CREATE INDEX IX_OPERLOG_ITEM ON TB_OPERLOG (MduID, ItemID, TypeID)"},
         "SELECT TypeID,ItemID,MAX(OperTime),UserMduID,UserID FROM TB_OPERLOG WHERE MduID=321 AND ItemID=1 AND "
         "TypeID=6",
         "COVERING INDEX IX_OPERLOG_ITEM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plan);
        TempDatabase db;
        const QString named = QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name IN ('%1')")
                                  .arg(c.indexes.join(QStringLiteral("','")));
        ASSERT_EQ(QueryText(named), QString::number(c.indexes.size())); // a new database has them from the start
        for (const QString& index : c.indexes)
            ASSERT_TRUE(Exec(QStringLiteral("DROP INDEX ") + index));
        for (const QString& sql : c.before)
            ASSERT_TRUE(Exec(sql));
        const UpgradeFrom upgrade(QString::fromLatin1(c.version));

        ASSERT_TRUE(OpenDatabase());
        EXPECT_EQ(QueryText(QStringLiteral("SELECT KeyValue FROM TB_PROFILE WHERE KeyName='DatabaseVersion'")),
                  GetProgramVersionText());
        EXPECT_EQ(QueryText(named), QString::number(c.indexes.size()));
        CXDBSession session;
        session.Connect();
        CXAccessor plan;
        ASSERT_TRUE(plan.Open(session, QStringLiteral("EXPLAIN QUERY PLAN ") + QLatin1String(c.read)));
        ASSERT_TRUE(plan.MoveNext());
        EXPECT_TRUE(plan.GetText(4).contains(QLatin1String(c.plan))) << plan.GetText(4).toStdString();
    }
}

// A database of the version before the row versions gains them on its class records, students
// and teachers; its records keep their values, and a save from a copy read before another
// save of the same record is refused on the upgraded file as on a new one.
TEST(SchemaUpgrade, DatabaseBeforeTheRowVersionsGainsThem)
{
    TempDatabase db;
    const QStringList tables = {"TB_EDURCD", "TB_STUDENT", "TB_TEACHER"};
    const auto versioned = [&tables] {
        int n = 0;
        for (const QString& table : tables)
            n += QueryText(
                     QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('%1') WHERE name='RowVersion'").arg(table))
                     .toInt();
        return n;
    };
    ASSERT_EQ(versioned(), 3); // a new database has them from the start
    for (const QString& table : tables)
        ASSERT_TRUE(Exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN RowVersion").arg(table)));
    // nor had that version the indexes of the next one
    for (const char* index :
         {"IX_EDURCD_SCHEDULE", "IX_EDURCD_STUDENT_STUDENT", "IX_EDURCD_TEACHER_TEACHER", "IX_EDUSCH_STUDENT_STUDENT"})
        ASSERT_TRUE(Exec(QStringLiteral("DROP INDEX %1").arg(QString::fromLatin1(index))));
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_STUDENT (RealName) VALUES ('张三');"
                                    "INSERT INTO TB_TEACHER (RealName) VALUES ('李老师')")));
    const UpgradeFrom upgrade(QStringLiteral("4.6.0.10"));

    ASSERT_TRUE(OpenDatabase());
    EXPECT_TRUE(CFakeAppServices::Installed().messages.empty()); // no step failed
    EXPECT_EQ(QueryText(QStringLiteral("SELECT KeyValue FROM TB_PROFILE WHERE KeyName='DatabaseVersion'")),
              GetProgramVersionText());
    EXPECT_EQ(versioned(), 3);

    const auto refusesTheLaterOfTwoSaves = [](std::unique_ptr<CXItem> a, std::unique_ptr<CXItem> b) {
        ASSERT_TRUE(a && b);
        std::unique_ptr<CXItem> earlierA(a->CopyTo(nullptr)), earlierB(b->CopyTo(nullptr));
        a->m_strMemo = QStringLiteral("先保存");
        b->m_strMemo = QStringLiteral("后保存");
        EXPECT_TRUE(SaveItem(nullptr, a.get(), earlierA.get(), FixtureUser()));
        EXPECT_FALSE(SaveItem(nullptr, b.get(), earlierB.get(), FixtureUser()));
        EXPECT_TRUE(SaveRefusedAsChanged());
    };
    const int student = QueryText(QStringLiteral("SELECT MAX(ID) FROM TB_STUDENT")).toInt();
    const int teacher = QueryText(QStringLiteral("SELECT MAX(ID) FROM TB_TEACHER")).toInt();
    refusesTheLaterOfTwoSaves(ReadOne<CDBStudent>(student), ReadOne<CDBStudent>(student));
    refusesTheLaterOfTwoSaves(ReadOne<CDBTeacher>(teacher), ReadOne<CDBTeacher>(teacher));
    EXPECT_EQ(QueryText(QStringLiteral("SELECT RecordMemo || RowVersion FROM TB_STUDENT WHERE ID=%1").arg(student)),
              QStringLiteral("先保存1"));
}

// A database of the version before every record kind kept a row version gains it on its
// courses, packages, receipts of both kinds, timetables, print templates and schemes; their
// records keep their values and save, and a save from a copy read before another save of the
// same record is refused.
TEST(SchemaUpgrade, DatabaseBeforeEveryKindsRowVersionGainsIt)
{
    TempDatabase db;
    const QStringList tables = {"TB_COURSE", "TB_CHARGE", "TB_RECEIPT", "TB_COLLECT",
                                "TB_EDUSCH", "TB_TEMPL",  "TB_PROJECT"};
    const auto versioned = [&tables] {
        int n = 0;
        for (const QString& table : tables)
            n += QueryText(
                     QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('%1') WHERE name='RowVersion'").arg(table))
                     .toInt();
        return n;
    };
    ASSERT_EQ(versioned(), tables.size()); // a new database has them from the start
    for (const QString& table : tables)
        ASSERT_TRUE(Exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN RowVersion").arg(table)));
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_COURSE (RecordName) VALUES ('钢琴');"
                                    "INSERT INTO TB_CHARGE (RecordName) VALUES ('钢琴15课时');"
                                    "INSERT INTO TB_RECEIPT (KeyName) VALUES ('B250001');"
                                    "INSERT INTO TB_COLLECT (KeyName) VALUES ('T260001');"
                                    "INSERT INTO TB_EDUSCH (CourseID) VALUES (1);"
                                    "INSERT INTO TB_PROJECT (MduID, FitMduID, PrjName) VALUES (324, 332, '收款')")));
    const UpgradeFrom upgrade(QStringLiteral("4.6.0.18"));
    XTestModules schemes({MDU_PRJORDER});

    ASSERT_TRUE(OpenDatabase());
    EXPECT_TRUE(CFakeAppServices::Installed().messages.empty()); // no step failed
    EXPECT_EQ(QueryText(QStringLiteral("SELECT KeyValue FROM TB_PROFILE WHERE KeyName='DatabaseVersion'")),
              GetProgramVersionText());
    EXPECT_EQ(versioned(), tables.size());

    const auto refusesTheLaterOfTwoSaves = [](std::unique_ptr<CXItem> a, std::unique_ptr<CXItem> b) {
        ASSERT_TRUE(a && b);
        std::unique_ptr<CXItem> earlierA(a->CopyTo(nullptr)), earlierB(b->CopyTo(nullptr));
        a->m_strMemo = QStringLiteral("先保存");
        b->m_strMemo = QStringLiteral("后保存");
        EXPECT_TRUE(SaveItem(nullptr, a.get(), earlierA.get(), FixtureUser()));
        EXPECT_FALSE(SaveItem(nullptr, b.get(), earlierB.get(), FixtureUser()));
        EXPECT_TRUE(SaveRefusedAsChanged());
    };
    refusesTheLaterOfTwoSaves(ReadOne<CDBCourse>(1), ReadOne<CDBCourse>(1));
    refusesTheLaterOfTwoSaves(ReadOne<CDBCharge>(1), ReadOne<CDBCharge>(1));
    refusesTheLaterOfTwoSaves(ReadOne<CDBReceipt>(1), ReadOne<CDBReceipt>(1));
    refusesTheLaterOfTwoSaves(ReadOne<CDBCollect>(1), ReadOne<CDBCollect>(1));
    refusesTheLaterOfTwoSaves(ReadOne<CDBEduSch>(1), ReadOne<CDBEduSch>(1));
    const auto scheme = [] {
        // a scheme is read among the schemes of the module it is for
        CXArray items(nullptr, false);
        CXMap query;
        query.SetText(QKEY_IDS, QStringLiteral("1"));
        query.SetText(QKEY_MODULE, QString::number(MDU_COLLECT));
        EXPECT_TRUE(FindModule(MDU_PRJORDER)->QueryItems(items, query, false, true));
        return std::unique_ptr<CXItem>(items.IsEmpty() ? nullptr : items.GetAt(0));
    };
    refusesTheLaterOfTwoSaves(scheme(), scheme());
    for (const char* table : {"TB_COURSE", "TB_CHARGE", "TB_RECEIPT", "TB_COLLECT", "TB_EDUSCH", "TB_PROJECT"})
        EXPECT_EQ(QueryText(QStringLiteral("SELECT RecordMemo || RowVersion FROM %1 WHERE ID=1").arg(table)),
                  QStringLiteral("先保存1"))
            << table;
    schemes.Unregister();
}

// What a database gained after the student lines kept their class day: the class-record
// sums per student and course and the lessons counted per receipt, with their triggers, and
// the receipts' lines indexed by attendance and day. Undone, a database is as the version
// before made it.
const char* const kAfterDays[] = {"DROP TRIGGER TR_RECEIPT_CONSUMED_ADD",
                                  "DROP TRIGGER TR_RECEIPT_CONSUMED_GAIN",
                                  "DROP TRIGGER TR_RECEIPT_CONSUMED_CHANGE",
                                  "DROP TRIGGER TR_RECEIPT_CONSUMED_REMOVE",
                                  "DROP TABLE TB_RECEIPT_CONSUMED",
                                  "DROP TRIGGER TR_EDURCD_SUM_ADD",
                                  "DROP TRIGGER TR_EDURCD_SUM_CHANGE",
                                  "DROP TRIGGER TR_EDURCD_SUM_REMOVE",
                                  "DROP TRIGGER TR_EDURCD_SUMS_ADD",
                                  "DROP TRIGGER TR_EDURCD_SUMS_CHANGE",
                                  "DROP TRIGGER TR_EDURCD_SUMS_DELETE",
                                  "DROP TABLE TB_EDURCD_STUDENT_SUM",
                                  "DROP INDEX IX_EDURCD_STUDENT_RECEIPT",
                                  "CREATE INDEX IX_EDURCD_STUDENT_RECEIPT ON TB_EDURCD_STUDENT (ReceiptID)"};

// A database of the version before the class lines (the student lines, then the teacher lines)
// kept their class day gains the day on the lines it has, the index the day is looked up by (a
// student's latest lesson for the student list, a teacher's classes of a period) and the triggers
// that keep the day on lines written afterwards.
TEST(SchemaUpgrade, DatabasesBeforeTheLinesClassDaysGainThem)
{
    const struct
    {
        const char* lines;
        const char* version;
        const char* index;
        std::vector<const char*> triggers;
        const char* person;
    } cases[] = {
        {"TB_EDURCD_STUDENT",
         "4.6.0.12",
         "IX_EDURCD_STUDENT_LATEST",
         {"TR_EDURCD_STUDENT_DATE", "TR_EDURCD_STUDENT_MOVE", "TR_EDURCD_ADD", "TR_EDURCD_DATE", "TR_EDURCD_DELETE"},
         "StudentID"},
        {"TB_EDURCD_TEACHER",
         "4.6.0.13",
         "IX_EDURCD_TEACHER_DAY",
         {"TR_EDURCD_TEACHER_DATE", "TR_EDURCD_TEACHER_MOVE", "TR_EDURCD_ADD_TEACHERS", "TR_EDURCD_DATE_TEACHERS",
          "TR_EDURCD_DELETE_TEACHERS"},
         "TeacherID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        TempDatabase db;
        QStringList names{QLatin1String(c.index)};
        QStringList drops;
        for (const char* trigger : c.triggers) {
            names << QLatin1String(trigger);
            drops << QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(trigger));
        }
        const QString objects = QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('%1')")
                                    .arg(names.join(QStringLiteral("', '")));
        ASSERT_EQ(QueryText(objects), "6"); // a new database has them from the start
        drops << QStringLiteral("DROP INDEX %1").arg(QLatin1String(c.index));
        // (with what later versions added, some of it on the student lines' day)
        for (const char* sql : kAfterDays)
            drops << QLatin1String(sql);
        drops << QStringLiteral("ALTER TABLE %1 DROP COLUMN ClassDate").arg(QLatin1String(c.lines))
              << QStringLiteral("INSERT INTO TB_EDURCD (ID, ClassDate) VALUES (7, 46000.75), (8, 46010)")
              << QStringLiteral("INSERT INTO %1 (EduRcdID, %2) VALUES (7, 1), (8, 1), (9, 2)")
                     .arg(QLatin1String(c.lines), QLatin1String(c.person));
        for (const QString& sql : drops)
            ASSERT_TRUE(Exec(sql)) << sql.toStdString();
        const UpgradeFrom upgrade(QLatin1String(c.version));

        ASSERT_TRUE(OpenDatabase());
        EXPECT_TRUE(CFakeAppServices::Installed().messages.empty()); // no step failed
        EXPECT_EQ(QueryText(objects), "6");
        const QString days = QStringLiteral("SELECT group_concat(IFNULL(ClassDate, '-'), ' ') FROM (SELECT ClassDate "
                                            "FROM %1 ORDER BY ID)")
                                 .arg(QLatin1String(c.lines));
        EXPECT_EQ(QueryText(days), "46000.75 46010.0 -"); // (no class record 9)
        ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_EDURCD (ID, ClassDate) VALUES (9, 46020)")));
        ASSERT_TRUE(Exec(QStringLiteral("UPDATE TB_EDURCD SET ClassDate=46001 WHERE ID=7")));
        EXPECT_EQ(QueryText(days), "46001.0 46010.0 46020.0");
    }
}

// A database of the version before the class-record lines were kept summed gains the sums of
// the lines it has and the lessons each receipt gave (a line of a deleted class record counting
// nowhere), the triggers that keep them, and the receipts' lines index by attendance and day.
TEST(SchemaUpgrade, DatabasesBeforeTheClassRecordSumsGainThem)
{
    TempDatabase db;
    for (const char* sql : kAfterDays)
        ASSERT_TRUE(Exec(QLatin1String(sql))) << sql;
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_EDURCD (ID, ClassDate, CourseID, ClassStatus) VALUES "
                                    "(7, 46000, 1, 2), (8, 46010, 2, 1), (9, 46020, 1, 0)")));
    ASSERT_TRUE(
        Exec(QStringLiteral("INSERT INTO TB_EDURCD_STUDENT (EduRcdID, StudentID, LessonType, Attence, SchSubID, "
                            "ReceiptID) VALUES (7, 1, 0, 2, 3, 5), (8, 1, 1, 0, 0, 5), (9, 1, 0, 4, 3, 5), "
                            "(9, 2, 0, 1, 0, 6), (10, 2, 0, 2, 0, 6)")));
    const UpgradeFrom upgrade(QStringLiteral("4.6.0.14"));

    ASSERT_TRUE(OpenDatabase());
    EXPECT_TRUE(CFakeAppServices::Installed().messages.empty()); // no step failed
    EXPECT_EQ(QueryText(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='trigger' AND name LIKE "
                                       "'TR_EDURCD_SUM%'")),
              "6");
    EXPECT_EQ(QueryText(QStringLiteral("SELECT group_concat(name, ' ') FROM pragma_index_info("
                                       "'IX_EDURCD_STUDENT_RECEIPT')")),
              "ReceiptID Attence ClassDate");
    // student, course: trials, their first and last day, lines, their first and last day,
    // leave, on time, late, absent, cancelled unmarked, without a timetable line
    const QString sums = QStringLiteral(
        "SELECT group_concat(row, ' / ') FROM (SELECT "
        "StudentID || ',' || CourseID || ',' || dmoTimes || ',' || IFNULL(dmoMin, '-') || ',' || IFNULL(dmoMax, '-') "
        "|| ',' || rcdTimes || ',' || rcdMin"
        " || ',' || rcdMax || ',' || rcdLeave || ',' || rcdMormal || ',' || rcdLate || ',' || rcdAbsent || ',' || "
        "rcdCancel || ',' || rcdNoSch AS row FROM TB_EDURCD_STUDENT_SUM ORDER BY StudentID, CourseID)");
    EXPECT_EQ(QueryText(sums),
              "1,1,0,-,-,2,46000.0,46020.0,0,1,0,1,0,0 / 1,2,1,46010.0,46010.0,1,46010.0,46010.0,0,0,0,0,1,1 / "
              "2,1,0,-,-,1,46020.0,46020.0,1,0,0,0,0,1");
    // receipt, lessons given, first and last day (the line of record 10 gave none yet)
    const QString lessons =
        QStringLiteral("SELECT group_concat(ReceiptID || ',' || CountIn || ',' || FirstDay || ',' || "
                       "LastDay, ' / ') FROM TB_RECEIPT_CONSUMED");
    EXPECT_EQ(QueryText(lessons), "5,2,46000.0,46020.0");
    // and the triggers keep them: the line of record 10 counts once its record is there
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_EDURCD (ID, ClassDate, CourseID) VALUES (10, 46030, 1)")));
    EXPECT_EQ(QueryText(sums),
              "1,1,0,-,-,2,46000.0,46020.0,0,1,0,1,0,0 / 1,2,1,46010.0,46010.0,1,46010.0,46010.0,0,0,0,0,1,1 / "
              "2,1,0,-,-,2,46020.0,46030.0,1,1,0,0,0,2");
    EXPECT_EQ(QueryText(lessons), "5,2,46000.0,46020.0 / 6,1,46030.0,46030.0");
}

// The school builds quickly enough for every test to start from it.
TEST(FixtureSchool, BuildsOnAFreshDatabase)
{
    TempDatabase db;
    FixtureModules modules;
    CXDBSession session;
    session.Connect();
    ASSERT_TRUE(MarkWritableColumns(session));
    XFixtureSchool school;
    ASSERT_TRUE(BuildFixtureSchool(school));
    // how long the school takes to build is for the benchmarks, not a test: only what it holds
    EXPECT_EQ(QueryText(QStringLiteral("SELECT COUNT(*) FROM TB_CHARGE_COURSE")), QStringLiteral("6"));
    XClock::Reset();
}

} // namespace
