#pragma once

#include "CDBPersonAccountT.h"

// A phone number a student logs in with.
class CDBStudentAccount : public CDBPersonAccountT<MDU_STUDENT, CDBStudentAccount>
{
public:
    CDBStudentAccount() { CDBStudentAccount::Reset(); }
};
