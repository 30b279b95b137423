#include "LoginGrant.h"

#include "CHead.h"
#include "CXItem.h"
#include "FormatString.h"
#include "RecordConsts.h"
#include "WebLogins.h"

#include <QtCore/QStringList>

#include <memory>

bool IsLoginRecord(const CXItem& item) { return item.m_nMduID == MDU_STUDENT || item.m_nMduID == MDU_TEACHER; }

bool IsLoginField(const CXItem& item, const CHead& head)
{
    static const QStringList columns = {QStringLiteral("RightRole"), QStringLiteral("RightData"),
                                        QStringLiteral("UserPassword"), QStringLiteral("IsEnabled")};
    return IsLoginRecord(item) && !head.m_strColumn.isEmpty() && columns.contains(head.m_strColumn, Qt::CaseInsensitive);
}

bool MayDecideLogins(const CXItem& user) { return user.RightRole() == ROLE_ADMIN; }

std::optional<XLoginGrant> LoginGrantOf(const CXItem& person, const CXItem* user)
{
    if (!IsLoginRecord(person))
        return std::nullopt;
    const std::unique_ptr<CXItem> copy(person.CopyTo(nullptr));
    copy->Validate(user, false);
    return XLoginGrant{copy->RightRole(), copy->RightData(), copy->StoredPassword(), copy->m_bEnabled};
}

bool MayStoreLogin(const CXItem& user, const CXItem* before, const CXItem& after)
{
    if (MayDecideLogins(user) || !IsLoginRecord(after))
        return true;
    std::unique_ptr<CXItem> blank;
    if (!before) {
        blank.reset(after.CreateNew());
        blank->m_nMduID = after.m_nMduID;
        before = blank.get();
    }
    return LoginGrantOf(*before, &user) == LoginGrantOf(after, &user);
}

QString LoginRefusalText(const CXItem& person, XLoginAct act)
{
    const CHeads* heads = person.GetHeads();
    const QString type = heads ? heads->m_strItemType : QString();
    switch (act) {
    case XLoginAct::ResetPassword:
        return FormatString(u"只有管理员可以重置%s的密码！", type);
    case XLoginAct::EndLogins:
        return FormatString(u"只有管理员可以注销%s的登录！", type);
    case XLoginAct::Change:
        break;
    }
    return FormatString(u"只有管理员可以修改%s的%s！", type,
                        person.m_nMduID == MDU_TEACHER ? QStringLiteral("角色、权限和登录") : QStringLiteral("登录"));
}

bool EndLoginsIfRegranted(const std::optional<XLoginGrant>& before, const CXItem& stored, const CXItem* user)
{
    if (!before || stored.m_nID <= 0)
        return false;
    if (LoginGrantOf(stored, user) != before)
        return LogoutUserEverywhere(stored.m_nMduID, stored.m_nID, user);
    // Beside the grant only a teacher's employment lines decide a login. Judged as stored,
    // by the keys the logins look people up with; what is still open ends, told only then.
    if (stored.m_nMduID != MDU_TEACHER)
        return false;
    QSet<int> admitted;
    return AdmittedToLogIn(MDU_TEACHER, {stored.m_nID}, admitted) && !admitted.contains(stored.m_nID) &&
           EndOpenLogins(MDU_TEACHER, stored.m_nID, user);
}
