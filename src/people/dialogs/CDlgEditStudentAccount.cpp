#include "CDlgEditStudentAccount.h"

// OK starts a control group of its own on the student's account page, as it always has.
CDlgEditStudentAccount::CDlgEditStudentAccount(bool bNew, const CDBStudentAccount& from, QWidget* parent)
    : CDlgEditAccount(bNew, true, parent)
{
    from.CopyTo(&m_account);
}
