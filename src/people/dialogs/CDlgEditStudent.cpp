/*
 * Builds the student page of the record edit frame from a shared control template and binds its
 * controls to m_student, the page's own copy of the record, in DoDataExchange. The phone-account
 * and résumé lists each get add, delete and change commands. For add and change, ActiveList picks
 * the list: first the list that sent the command, then the list holding the focus, then the last
 * list focused or clicked, which eventFilter records. ArrayOf then maps that list to the student's
 * array. A line is edited as a copy in a modal dialog and written back only on OK. Password reset,
 * logout and merging a same-named student check rights through the shared person-page helpers
 * before they act.
 */
#include "CDlgEditStudent.h"

#include "CDlgEdit.h"
#include "CDlgEditStudentAccount.h"
#include "CDlgEditStudentResume.h"
#include "CDlgEditViewItems.h"
#include "CDlgMergeRepeat.h"
#include "CModule.h"
#include "CXEditCtrl.h"
#include "CXListCtrl.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "DialogIds_People.h"
#include "FormatString.h"
#include "QueryKeys.h"
#include "RecordWriter.h"
#include "StudentMerge.h"
#include "StudentTexts.h"
#include "WebLogins.h"
#include "XCmdTarget.h"
#include "XMainWindow.h"
#include "XUi.h"
#include "PersonPages.h"
#include "XWinStyles.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>

#include <memory>

namespace {

// The template is built once, by the lambda that initialises the function-local static, and every
// page shares that one copy. The shared name rows come first, and the student's own rows are
// appended from row 3 on.
const XDlgTemplate& StudentTemplate()
{
    using K = XCtrlKind;
    static const XDlgTemplate t = [] {
        // The name rows take WS_TABSTOP without WS_GROUP here, while the teacher page passes
        // WS_GROUP as well.
        XDlgTemplate page{IDD_EDIT_STUDENT, QStringLiteral("基本信息"), WS_CHILD, PersonNameRows(WS_TABSTOP), {}};
        page.ctrls.insert(
            page.ctrls.end(),
            {
                {-1, K::Static, QStringLiteral("民族："), WS_GROUP, 3, 0},
                {IDC_NATION, K::Combo, QString(), WS_TABSTOP | unsigned(CBS_DROPDOWN), 3, 1},
                {-1, K::Static, QStringLiteral("推荐人："), WS_GROUP, 3, 2},
                {IDC_REFEREER, K::Combo, QString(), WS_TABSTOP | unsigned(CBS_DROPDOWN), 3, 3},
                {-1, K::Static, QStringLiteral("登录："), WS_GROUP, 4, 0},
                {IDC_LOGIN, K::Check, QStringLiteral("允许"), WS_TABSTOP | WS_GROUP, 4, 1},
                {IDC_RESET_PASSWORD, K::Button, QStringLiteral("重置密码 ..."), WS_TABSTOP | WS_GROUP, 4, 2},
                {IDC_LOGOUT_ALL, K::Button, QStringLiteral("注销 ..."), WS_TABSTOP, 4, 3},
                {-1, K::Static, QStringLiteral("身份证号："), WS_GROUP, 5, 0},
                {IDC_IDCARD, K::Edit, QString(), WS_TABSTOP, 5, 1, 3},
                {-1, K::Static, QStringLiteral("住址："), WS_GROUP, 6, 0},
                {IDC_AREA_ADDR, K::Combo, QString(), WS_TABSTOP | unsigned(CBS_DROPDOWN), 6, 1},
                {-1, K::Static, QStringLiteral("详细住址："), WS_GROUP, 6, 2},
                {IDC_EXACT_ADDR, K::Edit, QString(), WS_TABSTOP, 6, 3},
                {-1, K::Static, QStringLiteral("照片："), WS_GROUP, 7, 0},
                {IDC_IMAGES, K::Custom, QString(), 0, 7, 1, 3},
                {-1, K::Static, QStringLiteral("手机："), WS_GROUP, 8, 0},
                {IDC_ACCOUNT_LIST, K::Custom, QString(), WS_TABSTOP, 8, 1, 3},
                {-1, K::Static, QStringLiteral("简历："), WS_GROUP, 9, 0},
                {IDC_RESUME_LIST, K::Custom, QString(), WS_TABSTOP, 9, 1, 3},
                {-1, K::Static, QStringLiteral("备注："), WS_GROUP, 10, 0},
                {IDC_MEMO, K::Edit, QString(), WS_TABSTOP | WS_GROUP, 10, 1, 3},
            });
        return page;
    }();
    return t;
}

} // namespace

X_BEGIN_MESSAGE_MAP(CDlgEditStudent, CXDialogEx)
    X_ON_COMMAND(ID_LIST_ADDITEM, OnAddLine)
    X_ON_COMMAND(ID_EDIT_MODIFY, OnModifyLine)
    X_ON_COMMAND(IDC_RESET_PASSWORD, OnResetPassword)
    X_ON_COMMAND(IDC_LOGOUT_ALL, OnLogoutAll)
    X_ON_COMMAND(ID_EDIT_MERGE, OnMergeDuplicate)
    X_ON_UPDATE_COMMAND_UI(IDC_RESET_PASSWORD, OnUpdateLoginButtons)
    X_ON_UPDATE_COMMAND_UI(IDC_LOGOUT_ALL, OnUpdateLoginButtons)
X_END_MESSAGE_MAP()

CDlgEditStudent::CDlgEditStudent(bool bNew, const CXItem* from, QWidget* parent)
    : CXDialogEx(false, &StudentTemplate(), parent)
{
    // With a null source, m_student keeps its default-constructed values.
    if (from)
        from->CopyTo(&m_student);
    // Only a new record copied from another student goes through MakeNewCopy and
    // KeepLoginBlankForUser. Editing an existing student keeps the copy as it came. Unlike the
    // teacher page, the copied phone accounts are kept.
    if (bNew && from) {
        m_student.MakeNewCopy();
        KeepLoginBlankForUser(m_student);
    }
    // The copy is detached from the source's container, so the page's record belongs to no array.
    m_student.m_pArray = nullptr;
}

// Returns no pages for an unsaved student (ID 0) or one without course lines. Otherwise it returns
// one view page whose items are copies adopted from CopyTo(nullptr), so nothing done on that page
// reaches m_student's lines.
std::vector<std::unique_ptr<CXDialogEx>> CDlgEditStudent::MakeFollowingPages() const
{
    std::vector<std::unique_ptr<CXDialogEx>> pages;
    if (m_student.m_nID == 0 || m_student.m_courses.IsEmpty())
        return pages;
    auto view = std::make_unique<CDlgEditViewItems>();
    view->m_strCaption = CDBStudentCourse::StaticHeads()->m_strItemType;
    for (const CXItem* line : m_student.m_courses)
        view->m_items.AddAdopted(line->CopyTo(nullptr));
    pages.push_back(std::move(view));
    return pages;
}

// Both lists are created as CStudentLineList at their template ids. A list that cannot be made is
// skipped and its member stays null, and ArrayOf and ActiveList then ignore it.
bool CDlgEditStudent::OnInitDialog()
{
    for (int id : {IDC_ACCOUNT_LIST, IDC_RESUME_LIST}) {
        CXListCtrl* list = EnsureControl<CStudentLineList>(id);
        if (!list)
            continue;
        list->AddCmd(new CXCmd(ID_LIST_ADDITEM, true, true));
        list->AddCmd(new CXCmd(ID_EDIT_DELETE, true, true));
        list->AddCmd(new CXCmd(ID_EDIT_MODIFY, true, true, true));
        // The page filters each list's events, which is how eventFilter learns which list was used
        // last.
        list->installEventFilter(this);
        (id == IDC_ACCOUNT_LIST ? m_accountList : m_resumeList) = list;
    }
    // The base initialisation runs only after both lists and their commands are in place.
    return CXDialogEx::OnInitDialog();
}

void CDlgEditStudent::DoDataExchange(XDataExchange& dx)
{
    CDBStudent& s = m_student;
    // The real-name binding also passes ID_EDIT_MERGE, the command that OnMergeDuplicate handles
    // for that edit's duplicate finder.
    BindText(dx, IDC_REAL_NAME, &s, &s.m_strRealName, ID_EDIT_MERGE);
    BindText(dx, IDC_PETNAME, &s, &s.m_strPetname);
    BindChoice(dx, IDC_MALE, &s, &s.m_nSex);
    BindBirthday(dx, IDC_BIRTHDAY, &s, &s.m_dtBirthday, &s.m_bBirthApprox);
    BindText(dx, IDC_NATION, &s, &s.m_strNation);
    BindText(dx, IDC_REFEREER, &s, &s.m_strRefereer);
    BindChoice(dx, IDC_LOGIN, &s, &s.m_bEnabled);
    BindText(dx, IDC_IDCARD, &s, &s.m_strIDCard);
    BindText(dx, IDC_AREA_ADDR, &s, &s.m_strAreaAddr);
    BindText(dx, IDC_EXACT_ADDR, &s, &s.m_strExactAddr);
    BindImages(dx, IDC_IMAGES, &s, &s.m_photos);
    BindList(dx, IDC_ACCOUNT_LIST, &s, &s.m_accounts);
    BindList(dx, IDC_RESUME_LIST, &s, &s.m_resumes);
    BindText(dx, IDC_MEMO, &s, &s.m_strMemo);
}

// Both focus-in and mouse presses mark a list as last used, so ActiveList still has a target after
// the focus moves elsewhere. Every event goes on to the base filter, and none is consumed here.
bool CDlgEditStudent::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::MouseButtonPress) {
        if (watched == m_accountList || watched == m_resumeList)
            m_lastList = static_cast<CXListCtrl*>(watched);
    }
    return CXDialogEx::eventFilter(watched, e);
}

CXListCtrl* CDlgEditStudent::ActiveList() const
{
    // the list whose own menu, button or key runs the command, whichever has the focus
    if (const CXListCtrl* source = CXListCtrl::CommandSource())
        for (CXListCtrl* list : {m_accountList, m_resumeList})
            if (list && list == source)
                return list;
    // Focus inside a list also counts, for example on a child widget of the list, through
    // isAncestorOf.
    const QWidget* focus = QApplication::focusWidget();
    for (CXListCtrl* list : {m_accountList, m_resumeList})
        if (list && focus && (focus == list || list->isAncestorOf(focus)))
            return list;
    // This may be null when neither list was ever focused or clicked. Add and change then do
    // nothing.
    return m_lastList;
}

// Any list other than the two members, including null, maps to no array, and that turns add and
// change into no-ops.
CXArray* CDlgEditStudent::ArrayOf(const CXListCtrl* list)
{
    if (list && list == m_accountList)
        return &m_student.m_accounts;
    if (list && list == m_resumeList)
        return &m_student.m_resumes;
    return nullptr;
}

// Callers pass a list that ArrayOf may not know; such a call returns before touching it.
void CDlgEditStudent::ShowLines(CXListCtrl* list)
{
    CXArray* lines = ArrayOf(list);
    if (!lines)
        return;
    // The third argument is 1 when the student counts the array as a sub-array, and 2 otherwise.
    list->SetItems(lines, lines->GetHeads(), m_student.IsSubArray(lines) ? 1 : 2, 0);
    // Writes the whole record back to the controls, then refreshes the controls' states.
    UpdateData(false);
    UpdateControls();
}

// Runs the line dialog modally and returns its DoModal result. Add and change take the line only
// on IDOK.
int CDlgEditStudent::RunLineDialog(CXDialogEx& dlg) { return dlg.DoModal(); }

void CDlgEditStudent::OnAddLine()
{
    CXListCtrl* list = ActiveList();
    CXArray* lines = ArrayOf(list);
    // Nothing happens without a known list or on a read-only page.
    if (!lines || IsWndReadOnly(this))
        return;
    // Saves what was typed into m_student first. Without this, the UpdateData(false) inside
    // ShowLines would overwrite the unsaved input with stale values.
    UpdateData(true);
    // an empty line of the list's array: its container and the student's ID come with it
    const std::unique_ptr<CXItem> blank(lines->CreateItem());
    // The array may fail to create an item; the add then ends quietly.
    if (!blank)
        return;
    std::unique_ptr<CXDialogEx> dlg;
    {
        // The wait cursor shows only while the dialog object is built, and it ends before the
        // modal run.
        XWaitCursor wait;
        // The account array gets the account dialog, and the only other array that reaches here,
        // the résumés, gets the résumé dialog. Each static_cast relies on that array's CreateItem
        // returning its own line type.
        if (lines == &m_student.m_accounts)
            dlg = std::make_unique<CDlgEditStudentAccount>(true, static_cast<const CDBStudentAccount&>(*blank), this);
        else
            dlg = std::make_unique<CDlgEditStudentResume>(true, static_cast<const CDBStudentResume&>(*blank), this);
    }
    if (RunLineDialog(*dlg) != IDOK)
        return;
    // The array adopts a fresh copy because the dialog, and the item it holds, are destroyed when
    // dlg leaves scope.
    lines->AddAdopted(dlg->GetItem()->CopyTo(nullptr));
    ShowLines(list);
    // The new line is appended as the last row and selected alone.
    list->SelectOnly(list->GetItemCount() - 1);
}

void CDlgEditStudent::OnModifyLine()
{
    CXListCtrl* list = ActiveList();
    CXArray* lines = ArrayOf(list);
    // one line only: with several selected there is no one line to change
    if (!lines || list->GetSelectedCount() != 1)
        return;
    // The row's data is the line inside the student's array itself, so it is changed in place
    // below.
    CXItem* line = list->GetItemData(list->GetFirstSelected());
    if (!line)
        return;
    UpdateData(true);
    std::unique_ptr<CXDialogEx> dlg;
    {
        XWaitCursor wait;
        if (lines == &m_student.m_accounts)
            dlg = std::make_unique<CDlgEditStudentAccount>(false, static_cast<const CDBStudentAccount&>(*line), this);
        else
            dlg = std::make_unique<CDlgEditStudentResume>(false, static_cast<const CDBStudentResume&>(*line), this);
    }
    // On a read-only page the dialog opens read-only too, so the line can still be viewed.
    if (IsWndReadOnly(this))
        SetWndReadOnly(dlg.get(), true);
    // Even OK on a read-only page changes nothing.
    if (RunLineDialog(*dlg) != IDOK || IsWndReadOnly(this))
        return;
    // CopyTo also copies the dialog copy's container pointer, so the line's own container is saved
    // here and restored after the copy.
    CXArray* container = line->m_pArray;
    dlg->GetItem()->CopyTo(line);
    line->m_pArray = container;
    ShowLines(list);
}

// Both login buttons share this handler, and PersonLoginButtonsEnabled decides their state for the
// page and the student.
void CDlgEditStudent::OnUpdateLoginButtons(XCmdUI* ui) { ui->Enable(PersonLoginButtonsEnabled(*this, m_student)); }

void CDlgEditStudent::OnResetPassword()
{
    const CXItem* user = AppServices().User();
    // The button check is repeated here, so the command does nothing whenever the buttons would be
    // disabled.
    if (!user || !MayDecideLoginOf(this, m_student, XLoginAct::ResetPassword, QStringLiteral("重置密码")) ||
        !PersonLoginButtonsEnabled(*this, m_student))
        return;
    const QString name = m_student.GetModuleName();
    const QString title = m_student.GetTitleText();
    const QString prompt =
        ResetPasswordPrompt(name, title, m_student.GetDefaultPassword(), CDBStudent::StaticHeads()->m_strItemType);
    if (XUi::MessageBox(this, prompt, QStringLiteral("重置密码"), MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return;
    m_student.StoredPassword().clear(); // empty: the default password
    XAdvancedRows advanced;
    // On a failed save the handler stops without the success message, and the frame is not told of
    // any write.
    if (!SavePassword(m_student, *user, &advanced))
        return;
    // the reset advanced the stored record: the frame follows its own write
    if (auto* frame = qobject_cast<CXDialogEx*>(window()))
        frame->AfterOwnWrite(advanced);
    // This is shown only after the password was saved and the frame had followed the write.
    XUi::MessageBox(this, FormatString(u"%s “%s” 的密码已重置！", name, title), QStringLiteral("重置密码"),
                    MB_OK | MB_ICONINFORMATION);
}

void CDlgEditStudent::OnLogoutAll()
{
    // Unlike the reset, this path does not require a current user before asking.
    if (!MayDecideLoginOf(this, m_student, XLoginAct::EndLogins, QStringLiteral("注销登录")) ||
        !PersonLoginButtonsEnabled(*this, m_student))
        return;
    const QString name = m_student.GetModuleName();
    const QString title = m_student.GetTitleText();
    if (XUi::MessageBox(
            this, FormatString(u"此操作将注销%s%s的全部登录状态，此后该%s再次访问时需要重新登录！", name, title, name),
            QStringLiteral("注销登录"), MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return;
    // Ends every login of this student under the student module. The success message follows only
    // when this returns true.
    if (!LogoutUserEverywhere(MDU_STUDENT, m_student.m_nID, AppServices().User()))
        return;
    XUi::MessageBox(this, FormatString(u"已注销%s%s的全部登录或绑定状态！", name, title), QStringLiteral("注销登录"),
                    MB_OK | MB_ICONINFORMATION);
}

void CDlgEditStudent::OnMergeDuplicate()
{
    auto* edit = qobject_cast<CXEditCtrl*>(GetDlgItem(IDC_REAL_NAME));
    const CXItem* user = AppServices().User();
    // FindDuplicate gives the id of the other student with the same name. A value of 0 or below
    // means none was found, and nothing happens then, nor without a signed-in user.
    const int other = edit ? edit->Buttons().FindDuplicate() : 0;
    if (other <= 0 || !user)
        return;
    // the merge changes this student and deletes the other
    if (!MayWritePerson(this, m_student, RIGHT_MDF | RIGHT_DEL, QStringLiteral("合并重名")))
        return;
    // the frame closes after the merge: what was typed is saved first, if the user agrees
    auto* frame = qobject_cast<CDlgEdit*>(window());
    // If the frame exists and the save is refused or fails, no merge takes place.
    if (frame && !frame->SaveFirst(ID_EDIT_MERGE))
        return;
    // ConfirmStudentMerge is handed over to confirm the merge. A false result leaves the page open
    // and unchanged.
    if (!MergeDuplicateStudents(m_student.m_nID, other, ConfirmStudentMerge, *user))
        return;
    XUi::MessageBox(this, FormatString(u"已合并两个重名%s “%s” ！", m_student.GetModuleName(), m_student.m_strRealName),
                    QStringLiteral("合并重名"), MB_OK | MB_ICONINFORMATION);
    // the frame, saved before, closes; the list is read again and the remaining student
    // opens afresh
    OnCancel();
    // The refresh is sent synchronously, so the list has been read again before the posted
    // ID_EDIT_MODIFY runs later from the event queue.
    if (QObject* main = XGetMainWindow()) {
        XCommandEvent refresh(ID_EDIT_REFRESH);
        QCoreApplication::sendEvent(main, &refresh);
        XPostCommand(main, ID_EDIT_MODIFY);
    }
}
