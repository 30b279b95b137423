/*
 * Fills a field table for schemes stored in TB_PROJECT, templated on the scheme type so that each
 * field's offset points into that type's members. View columns are read but not edited, member
 * heads hold values kept only on the object, a computed head derives the built-in flag, and the
 * editable heads carry edit and web flags. The row version is appended after every other field.
 */
#pragma once

#include "CHead.h"
#include "CXItem.h"
#include "RecordWriter.h"

// The field table both kinds of scheme share (query schemes and column schemes live in the
// same table and differ only in their caption and their MduID condition).
template <class Scheme> void AddSchemeFields(CHeads& heads, const QString& caption, const QString& condition)
{
    // Empty text, passed wherever a field has no choices, format or help.
    const QString none;
    const QString yesNo = QStringLiteral("否|是");
    heads.m_strItemType = caption;
    heads.m_strItemUnit = QStringLiteral("项");
    heads.m_strTable = QStringLiteral("TB_PROJECT");
    heads.m_strCondition = condition;
    heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN, XOFFSET(Scheme, m_nID), none,
                            none, 0, 0, 0, none);
    heads.AddViewColumnHead({}, QStringLiteral("MduID"), QStringLiteral("MduID"), XIN, XOFFSET(Scheme, m_nMduID), none,
                            none, 0, 0, 0, none);
    heads.AddViewColumnHead({}, QStringLiteral("功能模块"), QStringLiteral("FitMduID"), XIN,
                            XOFFSET(Scheme, m_nParentID), none, none, 0, 0, 0, none);
    // Member heads name no column: 使用人员 and 分隔 live only on the object, and ReadSchemes sets the
    // separator on the last built-in scheme.
    heads.AddMemberHead({}, QStringLiteral("使用人员"), XIN, XOFFSET(Scheme, m_nUsers), none, none, 0, 0, 0, none);
    heads.AddColumnHead({}, QStringLiteral("名称"), IN_EDIT | IN_WEB | IN_DUP_REFUSE, QStringLiteral("PrjName"), XSW,
                        XOFFSET(Scheme, m_strName), none, QStringLiteral("空"), LIST_TITLE, COL_ALL, 15, none);
    // Built-in schemes carry negative IDs, so an item with ID -2 yields 1, which the 否|是 choices
    // show as 是.
    heads.AddComputedHead(
        {}, QStringLiteral("内置"), XIN, [](const CXItem& item, int) -> XFieldValue { return item.m_nID < 0 ? 1 : 0; },
        yesNo, none, LIST_GROUP_VIEW | LIST_GROUP_BRIEF, COL_ALL, 0, QStringLiteral("是否是内置方案。"));
    heads.AddHead({}, QStringLiteral("置顶"), IN_EDIT | IN_WEB, QStringLiteral("DispOnTop"), XIN,
                  XOFFSET(Scheme, m_bDispOnTop), 1, 0, 1, yesNo, none, LIST_SORT_ASC, COL_ALL, 0,
                  QStringLiteral("是否在内置方案下方置顶显示。"));
    heads.AddMemberHead({}, QStringLiteral("分隔"), XIN, XOFFSET(Scheme, m_bSeparator), none, none, 0, 0, 0, none);
    heads.AddViewColumnHead({}, QStringLiteral("配置数据"), QStringLiteral("SetupData"), XSW, XRARE(m_strRightData),
                            none, none, 0, 0, 0, none);
    heads.AddColumnHead({}, QStringLiteral("备注"), IN_EDIT, QStringLiteral("RecordMemo"), XSW,
                        XOFFSET(Scheme, m_strMemo), none, QStringLiteral("空"), 0, COL_ALL, -1, none);
    // SavedFieldsFit accepts a saved layout one value short only because this head is the table's
    // last field.
    AddRowVersionHead(heads, XOFFSET(Scheme, m_nRowVersion)); // last: the web forms' field positions stay
}
