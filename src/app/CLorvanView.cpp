/*
 * Shows a module's records for its current query in a record list and handles the record, print,
 * message, find and detail-pane commands of a module window. OnUpdate reads the records into
 * m_items and hands them to the list. For a CModuleOperLog with a page bound it reads only the
 * first page and starts ReadRest, whose worker thread fetches the remainder; OnRestRead then adds
 * it on the GUI thread if its generation number still matches. DropRest raises the generation and
 * joins the worker, so it runs before m_items is emptied and before the view is destroyed. Find
 * options come from per-user settings in OnInitialUpdate and are written back only after a
 * successful find.
 */
#include "CLorvanView.h"

#include "CDlgEdit.h"
#include "CHead.h"
#include "CModule.h"
#include "CModuleCommands.h"
#include "CModuleOperLog.h"
#include "CXDBSession.h"
#include "CXPropBar.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "EditFrame.h"
#include "FormatString.h"
#include "OperLog.h"
#include "RecordConsts.h"
#include "RecordCopy.h"
#include "ResourceIds.h"
#include "Resources.h"
#include "Settings.h"
#include "XAppServices.h"
#include "XEditServices.h"
#include "XMainWindow.h"
#include "XUi.h"

#include <QtCore/QThread>
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <set>

// Ids from 0xE000 up, any code other than command or update, or a command the view or module
// handles all go the Own way. Anything else goes to the list. For example, a command code for an
// id below 0xE000 that neither handles gives List, while 0xE100 gives Own whatever the code.
XViewRoute RouteViewCommand(int id, int code, bool viewOrModuleHandles)
{
    if (id >= 0xE000 || (code != XCN_COMMAND && code != XCN_UPDATE) || viewOrModuleHandles)
        return XViewRoute::Own;
    return XViewRoute::List;
}

// clang-format off
X_BEGIN_MESSAGE_MAP(CLorvanView, XCmdTarget)
    X_ON_COMMAND(ID_EDIT_ADDNEW, OnAddNew)
    X_ON_COMMAND(ID_EDIT_ADDCPY, OnAddCopy)
    X_ON_COMMAND(ID_EDIT_REFRESH, OnRefresh)
    X_ON_COMMAND_RANGE(IDC_PROOF_PREVIEW, IDC_PROOF_PRINT, OnPrint)
    X_ON_COMMAND(ID_SEND_WXMSG, OnSendWxMsg)
    X_ON_COMMAND(ID_VIEW_DETAIL, OnViewDetail)
    X_ON_COMMAND(ID_FIND_WHAT, OnFind)
    X_ON_COMMAND(ID_EDIT_FIND, OnFind)
    X_ON_COMMAND_RANGE(ID_FIND_WHOLEWORD, ID_FIND_DIRECTION, OnFindOption)
    X_ON_UPDATE_COMMAND_UI_RANGE(ID_EDIT_ADDNEW, ID_EDIT_ADDCPY, OnUpdateCommand)
    X_ON_UPDATE_COMMAND_UI(ID_EDIT_REFRESH, OnUpdateCommand)
    X_ON_UPDATE_COMMAND_UI_RANGE(IDC_PROOF_PREVIEW, IDC_PROOF_PRINT, OnUpdateCommand)
    X_ON_UPDATE_COMMAND_UI(ID_SEND_WXMSG, OnUpdateCommand)
    X_ON_UPDATE_COMMAND_UI(ID_VIEW_DETAIL, OnUpdateCommand)
    X_ON_UPDATE_COMMAND_UI(ID_FIND_WHAT, OnUpdateCommand)
    X_ON_UPDATE_COMMAND_UI(ID_EDIT_FIND, OnUpdateCommand)
    X_ON_UPDATE_COMMAND_UI_RANGE(ID_FIND_WHOLEWORD, ID_FIND_DIRECTION, OnUpdateCommand)
    X_ON_UPDATE_COMMAND_UI_RANGE(ID_SUBMENU_ORDER, ID_SUBMENU_RELATE, OnUpdateCommand)
X_END_MESSAGE_MAP()
// clang-format on

namespace {

// The logged-in user's name serves as the settings section; with nobody logged in it is an empty
// string.
QString UserSection()
{
    const CXItem* user = AppServices().User();
    return user ? user->m_strName : QString();
}

// The related-records drop-down of a module that can only be queried: offered only when
// some field is grouped under a relation command other than the edit log.
bool HasRelatedFieldGroups(const CModule& module)
{
    const CHeads* heads = module.GetHeads();
    if (!heads)
        return false;
    for (int i = 0; i < heads->GetSize(); ++i) {
        bool ok = false;
        // A group that is not a number leaves ok false and is skipped, as are values outside
        // 1..0xFFFF and the edit-log relation itself.
        const int id = heads->GetAt(i)->m_strGroup.toInt(&ok);
        if (ok && id >= 1 && id <= 0xFFFF && id != ID_REL_EDITLOG)
            return true;
    }
    return false;
}

// One plain entry: the command id, its menu text and no children.
void AddEntry(XMenuSpec& menu, int id) { menu.push_back({id, LoadCommandText(id, true), {}}); }
// A default-constructed entry is the separator.
void AddSeparator(XMenuSpec& menu) { menu.push_back({}); }
void AddPopup(XMenuSpec& menu, int id, XMenuSpec children)
{
    // An empty submenu is left out entirely rather than shown as an empty popup.
    if (!children.empty())
        menu.push_back({id, LoadCommandText(id, true), std::move(children)});
}

// The find box of the main window: the line edit named after the find command.
QLineEdit* FindBox()
{
    auto* main = qobject_cast<QWidget*>(XGetMainWindow());
    // Null when there is no main window or it has no line edit with that object name.
    return main ? main->findChild<QLineEdit*>(QStringLiteral("ID_FIND_WHAT")) : nullptr;
}

} // namespace

CLorvanView::CLorvanView(CModule& module, QWidget* parent) : QWidget(parent), m_module(module)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The list fills the view edge to edge and carries the modify command as one of its own
    // commands.
    m_list = new CXListCtrl(this, IDC_RECORD_LIST);
    m_list->AddCmd(new CXCmd(ID_EDIT_MODIFY, true, true, true));
    layout->addWidget(m_list);
    // Focus given to the view passes on to the list.
    setFocusProxy(m_list);
}

CLorvanView::~CLorvanView()
{
    // The worker thread captures this and its rest array, so it is joined before any member goes.
    DropRest();
    // The column layout is saved while the list still has its columns.
    m_list->SaveLayout();
    // the list lets go of the records before the array deletes them
    m_list->SetItems(nullptr, nullptr, m_list->m_nMode, m_list->m_nImageMode);
}

QString CLorvanView::FindKey(const char* name) const
{
    // For module 12 and "WholeWord" this gives "Module.12.Find.WholeWord", so each module keeps
    // its own find options under the user's section.
    return FormatString(u"Module.%d.Find.%s", m_module.GetMduID(), QString::fromLatin1(name));
}

void CLorvanView::OnInitialUpdate(CXPropBar* propBar)
{
    m_wndPropBar = propBar;
    const QString section = UserSection();
    // Defaults are whole word and match case off, searching down; a stored value that is not a
    // number reads as 0.
    m_bFindWholeWord = ReadSetting(section, FindKey("WholeWord"), QStringLiteral("0")).toInt();
    m_bFindMatchCase = ReadSetting(section, FindKey("MatchCase"), QStringLiteral("0")).toInt();
    m_bFindDown = ReadSetting(section, FindKey("FindDown"), QStringLiteral("1")).toInt();
    OnUpdate();
}

bool CLorvanView::RefreshIfStale()
{
    // The commit count is global to the session, so any save anywhere since the last read makes
    // the list stale.
    if (m_nShownCommits == CXDBSession::CommitCount())
        return false;
    // Both scroll positions are taken before OnUpdate rebuilds the rows, and are put back once the
    // wait cursor is gone.
    const int top = m_list->verticalScrollBar()->value();
    const int left = m_list->horizontalScrollBar()->value();
    {
        XWaitCursor wait;
        OnUpdate();
    }
    m_list->verticalScrollBar()->setValue(top);
    m_list->horizontalScrollBar()->setValue(left);
    return true;
}

void CLorvanView::OnUpdate()
{
    m_nShownCommits = CXDBSession::CommitCount();
    const bool childList = m_module.IsChildListQuery(m_module.m_query);
    // Mode 1 is the child-list layout. A change of mode, or a list with no columns yet, forces the
    // columns to be rebuilt from the module's heads.
    const int mode = childList ? 1 : 0;
    const bool rebuild = mode != m_list->m_nMode || m_list->GetColumnCount() == 0;

    // The selection is remembered by record ID, because the rows and the records they point to are
    // replaced below.
    std::set<int> selected;
    for (int i : m_list->GetSelectedItems())
        selected.insert(m_list->GetItemData(i)->m_nID);

    // Any worker still reading the previous query's rest is finished and its result discarded
    // before m_items is emptied.
    DropRest();
    setUpdatesEnabled(false);
    // the rows go first, then the records they pointed at
    m_list->SetItems(nullptr, &m_list->m_heads, m_list->m_nMode, 0);
    m_items.RemoveAll();
    auto* paged = dynamic_cast<CModuleOperLog*>(&m_module);
    // Only operation-log modules page. A bound of 0 means no paging, so the whole query is read at
    // once.
    const double bound = paged ? paged->GetPageBound(m_module.m_query, s_nPageRows) : 0;
    const bool ok = bound != 0 ? paged->QueryPart(m_items, m_module.m_query, bound, true)
                               : m_module.QueryItems(m_items, m_module.m_query, false, false);
    // A failed query shows an empty list rather than a partial one.
    if (!ok)
        m_items.RemoveAll();
    // A rebuild saves the old layout and takes the module's heads. Otherwise the list keeps its
    // own heads, so the user's column arrangement stays.
    if (rebuild) {
        m_list->SaveLayout();
        m_list->SetItems(&m_items, m_module.GetHeads(), mode, 0);
    } else {
        m_list->SetItems(&m_items, &m_list->m_heads, mode, 0);
    }
    for (int i = 0; i < m_list->GetItemCount(); ++i)
        if (selected.count(m_list->GetItemData(i)->m_nID))
            m_list->SetItemSelected(i, true);
    setUpdatesEnabled(true);
    m_list->viewport()->update();
    if (QObject* main = XGetMainWindow())
        XPostMessage(main, WM_XSTATUSBAR, 0, 0);
    // The rest is fetched only after a successful first page.
    if (ok && bound != 0)
        ReadRest(bound);
}

void CLorvanView::DropRest()
{
    // Raising the generation before the join means a result the thread has already queued returns
    // early in OnRestRead.
    ++m_nReadGeneration; // a result already posted is stale now
    if (m_restReader.joinable())
        m_restReader.join();
    // Once joined the thread is no longer joinable, so IsReadingRest reports false from here on.
    m_bRestShown = false;
}

void CLorvanView::ReadRest(double bound)
{
    // The rest array is shared with the thread and the queued call, so it outlives whichever
    // finishes last.
    auto rest = std::make_shared<CXArray>(nullptr, true);
    // The query is copied, so later changes to the module's query do not reach the worker.
    const CXMap query = m_module.m_query;
    auto* module = dynamic_cast<CModuleOperLog*>(&m_module);
    const int generation = m_nReadGeneration;
    // Assigning to a still-joinable std::thread would terminate the program, so every caller runs
    // DropRest before this.
    m_restReader = std::thread([this, module, query, bound, rest, generation] {
        // (read in slices side by side, as many as the processors, up to four)
        const bool ok = module->QueryRest(*rest, query, bound, std::clamp(QThread::idealThreadCount(), 1, 4));
        // dropped by Qt if the view is gone (it waits for this thread before it goes)
        QMetaObject::invokeMethod(
            this, [this, rest, ok, generation] { OnRestRead(rest, ok, generation); }, Qt::QueuedConnection);
    });
}

void CLorvanView::OnRestRead(const std::shared_ptr<CXArray>& rest, bool ok, int generation)
{
    // A result from a read that DropRest has since abandoned is ignored.
    if (generation != m_nReadGeneration)
        return;
    // Marked as shown even on failure or an empty rest, so IsReadingRest stops reporting a read in
    // progress.
    m_bRestShown = true;
    if (!ok || rest->IsEmpty())
        return;
    // Index of the first added record, from which the list appends rows.
    const int first = m_items.GetSize();
    m_items.AdoptAll(*rest);
    setUpdatesEnabled(false);
    // the rows shown stay as they are and the rest joins them, unless the list is sorted
    if (m_list->AppendItems(first)) {
        if (const int shown = m_list->GetFirstSelected(); shown >= 0)
            m_list->EnsureVisible(shown, false);
    } else {
        std::set<int> selected;
        for (int i : m_list->GetSelectedItems())
            selected.insert(m_list->GetItemData(i)->m_nID);
        const int firstSelected = m_list->GetFirstSelected();
        // The first selected record's ID is kept so it can be scrolled back into view; an ID of 0
        // counts as no record.
        const int shown = firstSelected >= 0 ? m_list->GetItemData(firstSelected)->m_nID : 0;
        m_list->SetItems(&m_items, &m_list->m_heads, m_list->m_nMode, 0);
        for (int i = 0; i < m_list->GetItemCount(); ++i) {
            const int id = m_list->GetItemData(i)->m_nID;
            if (selected.count(id))
                m_list->SetItemSelected(i, true);
            if (shown && id == shown)
                m_list->EnsureVisible(i, false);
        }
    }
    setUpdatesEnabled(true);
    if (QObject* main = XGetMainWindow())
        XPostMessage(main, WM_XSTATUSBAR, ID_INDICATOR_COUNT, 0);
}

bool CLorvanView::HasCommandHandler(int id, int code) const
{
    return HasOwnHandler(id, code) || ModuleCommands(m_module).HasOwnHandler(id, code);
}

bool CLorvanView::OnCmdMsg(int id, int code, XCmdUI* ui, bool probeOnly)
{
    // A command routed to the list is answered by the list alone, even when it declines. Other
    // commands try the view's map first, then the module's commands.
    if (RouteViewCommand(id, code, HasCommandHandler(id, code)) == XViewRoute::List)
        return m_list->OnCmdMsg(id, code, ui, probeOnly);
    if (XCmdTarget::OnCmdMsg(id, code, ui, probeOnly))
        return true;
    return ModuleCommands(m_module).OnCmdMsg(id, code, ui, probeOnly);
}

CXItem* CLorvanView::SelectedItem() const
{
    // With no selection or several selected rows this is null, so every single-record command does
    // nothing.
    return m_list->GetSelectedCount() == 1 ? m_list->GetItemData(m_list->GetFirstSelected()) : nullptr;
}

bool CLorvanView::HasRight(int bits) const
{
    const CXItem* user = AppServices().User();
    // With nobody logged in no right is granted.
    return user && m_module.HasRight(*user, bits);
}

void CLorvanView::OnAddNew()
{
    // A null source opens the dialog for a new empty record; if no dialog is created, nothing
    // happens.
    if (const std::unique_ptr<CDlgEdit> frame = CreateEditDialog(m_module, true, nullptr))
        frame->DoModal();
}

void CLorvanView::OnAddCopy()
{
    const CXItem* source = SelectedItem();
    if (!source)
        return;
    // The copy belongs to this method and is freed when the dialog returns.
    const std::unique_ptr<CXItem> copy(source->CopyTo(nullptr));
    // The copy is detached from m_items before it is prepared as a new record.
    copy->m_pArray = nullptr;
    PrepareNewCopy(*copy);
    if (const std::unique_ptr<CDlgEdit> frame = CreateEditDialog(m_module, true, copy.get()))
        frame->DoModal();
}

void CLorvanView::OnRefresh()
{
    XWaitCursor wait;
    OnUpdate();
}

void CLorvanView::OnPrint(int id)
{
    CXItem* item = SelectedItem();
    if (!item)
        return;
    const QString caption = LoadCommandText(id);
    // Templates are loaded for the record's own module ID.
    CXArray templs(nullptr, true);
    EditServices().LoadTemplates(item->m_nMduID, templs);
    if (templs.IsEmpty()) {
        // The module name replaces %1 in the warning.
        XUi::MessageBox(this, LoadStringText(IDS_NO_TEMPLATE).replace(QStringLiteral("%1"), item->GetModuleName()),
                        caption, MB_OK | MB_ICONWARNING);
        return;
    }
    // Confirmation is asked only when printing, not previewing, with exactly one template.
    if (id == IDC_PROOF_PRINT && templs.GetSize() == 1 &&
        XUi::MessageBox(this, FormatString(u"确定要打印当前%s吗？", item->GetModuleName()), caption,
                        MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return;
    CXItem* chosen = nullptr;
    if (EditServices().ChooseTemplate(this, templs, chosen) != IDOK || !chosen)
        return;
    // The record is reread only after a real print that StartPrint reports as started, not after a
    // preview.
    if (EditServices().StartPrint(this, chosen, item, AppServices().User(), id == IDC_PROOF_PREVIEW) &&
        id == IDC_PROOF_PRINT)
        Reread(*item);
}

void CLorvanView::Reread(CXItem& item)
{
    // read again as a save reads its record: the row and the detail pane then show the print
    // stamp, and with it the warning before a delete
    CXArray reread;
    // Nothing changes when the query fails or finds nothing.
    if (!m_module.QueryItems(reread, item.GetRelateQuery(nullptr, nullptr), false, true) || reread.IsEmpty())
        return;
    // The new data is copied into the existing item, so the list row's pointer stays valid.
    reread.GetAt(0)->CopyTo(&item);
    item.Validate(AppServices().User(), true);
    m_list->UpdateGroups();
    m_list->viewport()->update();
    if (QObject* main = XGetMainWindow())
        XPostMessage(main, WM_XSTATUSBAR, ID_INDICATOR_COUNT, 0);
}

void CLorvanView::OnSendWxMsg()
{
    if (CXItem* item = SelectedItem())
        EditServices().SendWxMsg(this, item);
}

void CLorvanView::OnViewDetail()
{
    if (m_wndPropBar)
        m_wndPropBar->OnToggle();
}

void CLorvanView::OnFind()
{
    QLineEdit* box = FindBox();
    // Surrounding spaces are trimmed; empty text shows the prompt balloon instead of searching.
    const QString text = box ? box->text().trimmed() : QString();
    if (text.isEmpty()) {
        if (box)
            XUi::ShowBalloon(box, box->rect(), QString(), LoadCommandPrompt(ID_FIND_WHAT), 2);
        return;
    }
    // When nothing is found, the searched text replaces %1 in the balloon.
    if (!FindText(text) && box)
        XUi::ShowBalloon(box, box->rect(), QString(),
                         LoadCommandPrompt(IDS_TEXT_NOT_FOUND).replace(QStringLiteral("%1"), text), 1);
}

bool CLorvanView::FindText(const QString& text)
{
    XWaitCursor wait;
    if (!m_list->FindNext(text, m_bFindDown != 0, m_bFindWholeWord != 0, m_bFindMatchCase != 0))
        return false;
    // The find is logged only when a user is logged in; the settings are written either way.
    if (const CXItem* user = AppServices().User())
        WriteOperLog(OPER_FIND, *user, m_module.GetMduID(), 0, text, QString());
    const QString section = UserSection();
    WriteSetting(section, FindKey("WholeWord"), QString::number(m_bFindWholeWord));
    WriteSetting(section, FindKey("MatchCase"), QString::number(m_bFindMatchCase));
    WriteSetting(section, FindKey("FindDown"), QString::number(m_bFindDown));
    return true;
}

void CLorvanView::OnFindOption(int id)
{
    // Any id other than whole word or match case toggles the direction. Each option flips between
    // 0 and 1.
    int& option = id == ID_FIND_WHOLEWORD ? m_bFindWholeWord : id == ID_FIND_MATCHCASE ? m_bFindMatchCase : m_bFindDown;
    option = option ? 0 : 1;
}

// Entries that need one record require exactly one selected row and the user's right.
void CLorvanView::OnUpdateCommand(XCmdUI* ui)
{
    const int sel = m_list->GetSelectedCount();
    switch (ui->m_nID) {
    case ID_EDIT_ADDNEW:
        ui->Enable(HasRight(RIGHT_ADD));
        break;
    case ID_EDIT_ADDCPY:
        ui->Enable(sel == 1 && HasRight(RIGHT_ADD));
        break;
    case IDC_PROOF_PREVIEW:
    case IDC_PROOF_PRINT:
        ui->Enable(sel == 1 && HasRight(RIGHT_PRT));
        break;
    case ID_SEND_WXMSG:
        ui->Enable(sel == 1 && HasRight(RIGHT_MSG));
        break;
    case ID_VIEW_DETAIL:
        ui->Enable(true);
        ui->SetCheck(m_wndPropBar && m_wndPropBar->isVisible() ? 1 : 0);
        break;
    case ID_FIND_WHAT:
    case ID_EDIT_FIND:
        ui->Enable(m_list->GetItemCount() > 0);
        break;
    case ID_FIND_WHOLEWORD:
        ui->Enable(true);
        ui->SetCheck(m_bFindWholeWord ? 1 : 0);
        break;
    case ID_FIND_MATCHCASE:
        ui->Enable(true);
        ui->SetCheck(m_bFindMatchCase ? 1 : 0);
        break;
    case ID_FIND_DIRECTION:
        ui->Enable(true);
        // The direction entry is checked when searching up, the reverse of m_bFindDown.
        ui->SetCheck(m_bFindDown ? 0 : 1);
        break;
    case ID_SUBMENU_ORDER:
        ui->Enable(m_list->m_nMode == 0);
        break;
    case ID_SUBMENU_GROUP:
        ui->Enable(m_list->HasGroupColumns());
        break;
    case ID_SUBMENU_CALC:
        ui->Enable(m_list->IsGroupView() && m_list->HasCalcColumns());
        break;
    case ID_SUBMENU_UNIT:
        ui->Enable(m_list->HasUnitColumns());
        break;
    case ID_SUBMENU_RELATE:
        // When the module's capabilities are query-only, related records are offered only if some
        // field is grouped under a relation.
        ui->Enable(sel >= 1 && (m_module.m_nCaps != RIGHT_QRY || HasRelatedFieldGroups(m_module)));
        break;
    default: // the query drop-down and the refresh
        ui->Enable(true);
        break;
    }
}

// Entries follow the module's capability word m_nCaps, not the user's rights, which
// OnUpdateCommand checks when enabling them. With only RIGHT_ADD, for example, the menu starts
// with add new, add copy and modify, then a separator, then copy selection.
XMenuSpec CLorvanView::CreateContextMenu() const
{
    const int caps = m_module.m_nCaps;
    XMenuSpec menu;
    if (caps & RIGHT_ADD) {
        AddEntry(menu, ID_EDIT_ADDNEW);
        AddEntry(menu, ID_EDIT_ADDCPY);
    }
    if (caps & RIGHT_DEL)
        AddEntry(menu, ID_EDIT_DELETE);
    AddEntry(menu, ID_EDIT_MODIFY);
    if (caps & (RIGHT_PRT | RIGHT_MSG))
        AddSeparator(menu);
    if (caps & RIGHT_PRT) {
        AddEntry(menu, IDC_PROOF_PREVIEW);
        AddEntry(menu, IDC_PROOF_PRINT);
    }
    if (caps & RIGHT_MSG)
        AddEntry(menu, ID_SEND_WXMSG);
    AddSeparator(menu);
    AddEntry(menu, ID_EDIT_COPYSEL);
    AddEntry(menu, ID_XCTRL_XLS);
    if (m_list->GetSelectedCount() > 0) {
        XMenuSpec relate = m_module.CreateRelateMenu();
        if (!relate.empty()) {
            AddSeparator(menu);
            AddPopup(menu, ID_SUBMENU_RELATE, std::move(relate));
        }
    }
    AddSeparator(menu);
    AddPopup(menu, ID_SUBMENU_QUERY, m_module.CreateQueryMenu());
    for (int id : {ID_QUERY_PREV, ID_QUERY_NEXT, ID_EDIT_REFRESH, ID_XCTRL_SELALL, ID_XCTRL_SELREV, ID_XCTRL_SELCLR})
        AddEntry(menu, id);
    if (m_list->m_nMode == 0)
        AddPopup(menu, ID_SUBMENU_ORDER, m_module.CreateHeadsMenu());
    if (auto unit = m_list->CreateUnitMenu())
        AddPopup(menu, ID_SUBMENU_UNIT, std::move(*unit));
    if (auto group = m_list->CreateGroupMenu(false))
        AddPopup(menu, ID_SUBMENU_GROUP, std::move(*group));
    if (auto calc = m_list->CreateCalcMenu())
        AddPopup(menu, ID_SUBMENU_CALC, std::move(*calc));
    AddSeparator(menu);
    AddEntry(menu, ID_XCTRL_STCOLOR);
    AddEntry(menu, ID_XCTRL_RIGHTALL);
    return menu;
}

void CLorvanView::contextMenuEvent(QContextMenuEvent* e)
{
    // An id of 0 means the menu was dismissed without a choice.
    if (const int id = XUi::TrackPopupMenu(CreateContextMenu(), e->globalPos(), this))
        DispatchCommand(id);
}
