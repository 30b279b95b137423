-- The title of a timetable: its period, weekday, course and first teacher ("等" when it has
-- more), e.g. "2026年1月7日起 星期三 钢琴 周杰". A teacher whose name another teacher shares
-- is told apart by the petname, as in the teacher's own title. The first teacher line and the
-- line count are looked up per timetable through the line index, not counted for the school.
SELECT * FROM (
  SELECT E.ID,
    FORMATDATE(E.DateBgn, '%Y年%#m月%#d日') ||
    CASE WHEN E.DateEnd = 0 THEN '起' ELSE '至' || FORMATDATE(E.DateEnd, '%Y年%#m月%#d日') END ||
    ' ' || FORMATDATE(E.DateBgn, '%A') || IFNULL(' ' || C.RecordName, '') ||
    IFNULL(' ' || CASE WHEN T.Petname <> '' AND EXISTS (SELECT 1 FROM TB_TEACHER AS D
                                                         WHERE D.RealName = T.RealName AND D.ID <> T.ID)
                       THEN T.RealName || ' (' || T.Petname || ')'
                       ELSE T.RealName END, '') ||
    CASE WHEN (SELECT COUNT(*) FROM TB_EDUSCH_TEACHER AS L WHERE L.EduSchID = E.ID) > 1 THEN '等' ELSE '' END
      AS ItemTitle
  FROM TB_EDUSCH AS E
  LEFT JOIN TB_COURSE AS C ON C.ID = E.CourseID
  LEFT JOIN TB_EDUSCH_TEACHER AS ET ON ET.ID = (SELECT MIN(F.ID) FROM TB_EDUSCH_TEACHER AS F WHERE F.EduSchID = E.ID)
  LEFT JOIN TB_TEACHER AS T ON T.ID = ET.TeacherID
) AS EDUSCH_TITLES
