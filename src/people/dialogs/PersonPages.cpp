/*
 * Holds helpers that the student and teacher pages share: the template rows for name, sex and
 * birthday, and the checks that gate login actions and direct writes on a person. Each check reads
 * the logged-in user from AppServices and the person's module through FindModule. Each check
 * refuses when either is missing.
 */
#include "PersonPages.h"

#include "CModule.h"
#include "CXDialogEx.h"
#include "CXItem.h"
#include "DialogIds.h"
#include "DialogIds_People.h"
#include "QueryKeys.h"
#include "StudentTexts.h"
#include "UserRights.h"
#include "XAppServices.h"
#include "XUi.h"
#include "XWinStyles.h"

#include <QtWidgets/QAbstractButton>

#include <memory>

std::vector<XCtrlDef> PersonNameRows(unsigned birthdayStyle)
{
    using K = XCtrlKind;
    return {{-1, K::Static, QStringLiteral("姓名："), WS_GROUP, 0, 0},
            {IDC_REAL_NAME, K::Edit, QString(), WS_TABSTOP, 0, 1},
            {-1, K::Static, QStringLiteral("别名："), WS_GROUP, 0, 2},
            {IDC_PETNAME, K::Edit, QString(), WS_TABSTOP, 0, 3},
            {-1, K::Static, QStringLiteral("性别："), WS_GROUP, 1, 0},
            {IDC_MALE, K::Radio, QStringLiteral("男"), WS_GROUP | WS_TABSTOP, 1, 1},
            {IDC_FEMALE, K::Radio, QStringLiteral("女"), 0, 1, 2},
            {-1, K::Static, QStringLiteral("生日："), WS_GROUP, 2, 0},
            {IDC_BIRTHDAY, K::Custom, QString(), birthdayStyle, 2, 1, 3}};
}

bool PersonLoginButtonsEnabled(const CXDialogEx& page, const CXItem& person)
{
    const auto* login = qobject_cast<const QAbstractButton*>(page.GetDlgItem(IDC_LOGIN));
    const CXItem* user = AppServices().User();
    const CModule* module = FindModule(person.m_nMduID);
    // Uses the page's login check box when there is one, else the person's stored enabled flag.
    // m_nID above zero is the test for a stored person.
    return user && module && module->HasRight(*user, RIGHT_MDF) && MayDecideLogins(*user) &&
           LoginButtonsEnabled(login ? login->isChecked() : person.m_bEnabled != 0) && !IsWndReadOnly(&page) &&
           person.m_nID > 0;
}

bool MayWritePerson(QWidget* page, const CXItem& person, int bits, const QString& caption)
{
    const CXItem* user = AppServices().User();
    const CModule* module = FindModule(person.m_nMduID);
    return user && module && CheckUserRight(page, *module, *user, bits, caption);
}

bool MayDecideLoginOf(QWidget* page, const CXItem& person, XLoginAct act, const QString& caption)
{
    if (!MayWritePerson(page, person, RIGHT_MDF, caption))
        return false;
    // The user is dereferenced without a check because MayWritePerson has just returned true,
    // which needs a user.
    if (MayDecideLogins(*AppServices().User()))
        return true;
    XUi::MessageBox(page, LoginRefusalText(person, act), caption, MB_OK | MB_ICONWARNING);
    return false;
}

void KeepLoginBlankForUser(CXItem& person)
{
    const CXItem* user = AppServices().User();
    // With no logged-in user, or a user who decides logins, the person is left unchanged.
    if (!user || MayDecideLogins(*user))
        return;
    // A fresh record of the same type supplies the defaults and is freed on return. Only the role,
    // right data, password and enabled flag are copied; the rest of the person is kept.
    const std::unique_ptr<CXItem> blank(person.CreateNew());
    person.RightRole() = blank->RightRole();
    person.RightData() = blank->RightData();
    person.StoredPassword() = blank->StoredPassword();
    person.m_bEnabled = blank->m_bEnabled;
}
