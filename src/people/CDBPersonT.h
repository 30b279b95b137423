#pragma once

#include "CHead.h"
#include "CXItem.h"
#include "IdentityChecks.h"
#include "ReferenceTables.h"

// What a student and a teacher share as people, over the person members each class
// declares (m_strRealName, m_strPetname, m_nRptCount, m_nSex, m_dtBirthday, m_bBirthApprox,
// m_strIDCard): the title, the age and native place, and the rules of an approximate
// birthday and of the sex and birthday a valid identity-card number gives.
template <int MduId, class Derived> class CDBPersonT : public CXItemT<MduId>
{
public:
    // A valid identity-card number gives the sex and the birthday: they are not edited.
    int GetAccess(const CHead* head, const CXItem* user) const override
    {
        if (head &&
            (head->m_nOffset == XOFFSET(Derived, m_nSex) || head->m_nOffset == XOFFSET(Derived, m_dtBirthday)) &&
            IsCardNumber(Self().m_strIDCard))
            return 0;
        return CXItem::GetAccess(head, user);
    }
    // An approximate birthday is known to the month.
    QString GetFormat(const CHead* head) const override
    {
        if (head && head->m_nOffset == XOFFSET(Derived, m_dtBirthday) && Self().m_bBirthApprox)
            return QStringLiteral("%Y年%#m月");
        return CXItem::GetFormat(head);
    }
    // The age of an approximate birthday is approximate.
    QString GetPrefix(const CHead* head) const override
    {
        if (head && head->m_pfnGet && head->m_strName == QStringLiteral("年龄"))
            return Self().m_bBirthApprox ? QStringLiteral("≈") : QString();
        return CXItem::GetPrefix(head);
    }

    // "RealName (Petname)" when the name repeats and a pet name tells them apart.
    QString MakeTitle() const
    {
        const Derived& p = Self();
        if (p.m_nRptCount > 0 && !p.m_strPetname.isEmpty())
            return p.m_strRealName + QStringLiteral(" (") + p.m_strPetname + u')';
        return p.m_strRealName;
    }

    // Computed fields.
    double GetAge() const { return (XDateTime::Today().Day() - Self().m_dtBirthday.Day()) / 365.24; }
    int HasIdCard() const { return Self().m_strIDCard.isEmpty() ? 0 : 1; }
    QString GetNativePlace() const
    {
        const QString& card = Self().m_strIDCard;
        return card.size() >= 6 ? GetAreaName(card.left(6)) : QString();
    }
    int GetPhotoCount() const { return Self().m_photos.GetSize(); }

protected:
    // What a person's check begins with, after its messages were cleared: the sex and the
    // birthday a valid identity-card number gives taken, the titles made, then a missing name,
    // a repeated one (for a kind of person that is warned of it) and an invalid card number
    // said, in that order.
    void CheckPerson(bool warnRepeatedName)
    {
        Derived& p = static_cast<Derived&>(*this);
        int sex = 0;
        XDateTime birthday;
        const bool validCard = IsCardNumber(p.m_strIDCard, &sex, &birthday);
        if (validCard) {
            p.m_nSex = sex;
            p.m_dtBirthday = birthday;
            p.m_bBirthApprox = 0;
        }
        p.m_strName = MakeTitle();
        p.m_strFullName = p.m_strRealName + p.m_strPetname;
        if (p.m_strRealName.isEmpty())
            this->AddStatusText(ST_STOP, &p.m_strRealName, QStringLiteral("请输入姓名！"));
        else if (warnRepeatedName && p.m_nRptCount > 0)
            this->AddStatusText(ST_WARN, &p.m_strRealName, QStringLiteral("存在重名！"));
        if (!p.m_strIDCard.isEmpty() && !validCard)
            this->AddStatusText(
                ST_STOP, &p.m_strIDCard,
                QStringLiteral("身份证号无效，请与身份证上的实际号码仔细核对！如果不知道，可以暂不填写。"));
    }

private:
    const Derived& Self() const { return static_cast<const Derived&>(*this); }
    // A number whose check character fits is still no person's when its birth date does not
    // exist (2001-02-29): it would give a birthday of day 0, an age of 127 years.
    static bool IsCardNumber(const QString& card, int* sex = nullptr, XDateTime* birthday = nullptr)
    {
        XDateTime date(0.0);
        if (!CheckIdCardNumber(card, sex, &date) || date.Day() == 0)
            return false;
        if (birthday)
            *birthday = date;
        return true;
    }
};
