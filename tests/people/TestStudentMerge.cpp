// Merging a duplicate student into the kept one, in one transaction.
#include "FormatString.h"
#include "RecordWriter.h"
#include "SqlPrepare.h"
#include "StudentDb.h"
#include "StudentMerge.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Fixture with two students of the same name "张三": the kept one has only a phone and an
// approximate birthday; the other has a petname, an exact birthday, a nation, a memo, a receipt, a
// lesson, a timetable line, a resume row, a photo and two log rows. Each test merges the other
// into the kept one and checks where these end up.
class StudentMerge : public StudentDb
{
protected:
    // The base SetUp runs first, so the students and rows below go into the database it prepares;
    // m_user is the operator that every merge and save in these tests is made as.
    void SetUp() override
    {
        StudentDb::SetUp();
        m_user.m_nMduID = MDU_TEACHER;
        m_user.m_nID = 7;
        m_user.m_strName = QStringLiteral("王老师");
        // Same real name on purpose: the merge refuses a pair whose names differ.
        m_kept = AddStudent(QStringLiteral("张三"), QString(), QStringLiteral("13800138000"));
        m_other = AddStudent(QStringLiteral("张三"), QStringLiteral("小明"), QStringLiteral("13912345678"));
        // BirthApprox=1 marks the kept birthday as a guess, so the merge replaces it with the
        // other's exact one (2016-05-20).
        EXPECT_TRUE(Exec(
            FormatString(u"UPDATE TB_STUDENT SET BirthApprox=1, Birthday=%d WHERE ID=%d", Day(2016, 1, 1), m_kept)));
        EXPECT_TRUE(Exec(
            FormatString(u"UPDATE TB_STUDENT SET Birthday=%d, Nation='汉' WHERE ID=%d", Day(2016, 5, 20), m_other)));
        CXDBSession session;
        session.Connect();
        CXAccessor memo;
        // The memo goes in as a bound parameter, so its percent sign, question mark and quote
        // reach the column as they are, not through FormatString or an SQL literal.
        EXPECT_TRUE(memo.Prepare(session, QStringLiteral("UPDATE TB_STUDENT SET RecordMemo=? WHERE ID=?")) &&
                    memo.SetParamText(1, m_memo) && memo.SetParamInt(2, m_other) && memo.Execute());
        AddPackage(1, {11});
        // In the shared-class test, this receipt's remaining count is 10 − 2 − 2 = 6. That is, 10,
        // less this fifth argument, less its two consuming lines there.
        AddReceipt(m_other, 1, Day(2026, 2, 1), 10, 2, 1000, Day(2026, 12, 31));
        AddLesson(m_other, 11, Day(2026, 3, 1), 0);
        EXPECT_TRUE(Exec(FormatString(u"INSERT INTO TB_EDUSCH_STUDENT (EduSchID, StudentID) VALUES (1,%d)", m_other)));
        EXPECT_TRUE(Exec(FormatString(u"INSERT INTO TB_STUDENT_RESUME (StudentID, DateBgn, Stage) VALUES (%d,%d,6)",
                                      m_other, Day(2025, 9, 1))));
        EXPECT_TRUE(Exec(FormatString(u"INSERT INTO TB_PHOTO (MduID, PersonID) VALUES (321,%d)", m_other)));
        // TypeID 4 on this student as the item, and below a TypeID 0 row with this student as the
        // user. Both must follow the merge, one by ItemID and one by UserID.
        EXPECT_TRUE(Exec(FormatString(u"INSERT INTO TB_OPERLOG (OperTime, MduID, ItemID, TypeID) VALUES (%d,321,%d,4)",
                                      Day(2026, 1, 1), m_other)));
        EXPECT_TRUE(
            Exec(FormatString(u"INSERT INTO TB_OPERLOG (OperTime, UserMduID, UserID, TypeID) VALUES (%d,321,%d,0)",
                              Day(2026, 1, 2), m_other)));
    }
    // Counts the rows whose column equals the id. Table and column go into the SQL unquoted, so
    // only fixed names are passed.
    int Count(const char* table, const char* column, int id)
    {
        return static_cast<int>(QueryNumber(FormatString(u"SELECT COUNT(*) FROM %s WHERE %s=%d",
                                                         QString::fromUtf8(table), QString::fromUtf8(column), id)));
    }
    // Reads one TB_STUDENT column as text for the given ID; an empty result also covers a missing
    // row.
    QString Column(const char* column, int id)
    {
        return QueryText(FormatString(u"SELECT %s FROM TB_STUDENT WHERE ID=%d", QString::fromUtf8(column), id));
    }
    // Confirmation callback that agrees without looking at the students shown.
    static bool Yes(CXArray&) { return true; }

    CXItem m_user;
    int m_kept = 0;
    int m_other = 0;
    // Holds characters that FormatString or an SQL literal would treat as syntax, to prove the
    // memo is copied whole.
    const QString m_memo = QStringLiteral("欠费 50% 已付? 'x'");
};

TEST_F(StudentMerge, EverythingMovesToTheKeptStudentAndTheOtherIsGone)
{
    QStringList order;
    // Records the order of the students shown for confirmation; the test expects the kept one
    // first, then the other.
    const auto confirm = [&](CXArray& shown) {
        for (const CXItem* item : shown)
            order << QString::number(item->m_nID);
        return true;
    };
    ASSERT_TRUE(MergeDuplicateStudents(m_kept, m_other, confirm, m_user)) << GetOleDbErrorText().toStdString();
    EXPECT_EQ(order, (QStringList{QString::number(m_kept), QString::number(m_other)}));
    EXPECT_EQ(Count("TB_STUDENT", "ID", m_other), 0);
    // The kept student's empty petname, nation and memo are filled from the other.
    EXPECT_EQ(Column("Petname", m_kept), QStringLiteral("小明"));
    EXPECT_EQ(Column("Nation", m_kept), QStringLiteral("汉"));
    EXPECT_EQ(Column("RecordMemo", m_kept), m_memo);
    // The approximate birthday gives way: the flag drops to 0 and the other's exact day is taken.
    EXPECT_EQ(Column("BirthApprox", m_kept), QStringLiteral("0"));
    EXPECT_EQ(QueryNumber(FormatString(u"SELECT Birthday FROM TB_STUDENT WHERE ID=%d", m_kept)), Day(2016, 5, 20));
    // the class lines: the lesson and the two that consumed the receipt's lessons
    const struct
    {
        const char* table;
        const char* column;
        int rows;
    } moved[] = {{"TB_RECEIPT", "StudentID", 1},
                 {"TB_EDURCD_STUDENT", "StudentID", 3},
                 {"TB_EDUSCH_STUDENT", "StudentID", 1},
                 {"TB_STUDENT_RESUME", "StudentID", 1},
                 {"TB_PHOTO", "PersonID", 1}};
    // Each row type must leave the other's ID entirely and land on the kept one with the same
    // count.
    for (const auto& [table, column, rows] : moved) {
        EXPECT_EQ(Count(table, column, m_other), 0) << table;
        EXPECT_EQ(Count(table, column, m_kept), rows) << table;
    }
    // Two account rows end up on the kept student; the read below sees the same two in m_accounts.
    EXPECT_EQ(Count("TB_ACCOUNT", "PersonID", m_kept), 2);
    EXPECT_EQ(Count("TB_OPERLOG", "UserID", m_kept), 1);
    EXPECT_EQ(QueryNumber(
                  FormatString(u"SELECT COUNT(*) FROM TB_OPERLOG WHERE MduID=321 AND ItemID=%d AND TypeID=4", m_kept)),
              1);
    // The TypeID 5 row notes the removed student by name and petname; the TypeID 6 row on the kept
    // student records the merge.
    EXPECT_EQ(QueryText(QStringLiteral("SELECT OperMemo FROM TB_OPERLOG WHERE MduID=321 AND TypeID=5")),
              QStringLiteral("张三 (小明)"));
    EXPECT_EQ(
        QueryText(FormatString(u"SELECT OperMemo FROM TB_OPERLOG WHERE MduID=321 AND ItemID=%d AND TypeID=6", m_kept)),
        QStringLiteral("合并重名"));
    // the kept student reads back with the moved lines
    CXArray items(nullptr, true);
    // The array owns what Read returns, so the pointer is valid only while items lives.
    CDBStudent* kept = Read(m_kept, items);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->m_accounts.GetSize(), 2);
    // The moved receipt counts as one payment on the kept student.
    EXPECT_EQ(kept->m_nPayTimes, 1);
}

TEST_F(StudentMerge, KeptDetailsStayAndExactBirthdaysAreNotReplaced)
{
    // Here the kept student has its own petname and an exact birthday, and the other's birthday is
    // the approximate one. Neither kept value may change.
    ASSERT_TRUE(Exec(FormatString(u"UPDATE TB_STUDENT SET Petname='阿三', BirthApprox=0 WHERE ID=%d", m_kept)));
    ASSERT_TRUE(Exec(FormatString(u"UPDATE TB_STUDENT SET BirthApprox=1 WHERE ID=%d", m_other)));
    ASSERT_TRUE(MergeDuplicateStudents(m_kept, m_other, Yes, m_user));
    EXPECT_EQ(Column("Petname", m_kept), QStringLiteral("阿三"));
    EXPECT_EQ(QueryNumber(FormatString(u"SELECT Birthday FROM TB_STUDENT WHERE ID=%d", m_kept)), Day(2016, 1, 1));
}

// While the user looks at the two students, a phone saves one of them and is told it saved:
// after the merge the kept student holds what the phone saved, or what it had of its own.
TEST_F(StudentMerge, WhatAPhoneSavedWhileTheUserDecidedIsKept)
{
    // Each case sets the kept student's field, lets a phone save one student during confirmation,
    // and names the value the kept student must end with. The merge fills only empty kept fields
    // and must read both students after the user agrees. For example, ExactAddr kept as "原有的" and
    // the phone saving "手机写的" on the other: the kept value stays, since it was not empty.
    const struct
    {
        const char* column;
        QString CDBStudent::*member;
        // Case two shows the phone's new value on the kept student surviving, so the merge does
        // not write back a copy read before confirmation.
        const char* keptBefore; // empty: the merge fills it from the other
        bool phoneSavesKept;    // else the phone saves the other student
        const char* after;
    } cases[] = {
        {"RecordMemo", &CDBStudent::m_strMemo, "", true, "手机写的"},
        {"RecordMemo", &CDBStudent::m_strMemo, "原有的", true, "手机写的"},
        {"ExactAddr", &CDBStudent::m_strExactAddr, "", false, "手机写的"},
        {"ExactAddr", &CDBStudent::m_strExactAddr, "原有的", false, "原有的"},
    };
    for (const auto& c : cases) {
        const int kept = AddStudent(QStringLiteral("李四"));
        const int other = AddStudent(QStringLiteral("李四"));
        SCOPED_TRACE(std::string(c.column) + ", kept '" + c.keptBefore + "', the phone saves the " +
                     (c.phoneSavesKept ? "kept" : "other"));
        // Writes the text as a quoted literal, so an empty keptBefore stores '' rather than NULL.
        const auto set = [&](int id, const char* text) {
            ASSERT_TRUE(Exec(FormatString(u"UPDATE TB_STUDENT SET %s='%s' WHERE ID=%d", QString::fromUtf8(c.column),
                                          QString::fromUtf8(text), id)));
        };
        set(kept, c.keptBefore);
        set(other, "其他的");
        bool phoneSaved = false;
        // Runs while the merge waits for the user. The copy taken before the change is the
        // baseline SaveItem compares against, so this save is accepted as a normal edit.
        const auto confirm = [&](CXArray&) {
            CXArray items(nullptr, true);
            CDBStudent* student = Read(c.phoneSavesKept ? kept : other, items);
            if (!student)
                return false;
            std::unique_ptr<CXItem> earlier(student->CopyTo(nullptr));
            // Sets whichever field the case names, through the pointer to member.
            student->*c.member = QStringLiteral("手机写的");
            phoneSaved = SaveItem(nullptr, student, earlier.get(), m_user);
            return true;
        };
        ASSERT_TRUE(MergeDuplicateStudents(kept, other, confirm, m_user)) << GetOleDbErrorText().toStdString();
        EXPECT_TRUE(phoneSaved);
        EXPECT_EQ(Column(c.column, kept), QString::fromUtf8(c.after));
        EXPECT_EQ(Count("TB_STUDENT", "ID", other), 0);
    }
}

// When what the user agreed to merge is no longer there once the merge runs (the other was
// renamed, or either was deleted meanwhile), nothing is merged and the user is told why.
TEST_F(StudentMerge, APairThatChangedWhileTheUserDecidedIsNotMerged)
{
    const struct
    {
        const char* what;
        const char* meanwhile;
        // Selects which of the two students the meanwhile statement hits.
        int student; // 1 the kept, 2 the other
        bool gone;
    } cases[] = {
        {"the other renamed", "UPDATE TB_STUDENT SET RealName='张三丰' WHERE ID=%d", 2, false},
        {"the other deleted", "DELETE FROM TB_STUDENT WHERE ID=%d", 2, true},
        {"the kept deleted", "DELETE FROM TB_STUDENT WHERE ID=%d", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int kept = AddStudent(QStringLiteral("王五"));
        const int other = AddStudent(QStringLiteral("王五"), QStringLiteral("小五"));
        AddReceipt(other, 1, Day(2026, 2, 1), 10, 0, 1000);
        const int changed = c.student == 1 ? kept : other;
        // Changes the database between the user's agreement and the merge's own checks, so the
        // merge must check again after confirmation.
        const auto confirm = [&](CXArray&) {
            EXPECT_TRUE(Exec(FormatString(c.meanwhile, changed)));
            return true;
        };
        // Collects the error reports the merge raises, so the test can read the task name and
        // message.
        ErrorCapture capture;
        EXPECT_FALSE(MergeDuplicateStudents(kept, other, confirm, m_user));
        ASSERT_EQ(capture.reports.size(), 1u);
        EXPECT_EQ(capture.reports[0].task, QStringLiteral("合并重名学员"));
        // the user reads that the merge was not made and why, not a save's refusal
        EXPECT_EQ(capture.reports[0].message,
                  c.gone ? QStringLiteral("未合并：要合并的两名学员中已有一名不存在，可能已被删除。")
                         : QStringLiteral("未合并：要合并的两名学员已不再重名，姓名已被他人修改。"));
        // only what was deleted meanwhile is gone; nothing moved, nothing copied, nothing logged
        EXPECT_EQ(Count("TB_STUDENT", "ID", kept), c.gone && c.student == 1 ? 0 : 1);
        EXPECT_EQ(Count("TB_STUDENT", "ID", other), c.gone && c.student == 2 ? 0 : 1);
        EXPECT_EQ(Count("TB_RECEIPT", "StudentID", other), 1);
        // The other's petname "小五" was not copied, and no log row names the kept student.
        EXPECT_EQ(QueryNumber(FormatString(u"SELECT COUNT(*) FROM TB_STUDENT WHERE ID=%d AND Petname<>''", kept)), 0);
        EXPECT_EQ(QueryNumber(FormatString(u"SELECT COUNT(*) FROM TB_OPERLOG WHERE MduID=321 AND ItemID=%d", kept)), 0);
    }
}

TEST_F(StudentMerge, NothingHappensUnlessBothExistWithTheSameNameAndTheUserAgrees)
{
    const int other = AddStudent(QStringLiteral("Tom"));
    const int lower = AddStudent(QStringLiteral("tom"));
    // Names compare with their letter case, so "Tom" and "tom" are not duplicates.
    EXPECT_FALSE(MergeDuplicateStudents(other, lower, Yes, m_user)); // letter case differs
    // Covers an ID of 0, a missing ID and a student merged with itself. The last call covers a
    // user who declines.
    EXPECT_FALSE(MergeDuplicateStudents(0, m_other, Yes, m_user));
    EXPECT_FALSE(MergeDuplicateStudents(m_kept, 9999, Yes, m_user));
    EXPECT_FALSE(MergeDuplicateStudents(m_kept, m_kept, Yes, m_user));
    EXPECT_FALSE(MergeDuplicateStudents(
        m_kept, m_other, [](CXArray&) { return false; }, m_user));
    // After all five refusals, both students and the other's receipt are untouched.
    EXPECT_EQ(Count("TB_STUDENT", "ID", m_other), 1);
    EXPECT_EQ(Count("TB_STUDENT", "ID", lower), 1);
    EXPECT_EQ(Count("TB_RECEIPT", "StudentID", m_other), 1);
}

// Both sat in the same classes of the same timetable: each class keeps one line of the kept
// student, a line that consumed a receipt winning over one that did not (both stay when both
// consumed), the timetable keeps one line over both periods, and no receipt's remaining
// lessons move.
TEST_F(StudentMerge, SharedClassesKeepOneLineAndEveryReceiptKeepsItsLessons)
{
    // After SetUp the only receipt is the other's, so the highest ID is that one; the next line
    // adds the kept student's.
    const int otherReceipt = static_cast<int>(QueryNumber(QStringLiteral("SELECT MAX(ID) FROM TB_RECEIPT")));
    AddReceipt(m_kept, 1, Day(2026, 1, 10), 10, 1, 800, Day(2026, 12, 31));
    const int keptReceipt = static_cast<int>(QueryNumber(QStringLiteral("SELECT MAX(ID) FROM TB_RECEIPT")));
    const auto lastId = [](const char* table) {
        return static_cast<int>(QueryNumber(FormatString(u"SELECT MAX(ID) FROM %s", QString::fromUtf8(table))));
    };
    // the kept student in the timetable until June, the other from March on
    ASSERT_TRUE(Exec(FormatString(u"INSERT INTO TB_EDUSCH_STUDENT (EduSchID, StudentID, EduBgn, EduEnd) "
                                  u"VALUES (2,%d,%d,%d)",
                                  m_kept, Day(2026, 1, 1), Day(2026, 6, 30))));
    const int keptSch = lastId("TB_EDUSCH_STUDENT");
    ASSERT_TRUE(Exec(FormatString(u"INSERT INTO TB_EDUSCH_STUDENT (EduSchID, StudentID, EduBgn) VALUES (2,%d,%d)",
                                  m_other, Day(2026, 3, 1))));
    const int otherSch = lastId("TB_EDUSCH_STUDENT");

    // One student's line on a class; stays is whether that line must remain after the merge.
    struct Line
    {
        int student, receipt, attence;
        bool stays;
    };
    const struct
    {
        const char* what;
        Line kept, other;
    } classes[] = {
        {"only the kept consumed", {m_kept, keptReceipt, 2, true}, {m_other, 0, 1, false}},
        {"only the other consumed", {m_kept, 0, 1, false}, {m_other, otherReceipt, 2, true}},
        {"both consumed", {m_kept, keptReceipt, 2, true}, {m_other, otherReceipt, 2, true}},
        {"neither consumed", {m_kept, 0, 0, true}, {m_other, 0, 1, false}},
    };
    // Pairs each class record with the IDs of the lines expected on it after the merge, in
    // insertion order.
    std::vector<std::pair<int, QStringList>> staying;
    for (const auto& c : classes) {
        ASSERT_TRUE(Exec(
            FormatString(u"INSERT INTO TB_EDURCD (CourseID, ClassDate, EduSchID) VALUES (11,%d,2)", Day(2026, 3, 10))));
        const int record = lastId("TB_EDURCD");
        QStringList ids;
        for (const Line& line : {c.kept, c.other}) {
            ASSERT_TRUE(Exec(FormatString(u"INSERT INTO TB_EDURCD_STUDENT (EduRcdID, StudentID, SchSubID, Attence, "
                                          u"ReceiptID) VALUES (%d,%d,%d,%d,%d)",
                                          record, line.student, line.student == m_kept ? keptSch : otherSch,
                                          line.attence, line.receipt)));
            if (line.stays)
                ids << QString::number(lastId("TB_EDURCD_STUDENT"));
        }
        staying.emplace_back(record, ids);
    }
    const QString remained = PrepareSql(QStringLiteral(
        "SELECT GROUP_CONCAT(ID || ':' || Remained) FROM (SELECT ID, Remained FROM [V_RECEIPT] ORDER BY ID)"));
    const QString before = QueryText(remained);
    // Remaining lessons before the merge: other 10 − 2 − 2 = 6, kept 10 − 1 − 2 = 7. The same
    // string after the merge proves no lesson moved between receipts.
    EXPECT_EQ(before, FormatString(u"%d:6,%d:7", otherReceipt, keptReceipt)); // 10-2-2 and 10-1-2

    ASSERT_TRUE(MergeDuplicateStudents(m_kept, m_other, Yes, m_user)) << GetOleDbErrorText().toStdString();
    EXPECT_EQ(QueryText(remained), before);
    for (size_t i = 0; i < staying.size(); ++i) {
        const auto& [record, ids] = staying[i];
        // The surviving lines all belong to the kept student and the kept timetable line, in their
        // original IDs.
        EXPECT_EQ(QueryText(FormatString(u"SELECT GROUP_CONCAT(ID) FROM (SELECT ID FROM TB_EDURCD_STUDENT WHERE "
                                         u"EduRcdID=%d AND StudentID=%d AND SchSubID=%d ORDER BY ID)",
                                         record, m_kept, keptSch)),
                  ids.join(u','))
            << classes[i].what;
        // The record holds no more lines than those expected, so a dropped line is deleted, not
        // left on the other student.
        EXPECT_EQ(Count("TB_EDURCD_STUDENT", "EduRcdID", record), static_cast<int>(ids.size())) << classes[i].what;
    }
    // Only the kept timetable line remains on timetable 2. It keeps its ID and begins on January 1
    // with no end, covering both periods.
    EXPECT_EQ(QueryText(QStringLiteral("SELECT GROUP_CONCAT(ID || ':' || StudentID || ':' || CAST(EduBgn AS INTEGER) "
                                       "|| ':' || CAST(EduEnd AS INTEGER)) "
                                       "FROM TB_EDUSCH_STUDENT WHERE EduSchID=2")),
              FormatString(u"%d:%d:%d:0", keptSch, m_kept, Day(2026, 1, 1)));
    // the other's timetable of its own stays its
    EXPECT_EQ(Count("TB_EDUSCH_STUDENT", "EduSchID", 1), 1);
}

TEST_F(StudentMerge, AFailingStatementChangesNothing)
{
    // the photo step fails: everything before it is rolled back
    ASSERT_TRUE(Exec(QStringLiteral(
        "CREATE TRIGGER NO_PHOTO_MOVE BEFORE UPDATE ON TB_PHOTO BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    ErrorCapture capture;
    EXPECT_FALSE(MergeDuplicateStudents(m_kept, m_other, Yes, m_user));
    EXPECT_EQ(capture.reports.size(), 1u);
    // Every earlier step is undone: the other still exists, and nothing was copied or moved. Its
    // log row stays with it as well.
    EXPECT_EQ(Count("TB_STUDENT", "ID", m_other), 1);
    EXPECT_EQ(Column("Petname", m_kept), QString());
    EXPECT_EQ(Count("TB_RECEIPT", "StudentID", m_other), 1);
    EXPECT_EQ(Count("TB_EDURCD_STUDENT", "StudentID", m_other), 3); // a lesson, two consuming lines
    EXPECT_EQ(Count("TB_OPERLOG", "UserID", m_other), 1);
}

// The merge and its log row go together: when the row cannot be written nothing is merged.
TEST_F(StudentMerge, AMergeThatCannotBeLoggedIsNotMade)
{
    // Only the TypeID 6 row is refused, so the merge fails at its log step.
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TRIGGER NO_MDF_ROW BEFORE INSERT ON TB_OPERLOG WHEN NEW.TypeID=6 "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    ErrorCapture capture;
    EXPECT_FALSE(MergeDuplicateStudents(m_kept, m_other, Yes, m_user));
    ASSERT_EQ(capture.reports.size(), 1u);
    EXPECT_EQ(capture.reports[0].task, QStringLiteral("合并重名学员"));
    EXPECT_EQ(Count("TB_STUDENT", "ID", m_other), 1);
    EXPECT_EQ(Count("TB_RECEIPT", "StudentID", m_other), 1);
    // No row of type OPER_DEL remains either, so the failed log step undid the whole merge.
    EXPECT_EQ(Count("TB_OPERLOG", "TypeID", OPER_DEL), 0);
}

} // namespace
