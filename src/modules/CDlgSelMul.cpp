/*
 * A two-list picker for choosing several records of one module. The left list holds candidates
 * read with m_query; the right list holds the chosen records, and buttons move selected rows
 * between them. OnInitDialog binds both lists to the module's heads and then calls OnReset, which
 * reloads both lists and routes records whose ids are in m_selIDs to the chosen side. OnOK copies
 * every chosen row into m_result, unless the find box takes the press for a search.
 */
#include "CDlgSelMul.h"

#include "CHead.h"
#include "CModule.h"
#include "CXItem.h"
#include "CXListCtrl.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "DialogIds_Modules.h"
#include "FormatString.h"
#include "PickerFind.h"
#include "XAppServices.h"
#include "XUi.h"
#include "XWinStyles.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace {

// Built once, on the first call, and shared by every instance. Both Custom list slots are filled
// by MakeList in OnInitDialog.
const XDlgTemplate& SelMulTemplate()
{
    using K = XCtrlKind;
    static const XDlgTemplate t{IDD_SEL_MUL,
                                QStringLiteral("选择"),
                                WS_MAXIMIZEBOX,
                                {{ID_FIND_WHAT, K::Edit, QString(), WS_TABSTOP, 0, 0, 3},
                                 {IDC_RECORD_LIST, K::Custom, QString(), 0, 1, 0, 3},
                                 {IDC_MOVE_DOWN, K::Button, QStringLiteral("选中(&S)"), WS_GROUP, 2, 0},
                                 {IDC_MOVE_UP, K::Button, QStringLiteral("移除(&D)"), 0, 2, 1},
                                 {IDC_RESET, K::Button, QStringLiteral("重置(&R)"), 0, 2, 2},
                                 {IDC_CHOSEN_LIST, K::Custom, QString(), 0, 3, 0, 3},
                                 {IDOK, K::Button, QStringLiteral("确定"), 0, -1},
                                 {IDCANCEL, K::Button, QStringLiteral("取消"), 0, -1}},
                                {}};
    return t;
}

// Extended selection lets several rows be selected and moved in one press.
CXListCtrl* MakeList(CXDialogEx& dialog, int id)
{
    CXListCtrl* list = PlaceList(dialog, id);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

// Moves the selected rows of one list to the end of the other, selected there.
void MoveSelected(CXListCtrl& from, CXListCtrl& to)
{
    // With nothing selected, the target list's selection is left as it was.
    if (from.GetSelectedCount() == 0)
        return;
    // Cleared first so that afterwards only the moved rows are selected in the target.
    to.clearSelection();
    // The first selected row is fetched again after each deletion, because deleting shifts the
    // indices of the rows below it. The loop ends when no selection is left and a negative index
    // comes back.
    for (int i = from.GetFirstSelected(); i >= 0; i = from.GetFirstSelected()) {
        const CXItem* item = from.GetItemData(i);
        // The target receives a copy, made before the source row is deleted.
        to.AddItem(item->CopyTo(nullptr), 1);
        from.DeleteItem(i);
    }
}

} // namespace

X_BEGIN_MESSAGE_MAP(CDlgSelMul, CXDialogEx)
    X_ON_COMMAND(IDC_MOVE_DOWN, OnChoose)
    X_ON_COMMAND(IDC_MOVE_UP, OnRemove)
    X_ON_COMMAND(IDC_RESET, OnReset)
    X_ON_COMMAND(ID_EDIT_FIND, OnFindNext)
    X_ON_UPDATE_COMMAND_UI(IDC_MOVE_DOWN, OnUpdateMove)
    X_ON_UPDATE_COMMAND_UI(IDC_MOVE_UP, OnUpdateMove)
X_END_MESSAGE_MAP()

CDlgSelMul::CDlgSelMul(int mduId, QWidget* parent) : CXDialogEx(false, &SelMulTemplate(), parent), m_nMduID(mduId)
{
    m_nHelpId = mduId;
    // For an unknown module the caption keeps its default, and OnInitDialog later returns false.
    if (CModule* module = FindModule(mduId))
        m_strCaption = FormatString(u"选择%s", module->GetName());
    m_strFind = FirstFindText(mduId);
}

CDlgSelMul::~CDlgSelMul() = default;

bool CDlgSelMul::OnInitDialog()
{
    // The cursor stays busy for the whole initialisation, which includes the record query done by
    // OnReset.
    XWaitCursor wait;
    CXDialogEx::OnInitDialog();
    CModule* module = FindModule(m_nMduID);
    // Without a module, no lists are made. Every handler tests m_list before using them.
    if (!module)
        return false;
    setWindowIcon(AppServices().CommandIcon(ID_LINK_SELECTMANY, 0, false));
    setWindowTitle(PickerCaption(m_nMduID, m_strCaption, m_query));
    m_list = MakeList(*this, IDC_RECORD_LIST);
    m_chosenList = MakeList(*this, IDC_CHOSEN_LIST);
    // Both lists use the same heads, so a moved row shows the same columns on either side.
    m_list->SetItems(&m_candidates, module->GetHeads(), 2, 0);
    m_chosenList->SetItems(&m_chosen, module->GetHeads(), 2, 0);
    AddListButton(*m_list, IDC_MOVE_DOWN, true);
    AddListButton(*m_list, ID_EDIT_MODIFY, false);
    AddListButton(*m_chosenList, IDC_MOVE_UP, true);
    AddListButton(*m_chosenList, ID_EDIT_MODIFY, false);
    OnReset();
    return true;
}

void CDlgSelMul::DoDataExchange(XDataExchange& dx) { BindText(dx, ID_FIND_WHAT, nullptr, &m_strFind, ID_EDIT_FIND); }

void CDlgSelMul::OnReset()
{
    CModule* module = FindModule(m_nMduID);
    // Also covers a call made before the lists exist.
    if (!module || !m_list)
        return;
    m_list->DeleteAllItems();
    m_chosenList->DeleteAllItems();
    CXArray read(nullptr, true);
    // If the query fails, both lists stay empty.
    if (module->QueryItems(read, m_query, true, false)) {
        for (int i = 0; i < read.GetSize(); ++i) {
            // Each record is copied because `read` is destroyed when this function returns. A
            // record whose id is in m_selIDs goes to the chosen list, so a reset brings back the
            // starting choice and drops every move made since.
            CXItem* item = read.GetAt(i)->CopyTo(nullptr);
            (m_selIDs.count(item->m_nID) ? m_chosenList : m_list)->AddItem(item, 0);
        }
    }
    // Grouping is refreshed once, after all rows have been added.
    m_list->UpdateGroups();
    m_chosenList->UpdateGroups();
    UpdateControls();
}

void CDlgSelMul::OnChoose()
{
    if (m_list) {
        // m_chosenList is made right after m_list in OnInitDialog, so testing m_list covers both.
        MoveSelected(*m_list, *m_chosenList);
        UpdateControls();
    }
}

void CDlgSelMul::OnRemove()
{
    if (m_list) {
        MoveSelected(*m_chosenList, *m_list);
        UpdateControls();
    }
}

void CDlgSelMul::OnUpdateMove(XCmdUI* ui)
{
    // Both move buttons share this handler. The command id picks the list whose selection decides:
    // down enables from the candidates, up from the chosen list.
    const CXListCtrl* from = ui->m_nID == IDC_MOVE_DOWN ? m_list : m_chosenList;
    ui->Enable(from && from->GetSelectedCount() > 0);
}

void CDlgSelMul::OnFindNext()
{
    if (m_list)
        PickerFindNext(*this, *m_list, m_nMduID, m_strFind);
}

void CDlgSelMul::OnOK()
{
    // When FindInsteadOfOk returns true, the press goes to the find box and the dialog stays open.
    if (FindInsteadOfOk(*this, m_list, m_nMduID, m_strFind))
        return;
    if (m_chosenList && m_chosenList->GetItemCount() > 0) {
        // m_result adopts copies, so the result does not depend on the list's own items once the
        // dialog is gone.
        for (int i = 0; i < m_chosenList->GetItemCount(); ++i)
            m_result.AddAdopted(m_chosenList->GetItemData(i)->CopyTo(nullptr));
        CXDialogEx::OnOK();
        return;
    }
    // With nothing chosen, a tip is shown at the record list and the dialog stays open.
    ShowItemTip(2, IDC_RECORD_LIST, "请选择一或多%s！", PickerItemName(m_nMduID));
}
