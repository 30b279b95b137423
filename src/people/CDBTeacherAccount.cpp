/*
 * Describes a teacher's phone-number row and rejects numbers that are not mobile numbers. Rows
 * live in TB_ACCOUNT, and the condition limits them to teacher rows while the MduID field defaults
 * to MDU_TEACHER, so new rows carry the same tag.
 */
#include "CDBTeacherAccount.h"

#include "CDBStudentAccount.h"

CHeads* CDBTeacherAccount::StaticHeads()
{
    return BuildHeadsOnce<CDBTeacherAccount>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("手机");
        heads.m_strItemUnit = QStringLiteral("个");
        heads.m_strTable = QStringLiteral("TB_ACCOUNT");
        // Keeps rows of other modules in the shared table out of teacher lists.
        heads.m_strCondition = QStringLiteral("MduID='MDU_TEACHER'");
        const QString none;
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN,
                                XOFFSET(CDBTeacherAccount, m_nSubID), none, none, 0, 0, 0, none);
        heads.AddViewColumnHead({}, QStringLiteral("ParentID"), QStringLiteral("PersonID"), XIN,
                                XOFFSET(CDBTeacherAccount, m_nParentID), none, none, 0, 0, 0, none);
        // Defaults new rows to MDU_TEACHER, matching the condition above.
        heads.AddHead({}, QStringLiteral("MduID"), 0, QStringLiteral("MduID"), XIN,
                      XOFFSET(CDBTeacherAccount, m_nMduID), MDU_TEACHER, 0, 0, none, none, 0, 0, 0, none);
        heads.AddColumnHead({}, QStringLiteral("号码"), IN_EDIT | IN_WEB_REQUIRED | IN_DUP_WARN,
                            QStringLiteral("Content"), XSW, XOFFSET(CDBTeacherAccount, m_strName), none, none,
                            LIST_TITLE, COL_BRIEF | COL_DETAIL, 11, QStringLiteral("号码"));
        heads.AddColumnHead({}, QStringLiteral("机主"), IN_EDIT | IN_WEB, QStringLiteral("Relation"), XSW,
                            XOFFSET(CDBTeacherAccount, m_strRelation), none, QStringLiteral("本人"), LIST_TITLE,
                            COL_BRIEF | COL_DETAIL, 0, QStringLiteral("机主"));
    });
}

int CDBTeacherAccount::Validate(const CXItem* user, bool bCheckDuplicates)
{
    m_status.clear();
    // Marks the number field itself; CDBTeacher::Validate repeats the check on the whole list.
    if (!IsMobileNumber(m_strName))
        AddStatusText(ST_STOP, &m_strName, QStringLiteral("请输入 11 位数字的手机号！"));
    return CXItem::Validate(user, bCheckDuplicates);
}
