/*
 * Reads the saved column schemes through ReadSchemes, with the owning module's built-in head
 * schemes supplied as its built-ins.
 */
#include "CModulePrjOrder.h"

#include "SchemeReading.h"

CModulePrjOrder::CModulePrjOrder() = default;

bool CModulePrjOrder::QueryItems(CXArray& items, CXMap query, bool bNoImages, bool bExpectOne)
{
    return ReadSchemes<CDBPrjOrder>(*this, items, query, bNoImages, bExpectOne,
                                    [](CModule& owner, CXArray& builtIns) { owner.AddBuiltInHeadSchemes(builtIns); });
}
