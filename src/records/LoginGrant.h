#pragma once

#include <QtCore/QString>

#include <optional>

class CHead;
class CXItem;

// Who may decide what a person's login grants. A student's or teacher's role, rights data and
// login permission, a reset of a password and the end of a person's logins are an
// administrator's: an operator allowed to edit teachers keeps their records, she does not hand
// out rights, her own included. The desktop's frames and the web's routes judge by these
// functions alike.

// A person who logs in: a student or a teacher.
bool IsLoginRecord(const CXItem& item);

// A field of such a person that decides the login: role, rights data, password or 登录.
bool IsLoginField(const CXItem& item, const CHead& head);

// Whether the user decides logins: changes a person's role, rights or 登录, resets a password
// from a person's record, ends a person's logins. Administrators only.
bool MayDecideLogins(const CXItem& user);

// What a version of a person grants at login, as its validation shapes it (a teacher's
// rights rows written back into the rights data). Null for a record that is no person.
struct XLoginGrant
{
    int role = 0;
    QString rights;
    QString password;
    int enabled = 0;
    bool operator==(const XLoginGrant&) const = default;
};
std::optional<XLoginGrant> LoginGrantOf(const CXItem& person, const CXItem* user);

// Whether the user may store the version `after` of a person over `before` (null: a new
// record, which then must grant what a blank one does) as far as the login goes: an
// administrator always, anyone else only a version granting what the earlier one did.
bool MayStoreLogin(const CXItem& user, const CXItem* before, const CXItem& after);

// The refusals, in the words of the rights messages.
enum class XLoginAct { Change, ResetPassword, EndLogins };
QString LoginRefusalText(const CXItem& person, XLoginAct act);

// After a person was stored: when the stored version grants otherwise than `before` did (the
// role, rights, 登录 or password changed), every open login of the person ends, as a reset
// of the password ends them, so that a withdrawn right is not kept by a phone still logged
// in; so too when a teacher stored may no longer log in (an end of her employment by today
// recorded). True when logins were ended.
bool EndLoginsIfRegranted(const std::optional<XLoginGrant>& before, const CXItem& stored, const CXItem* user);
