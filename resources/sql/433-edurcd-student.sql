-- The student lines of class records with the class course, the lesson income of a consuming
-- line (the unit price of its receipt's package) and the student's receipt figures for that
-- course. The figures come from one derived table grouped once per student and course, not
-- from a subquery per line, and only for the students of the lines read: the conditions the
-- reader appends are repeated where "/*AND CONDITIONS*/" stands, so the receipts are found
-- by student and a page of lines costs what its students have. "/*AND StudentID=?*/" narrows
-- the receipt figures to the one student a query is about; the lines themselves are never
-- narrowed: a class record read without its other students' lines and then saved would
-- delete their attendance. A read for list rows, which show no receipt figure, puts "AND 0"
-- where "/*AND RECEIPT FIGURES*/" stands: the lines are the same, their figures none.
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
    WHERE V_RECEIPT.StudentID IN (
        SELECT S.StudentID FROM TB_EDURCD_STUDENT AS S INNER JOIN TB_EDURCD AS R ON R.ID = S.EduRcdID
        WHERE S.StudentID <> 0 /*AND CONDITIONS*/) /*AND StudentID=?*/ /*AND RECEIPT FIGURES*/
    GROUP BY V_RECEIPT.StudentID, CC.CourseID
) AS ST ON ST.StudentID = S.StudentID AND ST.CourseID = R.CourseID
WHERE S.StudentID <> 0
