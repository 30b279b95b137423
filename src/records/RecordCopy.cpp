/*
 * Prepares a record copied from another to be saved as a new one. The record and every line of its
 * child arrays lose their row ID and stamps, the lines also lose their parent ID, and a module
 * record whose module has a key format loses its copied name.
 */
#include "RecordCopy.h"

#include "CHead.h"
#include "CModule.h"
#include "CXArray.h"
#include "CXItem.h"
#include "RecordSql.h"

namespace {

void ClearStamps(CXItem& item)
{
    if (!item.RareIfAny())
        return; // no stamp was ever written
    item.Created().Reset();
    item.Modified().Reset();
    item.Printed().Reset();
    item.Notified().Reset();
}

} // namespace

void PrepareNewCopy(CXItem& copy)
{
    RowIdOf(copy) = 0;
    ClearStamps(copy);
    if (const CModule* module = FindModule(copy.m_nMduID); module && copy.IsModuleItem())
        if (!module->GetKeyFormat().isEmpty())
            copy.m_strName.clear();
    const CHeads* heads = copy.GetHeads();
    if (!heads)
        return;
    for (int i = 0; i < heads->GetSize(); ++i) {
        const CHead* h = heads->GetAt(i);
        if (h->m_nType != XAR || !h->m_nOffset)
            continue;
        for (CXItem* line : copy.Member<CXArray>(h->m_nOffset)) {
            RowIdOf(*line) = 0;
            // The lines are freed from the source record; they belong to the copy only once it has
            // its own row ID.
            line->m_nParentID = 0;
            ClearStamps(*line);
        }
    }
}
