-- Every table, column and index of Lorvan.mdb. A new database is made from this text; older
-- databases reach the same shape through the sections of the upgrade script (447).
-- Texts are stored as '' when empty, never NULL; dates are OLE day numbers; money is REAL.
-- Names and keys compare without regard to case, as the program has always matched them.

-- Settings: only values that differ from their reader's default.
CREATE TABLE TB_PROFILE (
    SecName TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    KeyName TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    KeyValue TEXT NOT NULL DEFAULT '',
    UNIQUE (SecName, KeyName)
);

-- The operation log: logins, queries, changes, prints, messages, runs; also the stamps of
-- every record and the open web logins.
CREATE TABLE TB_OPERLOG (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    OperTime REAL NOT NULL DEFAULT 0,
    UserID INTEGER NOT NULL DEFAULT 0,
    UserMduID INTEGER NOT NULL DEFAULT 0,
    TypeID INTEGER NOT NULL DEFAULT 0,
    SessionEnd INTEGER NOT NULL DEFAULT 0,
    MduID INTEGER NOT NULL DEFAULT 0,
    ItemID INTEGER NOT NULL DEFAULT 0,
    OperMemo TEXT NOT NULL DEFAULT '',
    Extr TEXT NOT NULL DEFAULT '',
    UserIP TEXT NOT NULL DEFAULT '',
    UserSession TEXT NOT NULL DEFAULT ''
);
-- stamps of a module's records, and the first log row of a record (numbering); a stamp's time
-- and user are read from the index alone, in the order that makes the earliest of two rows of
-- one time the stamp's, so a record changed many times costs no more than a look at its rows
CREATE INDEX IX_OPERLOG_ITEM ON TB_OPERLOG (MduID, ItemID, TypeID, OperTime, ID, UserMduID, UserID);
-- a user's logins, those still open apart (logout everywhere, the student list's WeChat
-- bindings), not every login ever made
CREATE INDEX IX_OPERLOG_USER ON TB_OPERLOG (UserMduID, UserID, TypeID, SessionEnd);
-- a user's first and latest operation, each found at one end of the user's rows
CREATE INDEX IX_OPERLOG_USER_TIME ON TB_OPERLOG (UserMduID, UserID, OperTime);
-- open web logins of a session
CREATE INDEX IX_OPERLOG_SESSION ON TB_OPERLOG (UserSession, SessionEnd);
-- the log module lists by time
CREATE INDEX IX_OPERLOG_TIME ON TB_OPERLOG (OperTime);
-- a module's find history, newest first
CREATE INDEX IX_OPERLOG_FIND ON TB_OPERLOG (MduID, TypeID, OperTime);

-- Photos of students and teachers (MduID and PersonID of the owner) and logos (0 and 0).
CREATE TABLE TB_PHOTO (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    MduID INTEGER NOT NULL DEFAULT 0,
    PersonID INTEGER NOT NULL DEFAULT 0,
    Photo BLOB,
    RecordDate REAL NOT NULL DEFAULT 0,
    DispOrder INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IX_PHOTO_PERSON ON TB_PHOTO (MduID, PersonID);

-- Phone numbers students and teachers log in with.
CREATE TABLE TB_ACCOUNT (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    MduID INTEGER NOT NULL DEFAULT 0,
    PersonID INTEGER NOT NULL DEFAULT 0,
    Content TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    Relation TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IX_ACCOUNT_PERSON ON TB_ACCOUNT (MduID, PersonID);
CREATE INDEX IX_ACCOUNT_CONTENT ON TB_ACCOUNT (Content);

-- Saved query schemes (MduID 323) and column schemes (MduID 324) of the modules (FitMduID).
CREATE TABLE TB_PROJECT (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    MduID INTEGER NOT NULL DEFAULT 0,
    FitMduID INTEGER NOT NULL DEFAULT 0,
    PrjName TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    DispOnTop INTEGER NOT NULL DEFAULT 1,
    SetupData TEXT NOT NULL DEFAULT '',
    RecordMemo TEXT NOT NULL DEFAULT '',
    RowVersion INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IX_PROJECT_MODULE ON TB_PROJECT (MduID, FitMduID);

-- Teachers and students: the columns their logins and passwords use (an empty password is
-- the module's default password).
CREATE TABLE TB_TEACHER (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    RealName TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    UserPassword TEXT NOT NULL DEFAULT '',
    RightRole INTEGER NOT NULL DEFAULT 0,
    RightData TEXT NOT NULL DEFAULT '',
    Petname TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    Sex INTEGER NOT NULL DEFAULT 0,
    Nation TEXT NOT NULL DEFAULT '',
    Birthday REAL NOT NULL DEFAULT 0,
    BirthApprox INTEGER NOT NULL DEFAULT 0,
    IDCard TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    Political TEXT NOT NULL DEFAULT '',
    AreaAddr TEXT NOT NULL DEFAULT '',
    ExactAddr TEXT NOT NULL DEFAULT '',
    IsEnabled INTEGER NOT NULL DEFAULT 1,
    RecordMemo TEXT NOT NULL DEFAULT '',
    RowVersion INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE TB_STUDENT (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    RealName TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    UserPassword TEXT NOT NULL DEFAULT '',
    Petname TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    Sex INTEGER NOT NULL DEFAULT 0,
    Nation TEXT NOT NULL DEFAULT '',
    Birthday REAL NOT NULL DEFAULT 0,
    BirthApprox INTEGER NOT NULL DEFAULT 0,
    IDCard TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    Refereer TEXT NOT NULL DEFAULT '',
    AreaAddr TEXT NOT NULL DEFAULT '',
    ExactAddr TEXT NOT NULL DEFAULT '',
    IsEnabled INTEGER NOT NULL DEFAULT 1,
    RecordMemo TEXT NOT NULL DEFAULT '',
    -- name and pet name together: two students may not share both
    FullName TEXT GENERATED ALWAYS AS (RealName || Petname) VIRTUAL,
    RowVersion INTEGER NOT NULL DEFAULT 0
);

-- Courses the school teaches.
CREATE TABLE TB_COURSE (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    RecordName TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    GroupName TEXT NOT NULL DEFAULT '',
    IsEnabled INTEGER NOT NULL DEFAULT 1,
    RecordMemo TEXT NOT NULL DEFAULT '',
    RowVersion INTEGER NOT NULL DEFAULT 0
);

-- Lesson packages: sale period, billing kind (ClassType), scheduling kind (FixedDate),
-- validity or course period, lessons and unit price.
CREATE TABLE TB_CHARGE (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    RecordName TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    CheckBgn REAL NOT NULL DEFAULT 0,
    CheckEnd REAL NOT NULL DEFAULT 0,
    ClassType INTEGER NOT NULL DEFAULT 0,
    FixedDate INTEGER NOT NULL DEFAULT 0,
    ValidDays INTEGER NOT NULL DEFAULT 0,
    UsefulBgn REAL NOT NULL DEFAULT 0,
    UsefulEnd REAL NOT NULL DEFAULT 0,
    LessonNum INTEGER NOT NULL DEFAULT 0,
    UnitPrice REAL NOT NULL DEFAULT 0,
    RecordMemo TEXT NOT NULL DEFAULT '',
    RowVersion INTEGER NOT NULL DEFAULT 0
);

-- The courses of each package.
CREATE TABLE TB_CHARGE_COURSE (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    ChargeID INTEGER NOT NULL DEFAULT 0,
    CourseID INTEGER NOT NULL DEFAULT 0
);
-- a package's courses (reading lines, the package statistics) and a course's packages
CREATE INDEX IX_CHARGE_COURSE_CHARGE ON TB_CHARGE_COURSE (ChargeID);
CREATE INDEX IX_CHARGE_COURSE_COURSE ON TB_CHARGE_COURSE (CourseID);

-- Enrolment receipts: a student bought a package; only the stored columns, every figure is
-- computed when read.
CREATE TABLE TB_RECEIPT (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    KeyName TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    RecordMemo TEXT NOT NULL DEFAULT '',
    StudentID INTEGER NOT NULL DEFAULT 0,
    PayDate REAL NOT NULL DEFAULT 0,
    Payer TEXT NOT NULL DEFAULT '',
    PayType TEXT NOT NULL DEFAULT '',
    PayNum INTEGER NOT NULL DEFAULT 1,
    AdjDcntVal INTEGER NOT NULL DEFAULT 100,
    AdjDcntMemo TEXT NOT NULL DEFAULT '',
    AdjPriceVal REAL NOT NULL DEFAULT 0,
    AdjPriceMemo TEXT NOT NULL DEFAULT '',
    AdjLsnVal INTEGER NOT NULL DEFAULT 0,
    AdjLsnMemo TEXT NOT NULL DEFAULT '',
    AdjGiftVal REAL NOT NULL DEFAULT 0,
    AdjGiftMemo TEXT NOT NULL DEFAULT '',
    AdjBgnVal REAL NOT NULL DEFAULT 0,
    AdjBgnMemo TEXT NOT NULL DEFAULT '',
    AdjValidVal INTEGER NOT NULL DEFAULT 0,
    AdjValidMemo TEXT NOT NULL DEFAULT '',
    ChargeID INTEGER NOT NULL DEFAULT 0,
    RowVersion INTEGER NOT NULL DEFAULT 0
);
-- a package's receipts (package and course statistics), a student's receipts
CREATE INDEX IX_RECEIPT_CHARGE ON TB_RECEIPT (ChargeID);
CREATE INDEX IX_RECEIPT_STUDENT ON TB_RECEIPT (StudentID);

-- Later alterations and refunds of a receipt.
CREATE TABLE TB_RECEIPT_ALTER (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    ReceiptID INTEGER NOT NULL DEFAULT 0,
    RecordDate REAL NOT NULL DEFAULT 0,
    AlterType INTEGER NOT NULL DEFAULT 0,
    AlterPrice REAL NOT NULL DEFAULT 0,
    AlterLesson INTEGER NOT NULL DEFAULT 0,
    AlterValid INTEGER NOT NULL DEFAULT 0,
    Insider TEXT NOT NULL DEFAULT '',
    RecordMemo TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IX_RECEIPT_ALTER_RECEIPT ON TB_RECEIPT_ALTER (ReceiptID);

-- duplicate names (titles, merging, login by name) and login by identity card
CREATE INDEX IX_STUDENT_NAME ON TB_STUDENT (RealName);
CREATE INDEX IX_STUDENT_IDCARD ON TB_STUDENT (IDCard);

-- A student's school-year lines: grade, school and class as registered on DateBgn.
CREATE TABLE TB_STUDENT_RESUME (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    StudentID INTEGER NOT NULL DEFAULT 0,
    DateBgn REAL NOT NULL DEFAULT 0,
    Stage INTEGER NOT NULL DEFAULT 0,
    Unit TEXT NOT NULL DEFAULT '',
    Department TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IX_STUDENT_RESUME_STUDENT ON TB_STUDENT_RESUME (StudentID);

CREATE INDEX IX_TEACHER_NAME ON TB_TEACHER (RealName);
CREATE INDEX IX_TEACHER_IDCARD ON TB_TEACHER (IDCard);

-- A teacher's résumé: education lines (stages 0-6) and employment lines (7 full-time, 8
-- part-time; an empty Unit is employment at this school, DateEnd 0 still employed).
CREATE TABLE TB_TEACHER_RESUME (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    TeacherID INTEGER NOT NULL DEFAULT 0,
    DateBgn REAL NOT NULL DEFAULT 0,
    DateEnd REAL NOT NULL DEFAULT 0,
    Stage INTEGER NOT NULL DEFAULT 7,
    Unit TEXT NOT NULL DEFAULT '',
    Department TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IX_TEACHER_RESUME_TEACHER ON TB_TEACHER_RESUME (TeacherID);

-- A teacher's pay standards, each from the first day of its month on.
CREATE TABLE TB_TEACHER_PAY (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    TeacherID INTEGER NOT NULL DEFAULT 0,
    DateBgn REAL NOT NULL DEFAULT 0,
    MonthlyPay REAL NOT NULL DEFAULT 0,
    FullWork REAL NOT NULL DEFAULT 0,
    PerLate REAL NOT NULL DEFAULT 0,
    PerLeave REAL NOT NULL DEFAULT 0,
    PerCut REAL NOT NULL DEFAULT 0,
    PerStudent REAL NOT NULL DEFAULT 0,
    PerUnit REAL NOT NULL DEFAULT 0,
    PerEduRcd REAL NOT NULL DEFAULT 0,
    PerMin REAL NOT NULL DEFAULT 0,
    RecordMemo TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IX_TEACHER_PAY_TEACHER ON TB_TEACHER_PAY (TeacherID);
-- General receipts: payments for goods and services other than lessons, and their item lines.
CREATE TABLE TB_COLLECT (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    KeyName TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    PayDate REAL NOT NULL DEFAULT 0,
    Payer TEXT NOT NULL DEFAULT '',
    PayType TEXT NOT NULL DEFAULT '',
    RecordMemo TEXT NOT NULL DEFAULT '',
    RowVersion INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE TB_COLLECT_ITEM (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    CollectID INTEGER NOT NULL DEFAULT 0,
    Content TEXT NOT NULL DEFAULT '',
    UnitPrice REAL NOT NULL DEFAULT 0,
    PayNum INTEGER NOT NULL DEFAULT 1,
    Unit TEXT NOT NULL DEFAULT ''
);
-- a receipt's lines (reading, saving, removing stale lines)
CREATE INDEX IX_COLLECT_ITEM_COLLECT ON TB_COLLECT_ITEM (CollectID);
-- Timetables and their student lines: the receipt view counts a student's current lines.
CREATE TABLE TB_EDUSCH (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    CourseID INTEGER NOT NULL DEFAULT 0,
    ClassForm INTEGER NOT NULL DEFAULT 0,
    DateBgn REAL NOT NULL DEFAULT 0,
    DateEnd REAL NOT NULL DEFAULT 0,
    TimeSpan INTEGER NOT NULL DEFAULT 0,
    EduLocation TEXT NOT NULL DEFAULT '',
    RecordMemo TEXT NOT NULL DEFAULT '',
    RowVersion INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE TB_EDUSCH_STUDENT (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    EduSchID INTEGER NOT NULL DEFAULT 0,
    StudentID INTEGER NOT NULL DEFAULT 0,
    EduBgn REAL NOT NULL DEFAULT 0,
    EduEnd REAL NOT NULL DEFAULT 0,
    TimeSpan INTEGER NOT NULL DEFAULT 0,
    RecordMemo TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IX_EDUSCH_STUDENT_EDUSCH ON TB_EDUSCH_STUDENT (EduSchID);
-- the students of timetables, as the class-record query asks for them
CREATE INDEX IX_EDUSCH_STUDENT_LINE ON TB_EDUSCH_STUDENT (EduSchID, StudentID);
-- the timetable lines of a student
CREATE INDEX IX_EDUSCH_STUDENT_STUDENT ON TB_EDUSCH_STUDENT (StudentID);

-- A timetable's teachers, each with its own period inside the timetable's (0 = as the timetable).
CREATE TABLE TB_EDUSCH_TEACHER (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    EduSchID INTEGER NOT NULL DEFAULT 0,
    TeacherID INTEGER NOT NULL DEFAULT 0,
    EduBgn REAL NOT NULL DEFAULT 0,
    EduEnd REAL NOT NULL DEFAULT 0,
    RecordMemo TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IX_EDUSCH_TEACHER_EDUSCH ON TB_EDUSCH_TEACHER (EduSchID);

-- Class records and their student lines: a line with a consuming attendance names the
-- receipt it consumes a lesson of.
CREATE TABLE TB_EDURCD (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    ClassDate REAL NOT NULL DEFAULT 0,
    CourseID INTEGER NOT NULL DEFAULT 0,
    ClassForm INTEGER NOT NULL DEFAULT 0,
    TimeSpan INTEGER NOT NULL DEFAULT 0,
    EduSchID INTEGER NOT NULL DEFAULT 0,
    EduLocation TEXT NOT NULL DEFAULT '',
    ClassStatus INTEGER NOT NULL DEFAULT 0,
    RecordMemo TEXT NOT NULL DEFAULT '',
    RowVersion INTEGER NOT NULL DEFAULT 0
);
-- a period of class records, and the stored ones of a timetable
CREATE INDEX IX_EDURCD_DATE ON TB_EDURCD (ClassDate, EduSchID);
-- the stored classes of a timetable over its whole history, summed for the timetable
CREATE INDEX IX_EDURCD_SCHEDULE ON TB_EDURCD (EduSchID, ClassDate);
CREATE TABLE TB_EDURCD_STUDENT (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    EduRcdID INTEGER NOT NULL DEFAULT 0,
    StudentID INTEGER NOT NULL DEFAULT 0,
    SchSubID INTEGER NOT NULL DEFAULT 0,
    TimeSpan INTEGER NOT NULL DEFAULT 0,
    LessonType INTEGER NOT NULL DEFAULT 0,
    Attence INTEGER NOT NULL DEFAULT 0,
    ReceiptID INTEGER NOT NULL DEFAULT 0,
    RecordMemo TEXT NOT NULL DEFAULT '',
    ClassDate REAL
);
CREATE INDEX IX_EDURCD_STUDENT_EDURCD ON TB_EDURCD_STUDENT (EduRcdID);
CREATE INDEX IX_EDURCD_STUDENT_LINE ON TB_EDURCD_STUDENT (EduRcdID, StudentID, ReceiptID);
-- the lessons a receipt gave: counted again for the receipt from the index alone (the
-- consuming attendances and their days) whenever one of its lines changes; read back by receipt
CREATE INDEX IX_EDURCD_STUDENT_RECEIPT ON TB_EDURCD_STUDENT (ReceiptID, Attence, ClassDate);
-- a student's lines, and those taken on one of the student's timetable lines
CREATE INDEX IX_EDURCD_STUDENT_STUDENT ON TB_EDURCD_STUDENT (StudentID, SchSubID);
-- a student's latest lesson and trial lesson, each found at the end of the student's lines of
-- its kind instead of in every line the student has and its class record (ClassDate is the
-- day of the line's class record, NULL while it has none, kept by the triggers below)
CREATE INDEX IX_EDURCD_STUDENT_LATEST ON TB_EDURCD_STUDENT (StudentID, LessonType, ClassDate);
-- A line's class day follows its class record whoever writes either: the line added or moved
-- to another record, the record added (after its lines), its day or ID changed, or deleted.
CREATE TRIGGER TR_EDURCD_STUDENT_DATE AFTER INSERT ON TB_EDURCD_STUDENT BEGIN
    UPDATE TB_EDURCD_STUDENT SET ClassDate = (SELECT ClassDate FROM TB_EDURCD WHERE ID = NEW.EduRcdID) WHERE ID = NEW.ID;
END;
CREATE TRIGGER TR_EDURCD_STUDENT_MOVE AFTER UPDATE OF EduRcdID ON TB_EDURCD_STUDENT BEGIN
    UPDATE TB_EDURCD_STUDENT SET ClassDate = (SELECT ClassDate FROM TB_EDURCD WHERE ID = NEW.EduRcdID) WHERE ID = NEW.ID;
END;
CREATE TRIGGER TR_EDURCD_ADD AFTER INSERT ON TB_EDURCD BEGIN
    UPDATE TB_EDURCD_STUDENT SET ClassDate = NEW.ClassDate WHERE EduRcdID = NEW.ID;
END;
CREATE TRIGGER TR_EDURCD_DATE AFTER UPDATE OF ID, ClassDate ON TB_EDURCD
WHEN OLD.ID <> NEW.ID OR OLD.ClassDate IS NOT NEW.ClassDate BEGIN
    UPDATE TB_EDURCD_STUDENT SET ClassDate = (SELECT ClassDate FROM TB_EDURCD WHERE ID = EduRcdID)
    WHERE EduRcdID IN (OLD.ID, NEW.ID);
END;
CREATE TRIGGER TR_EDURCD_DELETE AFTER DELETE ON TB_EDURCD BEGIN
    UPDATE TB_EDURCD_STUDENT SET ClassDate = NULL WHERE EduRcdID = OLD.ID;
END;

-- The lessons each receipt gave (its lines attended on time, late or absent, of class records
-- still there): how many and the first and last class day, kept by the triggers below whoever
-- writes the lines (a record's day and its deletion reach its lines' day), so that a receipt's
-- figures cost a row, not its every line. A receipt that gave none has no row.
CREATE TABLE TB_RECEIPT_CONSUMED (
    ReceiptID INTEGER PRIMARY KEY,
    CountIn INTEGER NOT NULL,
    FirstDay REAL,
    LastDay REAL
);
-- A line that comes to count (added, attended, given its class day or its receipt) is added to
-- its receipt's row; one that counted and changed or went is counted again with the rest.
CREATE TRIGGER TR_RECEIPT_CONSUMED_ADD AFTER INSERT ON TB_EDURCD_STUDENT
WHEN NEW.ReceiptID <> 0 AND NEW.Attence > 1 AND NEW.ClassDate IS NOT NULL BEGIN
    INSERT INTO TB_RECEIPT_CONSUMED VALUES (NEW.ReceiptID, 1, NEW.ClassDate, NEW.ClassDate)
    ON CONFLICT (ReceiptID) DO UPDATE SET CountIn = CountIn + 1, FirstDay = MIN(FirstDay, excluded.FirstDay),
        LastDay = MAX(LastDay, excluded.LastDay);
END;
CREATE TRIGGER TR_RECEIPT_CONSUMED_GAIN AFTER UPDATE OF ReceiptID, Attence, ClassDate ON TB_EDURCD_STUDENT
WHEN NOT (OLD.ReceiptID <> 0 AND OLD.Attence > 1 AND OLD.ClassDate IS NOT NULL)
    AND NEW.ReceiptID <> 0 AND NEW.Attence > 1 AND NEW.ClassDate IS NOT NULL BEGIN
    INSERT INTO TB_RECEIPT_CONSUMED VALUES (NEW.ReceiptID, 1, NEW.ClassDate, NEW.ClassDate)
    ON CONFLICT (ReceiptID) DO UPDATE SET CountIn = CountIn + 1, FirstDay = MIN(FirstDay, excluded.FirstDay),
        LastDay = MAX(LastDay, excluded.LastDay);
END;
CREATE TRIGGER TR_RECEIPT_CONSUMED_CHANGE AFTER UPDATE OF ReceiptID, Attence, ClassDate ON TB_EDURCD_STUDENT
WHEN OLD.ReceiptID <> 0 AND OLD.Attence > 1 AND OLD.ClassDate IS NOT NULL
    AND (OLD.ReceiptID IS NOT NEW.ReceiptID OR OLD.Attence IS NOT NEW.Attence OR OLD.ClassDate IS NOT NEW.ClassDate) BEGIN
    DELETE FROM TB_RECEIPT_CONSUMED WHERE ReceiptID IN (OLD.ReceiptID, NEW.ReceiptID);
    INSERT INTO TB_RECEIPT_CONSUMED
    SELECT ReceiptID, COUNT(*), MIN(ClassDate), MAX(ClassDate) FROM TB_EDURCD_STUDENT
    WHERE ReceiptID IN (OLD.ReceiptID, NEW.ReceiptID) AND ReceiptID <> 0 AND Attence > 1 AND ClassDate IS NOT NULL
    GROUP BY ReceiptID;
END;
CREATE TRIGGER TR_RECEIPT_CONSUMED_REMOVE AFTER DELETE ON TB_EDURCD_STUDENT
WHEN OLD.ReceiptID <> 0 AND OLD.Attence > 1 AND OLD.ClassDate IS NOT NULL BEGIN
    DELETE FROM TB_RECEIPT_CONSUMED WHERE ReceiptID = OLD.ReceiptID;
    INSERT INTO TB_RECEIPT_CONSUMED
    SELECT ReceiptID, COUNT(*), MIN(ClassDate), MAX(ClassDate) FROM TB_EDURCD_STUDENT
    WHERE ReceiptID = OLD.ReceiptID AND Attence > 1 AND ClassDate IS NOT NULL GROUP BY ReceiptID;
END;

-- A student's class-record lines of a course summed, for the student list's course lines: kept
-- by the triggers below whoever writes the lines or their records, so that a student's figures
-- cost a row, not every class the student ever had. Figures relative to today are not kept
-- (the reader counts the lines of classes still to come). A line whose class record is gone
-- counts nowhere, as in a join of the two.
CREATE TABLE TB_EDURCD_STUDENT_SUM (
    StudentID INTEGER NOT NULL,
    CourseID INTEGER NOT NULL,
    dmoTimes INTEGER NOT NULL,
    dmoMin REAL,
    dmoMax REAL,
    rcdTimes INTEGER NOT NULL,
    rcdMin REAL,
    rcdMax REAL,
    rcdLeave INTEGER NOT NULL,
    rcdMormal INTEGER NOT NULL,
    rcdLate INTEGER NOT NULL,
    rcdAbsent INTEGER NOT NULL,
    rcdCancel INTEGER NOT NULL,
    rcdNoSch INTEGER NOT NULL,
    PRIMARY KEY (StudentID, CourseID)
) WITHOUT ROWID;
-- A line added is added to its sums (lines come in bulk: a timetable's classes, an import); any
-- other change sums the pairs it touches again from their lines.
CREATE TRIGGER TR_EDURCD_SUM_ADD AFTER INSERT ON TB_EDURCD_STUDENT BEGIN
    INSERT INTO TB_EDURCD_STUDENT_SUM
    SELECT NEW.StudentID, RD.CourseID, NEW.LessonType = 1, CASE WHEN NEW.LessonType = 1 THEN RD.ClassDate END,
        CASE WHEN NEW.LessonType = 1 THEN RD.ClassDate END, 1, RD.ClassDate, RD.ClassDate, NEW.Attence = 1,
        NEW.Attence = 2, NEW.Attence = 3, NEW.Attence = 4, NEW.Attence = 0 AND RD.ClassStatus = 1, NEW.SchSubID = 0
    FROM TB_EDURCD AS RD WHERE RD.ID = NEW.EduRcdID
    ON CONFLICT (StudentID, CourseID) DO UPDATE SET
        dmoTimes = dmoTimes + excluded.dmoTimes,
        dmoMin = COALESCE(MIN(dmoMin, excluded.dmoMin), dmoMin, excluded.dmoMin),
        dmoMax = COALESCE(MAX(dmoMax, excluded.dmoMax), dmoMax, excluded.dmoMax),
        rcdTimes = rcdTimes + 1,
        rcdMin = COALESCE(MIN(rcdMin, excluded.rcdMin), rcdMin, excluded.rcdMin),
        rcdMax = COALESCE(MAX(rcdMax, excluded.rcdMax), rcdMax, excluded.rcdMax),
        rcdLeave = rcdLeave + excluded.rcdLeave, rcdMormal = rcdMormal + excluded.rcdMormal,
        rcdLate = rcdLate + excluded.rcdLate, rcdAbsent = rcdAbsent + excluded.rcdAbsent,
        rcdCancel = rcdCancel + excluded.rcdCancel, rcdNoSch = rcdNoSch + excluded.rcdNoSch;
END;
CREATE TRIGGER TR_EDURCD_SUM_CHANGE AFTER UPDATE OF StudentID, EduRcdID, LessonType, Attence, SchSubID
ON TB_EDURCD_STUDENT
WHEN OLD.StudentID IS NOT NEW.StudentID OR OLD.EduRcdID IS NOT NEW.EduRcdID OR OLD.LessonType IS NOT NEW.LessonType
    OR OLD.Attence IS NOT NEW.Attence OR OLD.SchSubID IS NOT NEW.SchSubID BEGIN
    DELETE FROM TB_EDURCD_STUDENT_SUM WHERE StudentID IN (OLD.StudentID, NEW.StudentID)
        AND CourseID IN (SELECT CourseID FROM TB_EDURCD WHERE ID IN (OLD.EduRcdID, NEW.EduRcdID));
    INSERT INTO TB_EDURCD_STUDENT_SUM
    SELECT RS.StudentID, RD.CourseID, SUM(RS.LessonType = 1),
        MIN(CASE WHEN RS.LessonType = 1 THEN RD.ClassDate END), MAX(CASE WHEN RS.LessonType = 1 THEN RD.ClassDate END),
        COUNT(*), MIN(RD.ClassDate), MAX(RD.ClassDate), SUM(RS.Attence = 1), SUM(RS.Attence = 2), SUM(RS.Attence = 3),
        SUM(RS.Attence = 4), SUM(RS.Attence = 0 AND RD.ClassStatus = 1), SUM(RS.SchSubID = 0)
    FROM TB_EDURCD_STUDENT AS RS INNER JOIN TB_EDURCD AS RD ON RD.ID = RS.EduRcdID
    WHERE RS.StudentID IN (OLD.StudentID, NEW.StudentID)
        AND RD.CourseID IN (SELECT CourseID FROM TB_EDURCD WHERE ID IN (OLD.EduRcdID, NEW.EduRcdID))
    GROUP BY RS.StudentID, RD.CourseID;
END;
CREATE TRIGGER TR_EDURCD_SUM_REMOVE AFTER DELETE ON TB_EDURCD_STUDENT BEGIN
    DELETE FROM TB_EDURCD_STUDENT_SUM WHERE StudentID = OLD.StudentID
        AND CourseID IN (SELECT CourseID FROM TB_EDURCD WHERE ID = OLD.EduRcdID);
    INSERT INTO TB_EDURCD_STUDENT_SUM
    SELECT RS.StudentID, RD.CourseID, SUM(RS.LessonType = 1),
        MIN(CASE WHEN RS.LessonType = 1 THEN RD.ClassDate END), MAX(CASE WHEN RS.LessonType = 1 THEN RD.ClassDate END),
        COUNT(*), MIN(RD.ClassDate), MAX(RD.ClassDate), SUM(RS.Attence = 1), SUM(RS.Attence = 2), SUM(RS.Attence = 3),
        SUM(RS.Attence = 4), SUM(RS.Attence = 0 AND RD.ClassStatus = 1), SUM(RS.SchSubID = 0)
    FROM TB_EDURCD_STUDENT AS RS INNER JOIN TB_EDURCD AS RD ON RD.ID = RS.EduRcdID
    WHERE RS.StudentID = OLD.StudentID AND RD.CourseID IN (SELECT CourseID FROM TB_EDURCD WHERE ID = OLD.EduRcdID)
    GROUP BY RS.StudentID, RD.CourseID;
END;
-- a class record added after its lines, changed in what its lines' sums read, or deleted (its
-- lines then count nowhere)
CREATE TRIGGER TR_EDURCD_SUMS_ADD AFTER INSERT ON TB_EDURCD BEGIN
    DELETE FROM TB_EDURCD_STUDENT_SUM WHERE CourseID = NEW.CourseID
        AND StudentID IN (SELECT StudentID FROM TB_EDURCD_STUDENT WHERE EduRcdID = NEW.ID);
    INSERT INTO TB_EDURCD_STUDENT_SUM
    SELECT RS.StudentID, RD.CourseID, SUM(RS.LessonType = 1),
        MIN(CASE WHEN RS.LessonType = 1 THEN RD.ClassDate END), MAX(CASE WHEN RS.LessonType = 1 THEN RD.ClassDate END),
        COUNT(*), MIN(RD.ClassDate), MAX(RD.ClassDate), SUM(RS.Attence = 1), SUM(RS.Attence = 2), SUM(RS.Attence = 3),
        SUM(RS.Attence = 4), SUM(RS.Attence = 0 AND RD.ClassStatus = 1), SUM(RS.SchSubID = 0)
    FROM TB_EDURCD_STUDENT AS RS INNER JOIN TB_EDURCD AS RD ON RD.ID = RS.EduRcdID
    WHERE RS.StudentID IN (SELECT StudentID FROM TB_EDURCD_STUDENT WHERE EduRcdID = NEW.ID)
        AND RD.CourseID = NEW.CourseID
    GROUP BY RS.StudentID, RD.CourseID;
END;
CREATE TRIGGER TR_EDURCD_SUMS_CHANGE AFTER UPDATE OF ID, ClassDate, CourseID, ClassStatus ON TB_EDURCD
WHEN OLD.ID <> NEW.ID OR OLD.ClassDate IS NOT NEW.ClassDate OR OLD.CourseID IS NOT NEW.CourseID
    OR OLD.ClassStatus IS NOT NEW.ClassStatus BEGIN
    DELETE FROM TB_EDURCD_STUDENT_SUM WHERE CourseID IN (OLD.CourseID, NEW.CourseID)
        AND StudentID IN (SELECT StudentID FROM TB_EDURCD_STUDENT WHERE EduRcdID IN (OLD.ID, NEW.ID));
    INSERT INTO TB_EDURCD_STUDENT_SUM
    SELECT RS.StudentID, RD.CourseID, SUM(RS.LessonType = 1),
        MIN(CASE WHEN RS.LessonType = 1 THEN RD.ClassDate END), MAX(CASE WHEN RS.LessonType = 1 THEN RD.ClassDate END),
        COUNT(*), MIN(RD.ClassDate), MAX(RD.ClassDate), SUM(RS.Attence = 1), SUM(RS.Attence = 2), SUM(RS.Attence = 3),
        SUM(RS.Attence = 4), SUM(RS.Attence = 0 AND RD.ClassStatus = 1), SUM(RS.SchSubID = 0)
    FROM TB_EDURCD_STUDENT AS RS INNER JOIN TB_EDURCD AS RD ON RD.ID = RS.EduRcdID
    WHERE RS.StudentID IN (SELECT StudentID FROM TB_EDURCD_STUDENT WHERE EduRcdID IN (OLD.ID, NEW.ID))
        AND RD.CourseID IN (OLD.CourseID, NEW.CourseID)
    GROUP BY RS.StudentID, RD.CourseID;
END;
CREATE TRIGGER TR_EDURCD_SUMS_DELETE AFTER DELETE ON TB_EDURCD BEGIN
    DELETE FROM TB_EDURCD_STUDENT_SUM WHERE CourseID = OLD.CourseID
        AND StudentID IN (SELECT StudentID FROM TB_EDURCD_STUDENT WHERE EduRcdID = OLD.ID);
    INSERT INTO TB_EDURCD_STUDENT_SUM
    SELECT RS.StudentID, RD.CourseID, SUM(RS.LessonType = 1),
        MIN(CASE WHEN RS.LessonType = 1 THEN RD.ClassDate END), MAX(CASE WHEN RS.LessonType = 1 THEN RD.ClassDate END),
        COUNT(*), MIN(RD.ClassDate), MAX(RD.ClassDate), SUM(RS.Attence = 1), SUM(RS.Attence = 2), SUM(RS.Attence = 3),
        SUM(RS.Attence = 4), SUM(RS.Attence = 0 AND RD.ClassStatus = 1), SUM(RS.SchSubID = 0)
    FROM TB_EDURCD_STUDENT AS RS INNER JOIN TB_EDURCD AS RD ON RD.ID = RS.EduRcdID
    WHERE RS.StudentID IN (SELECT StudentID FROM TB_EDURCD_STUDENT WHERE EduRcdID = OLD.ID)
        AND RD.CourseID = OLD.CourseID
    GROUP BY RS.StudentID, RD.CourseID;
END;

-- A class record's teachers with their attendance.
CREATE TABLE TB_EDURCD_TEACHER (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    EduRcdID INTEGER NOT NULL DEFAULT 0,
    TeacherID INTEGER NOT NULL DEFAULT 0,
    LessonType INTEGER NOT NULL DEFAULT 0,
    Attence INTEGER NOT NULL DEFAULT 0,
    RecordMemo TEXT NOT NULL DEFAULT '',
    ClassDate REAL
);
CREATE INDEX IX_EDURCD_TEACHER_EDURCD ON TB_EDURCD_TEACHER (EduRcdID);
CREATE INDEX IX_EDURCD_TEACHER_LINE ON TB_EDURCD_TEACHER (EduRcdID, TeacherID);
-- the classes a teacher taught
CREATE INDEX IX_EDURCD_TEACHER_TEACHER ON TB_EDURCD_TEACHER (TeacherID, EduRcdID);
-- the classes a teacher taught in a period, found without going through the teacher's others
-- (ClassDate is the day of the line's class record, NULL while it has none, kept by the
-- triggers below as the student lines' is)
CREATE INDEX IX_EDURCD_TEACHER_DAY ON TB_EDURCD_TEACHER (TeacherID, ClassDate);
CREATE TRIGGER TR_EDURCD_TEACHER_DATE AFTER INSERT ON TB_EDURCD_TEACHER BEGIN
    UPDATE TB_EDURCD_TEACHER SET ClassDate = (SELECT ClassDate FROM TB_EDURCD WHERE ID = NEW.EduRcdID) WHERE ID = NEW.ID;
END;
CREATE TRIGGER TR_EDURCD_TEACHER_MOVE AFTER UPDATE OF EduRcdID ON TB_EDURCD_TEACHER BEGIN
    UPDATE TB_EDURCD_TEACHER SET ClassDate = (SELECT ClassDate FROM TB_EDURCD WHERE ID = NEW.EduRcdID) WHERE ID = NEW.ID;
END;
CREATE TRIGGER TR_EDURCD_ADD_TEACHERS AFTER INSERT ON TB_EDURCD BEGIN
    UPDATE TB_EDURCD_TEACHER SET ClassDate = NEW.ClassDate WHERE EduRcdID = NEW.ID;
END;
CREATE TRIGGER TR_EDURCD_DATE_TEACHERS AFTER UPDATE OF ID, ClassDate ON TB_EDURCD
WHEN OLD.ID <> NEW.ID OR OLD.ClassDate IS NOT NEW.ClassDate BEGIN
    UPDATE TB_EDURCD_TEACHER SET ClassDate = (SELECT ClassDate FROM TB_EDURCD WHERE ID = EduRcdID)
    WHERE EduRcdID IN (OLD.ID, NEW.ID);
END;
CREATE TRIGGER TR_EDURCD_DELETE_TEACHERS AFTER DELETE ON TB_EDURCD BEGIN
    UPDATE TB_EDURCD_TEACHER SET ClassDate = NULL WHERE EduRcdID = OLD.ID;
END;
-- Print templates: an RTF document per template with its paper, margins and printer.
CREATE TABLE TB_TEMPL (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    RecordName TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
    MduID INTEGER NOT NULL DEFAULT 0,
    IsEnabled INTEGER NOT NULL DEFAULT 1,
    Templ BLOB,
    PrintReplace INTEGER NOT NULL DEFAULT 0,
    PagingIndex INTEGER NOT NULL DEFAULT 18,
    Printer TEXT NOT NULL DEFAULT '',
    PaperID INTEGER NOT NULL DEFAULT 194644020,
    PaperWidth REAL NOT NULL DEFAULT 210,
    PaperLength REAL NOT NULL DEFAULT 297,
    Orientation INTEGER NOT NULL DEFAULT 0,
    MarginLeft INTEGER NOT NULL DEFAULT 10,
    MarginTop INTEGER NOT NULL DEFAULT 10,
    MarginRight INTEGER NOT NULL DEFAULT 10,
    MarginBottom INTEGER NOT NULL DEFAULT 10,
    PrintCopies INTEGER NOT NULL DEFAULT 1,
    PrintDuplex INTEGER NOT NULL DEFAULT 0,
    PrintColor INTEGER NOT NULL DEFAULT 0,
    RecordMemo TEXT NOT NULL DEFAULT '',
    RowVersion INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IX_TEMPL_MDU ON TB_TEMPL (MduID);
