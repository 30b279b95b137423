#pragma once

#include "CHead.h"
#include "CXItem.h"
#include "CXMap.h"

// One course of a lesson package: its ID and title are the course's, its line ID is the row
// of TB_CHARGE_COURSE and its parent ID the package.
class CDBChargeCourse : public CXItemT<MDU_COURSE>
{
public:
    CDBChargeCourse() { CDBChargeCourse::Reset(); }

    static CHeads* StaticHeads();
    CHeads* GetHeads() const override { return StaticHeads(); }
    CXItem* CreateNew() const override { return new CDBChargeCourse; }

    // Pickers for a course line offer enabled courses only.
    CXMap GetRelateQuery(const CHead* head, const CXMap* base) const override;
};
