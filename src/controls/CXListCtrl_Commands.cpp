/*
 * Handles the list's commands. The message map sends edit, selection, sorting, grouping,
 * statistics and unit ids to OnListCommand, and their enable and check states to OnUpdateCommand.
 * OnCmdMsg first offers each command to the dialog or module view that holds the list. Deleting
 * judges the selected records, shows refusals or warnings, asks for confirmation, deletes stored
 * records for a module list and then removes the rows. Opening hands copies of the selected
 * records to the s_openItems hook. Context menus are built from the header, the group rows or the
 * dialog's commands, and they run with s_commandSource set to this list, so CommandSource tells
 * handlers which list a command belongs to, whatever has the focus.
 */
#include "CXListCtrl.h"

#include "CModule.h"
#include "CXArray.h"
#include "CXDBSession.h"
#include "CXDialogEx.h"
#include "CXItem.h"
#include "CXMap.h"
#include "OperLog.h"
#include "QueryKeys.h"
#include "RecordWriter.h"
#include "CommandIds.h"
#include "Resources.h"
#include "TextUtils.h"
#include "XAppServices.h"
#include "XListLogic.h"
#include "XListModel.h"
#include "XMainWindow.h"
#include "XReadOnly.h"
#include "XUi.h"

#include <QtCore/QPointer>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>

#include <utility>

// The ranges depend on the numeric order of the command ids. OnListCommand and OnUpdateCommand
// tell the ids inside each range apart themselves.
X_BEGIN_MESSAGE_MAP(CXListCtrl, XCmdTarget)
    X_ON_COMMAND_RANGE(ID_EDIT_DELETE, ID_EDIT_MODIFY, OnListCommand)
    X_ON_COMMAND(ID_EDIT_COPYSEL, CopySelection)
    X_ON_COMMAND_RANGE(ID_XCTRL_SELALL, ID_XCTRL_SELREV, OnListCommand)
    X_ON_COMMAND_RANGE(ID_XCTRL_GROUP00, ID_XCTRL_GRPEXPAND, OnListCommand)
    X_ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_DELETE, ID_EDIT_MODIFY, OnUpdateCommand)
    X_ON_UPDATE_COMMAND_UI_RANGE(ID_LIST_ADDITEM, ID_EDIT_COPYSEL, OnUpdateCommand)
    X_ON_UPDATE_COMMAND_UI_RANGE(ID_XCTRL_SELALL, ID_XCTRL_SELREV, OnUpdateCommand)
    X_ON_UPDATE_COMMAND_UI_RANGE(ID_XCTRL_GROUP00, ID_XCTRL_GRPEXPAND, OnUpdateCommand)
X_END_MESSAGE_MAP()

namespace {

CXDialogEx* ParentDialog(const CXListCtrl* list) { return list->GetParentDialog(); }

// The list whose own command runs now (see CommandSource).
QPointer<CXListCtrl> s_commandSource;

} // namespace

CXListCtrl* CXListCtrl::CommandSource() { return s_commandSource.data(); }

bool CXListCtrl::DispatchOwnCommand(int id)
{
    // The outer source is saved and put back afterwards. A command started from inside another
    // list's command leaves that outer list as the source again once it returns.
    const QPointer<CXListCtrl> outer = std::exchange(s_commandSource, this);
    const bool handled = DispatchCommand(id);
    s_commandSource = outer;
    return handled;
}

CXDialogEx* CXListCtrl::GetParentDialog() const
{
    // Walks up the parents. If a module view (IXListView) comes first, the list counts as being in
    // no dialog, even when that view itself sits inside one.
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        if (dynamic_cast<IXListView*>(p))
            return nullptr;
        if (auto* dlg = qobject_cast<CXDialogEx*>(p))
            return dlg;
    }
    return nullptr;
}

bool CXListCtrl::RouteToParent(int id, int code, XCmdUI* ui, bool probeOnly)
{
    if (CXDialogEx* dlg = ParentDialog(this)) {
        // In a dialog, only ids 1 and 2 and the ids the dialog maps itself go to the dialog. Every
        // other command stays with the list, and a module view is not tried.
        if (id == 1 || id == 2 || dlg->HasOwnHandler(id, code))
            return dlg->OnCmdMsg(id, code, ui, probeOnly);
        return false;
    }
    // Only the view's (and its module's) own maps count, so a view that passes unhandled
    // commands to its list never gets them back.
    if (auto* view = dynamic_cast<IXListView*>(parentWidget()))
        if (view->HasCommandHandler(id, code))
            if (auto* target = dynamic_cast<XCmdTarget*>(parentWidget()))
                return target->OnCmdMsg(id, code, ui, probeOnly);
    return false;
}

bool CXListCtrl::OnCmdMsg(int id, int code, XCmdUI* ui, bool probeOnly)
{
    // The holder is asked first. A command the dialog or view handles never reaches the list's own
    // map, so the holder can take over entries such as delete or modify.
    if (RouteToParent(id, code, ui, probeOnly))
        return true;
    return XCmdTarget::OnCmdMsg(id, code, ui, probeOnly);
}

void CXListCtrl::OnUpdateCommand(XCmdUI* ui)
{
    const int id = ui->m_nID;
    const int n = GetItemCount();
    const int sel = GetSelectedCount();
    // True only in group view with at least one group; the statistics and collapse-all entries
    // depend on it.
    const bool groups = IsGroupView() && m_model->GroupCount() > 0;
    const bool clickable = HasLayout();
    // The column picked by the last context menu. It is null when there is none or it is out of
    // range, and ShowContextMenu resets it to -1 before each menu.
    const CHead* selHead =
        m_nSelColumn >= 0 && m_nSelColumn < m_nColumns ? m_heads[GetHeadOfColumn(m_nSelColumn)] : nullptr;
    switch (id) {
    case ID_EDIT_DELETE: {
        // In a dialog, delete follows read-only. In a module view it needs the delete right on the
        // module of the first selected record only, and it stays disabled when there is no user or
        // no module. Under any other holder, any selection enables it.
        if (sel == 0) {
            ui->Enable(false);
        } else if (ParentDialog(this)) {
            ui->Enable(!IsReadOnly());
        } else if (dynamic_cast<IXListView*>(parentWidget())) {
            CModule* module = FindModule(GetItemData(GetFirstSelected())->m_nMduID);
            const CXItem* user = AppServices().User();
            ui->Enable(module && user && module->HasRight(*user, RIGHT_DEL));
        } else {
            ui->Enable(true);
        }
        break;
    }
    case ID_EDIT_MODIFY: {
        CXDialogEx* dlg = ParentDialog(this);
        // When the dialog maps modify itself, exactly one row must be selected; otherwise one or
        // more will do.
        ui->Enable(dlg && dlg->HasOwnHandler(id, XCN_COMMAND) ? sel == 1 : sel >= 1);
        break;
    }
    case ID_LIST_ADDITEM:
        ui->Enable(!IsReadOnly());
        break;
    case ID_EDIT_COPYSEL:
    case ID_XCTRL_SELCLR:
    case ID_XCTRL_SELREV:
        ui->Enable(sel > 0);
        break;
    case ID_XCTRL_SELALL:
        ui->Enable(sel < n);
        break;
    case ID_XCTRL_CALCALL:
    case ID_XCTRL_CALCNONE:
        ui->Enable(groups && HasCalcColumns());
        break;
    case ID_XCTRL_XLS:
        ui->Enable(n > 0);
        break;
    case ID_XCTRL_RIGHTALL:
        ui->Enable(clickable);
        break;
    case ID_XCTRL_AUTOWIDTH:
        ui->Enable(clickable && m_nSelColumn >= 0);
        break;
    case ID_XCTRL_SORTASC:
    case ID_XCTRL_SORTDESC: {
        ui->Enable(selHead && n > 1);
        // m_nListSort 1 is ascending and 2 descending, the same coding OnListCommand writes. The
        // radio mark shows only when the picked column is also the sort head.
        const int dir = id == ID_XCTRL_SORTASC ? 1 : 2;
        ui->SetRadio(selHead && GetHeadOfColumn(m_nSelColumn) == m_nSortHead && selHead->m_nListSort == dir);
        break;
    }
    case ID_XCTRL_STCOLOR:
        ui->Enable(m_heads.m_bGoodStatus != 0);
        // Checked only when status colours are both possible (m_bGoodStatus) and switched on.
        ui->SetCheck(m_heads.m_bGoodStatus && m_bStatusColor ? 1 : 0);
        break;
    case ID_XCTRL_UNITALL:
    case ID_XCTRL_UNITNONE:
        ui->Enable(n > 0 && HasUnitColumns());
        break;
    case ID_XCTRL_GRPNONE:
        ui->Enable(n > 0);
        ui->SetCheck(IsGroupView() ? 0 : 1);
        break;
    case ID_XCTRL_GROUPBY:
        ui->Enable(selHead && selHead->CanGroup());
        ui->SetCheck(selHead && GetHeadOfColumn(m_nSelColumn) == m_nGroupHead ? 1 : 0);
        break;
    case ID_XCTRL_GRPSORTASC:
    case ID_XCTRL_GRPSORTDESC: {
        // Sorting groups needs at least two groups, group view and a list that keeps a layout.
        ui->Enable(m_model->GroupCount() > 1 && IsGroupView() && clickable);
        const int dir = id == ID_XCTRL_GRPSORTASC ? 1 : 2;
        ui->SetRadio(m_nGroupHead >= 0 && m_nGroupHead < m_heads.GetSize() &&
                     m_heads[m_nGroupHead]->m_nListSort == dir);
        break;
    }
    case ID_XCTRL_GRPCOLLAPSEALL:
    case ID_XCTRL_GRPEXPANDALL:
        ui->Enable(groups);
        break;
    case ID_XCTRL_GRPCOLLAPS:
    case ID_XCTRL_GRPEXPAND: {
        // Always enabled. The radio shows the state of the group holding the current index, and
        // neither entry is marked when that index lies in no group (g is -1).
        ui->Enable(true);
        const int g = m_model->GroupOf(currentIndex());
        const bool collapsed = g >= 0 && m_model->GroupAt(g).collapsed;
        ui->SetRadio(id == ID_XCTRL_GRPCOLLAPS ? collapsed : (g >= 0 && !collapsed));
        break;
    }
    default:
        // Pick ids count from the first id of their range: ID_XCTRL_GROUP00 + 2 stands for the
        // head NthGroupHead returns for 2. A result of -1 leaves the entry unmarked.
        if (id >= ID_XCTRL_GROUP00 && id < ID_XCTRL_CALC00) {
            ui->Enable(HasGroupColumns() && n > 0);
            const int h = NthGroupHead(m_heads, id - ID_XCTRL_GROUP00);
            ui->SetRadio(h >= 0 && h == m_nGroupHead);
        } else if (id >= ID_XCTRL_CALC00 && id < ID_XCTRL_CALCALL) {
            const int h = NthCalcHead(m_heads, id - ID_XCTRL_CALC00);
            // The head the list is grouped by cannot be toggled as a statistics column.
            ui->Enable(groups && HasCalcColumns() && h >= 0 && h != m_nGroupHead);
            ui->SetCheck(h >= 0 && m_heads[h]->m_bCalc ? 1 : 0);
        } else if (id >= ID_XCTRL_UNIT00 && id < ID_XCTRL_UNITALL) {
            const int h = NthUnitHead(m_heads, id - ID_XCTRL_UNIT00);
            ui->Enable(HasUnitColumns() && n > 0);
            ui->SetCheck(h >= 0 && m_heads[h]->m_bUnit ? 1 : 0);
        }
        break;
    }
}

void CXListCtrl::OnListCommand(int id)
{
    const int n = GetItemCount();
    // Recomputes the groups with painting off and a wait cursor. The statistics, grouping and
    // single-unit changes below use it; colour and all-units changes only invalidate and repaint.
    auto regroup = [this] {
        setUpdatesEnabled(false);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_model->Invalidate();
        UpdateGroups();
        QGuiApplication::restoreOverrideCursor();
        setUpdatesEnabled(true);
    };
    switch (id) {
    case ID_EDIT_DELETE:
        DeleteSelected();
        return;
    case ID_EDIT_MODIFY:
        OpenSelected();
        return;
    case ID_XCTRL_SELALL:
        selectAll();
        return;
    case ID_XCTRL_SELCLR:
        selectionModel()->clearSelection();
        return;
    case ID_XCTRL_SELREV:
        // Inverts the selection row by row over every item index.
        for (int i = 0; i < n; ++i)
            SetItemSelected(i, !IsItemSelected(i));
        return;
    case ID_XCTRL_CALCALL:
    case ID_XCTRL_CALCNONE:
        // Only heads that CanCalc are changed; the others keep their m_bCalc.
        for (int i = 0; i < m_heads.GetSize(); ++i)
            if (m_heads[i]->CanCalc())
                m_heads[i]->m_bCalc = id == ID_XCTRL_CALCALL;
        regroup();
        return;
    case ID_XCTRL_XLS: {
        QString path;
        OpenInExcel(path);
        return;
    }
    case ID_XCTRL_RIGHTALL:
        for (int c = 0; c < m_nColumns; ++c)
            FitColumn(c);
        return;
    case ID_XCTRL_AUTOWIDTH:
        FitColumn(m_nSelColumn);
        return;
    case ID_XCTRL_SORTASC:
    case ID_XCTRL_SORTDESC:
        if (m_nSelColumn >= 0 && m_nSelColumn < m_nColumns) {
            // The picked column is a display column. GetHeadOfColumn turns it into the head index
            // under which m_nSortHead and the direction are stored.
            m_nSortHead = GetHeadOfColumn(m_nSelColumn);
            m_heads[m_nSortHead]->m_nListSort = id == ID_XCTRL_SORTASC ? 1 : 2;
            Resort();
        }
        return;
    case ID_XCTRL_STCOLOR:
        // With no good status the flag is forced to 0, so this toggle can never switch colours on.
        m_bStatusColor = m_heads.m_bGoodStatus ? !m_bStatusColor : 0;
        m_model->Invalidate();
        viewport()->update();
        return;
    case ID_XCTRL_UNITALL:
    case ID_XCTRL_UNITNONE:
        for (int i = 0; i < m_heads.GetSize(); ++i) {
            CHead* h = m_heads[i];
            // Units are shown only for heads with a position (m_nPos not -1) and a unit text.
            // ID_XCTRL_UNITNONE clears every head.
            h->m_bUnit = id == ID_XCTRL_UNITALL && h->m_nPos != -1 && !h->m_strUnit.isEmpty();
        }
        m_model->Invalidate();
        viewport()->update();
        return;
    case ID_XCTRL_GRPNONE:
        // Regroups only when a grouping was on, so choosing "none" twice costs no reset.
        if (m_nGroupHead != -1) {
            m_nGroupHead = -1;
            regroup();
        }
        return;
    case ID_XCTRL_GROUPBY:
        if (n > 0 && m_nSelColumn >= 0 && m_nSelColumn < m_nColumns) {
            m_nGroupHead = GetHeadOfColumn(m_nSelColumn);
            regroup();
        }
        return;
    case ID_XCTRL_GRPSORTASC:
    case ID_XCTRL_GRPSORTDESC:
        if (IsGroupView() && m_nGroupHead >= 0) {
            m_heads[m_nGroupHead]->m_nListSort = id == ID_XCTRL_GRPSORTASC ? 1 : 2;
            SortGroups();
        }
        return;
    case ID_XCTRL_GRPCOLLAPSEALL:
    case ID_XCTRL_GRPEXPANDALL:
        // Loops over a copy of the groups, so the loop does not depend on the model's group vector
        // while SetGroupState runs.
        for (const XListModel::Group& g : std::vector<XListModel::Group>(m_model->Groups()))
            SetGroupState(g.id, 1, id == ID_XCTRL_GRPCOLLAPSEALL ? 1 : 0);
        return;
    case ID_XCTRL_GRPCOLLAPS:
    case ID_XCTRL_GRPEXPAND: {
        const int g = m_model->GroupOf(currentIndex());
        if (g >= 0)
            SetGroupState(m_model->GroupAt(g).id, 1, id == ID_XCTRL_GRPCOLLAPS ? 1 : 0);
        return;
    }
    default:
        break;
    }
    // A pick id whose helper finds no head (-1) is ignored.
    if (id >= ID_XCTRL_GROUP00 && id < ID_XCTRL_CALC00) {
        const int h = NthGroupHead(m_heads, id - ID_XCTRL_GROUP00);
        if (h >= 0) {
            m_nGroupHead = h;
            regroup();
        }
    } else if (id >= ID_XCTRL_CALC00 && id < ID_XCTRL_CALCALL) {
        const int h = NthCalcHead(m_heads, id - ID_XCTRL_CALC00);
        if (h >= 0) {
            m_heads[h]->m_bCalc = !m_heads[h]->m_bCalc;
            regroup();
        }
    } else if (id >= ID_XCTRL_UNIT00 && id < ID_XCTRL_UNITALL) {
        const int h = NthUnitHead(m_heads, id - ID_XCTRL_UNIT00);
        if (h >= 0) {
            m_heads[h]->m_bUnit = !m_heads[h]->m_bUnit;
            regroup();
        }
    }
}

void CXListCtrl::FitColumn(int column)
{
    if (column < 0 || column >= m_nColumns)
        return;
    // The width is the larger of the widest shown cell and the header's own need, so neither gets
    // cut.
    const int content = sizeHintForColumn(column);
    header()->resizeSection(column, std::max(content, header()->sectionSizeHint(column)));
}

// ---------------------------------------------------------------------------------------
// Deleting and opening

void CXListCtrl::DeleteSelected()
{
    const std::vector<int> selected = GetSelectedItems();
    if (selected.empty())
        return;
    const CXItem* user = AppServices().User();
    // a module's list deletes stored records; a frame's list only lines of the record it edits
    const bool stored = dynamic_cast<IXListView*>(parentWidget()) != nullptr;
    std::vector<CXItem*> items;
    for (int i : selected)
        items.push_back(GetItemData(i));
    // A list stays open for hours while phones write: what it asks and refuses is judged on
    // the records as stored now, as a fresh list would show them.
    std::vector<XDeleteJudgement> judged;
    // Stored records are judged through a fresh session. When JudgeDeletes returns false, the
    // delete ends without any message from here.
    if (stored) {
        CXDBSession session;
        session.Connect();
        if (!JudgeDeletes(session, items, user, judged))
            return;
    } else {
        // A frame's lines are judged only from the loaded records, with gone always false.
        for (CXItem* item : items)
            judged.push_back({item, false, item->GetDeleteError(user), item->GetDeleteWarning()});
    }
    auto rowOf = [](int mduId, int id, const QString& title) {
        return QString::number(mduId) + u' ' + QString::number(id) + u' ' + title;
    };
    QList<QPair<QString, QString>> refused, warned;
    for (const XDeleteJudgement& j : judged) {
        const QString row = rowOf(j.item->m_nMduID, j.item->m_nID, j.item->GetTitleText());
        // Records already gone are neither refused nor warned. They still count in the message
        // texts and go to the delete below.
        if (j.gone)
            continue;
        if (!j.error.isEmpty())
            refused.append({row, j.error});
        else if (!j.warning.isEmpty())
            warned.append({row, j.warning});
    }
    const int count = static_cast<int>(selected.size());
    const QString caption = LoadCommandText(ID_EDIT_DELETE);
    auto showRefused = [&] {
        XUi::MessageBoxItems(this, DeleteRefusedText(count, static_cast<int>(refused.size()), m_heads), caption,
                             MB_OK | MB_ICONERROR, refused);
    };
    // A single refusal cancels the whole delete: nothing is deleted unless every record may go.
    if (!refused.isEmpty())
        return showRefused();
    // Warnings take the place of the plain confirmation. In either case, anything other than OK
    // leaves every row.
    if (!warned.isEmpty()) {
        if (XUi::MessageBoxItems(this, DeleteWarningText(count, static_cast<int>(warned.size()), m_heads), caption,
                                 MB_OKCANCEL | MB_ICONWARNING, warned) != IDOK)
            return;
    } else if (XUi::MessageBox(this, DeleteConfirmText(count, m_heads), caption, MB_OKCANCEL | MB_ICONWARNING) !=
               IDOK) {
        return;
    }
    if (stored) {
        // judged once more inside the delete: a phone may have stored a row naming one of
        // them while the question stood open
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        std::vector<XDeleteRefusal> refusals;
        // With no user, the delete runs as BuiltInAdmin().
        const bool ok = DeleteAsStored(nullptr, items, user ? *user : BuiltInAdmin(), &refusals);
        QGuiApplication::restoreOverrideCursor();
        // Refusals found by this second check are shown together with the earlier list, and no row
        // leaves the list.
        if (!refusals.empty()) {
            for (const XDeleteRefusal& r : refusals)
                refused.append({rowOf(r.mduId, r.id, r.title), r.reason});
            return showRefused();
        }
        if (!ok)
            return;
    }
    setUpdatesEnabled(false);
    std::vector<int> removed;
    // Records that are IsAuto are reset in place and keep their rows. The rest go in one
    // RemoveItems call, which also takes their records out of the bound array.
    for (int i : selected) {
        CXItem* item = GetItemData(i);
        if (item->IsAuto())
            item->AutoReset();
        else
            removed.push_back(i);
    }
    RemoveItems(removed);
    m_model->Invalidate();
    setUpdatesEnabled(true);
    if (CXDialogEx* dlg = ParentDialog(this))
        dlg->UpdateControls();
}

void CXListCtrl::OpenSelected()
{
    const std::vector<int> selected = GetSelectedItems();
    if (selected.empty() || !s_openItems)
        return;
    // The module is taken from the first selected record only, and every copy is opened under it.
    CModule* module = FindModule(GetItemData(selected.front())->m_nMduID);
    const CXItem* user = AppServices().User();
    CXArray copies(nullptr, true);
    // Records of no module open as view-only copies, without any rights check.
    if (!module) {
        for (int i : selected)
            copies.AddAdopted(GetItemData(i)->CopyTo(nullptr));
        s_openItems(nullptr, copies, true);
        return;
    }
    // The query right is checked only for a user whose m_nID is not 0.
    if (user && user->m_nID != 0 && !module->HasRight(*user, RIGHT_QRY))
        return;
    // If the rows carry the module's own field table, their copies are used as they are. Otherwise
    // the full records are fetched again by id, leaving out rows whose id is 0.
    if (module->GetHeads() == GetItemData(selected.front())->GetHeads()) {
        for (int i : selected)
            copies.AddAdopted(GetItemData(i)->CopyTo(nullptr));
    } else {
        QList<int> ids;
        for (int i : selected)
            if (GetItemData(i)->m_nID)
                ids << GetItemData(i)->m_nID;
        CXMap query;
        query.SetText(QKEY_IDS, JoinInts(ids));
        if (!module->QueryItems(copies, query, false, true))
            return;
    }
    // The records open view-only inside a dialog, without the modify right, or when the fetch did
    // not yield exactly one record. For example, two selected records always open view-only.
    const bool viewOnly = ParentDialog(this) || (user && !module->HasRight(*user, RIGHT_MDF)) || copies.GetSize() != 1;
    if (s_openItems(module, copies, viewOnly) == IDOK)
        m_selTimer.start();
}

// ---------------------------------------------------------------------------------------
// Copy, find, selection notice

void CXListCtrl::CopySelection()
{
    std::vector<QStringList> rows;
    // Rows come in the order GetSelectedItems gives, with their texts as shown. With no selection,
    // the clipboard is left untouched.
    for (int i : GetSelectedItems())
        rows.push_back(GetRowTexts(i));
    if (!rows.empty())
        CopyToClipboard(this, ListCopyText(rows));
}

bool CXListCtrl::FindNext(const QString& text, bool down, bool wholeText, bool matchCase)
{
    // With no columns there are no texts to match.
    if (m_nColumns == 0)
        return false;
    std::vector<QStringList> rows;
    rows.reserve(static_cast<std::size_t>(GetItemCount()));
    for (int i = 0; i < GetItemCount(); ++i)
        rows.push_back(GetRowTexts(i));
    // The search starts from the first selected row, in either direction. A hit becomes the only
    // selected row.
    const int found = FindInRows(rows, GetFirstSelected(), text, down, wholeText, matchCase);
    if (found < 0)
        return false;
    SelectOnly(found);
    return true;
}

void CXListCtrl::OnSelectionTimer()
{
    // Sets the flag, then refreshes the holder. A dialog updates its controls and the button
    // strip; a module view posts a count-indicator update to the main window's status bar.
    m_bSelectionNotice = true;
    if (CXDialogEx* dlg = ParentDialog(this)) {
        dlg->UpdateControls();
        Strip()->update();
    } else if (dynamic_cast<IXListView*>(parentWidget())) {
        if (QObject* main = XGetMainWindow())
            XPostMessage(main, WM_XSTATUSBAR, ID_INDICATOR_COUNT, 0);
    }
}

// ---------------------------------------------------------------------------------------
// Menus

std::unique_ptr<XMenuSpec> CXListCtrl::CreateGroupMenu(bool onGroup) const
{
    // Each of these menus is null when the list has no column of that kind, so callers must check.
    return HasGroupColumns() ? std::make_unique<XMenuSpec>(GroupMenuSpec(m_heads, onGroup, HasLayout())) : nullptr;
}

std::unique_ptr<XMenuSpec> CXListCtrl::CreateCalcMenu() const
{
    return HasCalcColumns() ? std::make_unique<XMenuSpec>(CalcMenuSpec(m_heads)) : nullptr;
}

std::unique_ptr<XMenuSpec> CXListCtrl::CreateUnitMenu() const
{
    return HasUnitColumns() ? std::make_unique<XMenuSpec>(UnitMenuSpec(m_heads)) : nullptr;
}

namespace {

// A menu entry with the command's loaded text and no submenu.
XMenuItem Entry(int id) { return XMenuItem{id, LoadCommandText(id, true), {}}; }

void AddSubmenus(XMenuSpec& spec, const CXListCtrl& list)
{
    // Null or empty submenus are left out, so the order unit, group, statistics keeps only what
    // applies.
    auto add = [&](int textId, std::unique_ptr<XMenuSpec> sub) {
        if (sub && !sub->empty())
            spec.push_back(XMenuItem{0, LoadCommandText(textId, true), std::move(*sub)});
    };
    add(ID_SUBMENU_UNIT, list.CreateUnitMenu());
    if (auto group = list.CreateGroupMenu(false)) {
        add(ID_SUBMENU_GROUP, std::move(group));
    }
    add(ID_SUBMENU_CALC, list.CreateCalcMenu());
}

} // namespace

void CXListCtrl::contextMenuEvent(QContextMenuEvent* e) { ShowContextMenu(e->globalPos()); }

void CXListCtrl::ShowContextMenu(const QPoint& globalPos)
{
    // Reset on every menu, so commands from a row menu see no picked column.
    m_nSelColumn = -1;
    XMenuSpec spec;
    const QPoint inHeader = header()->viewport()->mapFromGlobal(globalPos);
    // The header counts only when the list keeps a layout and the header is shown.
    const bool onHeader = HasLayout() && header()->isVisible() && header()->viewport()->rect().contains(inHeader);
    if (onHeader) {
        m_nSelColumn = header()->logicalIndexAt(inHeader);
        spec = {Entry(ID_XCTRL_SORTASC), Entry(ID_XCTRL_SORTDESC)};
        if (HasGroupColumns())
            spec.insert(spec.end(), {XMenuItem{}, Entry(ID_XCTRL_GROUPBY)});
        spec.insert(spec.end(), {XMenuItem{}, Entry(ID_XCTRL_AUTOWIDTH), Entry(ID_XCTRL_RIGHTALL), XMenuItem{}});
        // The column-scheme submenu is offered only in mode 0, and only when the hook gives a
        // non-empty menu.
        if (m_nMode == 0 && s_headsMenu)
            if (auto schemes = s_headsMenu(*this); schemes && !schemes->empty())
                spec.push_back(XMenuItem{0, LoadCommandText(ID_SUBMENU_ORDER, true), std::move(*schemes)});
        AddSubmenus(spec, *this);
    } else {
        const QModelIndex idx = indexAt(viewport()->mapFromGlobal(globalPos));
        // A right-click on a group row makes that row current, so collapse and expand act on this
        // group.
        if (m_model->GroupOf(idx) >= 0) {
            setCurrentIndex(idx);
            if (auto group = CreateGroupMenu(true))
                spec = std::move(*group);
        } else if (CXDialogEx* dlg = ParentDialog(this)) {
            // Lists the dialog's commands flagged for the menu, with an id of 0 standing for a
            // separator. A command without text takes its loaded command text, then the text
            // property of the dialog control with that id.
            for (const auto& cmd : m_cmds) {
                if (!cmd->m_bInMenu)
                    continue;
                if (!cmd->m_nID) {
                    spec.push_back(XMenuItem{});
                    continue;
                }
                QString text = cmd->m_strText.isEmpty() ? LoadCommandText(cmd->m_nID, true) : cmd->m_strText;
                if (text.isEmpty())
                    if (QWidget* control = dlg->GetDlgItem(cmd->m_nID))
                        text = control->property("text").toString();
                spec.push_back(XMenuItem{cmd->m_nID, text, {}});
            }
            if (HasLayout()) {
                if (!spec.empty())
                    spec.push_back(XMenuItem{});
                spec.insert(spec.end(), {Entry(ID_EDIT_COPYSEL), Entry(ID_XCTRL_XLS), XMenuItem{},
                                         Entry(ID_XCTRL_RIGHTALL), Entry(ID_XCTRL_STCOLOR), XMenuItem{}});
                AddSubmenus(spec, *this);
            }
        } else if (QWidget* parent = parentWidget()) {
            // Outside a dialog, a click on a plain row is sent to the parent as its own
            // context-menu event, and the list shows no menu of its own.
            QContextMenuEvent forwarded(QContextMenuEvent::Mouse, parent->mapFromGlobal(globalPos), globalPos);
            QApplication::sendEvent(parent, &forwarded);
            return;
        }
    }
    // Trailing separators are trimmed, and an empty menu is not shown at all.
    while (!spec.empty() && spec.back().IsSeparator())
        spec.pop_back();
    if (spec.empty())
        return;
    // the entries are enabled for this list, as their commands then run for it
    const QPointer<CXListCtrl> outer = std::exchange(s_commandSource, this);
    // The source is also set while the menu is tracked, so enable states are computed for this
    // list. The chosen id then runs through DispatchOwnCommand, which sets the source again.
    const int id = XUi::TrackPopupMenu(spec, globalPos, this);
    s_commandSource = outer;
    if (id)
        DispatchOwnCommand(id);
}
