/*
 * Decides whether a saved per-field value count still fits a field table, allowing one value short
 * only when the missing field is the trailing row version.
 */
#include "SavedFields.h"

#include "CHead.h"
#include "RecordWriter.h"

bool SavedFieldsFit(const CHeads& heads, qsizetype saved)
{
    const qsizetype count = heads.GetSize();
    if (saved == count)
        return true;
    return count > 0 && saved == count - 1 &&
           heads.GetAt(static_cast<int>(count - 1))->m_strColumn == QLatin1String(kRowVersionColumn);
}
