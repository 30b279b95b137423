/*
 * Builds the head table for teacher photos through BuildHeadsOnce. The fill lambda maps each field
 * of CDBTeacherPhoto, by its offset, to a column of TB_PHOTO, and names the item type, the unit
 * and a fixed row condition.
 */
#include "CDBTeacherPhoto.h"

CHeads* CDBTeacherPhoto::StaticHeads()
{
    return BuildHeadsOnce<CDBTeacherPhoto>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("照片");
        heads.m_strItemUnit = QStringLiteral("张");
        heads.m_strTable = QStringLiteral("TB_PHOTO");
        // The condition here and the MduID head below both tie these rows to the teacher module's
        // photos in TB_PHOTO.
        heads.m_strCondition = QStringLiteral("MduID='MDU_TEACHER'");
        const QString none;
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN,
                                XOFFSET(CDBTeacherPhoto, m_nSubID), none, none, 0, 0, 0, none);
        heads.AddViewColumnHead({}, QStringLiteral("ParentID"), QStringLiteral("PersonID"), XIN,
                                XOFFSET(CDBTeacherPhoto, m_nParentID), none, none, 0, 0, 0, none);
        // With flags 0, MduID takes no input; MDU_TEACHER fills the same slot that the résumé's
        // stage head uses for its starting stage 7.
        heads.AddHead({}, QStringLiteral("MduID"), 0, QStringLiteral("MduID"), XIN, XOFFSET(CDBTeacherPhoto, m_nMduID),
                      MDU_TEACHER, 0, 0, none, none, 0, 0, 0, none);
        heads.AddColumnHead({}, QStringLiteral("照片"), IN_EDIT | IN_WEB, QStringLiteral("Photo"), XIM,
                            XOFFSET(CDBTeacherPhoto, m_image), none, none, 0, COL_BRIEF | COL_DETAIL, 0, none);
        heads.AddColumnHead({}, QStringLiteral("创建日期"), 0, QStringLiteral("RecordDate"), XDT,
                            XOFFSET(CDBTeacherPhoto, m_dtDate), none, none, LIST_TITLE, COL_BRIEF | COL_DETAIL, 0,
                            none);
        // ascending, so the photos keep their display order
        heads.AddColumnHead({}, QStringLiteral("显示顺序"), 0, QStringLiteral("DispOrder"), XIN,
                            XOFFSET(CDBTeacherPhoto, m_nDispOrder), none, none, LIST_SORT_ASC, 0, 0, none);
    });
}
