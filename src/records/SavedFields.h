#pragma once

#include <QtCore/QtGlobal>

class CHeads;

// Whether per-field values saved for a field table (a column scheme, a list layout) still fit
// `heads`: one value per field, or one short where the missing field is the table's trailing row
// version, which files upgraded since gained and which no list shows. The caller hides it then.
bool SavedFieldsFit(const CHeads& heads, qsizetype saved);
