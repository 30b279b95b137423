#pragma once

#include "CXDialogEx.h"

// The phone-account line page of a student or a teacher: the number and whose phone it
// is, on the page's own copy of the line (a bad number is refused on OK). The copy and how
// it is made belong to the person's page.
class CDlgEditAccount : public CXDialogEx
{
    Q_OBJECT
protected:
    // okGroup: OK starts a control group of its own.
    CDlgEditAccount(bool bNew, bool okGroup, QWidget* parent);
    // The copy's owner field.
    virtual QString& Relation() = 0;
    void DoDataExchange(XDataExchange& dx) override;
};
