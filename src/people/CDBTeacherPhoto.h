#pragma once

#include "CDBPersonPhotoT.h"

// A photo of a teacher.
class CDBTeacherPhoto : public CDBPersonPhotoT<MDU_TEACHER, CDBTeacherPhoto>
{
public:
    CDBTeacherPhoto() { CDBTeacherPhoto::Reset(); }
};
