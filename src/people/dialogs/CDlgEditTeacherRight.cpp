/*
 * Builds the login page of the teacher's edit frame and edits the role and the per-module rights
 * rows of the frame's teacher in place. OnInitDialog sets up the rights grid and its cell cursor.
 * It then makes the page read-only for a logged-in user who may not decide logins. DoDataExchange
 * binds the role radios and the rights list. Cell clicks go through ClickCell, and the three row
 * buttons are gated by EditableOperator. A role change reads the page, validates the teacher
 * against the current user and writes the page back.
 */
#include "CDlgEditTeacherRight.h"

#include "CDBTeacher.h"
#include "CModule.h"
#include "CTeacherLineList.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "DialogIds_People.h"
#include "LoginGrant.h"
#include "QueryKeys.h"
#include "XAppServices.h"
#include "XCellCursor.h"
#include "XReadOnly.h"
#include "XWinStyles.h"

namespace {

// The template carries WS_CHILD, for a page placed in the frame. The rights grid spans four
// columns beside the role row's label, with the three row buttons under it.
const XDlgTemplate& RightTemplate()
{
    using K = XCtrlKind;
    static const XDlgTemplate t{IDD_EDIT_TEACHER_RIGHT,
                                QStringLiteral("登录"),
                                WS_CHILD,
                                {{-1, K::Static, QStringLiteral("角色："), WS_GROUP, 0, 0},
                                 {IDC_ROLE_USER, K::Radio, QStringLiteral("教师"), WS_GROUP | WS_TABSTOP, 0, 1},
                                 {IDC_ROLE_OPERATOR, K::Radio, QStringLiteral("操作员"), 0, 0, 2},
                                 {IDC_ROLE_ADMIN, K::Radio, QStringLiteral("管理员"), 0, 0, 3},
                                 {-1, K::Static, QStringLiteral("权限："), WS_GROUP, 1, 0},
                                 {IDC_RECORD_LIST, K::Custom, QString(), WS_TABSTOP | WS_GROUP, 1, 1, 4},
                                 {IDC_CHECKALL, K::Button, QStringLiteral("全选(&A)"), WS_TABSTOP, 2, 2},
                                 {IDC_CHECKCLR, K::Button, QStringLiteral("清除(&L)"), WS_TABSTOP, 2, 3},
                                 {IDC_RESET, K::Button, QStringLiteral("重置(&R)"), WS_TABSTOP, 2, 4}},
                                {}};
    return t;
}

} // namespace

// The three role radios share one handler. The list's add and modify commands are caught here by
// an empty handler and always shown disabled.
X_BEGIN_MESSAGE_MAP(CDlgEditTeacherRight, CXDialogEx)
    X_ON_COMMAND(IDC_CHECKALL, OnSelectAll)
    X_ON_COMMAND(IDC_CHECKCLR, OnClearAll)
    X_ON_COMMAND(IDC_RESET, OnResetAll)
    X_ON_UPDATE_COMMAND_UI(IDC_CHECKALL, OnUpdateRowButtons)
    X_ON_UPDATE_COMMAND_UI(IDC_CHECKCLR, OnUpdateRowButtons)
    X_ON_UPDATE_COMMAND_UI(IDC_RESET, OnUpdateRowButtons)
    X_ON_COMMAND(IDC_ROLE_USER, OnRoleChanged)
    X_ON_COMMAND(IDC_ROLE_OPERATOR, OnRoleChanged)
    X_ON_COMMAND(IDC_ROLE_ADMIN, OnRoleChanged)
    // no line can be added or opened: the rows are the modules
    X_ON_COMMAND(ID_LIST_ADDITEM, OnSwallow)
    X_ON_COMMAND(ID_EDIT_MODIFY, OnSwallow)
    X_ON_UPDATE_COMMAND_UI(ID_LIST_ADDITEM, OnUpdateSwallow)
    X_ON_UPDATE_COMMAND_UI(ID_EDIT_MODIFY, OnUpdateSwallow)
X_END_MESSAGE_MAP()

CDlgEditTeacherRight::CDlgEditTeacherRight() : CXDialogEx(false, &RightTemplate()) {}

// Null when the page's item is missing or is not a CDBTeacher. Every method below that uses the
// teacher checks for this.
CDBTeacher* CDlgEditTeacherRight::Teacher() { return dynamic_cast<CDBTeacher*>(GetItem()); }

bool CDlgEditTeacherRight::OnInitDialog()
{
    // m_list stays null when the control cannot be made. Everything that uses it checks it first.
    m_list = EnsureControl<CTeacherLineList>(IDC_RECORD_LIST);
    if (m_list) {
        // hot check boxes follow the pointer
        m_list->setMouseTracking(true);
        m_list->viewport()->setAttribute(Qt::WA_Hover);
        // a click or Space on a right's cell ticks it
        new XCellCursor(m_list, [this](int item, int column) {
            // The column shown is mapped to its head index. An index outside m_heads passes a null
            // head to FlagColumn.
            const int head = m_list->GetHeadOfColumn(column);
            const CHead* h = head >= 0 && head < m_list->m_heads.GetSize() ? m_list->m_heads[head] : nullptr;
            ClickCell(item, CDBTeacherRight::FlagColumn(h));
        });
    }
    GiveSpareHeightToRows({{1, 1}}); // the rights grid shows as many modules as the page allows
    // The read-only switch is applied after the base initialisation. With no logged-in user, the
    // page stays editable.
    const bool ok = CXDialogEx::OnInitDialog();
    // the role and the rights are an administrator's to give: anyone else only sees them,
    // as they were loaded
    if (const CXItem* user = AppServices().User(); user && !MayDecideLogins(*user))
        SetWndReadOnly(this, true);
    return ok;
}

CDBTeacher* CDlgEditTeacherRight::EditableOperator()
{
    CDBTeacher* t = Teacher();
    const CXItem* user = AppServices().User();
    // Any one of these conditions refuses: no teacher, a role other than operator, a read-only
    // page, or a logged-in user who may not decide logins. With no logged-in user, only the first
    // three apply.
    if (!t || t->RightRole() != ROLE_OPERATOR || IsWndReadOnly(this) || (user && !MayDecideLogins(*user)))
        return nullptr;
    return t;
}

void CDlgEditTeacherRight::DoDataExchange(XDataExchange& dx)
{
    CDBTeacher* t = Teacher();
    if (!t)
        return;
    // The role is bound as a choice over the radio group that begins at IDC_ROLE_USER, through the
    // reference RightRole returns.
    BindChoice(dx, IDC_ROLE_USER, t, &t->RightRole());
    BindList(dx, IDC_RECORD_LIST, t, &t->m_rights);
}

void CDlgEditTeacherRight::Redraw()
{
    if (m_list)
        m_list->viewport()->update();
}

bool CDlgEditTeacherRight::ClickCell(int row, int column)
{
    CDBTeacher* t = Teacher();
    // Refuses a row index outside the list, and later a row whose data is not a rights row.
    if (!t || !m_list || row < 0 || row >= m_list->GetItemCount())
        return false;
    auto* right = dynamic_cast<CDBTeacherRight*>(m_list->GetItemData(row));
    if (!right)
        return false;
    // ClickRightCell works out the new bits from the role, the read-only state of the page or
    // list, the column, the old bits and the row's caps. Equal bits mean the click changed
    // nothing, so the row is neither validated nor redrawn.
    const int before = right->GetBits();
    const int after =
        ClickRightCell(t->RightRole(), IsWndReadOnly(this) || IsWndReadOnly(m_list), column, before, right->GetCaps());
    if (after == before)
        return false;
    right->SetBits(after);
    // Validation runs only after an actual change, against the logged-in user.
    right->Validate(AppServices().User(), false);
    Redraw();
    return true;
}

// The three row buttons are enabled by the same EditableOperator test that their handlers repeat
// before acting.
void CDlgEditTeacherRight::OnUpdateRowButtons(XCmdUI* ui) { ui->Enable(EditableOperator() != nullptr); }

void CDlgEditTeacherRight::OnUpdateSwallow(XCmdUI* ui) { ui->Enable(false); }

void CDlgEditTeacherRight::OnSelectAll()
{
    if (CDBTeacher* t = EditableOperator()) {
        // Select all sets each row's bits to exactly its caps.
        for (CXItem* item : t->m_rights) {
            auto* row = static_cast<CDBTeacherRight*>(item);
            row->SetBits(row->GetCaps());
        }
        Redraw();
    }
}

void CDlgEditTeacherRight::OnClearAll()
{
    if (CDBTeacher* t = EditableOperator()) {
        for (CXItem* row : t->m_rights)
            row->AutoReset();
        Redraw();
    }
}

void CDlgEditTeacherRight::OnResetAll()
{
    if (CDBTeacher* t = EditableOperator()) {
        for (CXItem* row : t->m_rights)
            row->AutoSet();
        Redraw();
    }
}

void CDlgEditTeacherRight::OnRoleChanged()
{
    CDBTeacher* t = Teacher();
    if (!t)
        return;
    // The page is read first so the teacher holds the newly clicked role before validation.
    // UpdateData(false) then shows the role and rows as validation left them.
    UpdateData(true);
    // the rows follow the role at once: read-only, and normalised for it
    t->Validate(AppServices().User(), false);
    UpdateData(false);
    UpdateControls();
    Redraw();
}
