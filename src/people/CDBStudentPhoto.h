#pragma once

#include "CDBPersonPhotoT.h"

// A photo of a student.
class CDBStudentPhoto : public CDBPersonPhotoT<MDU_STUDENT, CDBStudentPhoto>
{
public:
    CDBStudentPhoto() { CDBStudentPhoto::Reset(); }
};
