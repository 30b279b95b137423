// The receipt figures read for a few rows against the statements that summed them over the
// whole school first: on the fixture school with a generated school added (several years of
// receipts, alterations and refunds, packages of two courses or of one course twice, fixed
// dates, timetable lines that ended, consuming lines of other receipts, a line of a deleted
// class record), every statement gives the same rows, whole and for each receipt, student,
// class record and timetable, and a read of one receipt or one record's lines finds the
// receipts it needs through their indexes instead of scanning them all.
#include "CDBEduRcdStudent.h"
#include "CDBEduSch.h"
#include "CDBEduSchStudent.h"
#include "CDBEduSchTeacher.h"
#include "CHead.h"
#include "CodePages.h"
#include "PeopleTestSupport.h"
#include "Resources.h"
#include "SqlPrepare.h"

#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>

namespace {

// The receipt view and the two line statements as they were before their figures were
// narrowed to the rows read: every aggregate built over the whole school, then joined. (Their
// lessons left and lapsed follow today's rule: lessons taken beyond a zeroed receipt's are owed.)
const char* const kOldReceiptView =
    R"SQL(-- The enrolment receipts with every figure computed: the one place of receipt arithmetic,
-- repeated in memory by the receipt's validation (the two must agree). Other texts name it
-- as [V_RECEIPT].
-- Each derived table is grouped per receipt before it is joined, so no figure is multiplied
-- by another table's rows; a receipt without alterations, timetables or consuming lines
-- reads 0 for those figures, never NULL.
-- Dates are whole day numbers; DATE() is the program's today. The discount is computed in
-- reals: a whole-number division would drop the fraction of every discounted amount.
SELECT V4.*,
    CASE WHEN V4.AltRtr <> 0 THEN 6
         WHEN V4.Remained = 0 THEN 5
         WHEN V4.Remained < 0 THEN 4
         WHEN V4.SchCur > 0 THEN 3
         WHEN V4.ValidEnd < DATE() THEN 2
         ELSE 1 END AS ItemStatus
FROM (
SELECT V3.*,
    CASE WHEN V3.ZeroLesson = 0 OR V3.LessonEnd < V3.CountIn THEN V3.LessonEnd - V3.CountIn ELSE 0 END AS Remained,
    CASE WHEN V3.ZeroLesson <> 0 AND V3.LessonEnd > V3.CountIn THEN V3.LessonEnd - V3.CountIn ELSE 0 END AS LsnInvalid
FROM (
SELECT V2.*,
    CASE WHEN V2.AltRtr <> 0 OR ((V2.FixedDate <> 0 OR V2.ClassType <> 0) AND V2.ValidEnd < DATE()) THEN 1
         ELSE 0 END AS ZeroLesson,
    V2.rcdCountIn AS CountIn
FROM (
SELECT V1.*,
    V1.Lesson + V1.AltLesson AS LessonEnd,
    V1.Pay + V1.AltPrice AS PayEnd,
    CASE WHEN V1.AltRtr = 0 OR V1.AltRtr > V1.PayValid + V1.AltValid THEN V1.PayValid + V1.AltValid
         ELSE V1.AltRtr END AS ValidEnd
FROM (
SELECT V0.*,
    CASE WHEN V0.FixedDate <> 0 THEN V0.UsefulEnd ELSE V0.Bgn + V0.ValidDays * V0.PayNum + V0.AdjValidVal END AS PayValid
FROM (
SELECT R.ID, R.KeyName, R.RecordMemo, R.StudentID, R.PayDate, R.Payer, R.PayType, R.PayNum,
    R.AdjDcntVal, R.AdjDcntMemo, R.AdjPriceVal, R.AdjPriceMemo, R.AdjLsnVal, R.AdjLsnMemo,
    R.AdjGiftVal, R.AdjGiftMemo, R.AdjBgnVal, R.AdjBgnMemo, R.AdjValidVal, R.AdjValidMemo, R.ChargeID,
    CASE WHEN R.AdjDcntVal = 100 THEN 0 ELSE 1 END AS AdjDcnt,
    CASE WHEN R.AdjPriceVal = 0 THEN 0 ELSE 1 END AS AdjPrice,
    CASE WHEN R.AdjLsnVal = 0 THEN 0 ELSE 1 END AS AdjLsn,
    CASE WHEN R.AdjGiftVal = 0 THEN 0 ELSE 1 END AS AdjGift,
    CASE WHEN R.AdjBgnVal = 0 THEN 0 ELSE 1 END AS AdjBgn,
    CASE WHEN R.AdjValidVal = 0 THEN 0 ELSE 1 END AS AdjValid,
    IFNULL(CHG.RecordName, '') AS RecordName, IFNULL(CHG.ClassType, 0) AS ClassType,
    IFNULL(CHG.FixedDate, 0) AS FixedDate, IFNULL(CHG.UsefulBgn, 0) AS UsefulBgn,
    IFNULL(CHG.UsefulEnd, 0) AS UsefulEnd, IFNULL(CHG.ValidDays, 0) AS ValidDays,
    IFNULL(CHG.LessonNum, 0) AS LessonNum, IFNULL(CHG.UnitPrice, 0.0) AS UnitPrice,
    IFNULL(CHG.LessonNum * CHG.UnitPrice, 0.0) AS ChgPrice,
    R.PayNum * IFNULL(CHG.LessonNum, 0) + R.AdjLsnVal AS Lesson,
    R.PayNum * IFNULL(CHG.LessonNum, 0) * IFNULL(CHG.UnitPrice, 0.0) * R.AdjDcntVal / 100.0 + R.AdjPriceVal AS Pay,
    CASE WHEN R.AdjBgnVal <> 0 THEN R.AdjBgnVal
         WHEN IFNULL(CHG.FixedDate, 0) <> 0 THEN CHG.UsefulBgn
         ELSE R.PayDate END AS Bgn,
    IFNULL(ALT.rcpAltPrice, 0.0) AS AltPrice, IFNULL(ALT.RcpAltLesson, 0) AS AltLesson,
    IFNULL(ALT.RcpAltValid, 0) AS AltValid, IFNULL(ALT.RcpAltMax, 0) AS AltMax,
    IFNULL(ALT.RcpAltReturn, 0) AS AltRtr,
    IFNULL(RCH.NewCheckIn, 0) AS NewCheckIn, IFNULL(RCH.HasRenew, 0) AS HasRenew,
    IFNULL(RCH.SchAll, 0) AS SchAll, IFNULL(RCH.SchCur, 0) AS SchCur,
    IFNULL(RCD.rcdMin, 0) AS rcdMin, IFNULL(RCD.rcdMax, 0) AS rcdMax,
    IFNULL(RCD.rcdCountIn, 0) AS rcdCountIn
FROM TB_RECEIPT AS R
LEFT JOIN TB_CHARGE AS CHG ON CHG.ID = R.ChargeID
LEFT JOIN (
    SELECT ReceiptID, SUM(AlterPrice) AS rcpAltPrice, SUM(AlterLesson) AS RcpAltLesson,
        SUM(AlterValid) AS RcpAltValid, MAX(RecordDate) AS RcpAltMax,
        MAX(CASE WHEN AlterType <> 0 THEN RecordDate ELSE 0 END) AS RcpAltReturn
    FROM TB_RECEIPT_ALTER GROUP BY ReceiptID
) AS ALT ON ALT.ReceiptID = R.ID
-- first enrolment and renewal per student and course, and the timetable lines of the
-- student for the receipt's courses
LEFT JOIN (
    SELECT RCC.RcpID,
        CASE WHEN MIN(RCP.crsPayMin) = MIN(RCC.PayDate) THEN 1 ELSE 0 END AS NewCheckIn,
        CASE WHEN MAX(RCP.crsPayMax) > MIN(RCC.PayDate) THEN 1 ELSE 0 END AS HasRenew,
        SUM(IFNULL(SCC.SchA, 0)) AS SchAll, SUM(IFNULL(SCC.SchC, 0)) AS SchCur
    FROM (
        SELECT RR.ID AS RcpID, RR.StudentID, CC.CourseID, RR.PayDate
        FROM TB_CHARGE_COURSE AS CC INNER JOIN TB_RECEIPT AS RR ON RR.ChargeID = CC.ChargeID
    ) AS RCC
    LEFT JOIN (
        SELECT RR.StudentID, CC.CourseID, MIN(RR.PayDate) AS crsPayMin, MAX(RR.PayDate) AS crsPayMax
        FROM TB_CHARGE_COURSE AS CC INNER JOIN TB_RECEIPT AS RR ON RR.ChargeID = CC.ChargeID
        GROUP BY RR.StudentID, CC.CourseID
    ) AS RCP ON RCP.StudentID = RCC.StudentID AND RCP.CourseID = RCC.CourseID
    LEFT JOIN (
        SELECT ES.StudentID, E.CourseID, COUNT(*) AS SchA,
            SUM(CASE WHEN (E.DateEnd = 0 OR E.DateEnd >= DATE()) AND (ES.EduEnd = 0 OR ES.EduEnd >= DATE())
                     THEN 1 ELSE 0 END) AS SchC
        FROM TB_EDUSCH_STUDENT AS ES INNER JOIN TB_EDUSCH AS E ON E.ID = ES.EduSchID
        GROUP BY ES.StudentID, E.CourseID
    ) AS SCC ON SCC.StudentID = RCC.StudentID AND SCC.CourseID = RCC.CourseID
    GROUP BY RCC.RcpID
) AS RCH ON RCH.RcpID = R.ID
-- lessons consumed: on time 2, late 3 and absent 4; pending 0 and leave 1 do not count
LEFT JOIN (
    SELECT RS.ReceiptID, COUNT(*) AS rcdCountIn, MIN(RD.ClassDate) AS rcdMin, MAX(RD.ClassDate) AS rcdMax
    FROM TB_EDURCD_STUDENT AS RS INNER JOIN TB_EDURCD AS RD ON RD.ID = RS.EduRcdID
    WHERE RS.Attence > 1 AND RS.ReceiptID <> 0
    GROUP BY RS.ReceiptID
) AS RCD ON RCD.ReceiptID = R.ID
) AS V0
) AS V1
) AS V2
) AS V3
) AS V4)SQL";
const char* const kOldClassRecordStudents =
    R"SQL(-- The student lines of class records with the class course, the lesson income of a consuming
-- line (the unit price of its receipt's package) and the student's receipt figures for that
-- course. The figures come from one derived table grouped once per student and course, not
-- from a subquery per line. "/*AND StudentID=?*/" narrows the receipt figures to the one
-- student a query is about; the lines themselves are never narrowed: a class record read
-- without its other students' lines and then saved would delete their attendance.
SELECT S.ID, S.EduRcdID, S.StudentID, S.SchSubID, S.TimeSpan, S.LessonType, S.Attence, S.ReceiptID,
    S.ReceiptID AS OrgReceiptID, R.ClassDate AS OrgClassDate, S.RecordMemo, R.CourseID,
    CASE WHEN S.Attence > 1 AND S.LessonType = 0 AND S.ReceiptID <> 0 THEN IFNULL(CHG.UnitPrice, 0.0)
         ELSE 0.0 END AS fIncome,
    IFNULL(ST.rcpPayTimes, 0) AS rcpPayTimes, IFNULL(ST.rcpEndMax, 0) AS rcpEndMax,
    IFNULL(ST.rcpLessonAc, 0) AS rcpLessonAc, IFNULL(ST.rcpCountIn, 0) AS rcpCountIn,
    IFNULL(ST.rcpRemained, 0) AS rcpRemained,
    IFNULL(ST.rcpLessonAc, 0) - IFNULL(ST.rcpCountIn, 0) - IFNULL(ST.rcpRemained, 0) AS rcpInvalid
FROM TB_EDURCD_STUDENT AS S
INNER JOIN TB_EDURCD AS R ON R.ID = S.EduRcdID
LEFT JOIN TB_RECEIPT AS RCP ON RCP.ID = S.ReceiptID
LEFT JOIN TB_CHARGE AS CHG ON CHG.ID = RCP.ChargeID
LEFT JOIN (
    SELECT V_RECEIPT.StudentID, CC.CourseID, COUNT(*) AS rcpPayTimes, MAX(V_RECEIPT.ValidEnd) AS rcpEndMax,
        SUM(V_RECEIPT.LessonEnd) AS rcpLessonAc, SUM(V_RECEIPT.CountIn) AS rcpCountIn,
        SUM(V_RECEIPT.Remained) AS rcpRemained
    FROM [V_RECEIPT]
    INNER JOIN TB_CHARGE_COURSE AS CC ON CC.ChargeID = V_RECEIPT.ChargeID
    WHERE 1 = 1 /*AND StudentID=?*/
    GROUP BY V_RECEIPT.StudentID, CC.CourseID
) AS ST ON ST.StudentID = S.StudentID AND ST.CourseID = R.CourseID
WHERE S.StudentID <> 0)SQL";
const char* const kOldTimetableStudents =
    R"SQL(-- Timetable student lines with the class-record lines taken on them (attended from 2 on)
-- and the student's enrolment receipts of the timetable's course, summed. Each part is
-- grouped before the join, so one line's figures never multiply another's. The parts name
-- their student columns apart, so that "StudentID" in the optional conditions is the line's.
SELECT * FROM (
  SELECT S.ID, S.EduSchID, S.StudentID, S.EduBgn, S.EduEnd, S.TimeSpan, S.RecordMemo,
    IFNULL(RC.rcdTimes, 0) AS rcdTimes, IFNULL(RC.rcdCountIn, 0) AS rcdCountIn,
    IFNULL(RC.rcdMin, 0) AS rcdMin, IFNULL(RC.rcdMax, 0) AS rcdMax,
    IFNULL(RP.rcpPayTimes, 0) AS rcpPayTimes, IFNULL(RP.rcpEndMax, 0) AS rcpEndMax,
    IFNULL(RP.rcpLessonAc, 0) AS rcpLessonAc, IFNULL(RP.rcpCountIn, 0) AS rcpCountIn,
    IFNULL(RP.rcpRemained, 0) AS rcpRemained, IFNULL(RP.rcpInvalid, 0) AS rcpInvalid
  FROM TB_EDUSCH_STUDENT AS S
  INNER JOIN TB_EDUSCH AS E ON E.ID = S.EduSchID
  LEFT JOIN (SELECT RS.SchSubID, RS.StudentID AS RcStudentID, COUNT(*) AS rcdTimes,
               SUM(CASE WHEN RS.Attence >= 2 THEN 1 ELSE 0 END) AS rcdCountIn,
               MIN(RD.ClassDate) AS rcdMin, MAX(RD.ClassDate) AS rcdMax
             FROM TB_EDURCD_STUDENT AS RS INNER JOIN TB_EDURCD AS RD ON RD.ID = RS.EduRcdID
             WHERE RD.EduSchID <> 0 AND RS.SchSubID <> 0 /*AND StudentID=?*/
             GROUP BY RS.SchSubID, RS.StudentID) AS RC ON RC.SchSubID = S.ID AND RC.RcStudentID = S.StudentID
  LEFT JOIN (SELECT V_RECEIPT.StudentID AS RpStudentID, CC.CourseID, COUNT(*) AS rcpPayTimes, MAX(V_RECEIPT.ValidEnd) AS rcpEndMax,
               SUM(V_RECEIPT.LessonEnd) AS rcpLessonAc, SUM(V_RECEIPT.CountIn) AS rcpCountIn,
               SUM(V_RECEIPT.Remained) AS rcpRemained, SUM(V_RECEIPT.LsnInvalid) AS rcpInvalid
             FROM [V_RECEIPT] INNER JOIN TB_CHARGE_COURSE AS CC ON CC.ChargeID = V_RECEIPT.ChargeID
             WHERE 1 = 1 /*AND StudentID=?*/
             GROUP BY V_RECEIPT.StudentID, CC.CourseID) AS RP ON RP.RpStudentID = S.StudentID AND RP.CourseID = E.CourseID
  WHERE S.StudentID <> 0 /*AND StudentID=?*/
) AS EDUSCH_STUDENTS)SQL";

// The timetables, which summed the class records of every timetable.
const char* const kOldTimetables =
    R"SQL(-- Timetables with the figures of their class records: how many there are, how many were
-- held (ClassStatus 2), the first and the latest class date.
SELECT * FROM (
  SELECT E.ID, E.CourseID, E.ClassForm, E.DateBgn, E.DateEnd, E.TimeSpan, E.EduLocation, E.RecordMemo,
    IFNULL(R.rcdTimes, 0) AS rcdTimes, IFNULL(R.rcdCountIn, 0) AS rcdCountIn,
    IFNULL(R.rcdMin, 0) AS rcdMin, IFNULL(R.rcdMax, 0) AS rcdMax
  FROM TB_EDUSCH AS E
  LEFT JOIN (SELECT EduSchID, COUNT(*) AS rcdTimes, SUM(CASE WHEN ClassStatus = 2 THEN 1 ELSE 0 END) AS rcdCountIn,
               MIN(ClassDate) AS rcdMin, MAX(ClassDate) AS rcdMax
             FROM TB_EDURCD WHERE EduSchID <> 0 GROUP BY EduSchID) AS R ON R.EduSchID = E.ID
) AS EDUSCH)SQL";

// The timetable teacher lines, which summed every class record's teacher lines.
const char* const kOldTimetableTeachers =
    R"SQL(-- Timetable teacher lines with the class-record teacher lines of the same timetable and
-- teacher: how many, how many taught (Attence 2 or 3), the first and the latest date.
SELECT * FROM (
  SELECT T.ID, T.EduSchID, T.TeacherID, T.EduBgn, T.EduEnd, T.RecordMemo,
    IFNULL(RC.rcdTimes, 0) AS rcdTimes, IFNULL(RC.rcdCountIn, 0) AS rcdCountIn,
    IFNULL(RC.rcdMin, 0) AS rcdMin, IFNULL(RC.rcdMax, 0) AS rcdMax
  FROM TB_EDUSCH_TEACHER AS T
  LEFT JOIN (SELECT RD.EduSchID, RT.TeacherID, COUNT(*) AS rcdTimes,
               SUM(CASE WHEN RT.Attence = 2 OR RT.Attence = 3 THEN 1 ELSE 0 END) AS rcdCountIn,
               MIN(RD.ClassDate) AS rcdMin, MAX(RD.ClassDate) AS rcdMax
             FROM TB_EDURCD_TEACHER AS RT INNER JOIN TB_EDURCD AS RD ON RD.ID = RT.EduRcdID
             WHERE RD.EduSchID <> 0
             GROUP BY RD.EduSchID, RT.TeacherID) AS RC ON RC.EduSchID = T.EduSchID AND RC.TeacherID = T.TeacherID
) AS EDUSCH_TEACHERS)SQL";

// The student course lines' class-record branch before the lines were kept summed: every
// line of the students read joined to its class record, today's classes to come counted in.
const char* const kOldStudentClassLines =
    R"SQL(    SELECT RS.StudentID, RD.CourseID,
      SUM(RS.LessonType = 1) AS dmoTimes,
      MIN(CASE WHEN RS.LessonType = 1 THEN RD.ClassDate END) AS dmoMin,
      MAX(CASE WHEN RS.LessonType = 1 THEN RD.ClassDate END) AS dmoMax,
      COUNT(*) AS rcdTimes, MIN(RD.ClassDate) AS rcdMin, MAX(RD.ClassDate) AS rcdMax,
      SUM(RS.Attence = 1) AS rcdLeave, SUM(RS.Attence = 2) AS rcdMormal, SUM(RS.Attence = 3) AS rcdLate,
      SUM(RS.Attence = 4) AS rcdAbsent, SUM(RS.Attence IN (2, 3, 4)) AS rcdCountIn,
      SUM(RS.Attence = 0 AND RD.ClassStatus = 1) AS rcdCancel,
      SUM(RS.SchSubID = 0 OR RD.ClassDate > DATE()) AS rcdExtra,
      NULL AS SchBgn, NULL AS SchOpen, NULL AS SchEnd, NULL AS SchAll, NULL AS SchCur, NULL AS schRcd,
      NULL AS rcpPayTimes, NULL AS rcpPayMin, NULL AS rcpPayMax, NULL AS rcpPaySum, NULL AS rcpEndMax,
      NULL AS rcpAltMax, NULL AS rcpRtrMax, NULL AS rcpRtrTimes, NULL AS rcpLessonAc, NULL AS rcpCountIn,
      NULL AS rcpRemained, NULL AS rcpInvalid
    FROM TB_EDURCD_STUDENT AS RS INNER JOIN TB_EDURCD AS RD ON RD.ID = RS.EduRcdID
    WHERE 1 /*AND CONDITIONS*/
    GROUP BY RS.StudentID, RD.CourseID
)SQL";

// The class-record lines of every student summed per course from the lines themselves.
const char* const kRecountedSums =
    "SELECT RS.StudentID, RD.CourseID, SUM(RS.LessonType = 1), MIN(CASE WHEN RS.LessonType = 1 THEN RD.ClassDate "
    "END), MAX(CASE WHEN RS.LessonType = 1 THEN RD.ClassDate END), COUNT(*), MIN(RD.ClassDate), MAX(RD.ClassDate), "
    "SUM(RS.Attence = 1), SUM(RS.Attence = 2), SUM(RS.Attence = 3), SUM(RS.Attence = 4), SUM(RS.Attence = 0 AND "
    "RD.ClassStatus = 1), SUM(RS.SchSubID = 0) FROM TB_EDURCD_STUDENT AS RS INNER JOIN TB_EDURCD AS RD ON RD.ID = "
    "RS.EduRcdID GROUP BY RS.StudentID, RD.CourseID";
// The lessons each receipt gave counted from its lines joined to their class records.
const char* const kRecountedLessons =
    "SELECT RS.ReceiptID, COUNT(*), MIN(RD.ClassDate), MAX(RD.ClassDate) FROM TB_EDURCD_STUDENT AS RS INNER JOIN "
    "TB_EDURCD AS RD ON RD.ID = RS.EduRcdID WHERE RS.Attence > 1 AND RS.ReceiptID <> 0 GROUP BY RS.ReceiptID";

QString WithOldView(const QString& text)
{
    const QString view = QStringLiteral("(") + QString::fromUtf8(kOldReceiptView) + QStringLiteral("\n) AS V_RECEIPT ");
    QString out = text;
    out.replace(QStringLiteral("[V_RECEIPT]"), view);
    out.replace(QLatin1String(kReceiptViewSchoolToken), view);
    return out;
}

// The statement with the view that computes the figures receipt by receipt, whichever form
// it names.
QString PerReceipt(const QString& text)
{
    QString out = text;
    out.replace(QLatin1String(kReceiptViewSchoolToken), QStringLiteral("[V_RECEIPT]"));
    return out;
}

QString Resource(int id) { return LoadResourceText(id, RT_SQL, CP_UTF8); }

// The student course lines with their class-record branch as it was (the branch that reads
// the kept sums replaced).
QString OldStudentCourses()
{
    QString text = Resource(439);
    const qsizetype from = text.indexOf(QStringLiteral("    SELECT C.StudentID"));
    const QString last = QStringLiteral("FROM TB_EDURCD_STUDENT_SUM AS C\n    WHERE 1 /*AND CONDITIONS*/\n");
    const qsizetype to = text.indexOf(last);
    EXPECT_TRUE(from > 0 && to > from);
    return text.replace(from, to + last.size() - from, QString::fromUtf8(kOldStudentClassLines));
}

// Every row of the statement, each column as its storage class and text, sorted: the same
// value stored as an integer and as a real differ. A row version is the record's save
// counter, not a figure, and the statements kept from before it existed do not read it.
QStringList Rows(const QString& sql)
{
    CXDBSession session;
    session.Connect();
    CXAccessor cmd;
    if (!cmd.Open(session, sql)) {
        ADD_FAILURE() << "cannot run: " << sql.left(300).toStdString();
        return {};
    }
    QStringList rows;
    while (cmd.MoveNext()) {
        sqlite3_stmt* st = cmd.Statement();
        QString row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            if (qstrcmp(sqlite3_column_name(st, c), "RowVersion") == 0)
                continue;
            const int type = sqlite3_column_type(st, c);
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            row += QString::number(type) + u':' + QString::fromUtf8(text ? text : "") + u'|';
        }
        rows << row;
    }
    EXPECT_FALSE(cmd.Failed()) << sql.left(300).toStdString();
    rows.sort();
    return rows;
}

// The plan's steps that scan a whole table of receipts, their alterations, class records or
// their lines, or of package courses (the aliases the statements give those tables).
const QRegularExpression kReceiptScans(QStringLiteral("^SCAN (R|RR|RS|RD|A|S|CC|CO|RCP|TB_\\w+)( |$)"));
// Those that scan the class records or their student or teacher lines.
const QRegularExpression kClassRecordScans(QStringLiteral("^SCAN (RS|RD|RT|TB_EDURCD\\w*)( |$)"));

QStringList WholeScans(const QString& sql, const QRegularExpression& scan = kReceiptScans)
{
    CXDBSession session;
    session.Connect();
    CXAccessor cmd;
    EXPECT_TRUE(cmd.Open(session, QStringLiteral("EXPLAIN QUERY PLAN ") + sql));
    QStringList found;
    while (cmd.MoveNext()) {
        const QString step = cmd.GetText(4);
        if (scan.match(step).hasMatch())
            found << step;
    }
    return found;
}

QList<int> Ids(const QString& table)
{
    CXDBSession session;
    session.Connect();
    CXAccessor cmd;
    EXPECT_TRUE(cmd.Open(session, QStringLiteral("SELECT ID FROM %1 ORDER BY ID").arg(table)));
    QList<int> ids;
    while (cmd.MoveNext())
        ids << static_cast<int>(cmd.GetNumber(1));
    return ids;
}

class NarrowedReceiptFigures : public SchoolTest
{
protected:
    void SetUp() override
    {
        SchoolTest::SetUp();
        ASSERT_TRUE(Exec(QStringLiteral("BEGIN")));
        AddGeneratedSchool();
        ASSERT_TRUE(Exec(QStringLiteral("COMMIT")));
    }

    static int Last(const char* table)
    {
        return static_cast<int>(QueryNumber(QStringLiteral("SELECT MAX(ID) FROM %1").arg(QLatin1String(table))));
    }

    // Three years of a small school next to the fixture's, today 2026-03-18.
    void AddGeneratedSchool()
    {
        std::mt19937 rng(7);
        auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        const int today = static_cast<int>(XDateTime(2026, 3, 18).Day());
        const int start = today - 3 * 365;
        QList<int> courses, charges, students, lines;
        for (int c = 0; c < 5; ++c) {
            ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_COURSE (RecordName) VALUES ('生成课程%1')").arg(c)));
            courses << Last("TB_COURSE");
        }
        // packages: plain, two courses, one course listed twice, fixed dates (one ended, one
        // running), a class-type package
        struct Package
        {
            QList<int> courses;
            int fixed, type, bgn, end;
        };
        const QList<Package> packages = {
            {{courses[0]}, 0, 0, 0, 0},
            {{courses[1], courses[2]}, 0, 0, 0, 0},
            {{courses[2], courses[2]}, 0, 0, 0, 0},
            {{courses[3]}, 1, 0, start + 30, today - 20},
            {{courses[3]}, 1, 0, today - 100, today + 100},
            {{courses[4]}, 0, 1, 0, 0},
        };
        for (const Package& p : packages) {
            ASSERT_TRUE(Exec(
                QStringLiteral("INSERT INTO TB_CHARGE (RecordName, LessonNum, UnitPrice, ValidDays, FixedDate, "
                               "ClassType, UsefulBgn, UsefulEnd) VALUES ('生成课时包', %1, %2, %3, %4, %5, %6, %7)")
                    .arg(10 + pick(30))
                    .arg(QString::number(50 + pick(100) + 0.5))
                    .arg(90 + pick(300))
                    .arg(p.fixed)
                    .arg(p.type)
                    .arg(p.bgn)
                    .arg(p.end)));
            charges << Last("TB_CHARGE");
            for (int course : p.courses)
                ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_CHARGE_COURSE (ChargeID, CourseID) VALUES (%1, %2)")
                                     .arg(charges.last())
                                     .arg(course)));
        }
        for (int s = 0; s < 24; ++s) {
            ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_STUDENT (RealName) VALUES ('生成学员%1')").arg(s)));
            students << Last("TB_STUDENT");
        }
        QHash<int, QList<int>> receiptsOf;
        for (int student : students) {
            const int n = pick(5); // some students have none
            for (int r = 0; r < n; ++r) {
                // some pay twice on one day, some pay for the same package again later
                const int day = r > 0 && pick(4) == 0 ? start + 200 * (r - 1) : start + 200 * r + pick(150);
                ASSERT_TRUE(
                    Exec(QStringLiteral("INSERT INTO TB_RECEIPT (StudentID, ChargeID, PayDate, PayNum, AdjDcntVal, "
                                        "AdjLsnVal, AdjPriceVal, AdjBgnVal, AdjValidVal) VALUES (%1, %2, %3, %4, %5, "
                                        "%6, %7, %8, %9)")
                             .arg(student)
                             .arg(pick(8) == 0 ? 999999 : charges[pick(charges.size())]) // a deleted package
                             .arg(day)
                             .arg(1 + pick(2))
                             .arg(pick(3) == 0 ? 85 : 100)
                             .arg(pick(4) == 0 ? pick(7) - 3 : 0)
                             .arg(pick(5) == 0 ? -20 : 0)
                             .arg(pick(6) == 0 ? day + 5 : 0)
                             .arg(pick(6) == 0 ? 30 : 0)));
                const int receipt = Last("TB_RECEIPT");
                receiptsOf[student] << receipt;
                for (int a = pick(4) == 0 ? 1 + pick(2) : 0; a > 0; --a)
                    ASSERT_TRUE(
                        Exec(QStringLiteral("INSERT INTO TB_RECEIPT_ALTER (ReceiptID, RecordDate, AlterType, "
                                            "AlterPrice, AlterLesson, AlterValid) VALUES (%1, %2, %3, %4, %5, %6)")
                                 .arg(receipt)
                                 .arg(day + 10 + pick(300))
                                 .arg(pick(3) == 0 ? 1 : 0)
                                 .arg(QString::number(pick(3) == 0 ? -12.5 : 40))
                                 .arg(pick(5) - 2)
                                 .arg(pick(3) * 10)));
            }
        }
        QList<int> timetables;
        for (int t = 0; t < 8; ++t) {
            const int bgn = start + pick(700);
            const int end = pick(3) == 0 ? 0 : bgn + 100 + pick(900); // open, ended or running
            ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_EDUSCH (CourseID, DateBgn, DateEnd) VALUES (%1, %2, %3)")
                                 .arg(courses[pick(courses.size())])
                                 .arg(bgn)
                                 .arg(end)));
            timetables << Last("TB_EDUSCH");
            ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_EDUSCH_TEACHER (EduSchID, TeacherID) VALUES (%1, %2)")
                                 .arg(timetables.last())
                                 .arg(m_school.t1)));
            for (int n = 1 + pick(4); n > 0; --n) {
                ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_EDUSCH_STUDENT (EduSchID, StudentID, EduBgn, EduEnd) "
                                                "VALUES (%1, %2, %3, %4)")
                                     .arg(timetables.last())
                                     .arg(students[pick(students.size())])
                                     .arg(pick(2) ? bgn + 7 : 0)
                                     .arg(pick(3) == 0 ? today - 10 : 0)));
                lines << Last("TB_EDUSCH_STUDENT");
            }
        }
        for (int k = 0; k < 150; ++k) {
            const int timetable = pick(4) == 0 ? 0 : timetables[pick(timetables.size())];
            ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO TB_EDURCD (ClassDate, CourseID, EduSchID, ClassStatus) VALUES "
                                            "(%1, %2, %3, %4)")
                                 .arg(start + pick(3 * 365 + 30))
                                 .arg(courses[pick(courses.size())])
                                 .arg(timetable)
                                 .arg(pick(3))));
            const int record = Last("TB_EDURCD");
            ASSERT_TRUE(
                Exec(QStringLiteral("INSERT INTO TB_EDURCD_TEACHER (EduRcdID, TeacherID, Attence) VALUES (%1, %2, %3)")
                         .arg(record)
                         .arg(m_school.t1)
                         .arg(pick(5))));
            for (int n = 1 + pick(4); n > 0; --n) {
                const int student = students[pick(students.size())];
                const QList<int>& own = receiptsOf[student];
                // mostly the student's own receipt, sometimes none, now and then another's
                const int receipt = own.isEmpty() || pick(5) == 0 ? (pick(3) == 0 ? 0 : Last("TB_RECEIPT") - pick(10))
                                                                  : own[pick(own.size())];
                ASSERT_TRUE(
                    Exec(QStringLiteral("INSERT INTO TB_EDURCD_STUDENT (EduRcdID, StudentID, SchSubID, LessonType, "
                                        "Attence, ReceiptID) VALUES (%1, %2, %3, %4, %5, %6)")
                             .arg(record)
                             .arg(student)
                             .arg(pick(3) == 0 ? 0 : lines[pick(lines.size())])
                             .arg(pick(6) == 0 ? 1 : 0)
                             .arg(pick(5))
                             .arg(receipt)));
            }
        }
        // a consuming line whose class record was deleted counts for nothing
        ASSERT_TRUE(
            Exec(QStringLiteral("INSERT INTO TB_EDURCD_STUDENT (EduRcdID, StudentID, Attence, ReceiptID) VALUES "
                                "(999999, %1, 2, %2)")
                     .arg(students[0])
                     .arg(Last("TB_RECEIPT"))));
    }
};

// The statements that only splice the view: the current text with the old view against the
// current text.
struct Spliced
{
    int resource;
    const char* name;
};
const Spliced kSpliced[] = {
    {432, "courses"}, {437, "receipts"}, {438, "students"}, {439, "student courses"}, {440, "student statuses"}};

TEST_F(NarrowedReceiptFigures, WholeSchoolStatementsGiveTodaysRows)
{
    for (const Spliced& s : kSpliced) {
        const QStringList before = Rows(PrepareSql(WithOldView(Resource(s.resource))));
        EXPECT_GT(before.size(), 0) << s.name;
        // as a list reads them, and with the figures computed receipt by receipt
        EXPECT_EQ(Rows(PrepareSql(Resource(s.resource))), before) << s.name;
        EXPECT_EQ(Rows(PrepareSql(PerReceipt(Resource(s.resource)))), before) << s.name;
    }
    // the line statements read whole, as a list of every line does
    EXPECT_EQ(Rows(PrepareSql(CDBEduRcdStudent::StaticHeads()->BuildSelect(nullptr, nullptr))),
              Rows(PrepareSql(WithOldView(QString::fromUtf8(kOldClassRecordStudents)))));
    EXPECT_EQ(Rows(PrepareSql(CDBEduSchStudent::StaticHeads()->BuildSelect(nullptr, nullptr))),
              Rows(PrepareSql(WithOldView(QString::fromUtf8(kOldTimetableStudents)))));
    EXPECT_EQ(Rows(PrepareSql(CDBEduSchTeacher::StaticHeads()->BuildSelect(nullptr, nullptr))),
              Rows(PrepareSql(QString::fromUtf8(kOldTimetableTeachers))));
}

TEST_F(NarrowedReceiptFigures, EachReceiptAndStudentReadsAsBefore)
{
    const QList<int> receipts = Ids(QStringLiteral("TB_RECEIPT"));
    const QList<int> students = Ids(QStringLiteral("TB_STUDENT"));
    ASSERT_GT(receipts.size(), 40);
    const QString view = Resource(437), people = PerReceipt(Resource(438)), lines = Resource(439);
    for (int id : receipts) {
        const QString where = QStringLiteral("\n WHERE ID=%1").arg(id);
        const QStringList before = Rows(PrepareSql(WithOldView(view) + where));
        ASSERT_EQ(before.size(), 1) << "receipt " << id;
        EXPECT_EQ(Rows(PrepareSql(view + where)), before) << "receipt " << id;
    }
    for (int id : students) {
        const QString where = QStringLiteral("\n WHERE ID=%1").arg(id);
        EXPECT_EQ(Rows(PrepareSql(people + where)), Rows(PrepareSql(WithOldView(people) + where))) << "student " << id;
        const QString in = QStringLiteral("\n WHERE StudentID IN (%1)").arg(id);
        EXPECT_EQ(Rows(PrepareSql(lines + in)), Rows(PrepareSql(WithOldView(lines) + in))) << "student " << id;
    }
}

// The class-record lines kept summed per student and course, and the lessons kept counted per
// receipt: after every kind of change to the lines and their class records (as any writer
// makes them, the student merge's and the import's direct statements included), they are
// what the lines give, and the student course lines are those the lines gave, read whole and
// for each student.
TEST_F(NarrowedReceiptFigures, KeptSumsStayTheLinesSumsThroughEveryChange)
{
    const QString lines = Resource(439), old = OldStudentCourses();
    const QList<int> students = Ids(QStringLiteral("TB_STUDENT"));
    for (int id : students) {
        const QString in = QStringLiteral("\n WHERE StudentID IN (%1)").arg(id);
        EXPECT_EQ(Rows(PrepareSql(lines + in)), Rows(PrepareSql(old + in))) << "student " << id;
    }
    const int merged = students[students.size() - 1], into = students[students.size() - 2];
    const int record = Ids(QStringLiteral("TB_EDURCD")).last();
    const int course = static_cast<int>(QueryNumber(QStringLiteral("SELECT MAX(ID) FROM TB_COURSE")));
    const QString changes[] = {
        QString(), // as the school was built
        QStringLiteral("UPDATE TB_EDURCD_STUDENT SET Attence = (Attence + 1) % 5 WHERE ID % 3 = 0"),
        QStringLiteral("UPDATE TB_EDURCD_STUDENT SET LessonType = 1 - LessonType WHERE ID % 7 = 0"),
        QStringLiteral("UPDATE TB_EDURCD_STUDENT SET SchSubID = 0 WHERE ID % 5 = 0"),
        QStringLiteral("UPDATE TB_EDURCD_STUDENT SET ReceiptID = (SELECT MIN(ID) FROM TB_RECEIPT) WHERE ID % 4 = 1"),
        QStringLiteral("UPDATE TB_EDURCD_STUDENT SET EduRcdID = EduRcdID + 1 WHERE ID % 11 = 0"),
        QStringLiteral("UPDATE TB_EDURCD_STUDENT SET StudentID = %1 WHERE StudentID = %2").arg(into).arg(merged),
        QStringLiteral("UPDATE TB_EDURCD SET CourseID = %1 WHERE ID % 4 = 0").arg(course),
        QStringLiteral("UPDATE TB_EDURCD SET ClassStatus = (ClassStatus + 1) % 3 WHERE ID % 3 = 0"),
        QStringLiteral("UPDATE TB_EDURCD SET ClassDate = ClassDate + 400 WHERE ID % 6 = 0"),
        QStringLiteral("UPDATE TB_EDURCD SET ID = ID + 100000 WHERE ID = %1").arg(record),
        QStringLiteral("DELETE FROM TB_EDURCD WHERE ID % 9 = 0"),
        QStringLiteral("DELETE FROM TB_EDURCD_STUDENT WHERE ID % 8 = 0"),
        // a class record added after its lines: lines left by a deleted record find it again
        QStringLiteral("INSERT INTO TB_EDURCD (ID, ClassDate, CourseID, ClassStatus) VALUES (9, %1, %2, 1)")
            .arg(static_cast<int>(XDateTime(2026, 3, 20).Day()))
            .arg(course),
        // lines added in bulk, some with their class day written by the statement itself
        QStringLiteral("INSERT INTO TB_EDURCD_STUDENT (EduRcdID, StudentID, SchSubID, LessonType, Attence, ReceiptID, "
                       "ClassDate) SELECT EduRcdID + 1, StudentID, SchSubID, 1 - LessonType, Attence, ReceiptID, CASE "
                       "WHEN ID % 4 = 0 THEN (SELECT ClassDate FROM TB_EDURCD WHERE ID = EduRcdID + 1) END FROM "
                       "TB_EDURCD_STUDENT WHERE ID % 2 = 0"),
    };
    for (const QString& change : changes) {
        if (!change.isEmpty()) {
            ASSERT_TRUE(Exec(change)) << change.toStdString();
        }
        EXPECT_EQ(Rows(QStringLiteral("SELECT * FROM TB_EDURCD_STUDENT_SUM")), Rows(QString::fromUtf8(kRecountedSums)))
            << change.toStdString();
        EXPECT_EQ(Rows(QStringLiteral("SELECT * FROM TB_RECEIPT_CONSUMED")), Rows(QString::fromUtf8(kRecountedLessons)))
            << change.toStdString();
        EXPECT_EQ(Rows(PrepareSql(lines)), Rows(PrepareSql(old))) << change.toStdString();
    }
}

// The lines of each class record and each timetable as their records read them (by parent,
// and for the first line's student designated), against the old statements with the same
// conditions.
TEST_F(NarrowedReceiptFigures, EachRecordsLinesReadAsBefore)
{
    struct Lines
    {
        const CHeads* heads;
        const char* old;
        const char* table;
        const char* join; // how the old text takes a condition
    };
    const Lines kinds[] = {
        {CDBEduRcdStudent::StaticHeads(), kOldClassRecordStudents, "TB_EDURCD", " AND "},
        {CDBEduSchStudent::StaticHeads(), kOldTimetableStudents, "TB_EDUSCH", " WHERE "},
        {CDBEduSchTeacher::StaticHeads(), kOldTimetableTeachers, "TB_EDUSCH", " WHERE "},
    };
    for (const Lines& k : kinds) {
        const QString column = k.heads->FindByCaption(QStringLiteral("ParentID"))->m_strColumn;
        for (int id : Ids(QLatin1String(k.table))) {
            const QString ids = QString::number(id);
            const QString old =
                QString::fromUtf8(k.old) + u'\n' + QLatin1String(k.join) + column + QStringLiteral(" IN(") + ids + u')';
            const QStringList before = Rows(PrepareSql(WithOldView(old)));
            EXPECT_EQ(Rows(PrepareSql(k.heads->BuildSelect(&ids, nullptr))), before) << k.table << " " << id;
            // narrowed to one student of the record, as a student's own page reads them
            for (const QString& row : before) {
                const QString student = row.section(u'|', 2, 2).section(u':', 1);
                XSqlNameMap names;
                names[QStringLiteral("/*AND StudentID=?*/")] = QStringLiteral("AND StudentID=") + student;
                EXPECT_EQ(Rows(PrepareSql(k.heads->BuildSelect(&ids, nullptr), &names)),
                          Rows(PrepareSql(WithOldView(old), &names)))
                    << k.table << " " << id << " student " << student.toStdString();
                break;
            }
        }
    }
}

// The timetables as their module reads them: by ID, by date, by a student's or a teacher's
// lines (subqueries of their own), by the text searched for, and with no condition.
TEST_F(NarrowedReceiptFigures, TimetablesReadAsBefore)
{
    const CHeads* heads = CDBEduSch::StaticHeads();
    QList<QStringList> conditionSets = {
        {},
        {QStringLiteral("DateBgn>=%1").arg(static_cast<int>(XDateTime(2025, 1, 1).Day())),
         QStringLiteral("(DateEnd=0 OR DateEnd>=%1)").arg(static_cast<int>(XDateTime(2026, 3, 18).Day()))},
        {QStringLiteral("ID IN (SELECT DISTINCT EduSchID FROM TB_EDURCD_STUDENT LEFT JOIN TB_EDURCD ON "
                        "TB_EDURCD.ID=TB_EDURCD_STUDENT.EduRcdID WHERE StudentID IN (%1)) OR ID IN (SELECT DISTINCT "
                        "EduSchID FROM TB_EDUSCH_STUDENT WHERE StudentID IN (%1))")
             .arg(m_school.s1)},
        {QStringLiteral("ID IN (SELECT DISTINCT EduSchID FROM TB_EDUSCH_TEACHER WHERE TeacherID IN (%1))")
             .arg(m_school.t1)},
        {QStringLiteral("RecordMemo LIKE '%%' OR EduLocation LIKE '%%'")},
    };
    for (int id : Ids(QStringLiteral("TB_EDUSCH")))
        conditionSets.append({QStringLiteral("ID IN (%1)").arg(id)});
    for (const QStringList& conditions : conditionSets) {
        QString old = QString::fromUtf8(kOldTimetables);
        if (!conditions.isEmpty())
            old += QStringLiteral("\n WHERE (") + conditions.join(QStringLiteral(") AND (")) + u')';
        const QStringList before = Rows(PrepareSql(old));
        EXPECT_EQ(Rows(PrepareSql(heads->BuildSelect(nullptr, &conditions))), before)
            << conditions.join(QStringLiteral(" AND ")).toStdString();
    }
}

TEST_F(NarrowedReceiptFigures, AFewRowsFindTheirReceiptsByIndex)
{
    const int receipt = Ids(QStringLiteral("TB_RECEIPT")).last();
    const QString one = PrepareSql(Resource(437) + QStringLiteral("\n WHERE ID=%1").arg(receipt));
    EXPECT_EQ(WholeScans(one), QStringList());
    const QString record = QString::number(Ids(QStringLiteral("TB_EDURCD")).last());
    const QString lines = PrepareSql(CDBEduRcdStudent::StaticHeads()->BuildSelect(&record, nullptr));
    EXPECT_EQ(WholeScans(lines), QStringList());
    // (the statements before scanned them: the check can see a scan)
    EXPECT_NE(WholeScans(PrepareSql(WithOldView(Resource(437)) + QStringLiteral("\n WHERE ID=%1").arg(receipt))),
              QStringList());
}

// A timetable's figures and those of its lines are summed from its own class records, found
// through the index by timetable, and from each line's own class-record lines, found by
// student: no statement reads every class record or class-record line of the school.
TEST_F(NarrowedReceiptFigures, ATimetablesFiguresFindItsClassRecordsByIndex)
{
    const QString timetable = QString::number(Ids(QStringLiteral("TB_EDUSCH")).last());
    const QStringList byId = {QStringLiteral("ID IN (%1)").arg(timetable)};
    struct Read
    {
        const char* name;
        QString now, before;
    };
    const QString parent = QStringLiteral("\n WHERE EduSchID IN(") + timetable + u')';
    const Read reads[] = {
        {"timetable", CDBEduSch::StaticHeads()->BuildSelect(nullptr, &byId),
         QString::fromUtf8(kOldTimetables) + QStringLiteral("\n WHERE ID IN (") + timetable + u')'},
        {"student lines", CDBEduSchStudent::StaticHeads()->BuildSelect(&timetable, nullptr),
         WithOldView(QString::fromUtf8(kOldTimetableStudents) + parent)},
        {"teacher lines", CDBEduSchTeacher::StaticHeads()->BuildSelect(&timetable, nullptr),
         QString::fromUtf8(kOldTimetableTeachers) + parent},
    };
    for (const Read& r : reads) {
        EXPECT_EQ(WholeScans(PrepareSql(r.now), kClassRecordScans), QStringList()) << r.name;
        // (the statements before scanned them: the check can see a scan)
        EXPECT_NE(WholeScans(PrepareSql(r.before), kClassRecordScans), QStringList()) << r.name;
    }
}

} // namespace
