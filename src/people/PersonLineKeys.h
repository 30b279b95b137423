#pragma once

#include "CHead.h"

// The rows every line of a person in a table shared by students and teachers starts with:
// its row ID, the person's ID and the person's module, which the table's fixed condition
// also names, so that a student's lines are never read as a teacher's.
template <class Line, int MduId>
void AddPersonLineKeys(CHeads& heads, const QString& itemType, const QString& itemUnit, const QString& table)
{
    heads.m_strItemType = itemType;
    heads.m_strItemUnit = itemUnit;
    heads.m_strTable = table;
    heads.m_strCondition =
        MduId == MDU_STUDENT ? QStringLiteral("MduID='MDU_STUDENT'") : QStringLiteral("MduID='MDU_TEACHER'");
    const QString none;
    heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN, XOFFSET(Line, m_nSubID), none,
                            none, 0, 0, 0, none);
    heads.AddViewColumnHead({}, QStringLiteral("ParentID"), QStringLiteral("PersonID"), XIN, XOFFSET(Line, m_nParentID),
                            none, none, 0, 0, 0, none);
    heads.AddHead({}, QStringLiteral("MduID"), 0, QStringLiteral("MduID"), XIN, XOFFSET(Line, m_nMduID), MduId, 0, 0,
                  none, none, 0, 0, 0, none);
}
