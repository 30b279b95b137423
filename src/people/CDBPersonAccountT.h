#pragma once

#include "CHead.h"
#include "CXItem.h"
#include "PersonLineKeys.h"

// Whether the text is a mobile number as a whole: 1, a digit 3-9, nine more digits.
bool IsMobileNumber(const QString& text);

// A phone number a student or a teacher logs in with, in the account table shared by both,
// told apart by the person's module; its title is the number, its line ID its own row.
template <int MduId, class Derived> class CDBPersonAccountT : public CXItemT<MduId>
{
public:
    CHeads* GetHeads() const override { return Derived::StaticHeads(); }
    CXItem* CreateNew() const override { return new Derived; }
    int Validate(const CXItem* user, bool bCheckDuplicates) override
    {
        this->m_status.clear();
        if (!IsMobileNumber(this->m_strName))
            this->AddStatusText(ST_STOP, &this->m_strName, QStringLiteral("请输入 11 位数字的手机号！"));
        return CXItem::Validate(user, bCheckDuplicates);
    }

    static CHeads* StaticHeads()
    {
        return BuildHeadsOnce<Derived>([](CHeads& heads) {
            AddPersonLineKeys<Derived, MduId>(heads, QStringLiteral("手机"), QStringLiteral("个"),
                                              QStringLiteral("TB_ACCOUNT"));
            const QString none;
            heads.AddColumnHead({}, QStringLiteral("号码"), IN_EDIT | IN_WEB_REQUIRED | IN_DUP_WARN,
                                QStringLiteral("Content"), XSW, XOFFSET(Derived, m_strName), none, none, LIST_TITLE,
                                COL_BRIEF | COL_DETAIL, 11, QStringLiteral("号码"));
            heads.AddColumnHead({}, QStringLiteral("机主"), IN_EDIT | IN_WEB, QStringLiteral("Relation"), XSW,
                                XOFFSET(Derived, m_strRelation), none, QStringLiteral("本人"), LIST_TITLE,
                                COL_BRIEF | COL_DETAIL, 0, QStringLiteral("机主"));
        });
    }

    QString m_strRelation;
};
