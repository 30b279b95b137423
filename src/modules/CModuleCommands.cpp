/*
 * Handles the commands a module's list view offers: applying saved query and column schemes,
 * editing the columns or the query in dialogs, stepping the query to the previous or next period,
 * and opening related records in another module. ModuleCommands creates one CModuleCommands per
 * module lazily and keeps it in a process-wide map keyed by the module's address; a module-gone
 * callback prunes that map. Handlers reach the list through GetList and do nothing when the view
 * has none. Each update handler enables or checks its command from the same state the command
 * itself uses.
 */
#include "CModuleCommands.h"

#include "SavedFields.h"
#include "CDlgHeads.h"
#include "CDlgQuery.h"
#include "CDBPrjOrder.h"
#include "CDBPrjQuery.h"
#include "CHead.h"
#include "CModule.h"
#include "CXItem.h"
#include "CXListCtrl.h"
#include "CommandIds.h"
#include "ModuleGone.h"
#include "Resources.h"
#include "XAppServices.h"

#include <QtCore/QStringList>

#include <map>
#include <memory>

namespace {

const CXItem* User() { return AppServices().User(); }

const CDBPrjQuery* QueryScheme(const CXArray& schemes, int i)
{
    // Returns null when i is past the end or the entry is not a CDBPrjQuery. Callers pass only an
    // offset from the start of the range, so i is never negative.
    return i < schemes.GetSize() ? dynamic_cast<const CDBPrjQuery*>(schemes.GetAt(i)) : nullptr;
}

QString HeadsPositions(const CHeads& heads)
{
    // Writes each head's m_nPos in head order, joined by commas. For example, three heads at
    // positions 0, 2 and -1 give "0,2,-1". Comparing this text with a saved scheme shows whether
    // that scheme matches the current layout.
    QStringList parts;
    for (int i = 0; i < heads.GetSize(); ++i)
        parts << QString::number(heads.GetAt(i)->m_nPos);
    return parts.join(u',');
}

// The last menu id of each scheme range. If a maximum were 4, the query range would run from
// ID_QUERY_PRJ00 to ID_QUERY_PRJ00+3.
enum : int {
    kQueryLast = ID_QUERY_PRJ00 + kMaxQueryMenuSchemes - 1,
    kHeadsLast = ID_HEADS_PRJ00 + kMaxHeadsMenuSchemes - 1,
};

} // namespace

// One range handler serves every id from ID_HEADS_PRJ00 to ID_QUERY_USER. OnSchemeCommand sorts
// them out and ignores any id none of its branches match.
X_BEGIN_MESSAGE_MAP(CModuleCommands, XCmdTarget)
    X_ON_COMMAND_RANGE(ID_HEADS_PRJ00, ID_QUERY_USER, OnSchemeCommand)
    X_ON_UPDATE_COMMAND_UI_RANGE(ID_HEADS_PRJ00, ID_QUERY_USER, OnUpdateSchemeCommand)
    X_ON_COMMAND_RANGE(ID_REL_EDITLOG, ID_REL_TEACHER, OnRelCommand)
    X_ON_UPDATE_COMMAND_UI_RANGE(ID_REL_EDITLOG, ID_REL_TEACHER, OnUpdateRelCommand)
    X_ON_COMMAND(ID_FILE_EXPORT, OnFileExport)
    X_ON_COMMAND(ID_FILE_IMPORT, OnFileImport)
    X_ON_UPDATE_COMMAND_UI(ID_FILE_EXPORT, OnUpdateFileCommand)
    X_ON_UPDATE_COMMAND_UI(ID_FILE_IMPORT, OnUpdateFileCommand)
X_END_MESSAGE_MAP()

namespace {

using XTargets = std::map<CModule*, std::unique_ptr<CModuleCommands>>;

// Never destroyed, so that a module destroyed with the program's static objects can still
// be forgotten.
XTargets& Targets()
{
    static auto* targets = new XTargets;
    return *targets;
}

// No target outlives its module: a kept one would refer to a destroyed module.
void ForgetModule(CModule* module) { Targets().erase(module); }

} // namespace

CModuleCommands& ModuleCommands(CModule& module)
{
    // The language runs this initializer only once, so ForgetModule is registered on the first
    // call alone.
    static const bool watching = (AddModuleGoneCallback(&ForgetModule), true);
    Q_UNUSED(watching);
    // operator[] inserts an empty slot on the first lookup, and the slot is filled right away.
    // Later calls for the same module return the same target.
    auto& t = Targets()[&module];
    if (!t)
        t = std::make_unique<CModuleCommands>(module);
    return *t;
}

int ModuleCommandsCount() { return static_cast<int>(Targets().size()); }

CXListCtrl* CModuleCommands::GetList() const
{
    // The view may itself be the list. Otherwise the first CXListCtrl among all of its descendants
    // is used; findChildren searches recursively.
    QObject* view = m_module.GetView();
    if (auto* list = dynamic_cast<CXListCtrl*>(view))
        return list;
    if (view)
        for (QObject* o : view->findChildren<QObject*>())
            if (auto* list = dynamic_cast<CXListCtrl*>(o))
                return list;
    return nullptr;
}

int CModuleCommands::GetSelectedItems(CXArray* items) const
{
    CXListCtrl* list = GetList();
    if (!list)
        return 0;
    // CreateNew keeps each copy's dynamic type before the data is copied in. With a null array,
    // only the count of selected rows is returned.
    const std::vector<int> rows = list->GetSelectedItems();
    if (items)
        for (int row : rows) {
            const CXItem* item = list->GetItemData(row);
            CXItem* copy = item->CreateNew();
            item->CopyTo(copy);
            items->Add(copy);
        }
    return static_cast<int>(rows.size());
}

void CModuleCommands::OnSchemeCommand(int id)
{
    CXListCtrl* list = GetList();
    if (!list)
        return;
    // The query schemes are read again on every command. The menu id minus the range start indexes
    // them, and an index past the end does nothing.
    if (id >= ID_QUERY_PRJ00 && id <= kQueryLast) {
        CXArray schemes(nullptr, true);
        m_module.GetQuerySchemes(schemes);
        if (const CDBPrjQuery* q = QueryScheme(schemes, id - ID_QUERY_PRJ00))
            m_module.ApplyQuery(CXMap(q->RightData()));
    } else if (id >= ID_HEADS_PRJ00 && id <= kHeadsLast) {
        const int i = id - ID_HEADS_PRJ00;
        CHeads* heads = &list->m_heads;
        if (i >= m_module.m_headSchemes.GetSize())
            return;
        const auto* scheme = dynamic_cast<const CDBPrjOrder*>(m_module.m_headSchemes.GetAt(i));
        // An entry that is not a CDBPrjOrder gives empty text, which splits into one empty part.
        // SavedFieldsFit then decides whether that count fits the heads.
        const QString setup = scheme ? scheme->RightData() : QString();
        const QStringList parts = setup.split(u',');
        if (!SavedFieldsFit(*heads, parts.size()))
            return; // saved for a field table that has changed since
        for (int k = 0; k < heads->GetSize(); ++k)
            heads->GetAt(k)->m_nPos = k < parts.size() ? parts[k].trimmed().toInt() : -1;
        // Repainting is switched off while the columns are rebuilt and switched on again
        // afterwards.
        list->setUpdatesEnabled(false);
        list->RebuildColumns();
        list->setUpdatesEnabled(true);
    } else if (id == ID_HEADS_USER) {
        // not the list's child: an idle logout may close the module's window under the dialog
        CDlgHeads dialog(m_module.GetMduID(), list->window());
        // The dialog edits a copy, so the list's heads change only on OK.
        dialog.m_heads.CopyFrom(list->m_heads);
        if (dialog.DoModal() != IDOK)
            return;
        // Only m_nPos is taken over, pairwise, up to the shorter of the two head counts.
        for (int k = 0; k < list->m_heads.GetSize() && k < dialog.m_heads.GetSize(); ++k)
            list->m_heads.GetAt(k)->m_nPos = dialog.m_heads.GetAt(k)->m_nPos;
        list->setUpdatesEnabled(false);
        list->RebuildColumns();
        list->setUpdatesEnabled(true);
    } else if (id == ID_QUERY_USER) {
        // A module without query options offers no query dialog.
        if (m_module.m_options.empty())
            return;
        // The dialog edits a copy of m_query, and the module applies it only on OK.
        CDlgQuery dialog(m_module.GetMduID(), m_module.m_query, list->window());
        if (dialog.DoModal() == IDOK)
            m_module.ApplyQuery(dialog.m_query);
    } else if (id == ID_QUERY_PREV) {
        m_module.ApplyQuery(m_module.GetPrevPeriod(m_module.m_query));
    } else if (id == ID_QUERY_NEXT) {
        m_module.ApplyQuery(m_module.GetNextPeriod(m_module.m_query));
    }
}

void CModuleCommands::OnUpdateSchemeCommand(XCmdUI* ui)
{
    CXListCtrl* list = GetList();
    if (!list)
        return;
    const int id = ui->m_nID;
    // While the query is a child-list query, column editing and the column schemes are disabled.
    const bool childList = m_module.IsChildListQuery(m_module.m_query);
    if (id == ID_HEADS_USER) {
        ui->Enable(!childList);
    } else if (id == ID_QUERY_PREV) {
        ui->Enable(!m_module.GetPrevPeriod(m_module.m_query).IsEmpty());
    } else if (id == ID_QUERY_NEXT) {
        ui->Enable(!m_module.GetNextPeriod(m_module.m_query).IsEmpty());
    } else if (id >= ID_QUERY_PRJ00 && id <= kQueryLast) {
        CXArray schemes(nullptr, true);
        m_module.GetQuerySchemes(schemes);
        // A scheme is checked only when its saved text equals the current query's XML exactly. For
        // an index past the list, the check is left as it was.
        if (const CDBPrjQuery* q = QueryScheme(schemes, id - ID_QUERY_PRJ00))
            ui->SetCheck(q->RightData() == m_module.m_query.ToXml() ? 1 : 0);
    } else if (id >= ID_HEADS_PRJ00 && id <= kHeadsLast) {
        const int i = id - ID_HEADS_PRJ00;
        if (i < m_module.m_headSchemes.GetSize()) {
            const auto* scheme = dynamic_cast<const CDBPrjOrder*>(m_module.m_headSchemes.GetAt(i));
            // A scheme is checked when its saved positions equal HeadsPositions of the current
            // heads.
            ui->SetCheck(scheme && scheme->RightData() == HeadsPositions(list->m_heads) ? 1 : 0);
        }
        ui->Enable(!childList);
    }
}

void CModuleCommands::OnRelCommand(int id)
{
    CXArray selected(nullptr, true);
    const CXItem* user = User();
    if (GetSelectedItems(&selected) == 0 || !user)
        return;
    CXMap query;
    // Only a result of exactly 1 counts as a query ready to apply. If no module has the related
    // id, nothing happens.
    if (m_module.MakeRelateQuery(selected, id, query, *user) != 1)
        return;
    if (CModule* target = FindModule(CModule::GetRelModuleId(id)))
        target->ApplyQuery(query);
}

void CModuleCommands::OnUpdateRelCommand(XCmdUI* ui)
{
    CXArray selected(nullptr, true);
    const CXItem* user = User();
    CXMap query;
    // The update handler builds the same query the command would, so the command is enabled
    // exactly when invoking it would apply a query.
    ui->Enable(GetSelectedItems(&selected) > 0 && user &&
               m_module.MakeRelateQuery(selected, ui->m_nID, query, *user) == 1);
}
