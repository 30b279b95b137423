/*
 * Checks whether a relate command can run for the given items and fills the query for it. It
 * returns -1 when it cannot, 0 when no query is needed, and 1 when an edit-log query was filled
 * and some item carries a date stamp. Only ID_REL_EDITLOG reaches the query-building part.
 */
#include "CModule.h"

#include "CXItem.h"
#include "CommandIds.h"
#include "QueryKeys.h"
#include "TextUtils.h"

int CModule::GetRelModuleId(int command) { return ModuleIdOfRelateCommand(command); }

int CModule::MakeRelateQuery(const CXArray& items, int command, CXMap& query, const CXItem& user) const
{
    QList<int> ids;
    for (const CXItem* item : items)
        if (item->m_nID != 0 && !ids.contains(item->m_nID))
            ids.append(item->m_nID);
    // Items with m_nID 0 do not count, so a selection made only of those is refused.
    if (ids.isEmpty())
        return -1;
    const CModule* target = FindModule(GetRelModuleId(command));
    if (!target || !target->HasRight(user, RIGHT_QRY))
        return -1;
    if (command != ID_REL_EDITLOG)
        return 0;
    if (!(m_nCaps & RIGHT_MDF))
        return -1;

    QStringList links;
    bool stamped = false;
    for (const CXItem* item : items) {
        const QString link = item->GetLink();
        if (!link.isEmpty() && !links.contains(link))
            links.append(link);
        for (const CXBase* stamp : {&item->Created(), &item->Modified(), &item->Printed(), &item->Notified()})
            stamped = stamped || stamp->m_dtDate.Day() != 0;
    }
    query.SetText(QKEY_MODULE, QString::number(m_nMduID));
    query.SetText(QKEY_EDIT_LINKS, JoinStrings(links, QStringLiteral(" ")));
    // The query keys are written before this test, so a -1 here still leaves the query filled.
    return stamped ? 1 : -1;
}
