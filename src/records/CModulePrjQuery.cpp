/*
 * Reads the saved query schemes through ReadSchemes, with the owning module's quick queries
 * supplied as its built-in schemes.
 */
#include "CModulePrjQuery.h"

#include "SchemeReading.h"

CModulePrjQuery::CModulePrjQuery() = default;

bool CModulePrjQuery::QueryItems(CXArray& items, CXMap query, bool bNoImages, bool bExpectOne)
{
    return ReadSchemes<CDBPrjQuery>(*this, items, query, bNoImages, bExpectOne,
                                    [](CModule& owner, CXArray& builtIns) { owner.AddQuickQueries(builtIns); });
}
