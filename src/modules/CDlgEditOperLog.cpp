/*
 * Shows one operation-log row as a read-only session page and lets the user end that login
 * session. The constructor copies the row into m_row, and OnInitDialog later renders that copy as
 * HTML through RecordPageHtml. CreateOperLogDialog asks CModuleOperLog::CanOpenSession whether the
 * row may be opened at the current time. When it may, CreateOperLogDialog wraps the page as the
 * only page of a CDlgEdit frame and marks the whole frame read-only. OnLogout asks for
 * confirmation before calling EndLoginSession on the copy.
 */
#include "CDlgEditOperLog.h"

#include "CDlgEdit.h"
#include "CHtmlCtrl.h"
#include "CModuleOperLog.h"
#include "CXXmlDoc.h"
#include "DialogIds_Modules.h"
#include "TransformXsl.h"
#include "XAppServices.h"
#include "XReadOnly.h"
#include "XUi.h"
#include "XWinStyles.h"

#include <QtWidgets/QPushButton>

namespace {

const XDlgTemplate& SessionTemplate()
{
    using K = XCtrlKind;
    // Built on the first call and shared by every page: an HTML pane and the logout button.
    static const XDlgTemplate t{IDD_EDIT_OPERLOG,
                                QStringLiteral("登录会话"),
                                WS_CHILD,
                                {{IDC_HTML_PANE, K::Custom, QString(), 0, 0, 0},
                                 {IDC_LOGOUT, K::Button, QStringLiteral("注销 ..."), WS_GROUP, -1}},
                                {}};
    return t;
}

} // namespace

X_BEGIN_MESSAGE_MAP(CDlgEditOperLog, CXDialogEx)
    X_ON_COMMAND(IDC_LOGOUT, OnLogout)
X_END_MESSAGE_MAP()

CDlgEditOperLog::CDlgEditOperLog(const CXItem* row) : CXDialogEx(false, &SessionTemplate())
{
    // With a null row, m_row keeps its default state and the page shows that.
    if (row)
        row->CopyTo(&m_row);
}

bool CDlgEditOperLog::OnInitDialog()
{
    // The base call runs first so that GetDlgItem can find the template's pane.
    CXDialogEx::OnInitDialog();
    QWidget* slot = GetDlgItem(IDC_HTML_PANE);
    m_html = new CHtmlCtrl(slot);
    FillSlot(slot, m_html, 12);
    // The callback writes m_row into the document RecordPageHtml passes in, with the current user
    // as its last argument.
    m_html->SetHTML(RecordPageHtml([this](CXXmlDoc& doc) { m_row.WriteXml(doc, 1, 0, AppServices().User()); }));
    // Enabled here; OnLogout disables it again after the first press.
    if (QWidget* button = GetDlgItem(IDC_LOGOUT))
        button->setEnabled(true);
    // The row is already on the page: the frame's information pane would repeat it.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        // Walks up the ancestors and stops at the first CDlgEdit, even when that frame has no info
        // button.
        if (auto* frame = qobject_cast<CDlgEdit*>(w)) {
            if (frame->m_btnInfo)
                frame->m_btnInfo->setEnabled(false);
            break;
        }
    }
    return true;
}

void CDlgEditOperLog::OnLogout()
{
    // Only IDOK ends the session; cancelling leaves it open.
    if (XUi::MessageBox(this, QStringLiteral("注销后此用户需要重新输入用户名和密码登录！"), GetItemLabel(IDC_LOGOUT),
                        MB_ICONWARNING | MB_OKCANCEL) == IDOK)
        EndLoginSession(m_row);
    if (QWidget* button = GetDlgItem(IDC_LOGOUT))
        button->setEnabled(false);
}

std::unique_ptr<CDlgEdit> CreateOperLogDialog(bool bNew, const CXItem* row)
{
    // A null row, or one that is not a CDBOperLog, reaches CanOpenSession as null.
    const auto* log = dynamic_cast<const CDBOperLog*>(row);
    // Returns null when the session may not be opened, so callers must check the result.
    if (!CModuleOperLog::CanOpenSession(log, XDateTime::Now()))
        return nullptr;
    auto frame = std::make_unique<CDlgEdit>(bNew, MDU_OPERLOG);
    frame->m_pages.push_back(new CDlgEditOperLog(log));
    // Marks the whole frame read-only, not just this page.
    SetWndReadOnly(frame.get(), true);
    return frame;
}
