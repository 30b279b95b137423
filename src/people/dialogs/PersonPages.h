#pragma once

#include "LoginGrant.h"
#include "XDlgTemplate.h"

#include <vector>

class CXDialogEx;
class CXItem;
class QString;
class QWidget;

// The first rows of the student and teacher pages: name and pet name, sex and birthday.
// birthdayStyle: the birthday picker's window style.
std::vector<XCtrlDef> PersonNameRows(unsigned birthdayStyle);

// Whether the password reset and logout buttons of a person's page act: for an administrator
// (the modify right on the person's module is not enough: these decide who logs in), while the
// person may log in (the page's check box), on an editable page, and only once the person is
// stored: a person not yet saved has neither a password to reset nor logins to end.
bool PersonLoginButtonsEnabled(const CXDialogEx& page, const CXItem& person);

// Whether the logged-in user holds the rights (RIGHT_* bits) on the person's module; when he
// does not, he is told so at the page under the command's caption. The commands that write a
// person at once, beside the frame's save, ask this first, whatever their button shows.
bool MayWritePerson(QWidget* page, const CXItem& person, int bits, const QString& caption);

// Whether the logged-in user may reset the person's password or end the person's logins
// (act): the modify right on the module, then an administrator's role; when not, he is told
// which is missing, as MayWritePerson tells.
bool MayDecideLoginOf(QWidget* page, const CXItem& person, XLoginAct act, const QString& caption);

// A person copied as a new one by a user who does not decide logins starts with the login of
// a blank record: the copy of an administrator is no new administrator.
void KeepLoginBlankForUser(CXItem& person);
