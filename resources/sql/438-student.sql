-- The student list: every column of TB_STUDENT with the name repeats, the predicted grade,
-- WeChat bindings, operation range, latest activity (whole day + kind/100) and its kind,
-- the receipt totals (each receipt once, whatever its package covers), and whether
-- timetable or class-record lines name the student. Each source is aggregated
-- per student before it is joined, so no join multiplies another's rows; what the log says of
-- a student, and the student's latest payment and alteration, are looked up per student through
-- their indexes, so that a long history costs nothing.
-- A page of the list is read in two steps. The rows' order comes from this text with the
-- figures only shown switched off ("/*AND FIGURES*/" made "AND 0"), the latest activity being
-- all the list sorts by; then the page's students are read with every source narrowed to them
-- where "/*AND <column> IN PAGE*/" stands, and the receipts' figures computed per receipt.
-- A page's petnames depend on the whole school's names: the names of the page's students are
-- counted over the whole school, and no other name.
SELECT * FROM (
SELECT T.*, CAST(ROUND((T.LastActive - CAST(T.LastActive AS INTEGER)) * 100) AS INTEGER) AS ActiveType
FROM (
  SELECT S.*,
    CASE WHEN R.RptCount > 0 AND S.Petname <> '' THEN S.RealName || ' (' || S.Petname || ')' ELSE S.RealName END AS ItemTitle,
    R.RptCount AS RptCount,
    MIN(21, IFNULL(G.nGrade, -3)
      + (CAST(strftime('%Y', DATE() + 2415018.5) AS INTEGER) - (CAST(strftime('%m', DATE() + 2415018.5) AS INTEGER) < 9))
      - (CAST(strftime('%Y', MAX(IFNULL(G.tGrade, S.Birthday), S.Birthday) + 2415018.5) AS INTEGER)
         - (CAST(strftime('%m', MAX(IFNULL(G.tGrade, S.Birthday), S.Birthday) + 2415018.5) AS INTEGER) < 9))) AS CurGrade,
    IFNULL(RV.PayTimes, 0) AS PayTimes, IFNULL(RV.PaySum, 0) AS PaySum, IFNULL(RV.RtrTimes, 0) AS RtrTimes,
    IFNULL(RV.LessonAc, 0) AS LessonAc, IFNULL(RV.LessonCountIn, 0) AS LessonCountIn,
    IFNULL(RV.LessonInvalid, 0) AS LessonInvalid, IFNULL(RV.LessonRemained, 0) AS LessonRemained,
    IFNULL(W.WxBinds, 0) AS WxBinds,
    -- the student's first and latest operation as a user, each at one end of the student's rows
    IFNULL((SELECT MIN(LG.OperTime) FROM TB_OPERLOG AS LG
            WHERE LG.UserMduID = 'MDU_STUDENT' AND LG.UserID = S.ID /*AND FIGURES*/), 0) AS OperMin,
    IFNULL((SELECT MAX(LG.OperTime) FROM TB_OPERLOG AS LG
            WHERE LG.UserMduID = 'MDU_STUDENT' AND LG.UserID = S.ID /*AND FIGURES*/), 0) AS OperMax,
    -- the latest addition, lesson and trial lesson, each found at the end of the student's rows
    -- in an index (a line of no class record has no day), and the latest payment and
    -- alteration among the student's own receipts
    MAX(IFNULL((SELECT MAX(CAST(AD.OperTime AS INTEGER)) FROM TB_OPERLOG AS AD
                WHERE AD.MduID = 'MDU_STUDENT' AND AD.ItemID = S.ID AND AD.TypeID = 'OPER_ADD') + 0.01, 0),
        IFNULL(CAST((SELECT MAX(RP.PayDate) FROM TB_RECEIPT AS RP WHERE RP.StudentID = S.ID) AS INTEGER) + 0.02, 0),
        IFNULL(CAST((SELECT MAX(RT.RecordDate) FROM TB_RECEIPT AS RC
                     INNER JOIN TB_RECEIPT_ALTER AS RT ON RT.ReceiptID = RC.ID
                     WHERE RC.StudentID = S.ID) AS INTEGER) + 0.03, 0),
        IFNULL(CAST((SELECT MAX(RS.ClassDate) FROM TB_EDURCD_STUDENT AS RS
                     WHERE RS.StudentID = S.ID AND RS.LessonType = 0) AS INTEGER) + 0.04, 0),
        IFNULL(CAST((SELECT MAX(RS.ClassDate) FROM TB_EDURCD_STUDENT AS RS
                     WHERE RS.StudentID = S.ID AND RS.LessonType = 1) AS INTEGER) + 0.05, 0)) AS LastActive,
    (EXISTS (SELECT 1 FROM TB_EDUSCH_STUDENT AS ES WHERE ES.StudentID = S.ID)
     OR EXISTS (SELECT 1 FROM TB_EDURCD_STUDENT AS RS WHERE RS.StudentID = S.ID)) AS LessonLines
  FROM TB_STUDENT AS S
  INNER JOIN (SELECT RealName, COUNT(*) - 1 AS RptCount FROM TB_STUDENT WHERE 1 /*AND RealName IN PAGE*/ GROUP BY RealName) AS R
    ON R.RealName = S.RealName
  LEFT JOIN (SELECT StudentID, MAX(Stage) AS nGrade, MAX(DateBgn) AS tGrade FROM TB_STUDENT_RESUME WHERE 1 /*AND StudentID IN PAGE*/ GROUP BY StudentID) AS G
    ON G.StudentID = S.ID
  LEFT JOIN (SELECT StudentID, COUNT(*) AS PayTimes, SUM(PayEnd) AS PaySum, SUM(AltRtr > 0) AS RtrTimes,
               SUM(LessonEnd) AS LessonAc, SUM(CountIn) AS LessonCountIn, SUM(LsnInvalid) AS LessonInvalid,
               SUM(Remained) AS LessonRemained
             FROM [V_RECEIPT_SCHOOL] WHERE 1 /*AND FIGURES*/ /*AND StudentID IN PAGE*/ GROUP BY StudentID) AS RV ON RV.StudentID = S.ID
  LEFT JOIN (SELECT UserID, COUNT(*) AS WxBinds FROM TB_OPERLOG
             WHERE UserMduID = 'MDU_STUDENT' AND TypeID = 'OPER_LOGIN' AND SessionEnd = 0 AND LEFT(UserSession, 3) = 'wx_'
             /*AND FIGURES*/ /*AND UserID IN PAGE*/ GROUP BY UserID) AS W ON W.UserID = S.ID
) AS T
) AS STUDENTS
