#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class CHead;
class CHeads;
class CXArray;
class CXItem;

// Who may decide what a person's login grants. A student's or teacher's role, rights data and
// login permission, a reset of a password and the end of a person's logins are an
// administrator's: an operator allowed to edit teachers keeps their records, she does not hand
// out rights, her own included. So are the other keys to the login of a person whose role
// grants rights (an operator or administrator): the mobile numbers the SMS and desktop logins
// find her by, and the employment here that decides whether she may log in at all. The numbers
// of students and ordinary teachers, and résumé lines that change no login, stay with whoever
// edits the record. The desktop's frames, the web's routes and the book import judge by these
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

// The other keys to a person's login, as the record holds them: the mobile numbers the logins
// look the person up by (sorted), and the end of the login the person's own lines set, a
// teacher's employment here (-1 without one: no login; 0 while open; else its last day).
struct XLoginKeys
{
    QStringList phones;
    double end = 0;
    bool operator==(const XLoginKeys&) const = default;
};
// The keys of a person; none for a record that is no person.
XLoginKeys LoginKeysOf(const CXItem& person);

// How the records of a kind of person give their keys. A kind's field table names its reader
// when it is built, before the first record of the kind exists.
using XLoginKeysReader = XLoginKeys (*)(const CXItem& person);
void SetLoginKeysReader(const CHeads& heads, XLoginKeysReader reader);
// The numbers of a person's phone-account lines, sorted: what a reader gives as phones.
QStringList LoginPhonesOf(const CXArray& accounts);

// Whether this version of a person may log in today: 登录 allowed and, for a teacher, employed
// here after today (an end today is a leave today). Whether at the desk besides the phone is
// the role's to say. The built-in administrator (no record of his own) always may. Judged on
// the record with its lines: a session's identity carries none, read the person first.
bool MayLogIn(const CXItem& person);

// The refusals, in the words of the rights messages: a change of the grant, of another key of
// a person whose role grants rights, a reset of a password, an end of logins, and the delete of
// a person whose role grants rights.
enum class XLoginAct { Change, ChangeKeys, ResetPassword, EndLogins, Delete };
QString LoginRefusalText(const CXItem& person, XLoginAct act);

// Why the user may not store the version `after` of a person over `before` (null: a new
// record, which then must grant what a blank one does) as far as the login goes: Change when
// it grants otherwise, ChangeKeys when it changes the numbers or the employment that decide
// the login of a person whose role grants rights. None for an administrator, for a record
// that is no person, and for a version that keeps the login as it was.
std::optional<XLoginAct> LoginRefusal(const CXItem& user, const CXItem* before, const CXItem& after);
bool MayStoreLogin(const CXItem& user, const CXItem* before, const CXItem& after);

// Whether an administrator would store a version of her own record that no longer lets her
// administer: a lower role, 登录 禁止 or her employment here ended. She is asked first, as no
// one but another administrator could give it back.
bool GivesUpOwnAdministration(const CXItem& user, const CXItem* before, const CXItem& after);
QString OwnAdministrationQuestion();

// Whether the person's role grants rights beyond an ordinary account's: an operator or an
// administrator, whose login keys and whose record's delete are an administrator's.
bool GrantsRights(const CXItem& person);

// After a person was stored: when the stored version grants otherwise than `before` did (the
// role, rights, 登录 or password changed), every open login of the person ends, as a reset
// of the password ends them, so that a withdrawn right is not kept by a phone still logged
// in; so too when a teacher stored may no longer log in (an end of her employment by today
// recorded). True when logins were ended.
bool EndLoginsIfRegranted(const std::optional<XLoginGrant>& before, const CXItem& stored, const CXItem* user);
