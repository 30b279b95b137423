/*
 * A main window that holds each module's window as a tab in an MDI area, above a status bar and
 * command bars. Commands go first to the active view, then to the frame's own map, then to the
 * command bars, then to the application. Status updates arrive as posted WM_XSTATUSBAR events
 * handled in OnStatusBar, where a pane id refreshes that pane and 0 refreshes all panes, the
 * ribbon menus and the detail pane. SwitchUser saves the user's layout and closes every module
 * window on logout, and restores them on login; closeEvent asks before closing a visible frame and
 * then logs out.
 */
#include "CMainFrame.h"

#include "CChildFrame.h"
#include "CDlgAppExit.h"
#include "CDlgEdit.h"
#include "CLorvanApp.h"
#include "CLorvanView.h"
#include "CXMFCStatusBar.h"
#include "CXPropBar.h"
#include "CHtmlCtrl.h"
#include "CodePages.h"
#include "CXXmlDoc.h"
#include "CommandIds.h"
#include "EditFrame.h"
#include "FormatString.h"
#include "LayoutKeys.h"
#include "OperLog.h"
#include "ProgramWindows.h"
#include "RecordConsts.h"
#include "ResourceIds.h"
#include "Resources.h"
#include "Settings.h"
#include "TransformXsl.h"
#include "Version.h"
#include "WebState.h"
#include "XAppServices.h"
#include "XDrawing.h"
#include "XLayoutFit.h"
#include "XMainWindow.h"
#include "XUi.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QTabBar>

// clang-format off
X_BEGIN_MESSAGE_MAP(CMainFrame, XCmdTarget)
    X_ON_COMMAND_RANGE(ID_ADDNEW_COLLECT, ID_ADDNEW_TEACHER, OnAddNew)
    X_ON_UPDATE_COMMAND_UI_RANGE(ID_ADDNEW_COLLECT, ID_ADDNEW_TEACHER, OnUpdateAddNew)
    X_ON_COMMAND_RANGE(ID_APPLOOK_OFF_2003, ID_APPLOOK_WINDOWS_10, OnLook)
    X_ON_UPDATE_COMMAND_UI_RANGE(ID_APPLOOK_OFF_2003, ID_APPLOOK_WINDOWS_10, OnUpdateLook)
    X_ON_COMMAND(ID_INDICATOR_QUERY, OnIndicatorQuery)
    X_ON_COMMAND(ID_INDICATOR_USER, OnIndicatorUser)
    X_ON_COMMAND(ID_INDICATOR_COUNT, OnIndicatorCount)
    X_ON_COMMAND(ID_FILE_CLOSE, OnCloseActive)
    X_ON_UPDATE_COMMAND_UI_RANGE(ID_SUBMENU_SHORTCUT, ID_SUBMENU_APPLOOK, OnUpdateAlways)
    X_ON_COMMAND_RANGE(ID_SHORTCUT_DESKTOP, ID_SHORTCUT_TASKBAR, OnShortcut)
    X_ON_UPDATE_COMMAND_UI_RANGE(ID_SHORTCUT_DESKTOP, ID_SHORTCUT_TASKBAR, OnUpdateShortcut)
    X_ON_COMMAND_RANGE(ID_INTERNET_VIEW, ID_INTRANET_VIEW, OnWebView)
    X_ON_UPDATE_COMMAND_UI_RANGE(ID_INTERNET_VIEW, ID_INTRANET_VIEW, OnUpdateAlways)
    X_ON_COMMAND(ID_WEBSRV_STATUS, OnWebSrvStatus)
    X_ON_UPDATE_COMMAND_UI(ID_WEBSRV_STATUS, OnUpdateAlways)
X_END_MESSAGE_MAP()
// clang-format on

namespace {

// The status panes in their order: the message pane, then query, count, user, version, web.
const std::vector<int> kIndicators = {
    0, ID_INDICATOR_QUERY, ID_INDICATOR_COUNT, ID_INDICATOR_USER, ID_APP_ABOUT, ID_WEBSRV_STATUS};

// The user's name is the settings section; with nobody logged in it is an empty string.
QString UserSection()
{
    const CXItem* user = AppServices().User();
    return user ? user->m_strName : QString();
}

// The key is used as given; the user is already named by the section.
QString UserKey(const char* key) { return QString::fromLatin1(key); }

} // namespace

QString FrameSizeKey(bool width, int dpi)
{
    // For a width at 144 dpi this gives "MainFrm.cx.dpi144", so a size saved at one screen scaling
    // is not reused at another.
    return (width ? QStringLiteral("MainFrm.cx.dpi%1") : QStringLiteral("MainFrm.cy.dpi%1")).arg(dpi);
}

CMainFrame::CMainFrame() : m_nAppLook(ID_APPLOOK_WINDOWS_10)
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(QApplication::applicationName());
    setMinimumSize(800, 600);

    m_mdi = new QMdiArea(this);
    m_mdi->setViewMode(QMdiArea::TabbedView);
    m_mdi->setTabsClosable(true);
    m_mdi->setTabsMovable(true);
    m_mdi->setDocumentMode(true);
    m_mdi->setBackground(QColor(205, 215, 230));
    setCentralWidget(m_mdi);
    // Activating a tab rereads its list if a save was committed since, then refreshes the whole
    // status bar.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this] {
        // a window whose data a save elsewhere may have changed reads it again
        if (CChildFrame* child = GetActiveChildFrame())
            if (CLorvanView* view = child->GetView())
                view->RefreshIfStale();
        XPostMessage(this, WM_XSTATUSBAR, 0, 0);
    });
    // The tab bar exists only in tabbed view mode; closing tabs from its context menu goes through
    // OnTabContextMenu.
    if (auto* tabs = m_mdi->findChild<QTabBar*>()) {
        tabs->setExpanding(false);
        tabs->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tabs, &QTabBar::customContextMenuRequested, this, &CMainFrame::OnTabContextMenu);
    }

    m_wndStatusBar = new CXMFCStatusBar(this);
    setStatusBar(m_wndStatusBar);
    m_wndStatusBar->SetIndicators(kIndicators);
    // The version pane is set once here; OnStatusBar later adds its tip, icon and colour.
    m_wndStatusBar->SetPaneText(m_wndStatusBar->CommandToIndex(ID_APP_ABOUT), FormatVersion(GetOwnFileVersion()));
    m_wndStatusBar->SetPaneIcon(m_wndStatusBar->CommandToIndex(ID_INDICATOR_USER),
                                AppServices().CommandIcon(MDU_TEACHER, 0, false));
    CreateCommandBars();
    CreateRelayShortcuts();
}

CMainFrame::~CMainFrame()
{
    // the module windows close with the frame: none is activated any more
    disconnect(m_mdi, &QMdiArea::subWindowActivated, this, nullptr);
    // The global main window is cleared only if it still points at this frame.
    if (XGetMainWindow() == this)
        XSetMainWindow(nullptr);
}

// --- module windows ----------------------------------------------------------------------

QList<QMdiSubWindow*> CMainFrame::ModuleWindows() const { return m_mdi->subWindowList(QMdiArea::StackingOrder); }

QMdiSubWindow* CMainFrame::FindSubWindow(const CModule& module) const
{
    // A window is matched by module identity, its address, not by module ID; null when the module
    // has no window open.
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (auto* child = qobject_cast<CChildFrame*>(sub->widget()))
            if (&child->GetDocument().GetModule() == &module)
                return sub;
    return nullptr;
}

CChildFrame* CMainFrame::FindChildFrame(const CModule& module) const
{
    QMdiSubWindow* sub = FindSubWindow(module);
    return sub ? qobject_cast<CChildFrame*>(sub->widget()) : nullptr;
}

CChildFrame* CMainFrame::GetActiveChildFrame() const
{
    QMdiSubWindow* sub = m_mdi->activeSubWindow();
    // The fallbacks run in order: active, then current, then the last in activation history. Null
    // only when no module window is open.
    if (!sub) // without the focus (a frame hidden or behind a dialog) the last active window counts
        sub = m_mdi->currentSubWindow();
    if (!sub && !m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder).isEmpty())
        sub = m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder).last();
    return sub ? qobject_cast<CChildFrame*>(sub->widget()) : nullptr;
}

CLorvanView* CMainFrame::GetActiveView() const
{
    CChildFrame* child = GetActiveChildFrame();
    return child ? child->GetView() : nullptr;
}

CModule* CMainFrame::GetActiveModule() const
{
    CChildFrame* child = GetActiveChildFrame();
    return child ? &child->GetDocument().GetModule() : nullptr;
}

bool CMainFrame::OpenDocument(CModule& module)
{
    // A module has at most one window; opening it again just activates the existing one. The
    // result is true in both cases.
    if (FindSubWindow(module)) {
        ActivateView(module);
        return true;
    }
    auto* child = new CChildFrame(module);
    QMdiSubWindow* sub = m_mdi->addSubWindow(child);
    // Closing the tab deletes the subwindow and the child frame in it.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(LoadCommandText(module.GetMduID()));
    sub->setWindowIcon(child->windowIcon());
    // The child reads its data before it is shown and activated.
    child->OnInitialUpdate();
    sub->showMaximized();
    m_mdi->setActiveSubWindow(sub);
    // a tab's tip is its module's description
    if (auto* tabs = m_mdi->findChild<QTabBar*>())
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == sub->windowTitle())
                tabs->setTabToolTip(i, LoadCommandPrompt(module.GetMduID()));
    return true;
}

QObject* CMainFrame::GetView(const CModule& module) const
{
    CChildFrame* child = FindChildFrame(module);
    return child ? child->GetView() : nullptr;
}

void CMainFrame::ActivateView(CModule& module)
{
    if (QMdiSubWindow* sub = FindSubWindow(module))
        m_mdi->setActiveSubWindow(sub);
}

void CMainFrame::UpdateAllViews(CModule& module, int hint)
{
    // The hint is ignored; only the module's own window, if open, reads its records again.
    Q_UNUSED(hint);
    if (CChildFrame* child = FindChildFrame(module))
        child->GetView()->OnUpdate();
}

void CMainFrame::SetDocumentTitle(CModule& module, const QString& title)
{
    if (QMdiSubWindow* sub = FindSubWindow(module))
        sub->setWindowTitle(title);
}

void CMainFrame::CloseAllDocuments()
{
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        sub->close();
        // Deleting at once keeps windows from lingering until the event loop runs again.
        delete sub; // closed windows go now, not after the next event loop turn
    }
}

// --- notifications -------------------------------------------------------------------------

bool CMainFrame::event(QEvent* e)
{
    // Each posted command event is consumed. The status-bar message carries the pane id in wParam,
    // the show-item message carries the module and record IDs, and any other message with a
    // nonzero command id is dispatched as a command.
    if (e->type() == XCommandEvent::EventType()) {
        auto* ce = static_cast<XCommandEvent*>(e);
        if (ce->m_nMessage == WM_XSTATUSBAR)
            OnStatusBar(static_cast<int>(ce->m_wParam));
        else if (ce->m_nMessage == WM_XSHOWITEM)
            OnShowItem(static_cast<int>(ce->m_wParam), static_cast<int>(ce->m_lParam));
        else if (ce->m_nID)
            DispatchCommand(ce->m_nID);
        return true;
    }
    return QMainWindow::event(e);
}

void CMainFrame::OnShowItem(int mduId, int itemId)
{
    // A bare reference holding only the module and record IDs is enough to open the record.
    CXBase ref;
    ref.m_nMduID = mduId;
    ref.m_nID = itemId;
    OpenItemRef(ref);
}

void CMainFrame::OnStatusBar(int w)
{
    CXMFCStatusBar& bar = *m_wndStatusBar;
    // Only a full refresh (0) rebuilds the ribbon menus.
    if (w == 0)
        RefreshRibbonMenus();
    if (w == 0 || w == ID_APP_ABOUT) {
        const int pane = bar.CommandToIndex(ID_APP_ABOUT);
        const std::uint32_t own = GetOwnFileVersion();
        const std::uint32_t latest = m_nLatestVersion;
        // A known later version turns the version pane red and its tip announces it.
        if (own < latest) {
            bar.SetTipText(pane, FormatString(u"发现新版本 %s ！", FormatVersion(latest)));
            bar.SetPaneIcon(pane, AppServices().CommandIcon(ID_APP_UPDATECHK, qRgb(192, 0, 0), false));
            bar.SetPaneTextColor(pane, QColor(192, 0, 0));
        } else {
            bar.SetTipText(pane, FormatString(u"当前版本 %s 是最新版本！", FormatVersion(own)));
            bar.SetPaneIcon(pane, AppServices().CommandIcon(ID_APP_UPDATECHK, 0, false));
            bar.SetPaneTextColor(pane, QColor(0, 0, 0));
        }
        bar.FitPaneWidth(pane, 60);
    }
    if (w == 0 || w == ID_WEBSRV_STATUS) {
        int connections = 0;
        {
            // The relay connection count is read under the web state lock, since other threads
            // update it.
            std::lock_guard lock(xInternet::WebStateLock());
            connections = xInternet::RelayConnections();
        }
        const int pane = bar.CommandToIndex(ID_WEBSRV_STATUS);
        bar.SetPaneIcon(pane, AppServices().CommandIcon(connections > 0 ? IDI_WEB_ONLINE : IDI_WEB_OFFLINE, 0, false));
        bar.SetTipText(pane, connections > 0 ? QStringLiteral("已连接") : QStringLiteral("未连接"));
        bar.FitPaneWidth(pane, 0);
    }
    if (w == 0 || w == ID_INDICATOR_USER) {
        const int pane = bar.CommandToIndex(ID_INDICATOR_USER);
        bar.SetPaneText(pane, UserSection());
        bar.FitPaneWidth(pane, 60);
    }
    CModule* module = GetActiveModule();
    // The query text is worked out on every call, because the count branch passes it to the detail
    // pane.
    const QString queryText = module ? module->GetQueryText(module->m_query, true, true) : QString();
    if (w == 0 || w == ID_INDICATOR_QUERY) {
        const int pane = bar.CommandToIndex(ID_INDICATOR_QUERY);
        bar.SetPaneIcon(pane, AppServices().CommandIcon(ID_SUBMENU_QUERY, module ? 0 : 0xFFFFFF, false));
        bar.SetPaneText(pane, queryText);
        bar.FitPaneWidth(pane, 300);
    }
    // A count refresh also rebuilds the detail pane. For example, 3 selected rows of 120 show
    // "3/120".
    if (w == 0 || w == ID_INDICATOR_COUNT) {
        const int pane = bar.CommandToIndex(ID_INDICATOR_COUNT);
        CLorvanView* view = GetActiveView();
        bar.SetPaneText(
            pane, view ? FormatString(u"%d/%d", view->GetList()->GetSelectedCount(), view->GetList()->GetItemCount())
                       : QString());
        bar.FitPaneWidth(pane, 40);
        if (view)
            UpdateDetailPane(*view, queryText);
    }
}

void CMainFrame::UpdateDetailPane(CLorvanView& view, const QString& queryText)
{
    CModule& module = view.GetModule();
    CXListCtrl* list = view.GetList();
    CXXmlDoc doc;
    // The detail document is a root element r, carrying the query text, the counts, the item unit
    // and the module's name as attributes.
    doc.SetDocText(QStringLiteral("<r/>"));
    doc.FindElement();
    const CHeads* heads = module.GetHeads();
    doc.SetAttribute(doc.m_nMainPos, QStringLiteral("query"), queryText);
    doc.SetAttribute(doc.m_nMainPos, QStringLiteral("count"), QString::number(list->GetItemCount()));
    doc.SetAttribute(doc.m_nMainPos, QStringLiteral("selcount"), QString::number(list->GetSelectedCount()));
    doc.SetAttribute(doc.m_nMainPos, QStringLiteral("itemunit"), heads ? heads->m_strItemUnit : QString());
    doc.SetAttribute(doc.m_nMainPos, QStringLiteral("itemtype"), LoadCommandText(module.GetMduID()));
    // The record's XML goes inside the root only when exactly one row is selected; the child-list
    // mode is passed on as 1.
    if (list->GetSelectedCount() == 1) {
        doc.IntoElement();
        list->GetItemData(list->GetFirstSelected())
            ->WriteXml(doc, 1, module.IsChildListQuery(module.m_query) ? 1 : 0, AppServices().User());
    }
    // The XSL transform turns the document into the pane's HTML, and only when the view has a
    // detail pane.
    if (view.m_wndPropBar)
        view.m_wndPropBar->m_wndHtml->SetHTML(TransformXsl(doc.GetDocText()));
}

// --- commands ------------------------------------------------------------------------------

bool CMainFrame::OnCmdMsg(int id, int code, XCmdUI* ui, bool probeOnly)
{
    // The active view gets the command first. When it declines, the frame's map, the command bars
    // and the application follow in turn.
    if (CLorvanView* view = GetActiveView())
        if (view->OnCmdMsg(id, code, ui, probeOnly))
            return true;
    if (XCmdTarget::OnCmdMsg(id, code, ui, probeOnly) || RouteCommandBars(id, code, ui, probeOnly))
        return true;
    return m_pApp && m_pApp->OnCmdMsg(id, code, ui, probeOnly);
}

CModule* CMainFrame::FindAddNewModule(int id)
{
    // The first module whose add-new command has this id wins; null when none does.
    for (CModule* module : GetModules())
        if (module->GetAddNewCmd() == id)
            return module;
    return nullptr;
}

void CMainFrame::OnAddNew(int id)
{
    if (CModule* module = FindAddNewModule(id))
        if (const std::unique_ptr<CDlgEdit> frame = CreateEditDialog(*module, true, nullptr))
            frame->DoModal();
}

void CMainFrame::OnUpdateAddNew(XCmdUI* ui)
{
    CModule* module = FindAddNewModule(ui->m_nID);
    // A command that no module owns is left as it was.
    if (!module)
        return;
    const CXItem* user = AppServices().User();
    ui->Enable(user && module->HasRight(*user, RIGHT_ADD));
}

void CMainFrame::OnLook(int id) { OnApplicationLook(id); }

void CMainFrame::OnUpdateLook(XCmdUI* ui)
{
    ui->Enable(true);
    ui->SetRadio(ui->m_nID == m_nAppLook);
}

void CMainFrame::OnApplicationLook(int look)
{
    // the eight looks of the original share the program's one style; only the id is kept
    m_nAppLook = look >= ID_APPLOOK_OFF_2003 && look <= ID_APPLOOK_WINDOWS_10 ? look : ID_APPLOOK_WINDOWS_10;
    ApplyVisualStyle();
}

// Clicking the query pane behaves as if the user had chosen the user-query command.
void CMainFrame::OnIndicatorQuery() { XPostCommand(this, ID_QUERY_USER); }

void CMainFrame::OnIndicatorUser()
{
    const CXItem* user = AppServices().User();
    if (!user)
        return;
    // The user with ID 0 is the built-in administrator and has no record to open, so a message is
    // shown instead.
    if (user->m_nID == 0) {
        XUi::MessageBox(this, FormatString(u"当前登录用户是内置管理员 “%s” ！", user->m_strName),
                        LoadCommandText(ID_INDICATOR_USER), MB_OK | MB_ICONINFORMATION);
        return;
    }
    OpenItemRef(*user);
}

void CMainFrame::OnCloseActive()
{
    if (QMdiSubWindow* sub = m_mdi->activeSubWindow())
        sub->close();
}

void CMainFrame::OnUpdateAlways(XCmdUI* ui) { ui->Enable(true); }

void CMainFrame::OnTabContextMenu(const QPoint& pos)
{
    const XMenuSpec menu = {{ID_FILE_CLOSE, LoadCommandText(ID_FILE_CLOSE, true), {}},
                            {ID_FILE_CLOSEALL, LoadCommandText(ID_FILE_CLOSEALL, true), {}}};
    // The sender is the tab bar, whose local click position is mapped to the screen; without it
    // the position is used as it is.
    auto* tabs = qobject_cast<QWidget*>(sender());
    if (const int id = XUi::TrackPopupMenu(menu, tabs ? tabs->mapToGlobal(pos) : pos, this))
        DispatchCommand(id);
}

// --- layout and closing ----------------------------------------------------------------------

void CMainFrame::SwitchUser(bool bLogout)
{
    const CXItem* user = AppServices().User();
    // Nothing happens without a logged-in user with a name, since the name is the layout section.
    if (!user || user->m_strName.isEmpty())
        return;
    const QString section = user->m_strName;
    XWaitCursor wait;
    const int dpi = ScreenDpi();
    if (bLogout) {
        // On logout the program windows close first, then the command bars, active module, status
        // bar, look and window state are saved.
        CloseProgramWindows(this);
        SaveCommandBars(section);
        CModule* active = GetActiveModule();
        WriteLayout(section, UserKey("MainFrm.Module"), active ? active->GetMduID() : 0, MDU_STUDENT);
        WriteLayout(section, UserKey("MainFrm.Statusbar"), m_wndStatusBar->isHidden() ? 0 : 1, 1);
        WriteLayout(section, UserKey("AppLook"), m_nAppLook, ID_APPLOOK_WINDOWS_10);
        const bool normal = !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
        WriteLayout(section, UserKey("MainFrm.Maxmize"), normal ? 0 : 1, 1);
        // The size is saved only in the normal state, and only when the dpi matches the stored
        // screen dpi, so a maximised size never replaces the restored one.
        if (normal && ReadScreenDpi() == dpi) {
            // The defaults scale 1280 by 720 by dpi/96: at 144 dpi that is 1920 by 1080.
            WriteLayout(section, FrameSizeKey(true, dpi), width(), dpi * 1280 / 96);
            WriteLayout(section, FrameSizeKey(false, dpi), height(), dpi * 720 / 96);
        }
        // The frame is hidden before the documents close, and the logout callback runs last.
        hide();
        CloseAllDocuments();
        WriteOperLog(OPER_LOGOUT, *user, 0, 0, QString(), QString());
        if (m_onLoggedOut)
            m_onLoggedOut();
        return;
    }
    // On login the look and start module are restored first, then the size and position.
    OnApplicationLook(ReadLayout(section, UserKey("AppLook"), ID_APPLOOK_WINDOWS_10));
    CLorvanApp::OpenModule(CLorvanApp::StartModuleFor(ReadLayout(section, UserKey("MainFrm.Module"), MDU_STUDENT)));
    const int cx = ReadLayout(section, FrameSizeKey(true, dpi), dpi * 1280 / 96);
    const int cy = ReadLayout(section, FrameSizeKey(false, dpi), dpi * 720 / 96);
    // the frame fits the screen it starts on, maximised or not, with a window manager to
    // maximise it or without one
    const QRect area = WindowFitArea(this);
    const QSize room = area.isEmpty() ? QSize(cx, cy) : WindowRoom(area, this);
    // The minimum size set in the constructor is shrunk when the screen has less room than that.
    setMinimumSize(minimumSize().boundedTo(room));
    resize(QSize(cx, cy).boundedTo(room)); // the size it comes back to when restored
    // With no fit area the frame keeps its position.
    if (!area.isEmpty())
        move(area.center() - rect().center());
    // Without a stored value the frame opens maximised, and the status bar is shown.
    if (ReadLayout(section, UserKey("MainFrm.Maxmize"), 1) != 0)
        showMaximized();
    else
        showNormal();
    if (ReadLayout(section, UserKey("MainFrm.Statusbar"), 1) != 0)
        m_wndStatusBar->show();
    RestoreCommandBars(section);
    // The whole status bar is refreshed once the layout is restored.
    XPostMessage(this, WM_XSTATUSBAR, 0, 0);
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    // a hidden frame (logged out, or in the tray) closes without asking, as it does when the
    // program is ended by a signal
    if (isVisible() && !s_bEndWithoutAsking) {
        CDlgAppExit ask(this);
        const int answer = XUi::RunModal(&ask);
        // Hiding is posted as a command and the close is refused, so the program keeps running.
        if (answer == ID_APP_HIDE) {
            XPostCommand(this, ID_APP_HIDE);
            e->ignore();
            return;
        }
        // Any answer other than 1 cancels the close.
        if (answer != 1) { // IDOK
            e->ignore();
            return;
        }
    }
    // The close itself logs out first, saving the layout, and then logs the exit under the
    // built-in administrator.
    SwitchUser(true);
    WriteOperLog(OPER_RUN, BuiltInAdmin(), 0, 0, QStringLiteral("退出"), QString());
    e->accept();
    QMainWindow::closeEvent(e);
}
