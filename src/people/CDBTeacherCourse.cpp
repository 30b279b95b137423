/*
 * Describes the read-only list of courses a teacher teaches, filled by its own query and tied to
 * the teacher by TeacherID; it sets no table name, has no editable field, and MakeNewCopy empties
 * it.
 */
#include "CDBTeacherCourse.h"

#include "ResourceIds.h"

CHeads* CDBTeacherCourse::StaticHeads()
{
    return BuildHeadsOnce<CDBTeacherCourse>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("课程");
        heads.m_strItemUnit = QStringLiteral("门");
        heads.SetSqlResource(IDR_SQL_TEACHER_COURSE);
        const QString none;
        heads.AddViewColumnHead({}, QStringLiteral("ParentID"), QStringLiteral("TeacherID"), XIN,
                                XOFFSET(CDBTeacherCourse, m_nParentID), none, none, 0, 0, 0, none);
        heads.AddViewColumnHead({}, QStringLiteral("课程"), QStringLiteral("CourseID"), XLK, 0, none, none, 0,
                                COL_BRIEF | COL_DETAIL, 0, none);
    });
}
