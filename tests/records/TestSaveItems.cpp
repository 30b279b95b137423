/*
 * Tests the record writer's SaveItem, DeleteItem, DeleteItems and ReplaceColumnValue against the
 * RecordDb fixture's database, reading every result back with plain SQL. The tests cover the
 * number a new record gets, its stamps, its row in TB_OPERLOG, the rows of child lines and account
 * lists, and the rollback that follows when any statement or log row fails. Every save runs as the
 * fixture's m_user, whose ID 7 and name the stamps show. Reports collect in m_errors unless a test
 * installs ShowOrLogError; under that sink a worker's report is written as an OPER_RUN log row
 * once the failed transaction has ended.
 */
#include "RecordDbFixture.h"

#include "RecordWriter.h"

#include <QtCore/QElapsedTimer>

#include <thread>
#include <vector>

namespace {

class SaveItems : public RecordDb
{
protected:
    // Shorthand for the fixture's QueryText, which the tests compare with the text an SQL
    // expression builds.
    static QString Text(const QString& sql) { return QueryText(sql); }
    // Counts the log rows of one operation type; several tests compare counts before and after a
    // save to see whether it was journalled.
    static int LogRows(int type)
    {
        return Count(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=%1").arg(type));
    }
};

// A course that is made automatically: untouched, it is not stored.
class CAutoCourse : public CTestCourse
{
public:
    // Makes the record automatic. A fresh one is then not stored, and a stored one is removed on
    // save (see the last but three test).
    bool IsAuto() const override { return true; }
};

TEST_F(SaveItems, NewNumberedRecordGetsNumberIdStampAndAddRow)
{
    CTestReceipt r;
    r.m_fAmount = 120;
    ASSERT_TRUE(SaveItem(nullptr, &r, nullptr, m_user));
    // The first number in an empty receipt table ends in 0001.
    EXPECT_EQ(r.m_strName, QStringLiteral("B250001"));
    EXPECT_EQ(r.m_nID, 1);
    // The created stamp takes the saving user's ID and name, and today's date.
    EXPECT_EQ(r.Created().m_nID, 7);
    EXPECT_EQ(r.Created().m_strName, QStringLiteral("王老师"));
    EXPECT_DOUBLE_EQ(r.Created().m_dtDate.Day(), m_now.Day());
    EXPECT_EQ(Text(QStringLiteral("SELECT KeyName||'|'||Amount FROM TB_TEST_RECEIPT")),
              QStringLiteral("B250001|120.0"));
    // One log row per new record: operation type, module, the new ID, the user, and an empty memo.
    EXPECT_EQ(
        Text(QStringLiteral("SELECT TypeID||'|'||MduID||'|'||ItemID||'|'||UserID||'|'||OperMemo FROM TB_OPERLOG")),
        QStringLiteral("4|331|1|7|"));

    // A row inserted out of order: the next number comes from the highest stored number, not from
    // the row count. With B250001 and B250041 stored, the next is B250042.
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_TEST_RECEIPT (KeyName) VALUES ('B250041')")));
    CTestReceipt next;
    ASSERT_TRUE(SaveItem(nullptr, &next, nullptr, m_user));
    EXPECT_EQ(next.m_strName, QStringLiteral("B250042"));
}

// Two threads each save 15 receipts. All 30 numbers must be distinct, and the highest is B250030,
// so no number is skipped either.
TEST_F(SaveItems, WritersOnSeveralThreadsNeverShareANumber)
{
    std::vector<QString> numbers[2];
    auto work = [this](std::vector<QString>& out) {
        for (int i = 0; i < 15; ++i) {
            CTestReceipt r;
            if (SaveItem(nullptr, &r, nullptr, m_user))
                out.push_back(r.m_strName);
        }
    };
    std::thread a(work, std::ref(numbers[0])), b(work, std::ref(numbers[1]));
    a.join();
    b.join();
    QStringList all;
    for (const auto& list : numbers)
        for (const QString& n : list)
            all.append(n);
    EXPECT_EQ(all.size(), 30);
    all.removeDuplicates();
    EXPECT_EQ(all.size(), 30);
    EXPECT_EQ(Text(QStringLiteral("SELECT MAX(KeyName) FROM TB_TEST_RECEIPT")), QStringLiteral("B250030"));
}

TEST_F(SaveItems, ChangesAreDescribedOnlyForListedFields)
{
    CTestReceipt r;
    r.m_strMemo = QString(70, u'a');
    ASSERT_TRUE(SaveItem(nullptr, &r, nullptr, m_user));
    CTestReceipt earlier;
    r.CopyTo(&earlier);
    // Cleared so that the checks below show whether each save sets the stamp again.
    r.Modified().Reset();

    // Note is not a described field. The row gets the new text, yet no modify row is logged and
    // the stamp stays unset; the earlier copy is still brought up to the stored state.
    r.m_strNote = QStringLiteral("内部");
    ASSERT_TRUE(SaveItem(nullptr, &r, &earlier, m_user));
    EXPECT_EQ(Text(QStringLiteral("SELECT Note FROM TB_TEST_RECEIPT")), QStringLiteral("内部"));
    EXPECT_EQ(LogRows(OPER_MDF), 0);
    EXPECT_EQ(r.Modified().m_nID, 0);
    EXPECT_EQ(earlier.m_strNote, QStringLiteral("内部"));

    // A memo change is described. The logged text wraps the old value in del tags, and each side
    // is cut to 64 of its 70 characters.
    r.m_strMemo = QString(70, u'b');
    ASSERT_TRUE(SaveItem(nullptr, &r, &earlier, m_user));
    EXPECT_EQ(Text(QStringLiteral("SELECT OperMemo FROM TB_OPERLOG WHERE TypeID=6")),
              QStringLiteral("备注：<del>") + QString(64, u'a') + QStringLiteral("</del>") + QString(64, u'b'));
    EXPECT_EQ(r.Modified().m_nID, 7);
    EXPECT_EQ(earlier.m_strMemo, QString(70, u'b'));

    // without an earlier copy the stamp moves and nothing is described
    r.Modified().Reset();
    ASSERT_TRUE(SaveItem(nullptr, &r, nullptr, m_user));
    EXPECT_EQ(LogRows(OPER_MDF), 1);
    EXPECT_EQ(r.Modified().m_nID, 7);
}

TEST_F(SaveItems, SavingAStudentPrunesOnlyTheStudentsOwnAccounts)
{
    CTestStudent s;
    s.m_strName = QStringLiteral("小红");
    for (const char* phone : {"111", "222"}) {
        CXItem* line = s.m_accounts.CreateItem();
        line->m_strName = QString::fromLatin1(phone);
        s.m_accounts.Add(line);
    }
    ASSERT_TRUE(SaveItem(nullptr, &s, nullptr, m_user));
    ASSERT_EQ(s.m_nID, 1);
    // a teacher whose ID is the student's has accounts in the same table
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_ACCOUNT (MduID,PersonID,Content) VALUES (322,1,'999')")));
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(MduID||':'||PersonID||':'||Content) FROM TB_ACCOUNT")),
              QStringLiteral("321:1:111,321:1:222,322:1:999"));
    // Only the student itself is logged; its account rows add no log rows.
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(MduID||':'||ItemID) FROM TB_OPERLOG")), QStringLiteral("321:1"));

    // Removing the first line deletes its row ("111") on the next save, and the teacher's row
    // stays.
    s.m_accounts.RemoveAt(0);
    ASSERT_TRUE(SaveItem(nullptr, &s, nullptr, m_user));
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(MduID||':'||PersonID||':'||Content) FROM TB_ACCOUNT")),
              QStringLiteral("321:1:222,322:1:999"));

    // An empty list deletes every account row of the student but still leaves the other module's
    // row.
    s.m_accounts.RemoveAll();
    ASSERT_TRUE(SaveItem(nullptr, &s, nullptr, m_user));
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(MduID||':'||PersonID||':'||Content) FROM TB_ACCOUNT")),
              QStringLiteral("322:1:999"));
}

TEST_F(SaveItems, ChildLinesDerivedFromAnotherModuleKeepTheirOwnRow)
{
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_TEST_COURSE (ID,RecordName) VALUES (5,'钢琴')")));
    CTestCharge c;
    c.m_strName = QStringLiteral("春季");
    CTestCourseLine* line = static_cast<CTestCourseLine*>(c.m_lines.CreateItem());
    // The line's ID names an existing course row. The save keeps that ID and gives the line its
    // own row number in m_nSubID, here 1.
    line->m_nID = 5;
    line->m_nLessons = 8;
    c.m_lines.Add(line);
    ASSERT_TRUE(SaveItem(nullptr, &c, nullptr, m_user));
    EXPECT_EQ(line->m_nID, 5);
    EXPECT_EQ(line->m_nSubID, 1);
    EXPECT_EQ(Text(QStringLiteral("SELECT ID||'|'||ChargeID||'|'||CourseID||'|'||Lessons FROM TB_TEST_CHARGE_COURSE")),
              QStringLiteral("1|1|5|8"));
    // The course table still has its one row: the line is stored only in the link table.
    EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM TB_TEST_COURSE")), QStringLiteral("1"));
    EXPECT_EQ(LogRows(OPER_ADD), 1); // lines are not journalled

    // A second save updates the link row 1 in place instead of adding a row.
    line->m_nLessons = 9;
    ASSERT_TRUE(SaveItem(nullptr, &c, nullptr, m_user));
    EXPECT_EQ(Text(QStringLiteral("SELECT ID||'|'||Lessons FROM TB_TEST_CHARGE_COURSE")), QStringLiteral("1|9"));
}

TEST_F(SaveItems, OwnedTransactionRollsBackWhenALineFailsAndReportsAfterwards)
{
    // Without the line table the line insert fails. With no session passed, the save owns its
    // transaction, so the charge row and its log row are rolled back and one report names the
    // task.
    ASSERT_TRUE(Exec(QStringLiteral("DROP TABLE TB_TEST_CHARGE_COURSE")));
    CTestCharge c;
    c.m_strName = QStringLiteral("春季");
    c.m_lines.Add(c.m_lines.CreateItem());
    EXPECT_FALSE(SaveItem(nullptr, &c, nullptr, m_user));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_TEST_CHARGE")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG")), 0);
    ASSERT_EQ(m_errors.reports.size(), 1u);
    EXPECT_EQ(m_errors.reports[0].task, QStringLiteral("保存课程"));
}

TEST_F(SaveItems, AWorkerWritesItsErrorLogRowAfterTheRollback)
{
    ASSERT_TRUE(Exec(QStringLiteral("DROP TABLE TB_TEST_CHARGE_COURSE")));
    // With this sink a worker's report becomes an OPER_RUN log row. Its count of 1 shows the row
    // was written after the rollback, since the rollback would otherwise have removed it.
    const XErrorSink previous = SetErrorSink(ShowOrLogError);
    bool saved = true;
    OnWorker([&] {
        CTestCharge c;
        c.m_lines.Add(c.m_lines.CreateItem());
        saved = SaveItem(nullptr, &c, nullptr, m_user);
    });
    SetErrorSink(previous);
    EXPECT_FALSE(saved);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_TEST_CHARGE")), 0);
    EXPECT_EQ(LogRows(OPER_RUN), 1);
}

TEST_F(SaveItems, AFailedSaveLeavesTheRecordNewSoThatARetryStoresIt)
{
    // Renaming the table makes the line insert fail.
    ASSERT_TRUE(Exec(QStringLiteral("ALTER TABLE TB_TEST_CHARGE_COURSE RENAME TO X")));
    CTestCharge c;
    c.m_strName = QStringLiteral("春季");
    c.m_lines.Add(c.m_lines.CreateItem());
    EXPECT_FALSE(SaveItem(nullptr, &c, nullptr, m_user));
    // The ID goes back to 0, so the retry inserts a new record; the counts then show exactly one
    // charge row and one line row.
    EXPECT_EQ(c.m_nID, 0); // the row was rolled back
    ASSERT_TRUE(Exec(QStringLiteral("ALTER TABLE X RENAME TO TB_TEST_CHARGE_COURSE")));
    EXPECT_TRUE(SaveItem(nullptr, &c, nullptr, m_user));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_TEST_CHARGE")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_TEST_CHARGE_COURSE WHERE ChargeID=%1").arg(c.m_nID)), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_TEST_CHARGE_COURSE")), 1);
}

TEST_F(SaveItems, ASaveOrDeleteWhoseLogRowFailsStoresNothingAndIsReported)
{
    // the log table refuses rows of one operation type at statement level
    const auto refuse = [](int type) {
        // The existing trigger is dropped first, so each call swaps which operation type is
        // refused.
        return Exec(QStringLiteral("DROP TRIGGER IF EXISTS NoLog; CREATE TRIGGER NoLog BEFORE INSERT ON TB_OPERLOG "
                                   "WHEN NEW.TypeID=%1 BEGIN SELECT RAISE(ABORT,'log refused'); END")
                        .arg(type));
    };
    // Asserts exactly one report about saving a receipt with the trigger's message, then clears
    // the list for the next step.
    const auto expectOneReport = [this] {
        ASSERT_EQ(m_errors.reports.size(), 1u);
        EXPECT_EQ(m_errors.reports[0].task, QStringLiteral("保存收据"));
        EXPECT_TRUE(m_errors.reports[0].message.contains(QStringLiteral("log refused")));
        m_errors.reports.clear();
    };

    // a new record: no row, no number used, still new
    ASSERT_TRUE(refuse(OPER_ADD));
    CTestReceipt r;
    r.m_strMemo = QStringLiteral("甲");
    // The refused add row undoes everything: no stored row, no ID, no number used and no created
    // stamp.
    EXPECT_FALSE(SaveItem(nullptr, &r, nullptr, m_user));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_TEST_RECEIPT")), 0);
    EXPECT_EQ(r.m_nID, 0);
    EXPECT_TRUE(r.m_strName.isEmpty());
    EXPECT_EQ(r.Created().m_nID, 0);
    expectOneReport();

    // a described change: the row keeps its stored text and the earlier copy stays as stored
    ASSERT_TRUE(refuse(OPER_MDF));
    // Only modify rows are refused now, so this plain save succeeds and stores 甲.
    ASSERT_TRUE(SaveItem(nullptr, &r, nullptr, m_user));
    CTestReceipt earlier;
    r.CopyTo(&earlier);
    r.m_strMemo = QStringLiteral("乙");
    // The described change fails on its log row. The stored memo, the earlier copy and the unset
    // modified stamp all stay as they were.
    EXPECT_FALSE(SaveItem(nullptr, &r, &earlier, m_user));
    EXPECT_EQ(Text(QStringLiteral("SELECT RecordMemo FROM TB_TEST_RECEIPT")), QStringLiteral("甲"));
    EXPECT_EQ(earlier.m_strMemo, QStringLiteral("甲"));
    EXPECT_EQ(r.Modified().m_nID, 0);
    expectOneReport();

    // a delete keeps the row
    ASSERT_TRUE(refuse(OPER_DEL));
    // A delete whose log row is refused keeps the record's row and reports under the delete task.
    EXPECT_FALSE(DeleteItem(nullptr, &r, m_user));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_TEST_RECEIPT")), 1);
    ASSERT_EQ(m_errors.reports.size(), 1u);
    EXPECT_EQ(m_errors.reports[0].task, QStringLiteral("删除收据"));
}

TEST_F(SaveItems, AWorkersSaveWhoseLogRowFailsIsRolledBack)
{
    // on a worker the report is itself a log row, which fails too and is dropped
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TRIGGER NoLog BEFORE INSERT ON TB_OPERLOG "
                                    "BEGIN SELECT RAISE(ABORT,'log refused'); END")));
    const XErrorSink previous = SetErrorSink(ShowOrLogError);
    bool saved = true;
    OnWorker([&] {
        CTestCourse c;
        c.m_strName = QStringLiteral("钢琴");
        saved = SaveItem(nullptr, &c, nullptr, m_user);
    });
    SetErrorSink(previous);
    EXPECT_FALSE(saved);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_TEST_COURSE")), 0);
}

TEST_F(SaveItems, SavingARecordWhoseRowIsGoneIsAFailure)
{
    CTestCourse c;
    c.m_strName = QStringLiteral("A");
    ASSERT_TRUE(SaveItem(nullptr, &c, nullptr, m_user));
    // The row is removed behind the record's back; the update then finds no row to change.
    ASSERT_TRUE(Exec(QStringLiteral("DELETE FROM TB_TEST_COURSE")));
    m_errors.reports.clear();
    c.m_strName = QStringLiteral("B");
    // The save fails with the "no longer exists" message, writes no modify row, and does not
    // recreate the row.
    EXPECT_FALSE(SaveItem(nullptr, &c, nullptr, m_user));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_TEST_COURSE")), 0);
    EXPECT_EQ(LogRows(OPER_MDF), 0);
    ASSERT_EQ(m_errors.reports.size(), 1u);
    EXPECT_EQ(m_errors.reports[0].message, QString::fromUtf8("要保存的课程已不存在，可能已被删除。"));
}

TEST_F(SaveItems, ErrorsInACallersTransactionWaitForItsEnd)
{
    // on a worker the report becomes a log row on another connection: it must not wait for
    // the caller's write lock (and be lost), but come when the caller's transaction ended
    ASSERT_TRUE(Exec(QStringLiteral("DROP TABLE TB_TEST_CHARGE_COURSE")));
    const XErrorSink previous = SetErrorSink(ShowOrLogError);
    bool saved = true;
    qint64 ms = 0;
    OnWorker([&] {
        CXDBSession s;
        // The caller's own session and transaction are passed to SaveItem, so the writer must not
        // commit or roll back itself.
        s.Connect();
        ASSERT_TRUE(s.BeginTransaction());
        CTestCharge c;
        c.m_lines.Add(c.m_lines.CreateItem());
        QElapsedTimer timer;
        timer.start();
        saved = SaveItem(&s, &c, nullptr, m_user);
        // Under 5 seconds shows the report did not wait on the caller's write lock.
        ms = timer.elapsed();
        // The caller ends its transaction here. The one OPER_RUN row checked afterwards is the
        // report, written only after this point.
        s.Abort();
    });
    SetErrorSink(previous);
    EXPECT_FALSE(saved);
    EXPECT_LT(ms, 5000);
    EXPECT_EQ(LogRows(OPER_RUN), 1);
}

// Fixtures that log a user in and end with Clear() must not leave the next test a user
// pointing at their freed record.
TEST(FakeAppServices, ClearLogsTheUserOut)
{
    CFakeAppServices& app = CFakeAppServices::Installed();
    {
        CXItem someone;
        app.user = &someone;
        ASSERT_EQ(AppServices().User(), &someone);
        // Clear must reset the user while the record it points to is still alive; the check after
        // the block reads no freed memory.
        app.Clear();
    }
    EXPECT_EQ(AppServices().User(), nullptr);
}

TEST_F(SaveItems, ListDeletionsAreLoggedAsTheLoggedInUser)
{
    CTestCourse* c = new CTestCourse;
    c->m_strName = QStringLiteral("钢琴");
    ASSERT_TRUE(SaveItem(nullptr, c, nullptr, m_user));
    CXArrayT<CTestCourse> list;
    list.Add(c);
    // DeleteItems is called without a user, so the deletion is logged as the logged-in user set
    // here. It is reset at once so later tests see no user.
    CFakeAppServices::Installed().user = &m_user;
    EXPECT_TRUE(list.DeleteItems());
    CFakeAppServices::Installed().user = nullptr;
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=5 AND UserID=7")), 1);
}

TEST_F(SaveItems, AutomaticRecordsAreNotStoredAndAFailedDeleteIsAFailure)
{
    CAutoCourse fresh;
    // An untouched automatic record counts as saved but writes no row.
    EXPECT_TRUE(SaveItem(nullptr, &fresh, nullptr, m_user));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_TEST_COURSE")), 0);

    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_TEST_COURSE (ID,RecordName) VALUES (3,'自动')")));
    CAutoCourse stored;
    stored.m_nID = 3;
    stored.Created().m_nID = 7;
    // A stored automatic record has its row deleted by the save, and its created stamp is cleared.
    EXPECT_TRUE(SaveItem(nullptr, &stored, nullptr, m_user));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_TEST_COURSE")), 0);
    EXPECT_EQ(stored.Created().m_nID, 0);

    // With the table renamed, removing the stored automatic record fails. Save returns false and
    // one report is made.
    ASSERT_TRUE(Exec(QStringLiteral("ALTER TABLE TB_TEST_COURSE RENAME TO TB_COURSE_OLD")));
    EXPECT_FALSE(SaveItem(nullptr, &stored, nullptr, m_user));
    EXPECT_EQ(m_errors.reports.size(), 1u);
}

TEST_F(SaveItems, DeleteRemovesRowAndLinesAndLogsTheTitle)
{
    CTestCharge never;
    // Deleting a record that was never stored succeeds and logs nothing.
    EXPECT_TRUE(DeleteItem(nullptr, &never, m_user));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG")), 0);

    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_TEST_CHARGE (ID,RecordName) VALUES (1,'春季'),(2,'秋季');"
                                    "INSERT INTO TB_TEST_CHARGE_COURSE (ChargeID,CourseID) VALUES (1,5),(1,6),(2,5)")));
    CTestCharge c;
    c.m_nID = 1;
    c.m_strName = QStringLiteral("春季");
    // The charge row and its line rows (ChargeID 1) go; the other charge and its line stay.
    ASSERT_TRUE(DeleteItem(nullptr, &c, m_user));
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM TB_TEST_CHARGE")), QStringLiteral("2"));
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(ChargeID) FROM TB_TEST_CHARGE_COURSE")), QStringLiteral("2"));
    // The delete row logs the record's title as its memo, with ItemID 0.
    EXPECT_EQ(Text(QStringLiteral("SELECT TypeID||'|'||MduID||'|'||ItemID||'|'||OperMemo FROM TB_OPERLOG")),
              QStringLiteral("5|329|0|春季"));
}

TEST_F(SaveItems, DeleteWithoutSessionIsAllOrNothing)
{
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_TEST_CHARGE (ID,RecordName) VALUES (1,'春季');"
                                    "ALTER TABLE TB_TEST_CHARGE_COURSE RENAME TO TB_CHARGE_COURSE_OLD")));
    CTestCharge c;
    c.m_nID = 1;
    // The line delete fails on the renamed table and the charge row is kept. The report names the
    // line-delete step, not the record delete.
    EXPECT_FALSE(DeleteItem(nullptr, &c, m_user));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_TEST_CHARGE")), 1);
    ASSERT_EQ(m_errors.reports.size(), 1u);
    EXPECT_EQ(m_errors.reports[0].task, QStringLiteral("删除课时包的课程"));
}

TEST_F(SaveItems, DeleteItemsIsOneTransaction)
{
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_TEST_COURSE (ID,RecordName) VALUES (1,'钢琴');"
                                    "INSERT INTO TB_TEST_CHARGE (ID,RecordName) VALUES (1,'春季');"
                                    "DROP TABLE TB_TEST_CHARGE_COURSE")));
    CXArray items(nullptr, true);
    auto* course = new CTestCourse;
    course->m_nID = 1;
    auto* charge = new CTestCharge;
    charge->m_nID = 1;
    items.Add(course);
    items.Add(charge);
    // The charge's line delete fails, so the course deleted before it in the same call is rolled
    // back too, and no log row is kept.
    EXPECT_FALSE(items.DeleteItems(&m_user));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_TEST_COURSE")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_TEST_CHARGE")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG")), 0);

    items.RemoveAt(1);
    // Without the failing charge, the same call deletes the course and logs one delete row.
    EXPECT_TRUE(items.DeleteItems(&m_user));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_TEST_COURSE")), 0);
    EXPECT_EQ(LogRows(OPER_DEL), 1);
}

TEST_F(SaveItems, ReplaceColumnValueRenamesEveryUse)
{
    // Values holding a quote: every matching row is renamed and the other rows are left alone.
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_TEST_CHARGE (Room) VALUES ('A''1'),('A''1'),('B')")));
    EXPECT_TRUE(ReplaceColumnValue(QStringLiteral("TB_TEST_CHARGE"), QStringLiteral("Room"), QStringLiteral("A'1"),
                                   QStringLiteral("C'3")));
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(Room) FROM TB_TEST_CHARGE")), QStringLiteral("C'3,C'3,B"));
    // A missing table returns false and reports under the history-update task.
    EXPECT_FALSE(ReplaceColumnValue(QStringLiteral("TB_NONE"), QStringLiteral("Room"), QStringLiteral("x"),
                                    QStringLiteral("y")));
    ASSERT_EQ(m_errors.reports.size(), 1u);
    EXPECT_EQ(m_errors.reports[0].task, QStringLiteral("更新历史记录"));
}

} // namespace
