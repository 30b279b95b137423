#include "LoginGrant.h"

#include "CHead.h"
#include "CXArray.h"
#include "CXItem.h"
#include "FormatString.h"
#include "RecordConsts.h"
#include "WebLogins.h"
#include "XDateTime.h"

#include <QtCore/QStringList>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

bool IsLoginRecord(const CXItem& item) { return item.m_nMduID == MDU_STUDENT || item.m_nMduID == MDU_TEACHER; }

bool IsLoginField(const CXItem& item, const CHead& head)
{
    static const QStringList columns = {QStringLiteral("RightRole"), QStringLiteral("RightData"),
                                        QStringLiteral("UserPassword"), QStringLiteral("IsEnabled")};
    return IsLoginRecord(item) && !head.m_strColumn.isEmpty() && columns.contains(head.m_strColumn, Qt::CaseInsensitive);
}

bool MayDecideLogins(const CXItem& user) { return user.RightRole() == ROLE_ADMIN; }

namespace {

// A version of a person as it would be stored: its validation writes a teacher's rights rows
// back into the rights data and names an employer that is the school's own name none.
std::unique_ptr<CXItem> ValidatedCopy(const CXItem& person, const CXItem* user)
{
    std::unique_ptr<CXItem> copy(person.CopyTo(nullptr));
    copy->Validate(user, false);
    return copy;
}

XLoginGrant GrantOf(const CXItem& validated)
{
    return XLoginGrant{validated.RightRole(), validated.RightData(), validated.StoredPassword(), validated.m_bEnabled};
}

} // namespace

std::optional<XLoginGrant> LoginGrantOf(const CXItem& person, const CXItem* user)
{
    if (!IsLoginRecord(person))
        return std::nullopt;
    return GrantOf(*ValidatedCopy(person, user));
}

namespace {

// The readers of the kinds of person, by field table: a handful, registered once each.
std::mutex g_readersLock;
std::vector<std::pair<const CHeads*, XLoginKeysReader>>& Readers()
{
    static std::vector<std::pair<const CHeads*, XLoginKeysReader>> readers;
    return readers;
}

} // namespace

void SetLoginKeysReader(const CHeads& heads, XLoginKeysReader reader)
{
    const std::lock_guard lock(g_readersLock);
    Readers().emplace_back(&heads, reader);
}

XLoginKeys LoginKeysOf(const CXItem& person)
{
    const CHeads* heads = person.GetHeads();
    XLoginKeysReader reader = nullptr;
    {
        const std::lock_guard lock(g_readersLock);
        for (const auto& [kind, read] : Readers())
            if (kind == heads)
                reader = read;
    }
    return heads && reader ? reader(person) : XLoginKeys();
}

QStringList LoginPhonesOf(const CXArray& accounts)
{
    QStringList phones;
    for (const CXItem* account : accounts)
        phones << account->m_strName;
    std::sort(phones.begin(), phones.end());
    return phones;
}

namespace {

int DayOf(double day) { return static_cast<int>(std::floor(day)); }

// An end of the login as the day it comes to: -1 for one come already (none at all, or a last
// day today or before), so that moving one past end to another changes no login.
double LoginEndFromToday(double end)
{
    const int today = DayOf(XDateTime::Today().Day());
    if (end == 0)
        return 0;
    return end < 0 || DayOf(end) <= today ? -1 : DayOf(end);
}

// The keys of a person with the end seen from today.
XLoginKeys KeysFromToday(const CXItem& person)
{
    XLoginKeys keys = LoginKeysOf(person);
    keys.end = LoginEndFromToday(keys.end);
    return keys;
}

// The person's role as the role choice names it (操作员, 管理员).
QString RoleName(const CXItem& person)
{
    static const QStringList names = {QStringLiteral("普通用户"), QStringLiteral("操作员"), QStringLiteral("管理员")};
    const int role = person.RightRole();
    return role >= 0 && role < names.size() ? names[role] : QString();
}

} // namespace

bool MayLogIn(const CXItem& person)
{
    if (person.m_nMduID == MDU_TEACHER && person.m_nID == 0 && !person.GetHeads())
        return person.RightRole() == ROLE_ADMIN; // the built-in administrator
    return IsLoginRecord(person) && person.m_bEnabled && LoginEndFromToday(LoginKeysOf(person).end) >= 0;
}

bool GrantsRights(const CXItem& person)
{
    return person.RightRole() == ROLE_OPERATOR || person.RightRole() == ROLE_ADMIN;
}

std::optional<XLoginAct> LoginRefusal(const CXItem& user, const CXItem* before, const CXItem& after)
{
    if (MayDecideLogins(user) || !IsLoginRecord(after))
        return std::nullopt;
    std::unique_ptr<CXItem> blank;
    if (!before) {
        blank.reset(after.CreateNew());
        blank->m_nMduID = after.m_nMduID;
        before = blank.get();
    }
    const std::unique_ptr<CXItem> was = ValidatedCopy(*before, &user), now = ValidatedCopy(after, &user);
    if (GrantOf(*was) != GrantOf(*now))
        return XLoginAct::Change;
    if (GrantsRights(*was) && KeysFromToday(*was) != KeysFromToday(*now))
        return XLoginAct::ChangeKeys;
    return std::nullopt;
}

bool MayStoreLogin(const CXItem& user, const CXItem* before, const CXItem& after)
{
    return !LoginRefusal(user, before, after);
}

bool GivesUpOwnAdministration(const CXItem& user, const CXItem* before, const CXItem& after)
{
    if (!before || !MayDecideLogins(user) || !IsLoginRecord(after) || after.m_nID <= 0 ||
        user.m_nMduID != after.m_nMduID || user.m_nID != after.m_nID)
        return false;
    const std::unique_ptr<CXItem> was = ValidatedCopy(*before, &user), now = ValidatedCopy(after, &user);
    const auto administers = [](const CXItem& person) { return person.RightRole() == ROLE_ADMIN && MayLogIn(person); };
    return administers(*was) && !administers(*now);
}

QString OwnAdministrationQuestion()
{
    return QStringLiteral("保存后您将不再是可以登录的管理员（角色、登录或在职已更改），且不能自行恢复。\r\n\r\n"
                          "确定要保存吗？");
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
    case XLoginAct::ChangeKeys:
        return FormatString(u"只有管理员可以修改%s的手机和在职简历！", RoleName(person));
    case XLoginAct::Delete:
        return FormatString(u"只有管理员可以删除%s！", RoleName(person));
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
