-- Timetables with the figures of their class records: how many there are, how many were
-- held (ClassStatus 2), the first and the latest class date. They are summed only for the
-- timetables read: the conditions the reader appends (on the timetable's own columns) are
-- repeated where "/*AND CONDITIONS*/" stands, and their class records are found through the
-- index by timetable, so a timetable costs its own classes, not the school's. A read for
-- planning class records, which show none of these figures, puts "AND 0" where
-- "/*AND CLASS FIGURES*/" stands.
SELECT * FROM (
  SELECT E.ID, E.CourseID, E.ClassForm, E.DateBgn, E.DateEnd, E.TimeSpan, E.EduLocation, E.RecordMemo, E.RowVersion,
    IFNULL(R.rcdTimes, 0) AS rcdTimes, IFNULL(R.rcdCountIn, 0) AS rcdCountIn,
    IFNULL(R.rcdMin, 0) AS rcdMin, IFNULL(R.rcdMax, 0) AS rcdMax
  FROM TB_EDUSCH AS E
  LEFT JOIN (SELECT EduSchID, COUNT(*) AS rcdTimes, SUM(CASE WHEN ClassStatus = 2 THEN 1 ELSE 0 END) AS rcdCountIn,
               MIN(ClassDate) AS rcdMin, MAX(ClassDate) AS rcdMax
             FROM TB_EDURCD WHERE EduSchID <> 0 /*AND CLASS FIGURES*/
               AND EduSchID IN (SELECT L.ID FROM (SELECT * FROM TB_EDUSCH) AS L WHERE 1 = 1 /*AND CONDITIONS*/)
             GROUP BY EduSchID) AS R ON R.EduSchID = E.ID
) AS EDUSCH
