#pragma once

#include "XService.h"

#include <QtCore/QList>
#include <QtCore/QSet>

class CXItem;
class CXMap;
struct XAdvancedRows;

// Stores the user's password hash (empty: the default password) in the user's table, or in
// the settings for the built-in administrator (by identity, never by name), with its log row
// "修改密码" or "重置密码" by the operator in the same transaction, then ends all the user's
// logins. The user's row advanced is added to `advanced` when given. False after a reported
// failure, with nothing stored.
bool SavePassword(CXItem& user, const CXItem& oper, XAdvancedRows* advanced = nullptr);

// Ends every login of the user: the open login rows and the identities in web sessions.
// With an operator, the logout is logged. False after a reported failure.
bool LogoutUserEverywhere(int mduId, int userId, const CXItem* oper);

// Ends every login of the user as LogoutUserEverywhere does, logged with the operator (when
// given) only when a login was open. True when a login was open and has ended.
bool EndOpenLogins(int mduId, int userId, const CXItem* oper);

// Told (module id, record ID) on the thread that ended every login of a user, once they have
// ended: the desktop's login is no web session and ends its own when its user is meant.
XHook<void(int mduId, int userId)>& LoginsEndedHook();

// The keys with which every login looks people up in the student or teacher module: 登录
// allowed and, for a teacher, employed here after today (an employment line here open or
// ending later).
void AddLoginAdmissionKeys(CXMap& query);

// Which of the people (module, IDs) may log in as they are stored now: those the login
// keys find (all of them when the module is not there to judge). False after a reported
// failure.
bool AdmittedToLogIn(int mduId, const QList<int>& ids, QSet<int>& admitted);

// Ends the logins of everyone with an open login who may no longer log in, judged on the
// person as stored now (a person gone may not): after the day turned, and before the logins
// are restored at the web service's start. False after a reported failure.
bool EndBarredLogins();

// Rebuilds the web sessions from the open logins of the log, newest first; stops when the
// web service's stop event is set. Runs on the web service thread before it serves.
void LoadHttpSessions();
