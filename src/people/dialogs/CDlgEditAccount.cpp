/*
 * Builds the phone-account edit dialog from a fixed template and binds its number and owner fields
 * to the edited line.
 */
#include "CDlgEditAccount.h"

#include "CXItem.h"
#include "DialogIds.h"
#include "DialogIds_People.h"
#include "XWinStyles.h"

namespace {

XDlgTemplate AccountTemplate(unsigned okStyle)
{
    using K = XCtrlKind;
    return {IDD_EDIT_ACCOUNT,
            QStringLiteral("手机"),
            0,
            {{-1, K::Static, QStringLiteral("号码："), WS_GROUP, 0, 0},
             {IDC_CONTENT, K::Edit, QString(), WS_TABSTOP, 0, 1},
             {-1, K::Static, QStringLiteral("机主："), WS_GROUP, 1, 0},
             {IDC_RELATION, K::Combo, QString(), WS_TABSTOP | unsigned(CBS_DROPDOWN), 1, 1},
             {IDOK, K::Button, QStringLiteral("确定"), okStyle, -1},
             {IDCANCEL, K::Button, QStringLiteral("取消"), 0, -1}},
            {}};
}

// Both templates are static and built once, so the pointer handed to the base dialog stays valid
// for every dialog. okGroup only decides whether OK starts a tab group.
const XDlgTemplate* AccountPage(bool okGroup)
{
    static const XDlgTemplate grouped = AccountTemplate(WS_GROUP), plain = AccountTemplate(0);
    return okGroup ? &grouped : &plain;
}

} // namespace

CDlgEditAccount::CDlgEditAccount(bool bNew, bool okGroup, QWidget* parent)
    : CXDialogEx(bNew, AccountPage(okGroup), parent)
{}

void CDlgEditAccount::DoDataExchange(XDataExchange& dx)
{
    CXItem* line = GetItem();
    // The number is edited through the line's m_strName.
    BindText(dx, IDC_CONTENT, line, &line->m_strName);
    BindText(dx, IDC_RELATION, line, &Relation());
}
