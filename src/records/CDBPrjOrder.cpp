/*
 * Column schemes. Their heads come from the shared scheme fields, and validation needs only a
 * name. The content text lists which heads of the parent module a scheme shows and hides, using
 * one saved position per head. An unknown module, or a saved list that does not fit the module,
 * reads as none.
 */
#include "CDBPrjOrder.h"

#include "SavedFields.h"
#include "CModule.h"
#include "SchemeFields.h"
#include "TextUtils.h"

CHeads* CDBPrjOrder::StaticHeads()
{
    return BuildHeadsOnce<CDBPrjOrder>([](CHeads& heads) {
        AddSchemeFields<CDBPrjOrder>(heads, QStringLiteral("列头方案"), QStringLiteral("MduID='MDU_PRJORDER'"));
    });
}

int CDBPrjOrder::Validate(const CXItem* user, bool bCheckDuplicates)
{
    CheckName();
    CXItem::Validate(user, bCheckDuplicates);
    return GetStatusLevel();
}

QString CDBPrjOrder::GetContentText() const
{
    const CModule* module = FindModule(m_nParentID);
    const CHeads* heads = module ? module->GetHeads() : nullptr;
    QList<int> positions;
    SplitInts(RightData(), positions);
    if (!heads || !SavedFieldsFit(*heads, positions.size()))
        return QStringLiteral("无");
    CHeads fields;
    fields.CopyFrom(*heads);
    for (int i = 0; i < fields.GetSize(); ++i)
        fields.GetAt(i)->m_nPos = i < positions.size() ? positions[i] : -1;
    SortHeadsByPosition(fields);
    QStringList shown, hidden;
    for (int i = 0; i < fields.GetSize(); ++i)
        if (const CHead* head = fields.GetAt(i); head->InSchemes())
            (head->m_nPos == -1 ? hidden : shown) << head->m_strName;
    auto join = [](const QStringList& l) { return l.isEmpty() ? QStringLiteral("无") : l.join(QStringLiteral(" | ")); };
    return QStringLiteral("显示：\r\n") + join(shown) + QStringLiteral("\r\n\r\n隐藏：\r\n") + join(hidden);
}
