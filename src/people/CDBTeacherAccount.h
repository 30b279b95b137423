#pragma once

#include "CDBPersonAccountT.h"

// A phone number a teacher logs in with.
class CDBTeacherAccount : public CDBPersonAccountT<MDU_TEACHER, CDBTeacherAccount>
{
public:
    CDBTeacherAccount() { CDBTeacherAccount::Reset(); }
};
