/*
 * Builds the application's ribbon from an XML resource and keeps it in step with the active module
 * and the user's layout. Before the base bar sees the definition, every element without a label
 * gets its command's name, and each element gets its action from the shared command actions.
 * RefreshMenus refills the find history and the module and list submenus. RestoreLayout and
 * SaveLayout read and write the quick-access commands, active category, quick-access position and
 * minimized state under one section. Right-clicking builds a menu in CreateContextMenu, whose
 * choice OnContextCommand carries out; quick-access entries use negated command ids so they never
 * clash with the fixed menu commands.
 */
#include "CXRibbonBar.h"

#include "CDlgRibbonQAT.h"
#include "CModule.h"
#include "CodePages.h"
#include "CXListCtrl.h"
#include "CommandIds.h"
#include "LayoutKeys.h"
#include "RecordConsts.h"
#include "RecordLookups.h"
#include "ResourceIds.h"
#include "Resources.h"
#include "Settings.h"
#include "XAppServices.h"
#include "XCommandActions.h"
#include "XDrawing.h"
#include "XErrorReporter.h"
#include "XUi.h"

#include <QtGui/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

namespace {

const QString kQatKey = QStringLiteral("Ribbonbar.QATCommands");
const QString kCategoryKey = QStringLiteral("Ribbonbar.ActiveCategory");
const QString kQatBottomKey = QStringLiteral("Ribbonbar.QATOnBottom");
const QString kVisibleKey = QStringLiteral("Ribbonbar.ElementsVisible");

// Elements without a label of their own show their command's name.
void NameUnlabelled(std::vector<XRibbonElement>& elements)
{
    // Elements with id 0 keep their empty label; the recursion reaches nested items at any depth.
    for (XRibbonElement& e : elements) {
        if (e.label.isEmpty() && e.id != 0)
            e.label = LoadCommandText(e.id);
        NameUnlabelled(e.items);
    }
}

// Taken by value, so the constructor can move its definition in and hand the named copy straight
// to the base class.
XRibbonDef WithCommandNames(XRibbonDef def)
{
    NameUnlabelled(def.mainItems);
    for (XRibbonCategory& c : def.categories)
        for (XRibbonPanel& p : c.panels)
            NameUnlabelled(p.elements);
    return def;
}

// The context menu's check marks and its one inert entry.
class XContextMenuState : public XCmdTarget
{
public:
    // Holds only a reference to the set, so the set must outlive this object; in
    // OnShowRibbonContextMenu both are locals and the set is declared first.
    explicit XContextMenuState(const std::set<int>& checked) : m_checked(checked) {}
    bool OnCmdMsg(int id, int code, XCmdUI* ui, bool probeOnly) override
    {
        // A probe only asks whether the command is handled, so the menu item is left as it is.
        if (code == XCN_UPDATE && ui && !probeOnly) {
            ui->Enable(id != IDS_CUSTOMIZE_QAT);
            if (m_checked.count(id))
                ui->SetCheck(1);
        }
        // Every update is claimed, and so is every command except the customize heading, which
        // therefore stays inert.
        return code == XCN_UPDATE || id != IDS_CUSTOMIZE_QAT;
    }

private:
    const std::set<int>& m_checked;
};

} // namespace

// The action lookup keeps a pointer to the actions, as m_actions keeps a reference, so the actions
// must outlive the bar; the final RecalcLayout gives the switch button its icon for the starting
// state.
CXRibbonBar::CXRibbonBar(XRibbonDef def, XCommandActions& actions, QWidget* parent)
    : XRibbonBar(
          WithCommandNames(std::move(def)), [p = &actions](int id) { return p->Action(id); },
          XRibbonMetrics::ForDpi(ScreenDpi(), RowHeight()), parent),
      m_actions(actions)
{
    if (QLineEdit* edit = FindEdit())
        edit->setObjectName(QStringLiteral("ID_FIND_WHAT")); // where the view's find reads its text
    connect(this, &XRibbonBar::contextMenuWanted, this, &CXRibbonBar::OnShowRibbonContextMenu);
    connect(this, &XRibbonBar::layoutChanged, this, &CXRibbonBar::RecalcLayout);
    RecalcLayout();
}

XRibbonDef CXRibbonBar::LoadDefinition()
{
    XRibbonDef def;
    QString error;
    // On a parse failure the error is reported and whatever def then holds is still returned.
    if (!ParseRibbonDef(LoadResourceText(IDR_XML_RIBBON, RT_XML, CP_UTF8), def, &error))
        ReportError(QStringLiteral("读取功能区"), QStringLiteral("XML:%1").arg(IDR_XML_RIBBON), error);
    return def;
}

QLineEdit* CXRibbonBar::FindEdit() const
{
    QComboBox* combo = Combo(ID_FIND_WHAT);
    return combo ? combo->lineEdit() : nullptr;
}

QStringList CXRibbonBar::ReadFindHistory(int mduId)
{
    // grouped in the database, so only distinct texts come back; the index on (MduID, TypeID,
    // OperTime) keeps this to the module's own finds
    QStringList texts;
    QueryTextList(texts,
                  QStringLiteral("SELECT OperMemo FROM TB_OPERLOG WHERE MduID=%1 AND TypeID=%2 AND OperMemo<>'' "
                                 "GROUP BY OperMemo ORDER BY MAX(OperTime) DESC, MAX(ID) DESC LIMIT 40")
                      .arg(mduId)
                      .arg(OPER_FIND),
                  false);
    return DistinctHistory(texts, 20);
}

void CXRibbonBar::RefreshMenus(CModule* module, CXListCtrl* list)
{
    if (!module || !list)
        return;
    if (QComboBox* combo = Combo(ID_FIND_WHAT)) {
        // the typed text stays: a refresh after a find must not take away what is searched for
        const QString typed = combo->currentText();
        combo->clear();
        combo->addItems(ReadFindHistory(module->GetMduID()));
        // Clearing the selection keeps a history entry from replacing the text restored on the
        // next line.
        combo->setCurrentIndex(-1);
        combo->setEditText(typed);
    }
    SetMenuItems(ID_SUBMENU_RELATE, module->CreateRelateMenu());
    SetMenuItems(ID_SUBMENU_ORDER, module->CreateHeadsMenu());
    SetMenuItems(ID_SUBMENU_QUERY, module->CreateQueryMenu());
    // The list's menu makers may return null; an empty spec then empties the submenu instead of
    // leaving the previous module's items.
    auto orEmpty = [](std::unique_ptr<XMenuSpec> menu) { return menu ? std::move(*menu) : XMenuSpec{}; };
    SetMenuItems(ID_SUBMENU_GROUP, orEmpty(list->CreateGroupMenu(false)));
    SetMenuItems(ID_SUBMENU_UNIT, orEmpty(list->CreateUnitMenu()));
    SetMenuItems(ID_SUBMENU_CALC, orEmpty(list->CreateCalcMenu()));
}

void CXRibbonBar::ShowFindBalloon(int nIcon, const QString& text)
{
    QLineEdit* edit = FindEdit();
    if (!edit)
        return;
    // over the middle third of the box, so the tip points into it
    const QRect r = edit->rect();
    // The rect is shrunk by a third less one on each side, e.g. a 90x24 box (0..89, 0..23) gives
    // an anchor of 29..60 by 7..16.
    const QRect anchor = r.adjusted(r.width() / 3 - 1, r.height() / 3 - 1, -(r.width() / 3 - 1), -(r.height() / 3 - 1));
    XUi::ShowBalloon(edit, anchor, LoadCommandText(ID_FIND_WHAT), text, nIcon);
}

void CXRibbonBar::RestoreLayout(const QString& section)
{
    // Captured before any stored value is applied, so it is the definition's own quick-access
    // list, which SaveLayout later uses as the default.
    m_strQatDefault = FormatQatCommands(QatCommands());
    const QString stored = ReadSetting(section, kQatKey, m_strQatDefault);
    if (stored != m_strQatDefault)
        SetQatCommands(ParseQatCommands(stored));
    // Without stored values: category 1, quick-access bar on top, ribbon not minimized.
    SetActiveCategory(ReadLayout(section, kCategoryKey, 1));
    SetQatOnBottom(ReadLayout(section, kQatBottomKey, 0) != 0);
    // The stored key says whether the elements are visible, so 0 means minimized.
    const bool minimized = ReadLayout(section, kVisibleKey, 1) == 0;
    if (minimized != IsMinimized())
        SetMinimized(minimized);
}

void CXRibbonBar::SaveLayout(const QString& section)
{
    // The last argument is the default, the same one RestoreLayout reads with; without a prior
    // RestoreLayout the definition's quick-access list stands in for it.
    WriteLayout(section, kQatKey, FormatQatCommands(QatCommands()),
                m_strQatDefault.isEmpty() ? FormatQatCommands(Definition().qat) : m_strQatDefault);
    WriteLayout(section, kQatBottomKey, IsQatOnBottom() ? 1 : 0, 0);
    WriteLayout(section, kVisibleKey, IsMinimized() ? 0 : 1, 1);
    WriteLayout(section, kCategoryKey, ActiveCategory(), 1);
}

void CXRibbonBar::RecalcLayout()
{
    // on the action, which the button shows
    m_actions.Action(ID_RIBBON_SWITCH)
        ->setIcon(AppServices().CommandIcon(IsMinimized() ? ID_ARROW_DN : ID_ARROW_UP, 0xFFFFFF, false));
}

XMenuSpec CXRibbonBar::CreateContextMenu(int elementId, XRibbonHit hit, std::set<int>& checked) const
{
    XMenuSpec menu;
    // Cleared first, so the caller gets only this menu's check marks.
    checked.clear();
    auto textOf = [this](int id) {
        const XRibbonElement* e = Definition().Find(id);
        return e && !e->label.isEmpty() ? e->label : LoadCommandText(id, true);
    };
    // The customize button, or a right-click on a quick-access command, gives the full
    // quick-access list.
    if (hit == XRibbonHit::Customize || (hit == XRibbonHit::Qat && elementId != 0)) {
        menu.push_back({IDS_CUSTOMIZE_QAT, LoadCommandText(IDS_CUSTOMIZE_QAT), {}});
        const std::vector<int>& defaults = Definition().qat;
        for (int id : defaults)
            if (id != 0 && Definition().Find(id)) {
                // Each default command found in the definition is listed by its negated id and
                // ticked while it is in the quick-access bar.
                menu.push_back({-id, textOf(id), {}});
                if (HasQatCommand(id))
                    checked.insert(-id);
            }
        // Commands the user added beyond the defaults follow, all ticked, behind one separator
        // placed before the first of them.
        bool first = true;
        for (int id : QatCommands()) {
            if (id == 0 || std::ranges::count(defaults, id))
                continue;
            if (first)
                menu.push_back({});
            first = false;
            menu.push_back({-id, textOf(id), {}});
            checked.insert(-id);
        }
        menu.push_back({});
        menu.push_back({ID_RIBBON_QAT_MORE, LoadCommandText(ID_RIBBON_QAT_MORE, true), {}});
    } else if (hit == XRibbonHit::Element && elementId != 0 && Definition().Find(elementId) &&
               !Definition().Find(elementId)->label.startsWith(u'^')) {
        // Reached only for a ribbon element found in the definition whose label does not start
        // with '^'; it offers add or remove according to whether the element is already in the
        // quick-access bar.
        const int id = HasQatCommand(elementId) ? ID_RIBBON_QAT_REMOVE : ID_RIBBON_QAT_ADD;
        menu.push_back({id, LoadCommandText(id, true), {}});
    }
    // A separator only when entries precede it, so the menu never starts with one.
    if (!menu.empty())
        menu.push_back({});
    menu.push_back({ID_RIBBON_QAT_BELOW, LoadCommandText(ID_RIBBON_QAT_BELOW, true), {}});
    if (IsQatOnBottom())
        checked.insert(ID_RIBBON_QAT_BELOW);
    menu.push_back({});
    menu.push_back({ID_RIBBON_MINIMIZE, LoadCommandText(ID_RIBBON_MINIMIZE, true), {}});
    if (IsMinimized())
        checked.insert(ID_RIBBON_MINIMIZE);
    return menu;
}

void CXRibbonBar::OnShowRibbonContextMenu(const QPoint& globalPos, int elementId, XRibbonHit hit)
{
    std::set<int> checked;
    const XMenuSpec menu = CreateContextMenu(elementId, hit, checked);
    XContextMenuState state(checked);
    // The state object answers the popup's update queries for check marks and enabling; the chosen
    // id, together with the element that was clicked, goes to OnContextCommand.
    OnContextCommand(XUi::TrackPopupMenu(menu, globalPos, &state), elementId);
}

void CXRibbonBar::OnContextCommand(int choice, int elementId)
{
    // A negated id toggles that command: removed when present, added when absent.
    if (choice < 0) {
        if (HasQatCommand(-choice))
            RemoveQatCommand(-choice);
        else
            AddQatCommand(-choice);
        return;
    }
    switch (choice) {
    case ID_RIBBON_QAT_BELOW:
        SetQatOnBottom(!IsQatOnBottom());
        break;
    case ID_RIBBON_QAT_MORE:
        RunQatDialog();
        break;
    case ID_RIBBON_MINIMIZE:
        SetMinimized(!IsMinimized());
        break;
    case ID_RIBBON_QAT_ADD:
        AddQatCommand(elementId);
        break;
    case ID_RIBBON_QAT_REMOVE:
        RemoveQatCommand(elementId);
        break;
    // Any other choice, including the inert heading, does nothing.
    default:
        break;
    }
}

int CXRibbonBar::RunQatDialog()
{
    // Modal over the ribbon's top-level window; the dialog's result is returned unchanged.
    CDlgRibbonQAT dlg(*this, window());
    return dlg.DoModal();
}
