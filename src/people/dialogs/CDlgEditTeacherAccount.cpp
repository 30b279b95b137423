#include "CDlgEditTeacherAccount.h"

#include "TeacherDialogs.h"

// The teacher's line pages copy their lines the one way (PrepareLineCopy).
CDlgEditTeacherAccount::CDlgEditTeacherAccount(const CXItem* from, CXArray* owner, bool bNew, QWidget* parent)
    : CDlgEditAccount(bNew, false, parent)
{
    PrepareLineCopy(from, owner, bNew, m_line);
}
