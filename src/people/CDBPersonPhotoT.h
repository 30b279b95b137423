#pragma once

#include "CHead.h"
#include "CXItem.h"
#include "PersonLineKeys.h"

// A photo of a student or a teacher: the record image, its date and display order, in the
// photo table shared by both, told apart by the person's module.
template <int MduId, class Derived> class CDBPersonPhotoT : public CXItemT<MduId>
{
public:
    CHeads* GetHeads() const override { return Derived::StaticHeads(); }
    CXItem* CreateNew() const override { return new Derived; }

    static CHeads* StaticHeads()
    {
        return BuildHeadsOnce<Derived>([](CHeads& heads) {
            AddPersonLineKeys<Derived, MduId>(heads, QStringLiteral("照片"), QStringLiteral("张"),
                                              QStringLiteral("TB_PHOTO"));
            const QString none;
            heads.AddColumnHead({}, QStringLiteral("照片"), IN_EDIT | IN_WEB, QStringLiteral("Photo"), XIM,
                                XRARE(m_image), none, none, 0, COL_BRIEF | COL_DETAIL, 0, none);
            heads.AddColumnHead({}, QStringLiteral("创建日期"), 0, QStringLiteral("RecordDate"), XDT,
                                XOFFSET(Derived, m_dtDate), none, none, LIST_TITLE, COL_BRIEF | COL_DETAIL, 0, none);
            // ascending, so the photos keep their display order
            heads.AddColumnHead({}, QStringLiteral("显示顺序"), 0, QStringLiteral("DispOrder"), XIN,
                                XOFFSET(Derived, m_nDispOrder), none, none, LIST_SORT_ASC, 0, 0, none);
        });
    }
};
