#pragma once

#include "XDlgTemplate.h"

#include <vector>

// The first rows of the student and teacher pages: name and pet name, sex and birthday.
// birthdayStyle: the birthday picker's window style.
std::vector<XCtrlDef> PersonNameRows(unsigned birthdayStyle);
