#pragma once

#include "CDBStudentAccount.h"
#include "CDlgEditAccount.h"

// One phone account of a student.
class CDlgEditStudentAccount : public CDlgEditAccount
{
    Q_OBJECT
public:
    // The copy keeps the line's container and parent ID, so that its checks see the student.
    CDlgEditStudentAccount(bool bNew, const CDBStudentAccount& from, QWidget* parent = nullptr);
    CXItem* GetItem() override { return &m_account; }

    CDBStudentAccount m_account;

protected:
    QString& Relation() override { return m_account.m_strRelation; }
};
