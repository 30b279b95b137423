-- The enrolment receipts with every figure computed: the one place of receipt arithmetic,
-- repeated in memory by the receipt's validation (the two must agree). Other texts name it
-- as [V_RECEIPT]; 40000 gives the same rows computed for the whole school at once.
-- Each figure of a receipt is a subquery on that receipt's own rows, found through their
-- indexes (alterations by receipt, the student's receipts by student), or the row the
-- triggers keep for it (the lessons it gave, which a receipt's figures name several times
-- over and would otherwise count each time), so a statement that asks for a few receipts or
-- students reads only theirs: SQLite merges
-- this text into the statement and a condition on the receipt's or student's ID reaches
-- TB_RECEIPT directly. (Derived tables grouped over every receipt were built whole on every
-- read, however few receipts it kept.) A receipt without alterations, timetables or
-- consuming lines reads 0 for those figures, never NULL; a figure over the courses of the
-- package counts each course line of the package, as a join of them would.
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
    -- zeroed lessons lapse; lessons taken beyond those bought stay owed, never lapsed below 0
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
    -- alterations
    IFNULL((SELECT SUM(A.AlterPrice) FROM TB_RECEIPT_ALTER AS A WHERE A.ReceiptID = R.ID), 0.0) AS AltPrice,
    IFNULL((SELECT SUM(A.AlterLesson) FROM TB_RECEIPT_ALTER AS A WHERE A.ReceiptID = R.ID), 0) AS AltLesson,
    IFNULL((SELECT SUM(A.AlterValid) FROM TB_RECEIPT_ALTER AS A WHERE A.ReceiptID = R.ID), 0) AS AltValid,
    IFNULL((SELECT MAX(A.RecordDate) FROM TB_RECEIPT_ALTER AS A WHERE A.ReceiptID = R.ID), 0) AS AltMax,
    IFNULL((SELECT MAX(CASE WHEN A.AlterType <> 0 THEN A.RecordDate ELSE 0 END) FROM TB_RECEIPT_ALTER AS A
            WHERE A.ReceiptID = R.ID), 0) AS AltRtr,
    -- first enrolment and renewal: the student's receipts of any course of the package, and
    -- the student's timetable lines of those courses
    (SELECT CASE WHEN MIN(RR.PayDate) = R.PayDate THEN 1 ELSE 0 END
     FROM TB_CHARGE_COURSE AS CC INNER JOIN TB_CHARGE_COURSE AS CO ON CO.CourseID = CC.CourseID
     INNER JOIN TB_RECEIPT AS RR ON RR.ChargeID = CO.ChargeID
     WHERE CC.ChargeID = R.ChargeID AND RR.StudentID = R.StudentID) AS NewCheckIn,
    (SELECT CASE WHEN MAX(RR.PayDate) > R.PayDate THEN 1 ELSE 0 END
     FROM TB_CHARGE_COURSE AS CC INNER JOIN TB_CHARGE_COURSE AS CO ON CO.CourseID = CC.CourseID
     INNER JOIN TB_RECEIPT AS RR ON RR.ChargeID = CO.ChargeID
     WHERE CC.ChargeID = R.ChargeID AND RR.StudentID = R.StudentID) AS HasRenew,
    (SELECT COUNT(*) FROM TB_CHARGE_COURSE AS CC INNER JOIN TB_EDUSCH AS E ON E.CourseID = CC.CourseID
     INNER JOIN TB_EDUSCH_STUDENT AS ES ON ES.EduSchID = E.ID
     WHERE CC.ChargeID = R.ChargeID AND ES.StudentID = R.StudentID) AS SchAll,
    IFNULL((SELECT SUM(CASE WHEN (E.DateEnd = 0 OR E.DateEnd >= DATE()) AND (ES.EduEnd = 0 OR ES.EduEnd >= DATE())
                   THEN 1 ELSE 0 END)
     FROM TB_CHARGE_COURSE AS CC INNER JOIN TB_EDUSCH AS E ON E.CourseID = CC.CourseID
     INNER JOIN TB_EDUSCH_STUDENT AS ES ON ES.EduSchID = E.ID
     WHERE CC.ChargeID = R.ChargeID AND ES.StudentID = R.StudentID), 0) AS SchCur,
    -- lessons consumed: on time 2, late 3 and absent 4 (pending 0 and leave 1 do not count),
    -- kept counted per receipt
    IFNULL(RC.FirstDay, 0) AS rcdMin, IFNULL(RC.LastDay, 0) AS rcdMax, IFNULL(RC.CountIn, 0) AS rcdCountIn
FROM TB_RECEIPT AS R
LEFT JOIN TB_CHARGE AS CHG ON CHG.ID = R.ChargeID
LEFT JOIN TB_RECEIPT_CONSUMED AS RC ON RC.ReceiptID = R.ID
) AS V0
) AS V1
) AS V2
) AS V3
) AS V4
