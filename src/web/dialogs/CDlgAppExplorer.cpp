/*
 * A dialog showing the state of the web service's relay connection: the chosen proxy server, the
 * connection start time, QR codes and today's proxy entries from the operation log. A QTimer
 * started at the end of OnInitDialog calls UpdateControls every 500 ms to keep the start time
 * current. OnRefresh reloads the log list, on F5 or from the list's refresh button. OnReconnect
 * stops the web service and starts it again.
 */
#include "CDlgAppExplorer.h"

#include "CModule.h"
#include "CXListCtrl.h"
#include "CXMap.h"
#include "CXQrCodes.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "DialogIds_Web.h"
#include "PickerFind.h"
#include "QueryKeys.h"
#include "RecordConsts.h"
#include "WebService.h"
#include "WebState.h"
#include "XReadOnly.h"
#include "XUi.h"
#include "XWinStyles.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>

namespace {

constexpr int kUpdatePeriodMs = 500;

const XDlgTemplate& AppExplorerTemplate()
{
    using K = XCtrlKind;
    static const XDlgTemplate t{
        IDD_APP_EXPLORER,
        QStringLiteral("代理连接状态"),
        WS_MAXIMIZEBOX,
        {{-1, K::Static, QStringLiteral("代理服务器："), 0, 0, 0},
         {IDC_PROXY_SERVER_INTERNET, K::Radio, QStringLiteral("Internet 服务器"), WS_GROUP, 0, 1},
         {IDC_PROXY_SERVER_LOCAL, K::Radio, QStringLiteral("本地服务器"), 0, 0, 2},
         // a new group: nothing below depends on the server choice
         {IDC_RESET, K::Button, QStringLiteral("重新连接(&R)"), WS_GROUP, 0, 3},
         {-1, K::Static, QStringLiteral("连接时间："), 0, 1, 0},
         {IDC_PROXY_START_TIME, K::Static, QString(), 0, 1, 1, 3},
         {IDC_QRCODES, K::Custom, QString(), 0, 2, 0, 4},
         {-1, K::Static, QStringLiteral("连接记录："), 0, 3, 0, 4},
         {IDC_RECORD_LIST, K::Custom, QString(), 0, 4, 0, 4},
         {IDCANCEL, K::Button, QStringLiteral("关闭"), 0, -1}},
        QSize(640, 620)};
    return t;
}

} // namespace

// clang-format off
X_BEGIN_MESSAGE_MAP(CDlgAppExplorer, CXDialogEx)
    X_ON_COMMAND(ID_EDIT_REFRESH, OnRefresh)
    X_ON_COMMAND(IDC_RESET, OnReconnect)
X_END_MESSAGE_MAP()
// clang-format on

CDlgAppExplorer::CDlgAppExplorer(QWidget* parent) : CXDialogEx(false, &AppExplorerTemplate(), parent)
{
    connect(&m_timer, &QTimer::timeout, this, [this] { UpdateControls(); });
}

CDlgAppExplorer::~CDlgAppExplorer() = default;

bool CDlgAppExplorer::OnInitDialog()
{
    CXDialogEx::OnInitDialog();
    // m_nServer counts from the Internet radio's id, so 0 checks the Internet server's radio.
    for (int id : {IDC_PROXY_SERVER_INTERNET, IDC_PROXY_SERVER_LOCAL})
        if (auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(id)))
            radio->setChecked(id == IDC_PROXY_SERVER_INTERNET + m_nServer);
    const QIcon icon = AppServices().CommandIcon(ID_WEBSRV_STATUS, 0, true);
    setWindowIcon(icon);

    QWidget* slot = GetDlgItem(IDC_QRCODES);
    m_wndQrCodes = new CXQrCodes(slot);
    m_wndQrCodes->setMinimumSize(200, 224);
    FillSlot(slot, m_wndQrCodes);
    m_list = PlaceList(*this, IDC_RECORD_LIST);
    m_list->AddCmd(new CXCmd(ID_EDIT_MODIFY, true, true, true));
    m_list->AddCmd(new CXCmd(0, false, true));
    AddListButton(*m_list, ID_EDIT_REFRESH, false);
    // Row 4 of the template, the log list, takes the spare height when the dialog grows.
    GiveSpareHeightToRows({{4, 1}});

    // The log list is loaded once here; after this, only the start time follows the timer.
    OnRefresh();
    m_timer.start(kUpdatePeriodMs);
    return true;
}

void CDlgAppExplorer::UpdateControls()
{
    CXDialogEx::UpdateControls();
    // the server choice is shown, never changed: the update pass would free the radio group
    for (int id : {IDC_PROXY_SERVER_INTERNET, IDC_PROXY_SERVER_LOCAL})
        SetWndReadOnly(GetDlgItem(id), true);
    QString start = QStringLiteral("未连接");
    {
        // The lock is held so the connection count and the start time are read from one state of
        // the web service.
        std::lock_guard guard(xInternet::WebStateLock());
        if (xInternet::RelayConnections() > 0)
            start = xInternet::WebServiceStateUnlocked().startTime.Format(QStringLiteral("%y-%#m-%#d %#H:%M:%S"));
    }
    // The label is set only when its text changes, because this runs every 500 ms.
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_PROXY_START_TIME)); label && label->text() != start)
        label->setText(start);
}

void CDlgAppExplorer::OnRefresh()
{
    XWaitCursor wait;
    // If this is called before OnInitDialog has placed the list, there is nothing to fill.
    if (!m_list)
        return;
    // Repaints are held off while the items are replaced, and turned back on once the list has
    // them.
    m_list->setUpdatesEnabled(false);
    m_items.RemoveAll();
    CModule* module = FindModule(MDU_OPERLOG);
    if (module) {
        CXMap query;
        // Only today's entries of the proxy operation type are listed.
        query.SetDate(QKEY_DATE_FROM, XDateTime::Today());
        query.SetText(QKEY_OPER_TYPE, QString::number(OPER_PROXY));
        module->QueryItems(m_items, query, true, false);
        m_list->SetItems(&m_items, module->GetHeads(), 1, 0);
    }
    m_list->setUpdatesEnabled(true);
    UpdateControls();
}

void CDlgAppExplorer::OnReconnect()
{
    XWaitCursor wait;
    QWidget* button = GetDlgItem(IDC_RESET);
    if (button)
        button->setEnabled(false);
    // The button stays disabled through the whole stop and start. UpdateControls in between
    // refreshes the labels against the stopped service before it starts again.
    xInternet::StopWebService();
    UpdateControls();
    xInternet::StartWebService();
    if (button)
        button->setEnabled(true);
}

void CDlgAppExplorer::keyPressEvent(QKeyEvent* e)
{
    // Only F5 with no modifier reloads the list; F5 with any modifier, and every other key, goes
    // to the base dialog.
    if (e->key() == Qt::Key_F5 && e->modifiers() == Qt::NoModifier) {
        OnRefresh();
        return;
    }
    CXDialogEx::keyPressEvent(e);
}
