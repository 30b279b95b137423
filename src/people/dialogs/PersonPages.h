#pragma once

#include "XDlgTemplate.h"

#include <vector>

class CXDialogEx;
class CXItem;

// The first rows of the student and teacher pages: name and pet name, sex and birthday.
// birthdayStyle: the birthday picker's window style.
std::vector<XCtrlDef> PersonNameRows(unsigned birthdayStyle);

// Whether the password reset and logout buttons of a person's page act: while the person may
// log in (the page's check box), on an editable page, and only once the person is stored: a
// person not yet saved has neither a password to reset nor logins to end.
bool PersonLoginButtonsEnabled(const CXDialogEx& page, const CXItem& person);
