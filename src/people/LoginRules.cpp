/*
 * Decides desktop logins and password changes. DecideLogin resolves the typed text to the built-in
 * administrator or to the single match of the caller's lookup, then checks the password through
 * IsPasswordOf. CheckPasswordChange vets a change before ChangePassword stores it.
 */
#include "LoginRules.h"

#include "CMD5.h"
#include "CXArray.h"
#include "CXItem.h"
#include "FormatString.h"
#include "IdentityChecks.h"
#include "OperLog.h"
#include "WebLogins.h"

#include <algorithm>

bool IsPasswordOf(const QString& password, CXItem& user)
{
    // Case-insensitive, so a stored digest in upper- or lower-case hex still matches the hex that
    // Md5HexW produces.
    return Md5HexW(password).compare(user.GetPassword(false), Qt::CaseInsensitive) == 0;
}

namespace {

XLoginDecision WrongPassword()
{
    XLoginDecision d;
    d.outcome = XLoginDecision::WrongPassword;
    d.message = QStringLiteral("密码不正确！");
    d.atPassword = true;
    return d;
}

} // namespace

XLoginDecision DecideLogin(const QString& userText, const QString& password, CXItem& admin,
                           const std::function<bool(const QString&, CXArray&)>& findUsers, CXArray& found,
                           const std::function<bool(const QString&, CXArray&)>& findPhoneOnly)
{
    XLoginDecision d;
    if (userText.isEmpty()) {
        d.outcome = XLoginDecision::NoUser;
        d.message = QStringLiteral("输入或下拉选择一个用户！");
        return d;
    }
    CXItem* user = nullptr;
    if (userText.compare(admin.m_strName, Qt::CaseInsensitive) == 0) {
        user = &admin;
    } else {
        found.RemoveAll();
        // The outcome is still the default Failed with an empty message, so the caller adds
        // nothing to the lookup's own report.
        if (!findUsers(userText, found))
            return d; // reported by the lookup
        const QString kind = ClassifyPersonText(userText);
        if (found.GetSize() == 0) {
            d.outcome = XLoginDecision::NotFound;
            d.message = FormatString(u"未找到 “%s” ！", kind);
            CXArray phoneOnly(nullptr, true);
            // Without a phone-only lookup, or when that lookup fails or finds nobody, the answer
            // stays NotFound.
            if (!findPhoneOnly || !findPhoneOnly(userText, phoneOnly) || phoneOnly.GetSize() == 0)
                return d;
            for (CXItem* person : phoneOnly)
                if (IsPasswordOf(password, *person)) {
                    d.outcome = XLoginDecision::PhoneOnly;
                    d.message = FormatString(u"“%s” 是普通用户，只能在手机上登录！\r\n请用手机扫描右侧的二维码登录。",
                                             person->m_strName);
                    return d;
                }
            // someone who logs in on a phone is meant: his wrong password is answered as
            // anyone's, saying nothing of his role (his phone answers it alike)
            return WrongPassword();
        } else if (found.GetSize() > 1) {
            d.outcome = XLoginDecision::Several;
            d.message = FormatString(u"存在多个用户登记了该%s ，请尝试使用其它登录方式！", kind);
            return d;
        } else {
            user = found.GetAt(0);
        }
    }
    if (!IsPasswordOf(password, *user))
        return WrongPassword();
    d.outcome = XLoginDecision::LoggedIn;
    d.user = user;
    return d;
}

QString DefaultPasswordWarning(int teacherCount, const QString& adminStoredDigest, const QString& defaultPassword)
{
    // Example: no teachers and an empty admin digest give the warning. One teacher, or any stored
    // digest, gives an empty string.
    if (teacherCount > 0 || !adminStoredDigest.isEmpty())
        return QString();
    return FormatString(u"[w] 请及时修改默认登录密码 “%s”。", defaultPassword);
}

XPasswordCheck CheckPasswordChange(const QString& oldPassword, const QString& newPassword, const QString& confirmation,
                                   CXItem& user)
{
    XPasswordCheck c;
    // The first failing check wins, so a new password with a blank and a mismatched confirmation
    // reports only the blank. Only the wrong old password sets error.
    if (std::any_of(newPassword.begin(), newPassword.end(), [](QChar ch) { return ch.isSpace(); })) {
        c.field = XPasswordCheck::New;
        c.message = QStringLiteral("密码中不能有空格！");
    } else if (newPassword != confirmation) {
        c.field = XPasswordCheck::Confirm;
        c.message = QStringLiteral("新密码和确认密码不同！");
    } else if (newPassword == oldPassword) {
        c.field = XPasswordCheck::New;
        c.message = QStringLiteral("新密码与原密码相同！");
    } else if (!IsPasswordOf(oldPassword, user)) {
        c.field = XPasswordCheck::Old;
        c.error = true;
        c.message = QStringLiteral("旧密码不正确！");
    }
    return c;
}

bool ChangePassword(CXItem& user, const QString& newPassword, CXItem& admin)
{
    // The previous digest is kept so that a failed save leaves the in-memory user as the store
    // still holds it.
    const QString previous = user.StoredPassword();
    user.SetPassword(Md5HexW(newPassword));
    if (!SavePassword(user, user)) {
        user.StoredPassword() = previous;
        return false;
    }
    // When the changed user is a separate record of the built-in administrator, the admin item
    // takes the same digest. Later logins by the administrator's name then check the new password.
    if (&user != &admin && IsBuiltInAdmin(user))
        admin.StoredPassword() = user.StoredPassword();
    return true;
}
