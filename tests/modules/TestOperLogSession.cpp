/*
 * Tests the operation-log edit page for a web login. The fixture stores a login row whose session
 * s1 is still open, and it puts a live session for teacher 5 into the shared session map under its
 * lock. Opening that row gives a read-only frame with one page. The page's Logout button, once the
 * user confirms, writes a logout row for user 5, marks the stored session ended and strips the
 * live session of its identities. A row whose session has already ended opens no dialog.
 */
#include "CDlgEdit.h"
#include "CDlgEditOperLog.h"
#include "CFakeAppServices.h"
#include "CHttpSession.h"
#include "CModuleOperLog.h"
#include "DbTestSupport.h"
#include "DialogIds_Modules.h"
#include "EditFrame.h"
#include "OpenDatabase.h"
#include "OperLogFixture.h"
#include "QueryKeys.h"
#include "XReadOnly.h"
#include "XUi.h"

#include <gtest/gtest.h>

#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

namespace {

// Selects operation type 0. The SQL checks below treat TypeID 0 as the login row whose SessionEnd
// the logout sets.
CXMap Logins()
{
    CXMap query;
    query.SetText(QKEY_OPER_TYPE, QStringLiteral("0"));
    return query;
}

class OperLogSession : public OperLogFixture
{
protected:
    void SetUp() override
    {
        OperLogFixture::SetUp();
        // a teacher's web login of yesterday noon, its session live
        Row(-0.5, OPER_LOGIN, "1.2.3.4", "s1");
        // The session map is shared, so it is filled only while SessionLock is held.
        std::lock_guard lock(xInternet::SessionLock());
        auto* teacher = new CXItem;
        teacher->m_nMduID = MDU_TEACHER;
        teacher->m_nID = 5;
        xInternet::SessionMap().emplace(QStringLiteral("s1"), std::make_unique<CHttpSession>(teacher));
    }
    CModuleOperLog m_module;
};

TEST_F(OperLogSession, ConfirmedLogoutEndsTheStoredAndTheLiveSession)
{
    CXArray rows(nullptr, true);
    // The only login row found is the one the fixture added.
    ASSERT_TRUE(m_module.QueryItems(rows, Logins(), true, false));
    ASSERT_EQ(rows.GetSize(), 1);
    std::unique_ptr<CDlgEdit> frame(CreateEditDialog(m_module, false, rows.GetAt(0)));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(IsWndReadOnly(frame.get()));
    ASSERT_EQ(frame->m_pages.size(), 1u);
    auto* page = static_cast<CDlgEditOperLog*>(frame->m_pages.front());
    frame->show();
    ASSERT_NE(frame->m_btnInfo, nullptr);
    EXPECT_FALSE(frame->m_btnInfo->isEnabled());
    EXPECT_TRUE(page->GetDlgItem(IDC_LOGOUT)->isEnabled());

    XUiTestHooks ui;
    // With Cancel as the answer, the warning appears once with OK and Cancel buttons, and no
    // logout row (TypeID 1) is written.
    ui.answer = IDCANCEL;
    page->OnLogout();
    EXPECT_EQ(QueryNumber(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=1")), 0);
    const auto boxes = ui.Calls(QStringLiteral("MessageBox"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("注销后此用户需要重新输入用户名和密码登录！"));
    EXPECT_EQ(boxes[0].type, MB_ICONWARNING | MB_OKCANCEL);

    ui.answer = IDOK;
    page->OnLogout();
    EXPECT_EQ(QueryNumber(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=1 AND UserID=5")), 1);
    // After OK, the login row's SessionEnd reads 1 and the Logout button is disabled.
    EXPECT_EQ(QueryNumber(QStringLiteral("SELECT SessionEnd FROM TB_OPERLOG WHERE TypeID=0")), 1);
    EXPECT_FALSE(page->GetDlgItem(IDC_LOGOUT)->isEnabled());
    std::lock_guard lock(xInternet::SessionLock());
    // The session stays in the map, since at() would throw otherwise, but it has no identities
    // left.
    EXPECT_EQ(xInternet::SessionMap().at(QStringLiteral("s1"))->Identities().GetSize(), 0);
}

TEST_F(OperLogSession, EndedSessionsOpenNothing)
{
    // Once every row's session is marked ended, CreateEditDialog returns null for the same login
    // row.
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE TB_OPERLOG SET SessionEnd=1")));
    CXArray rows(nullptr, true);
    ASSERT_TRUE(m_module.QueryItems(rows, Logins(), true, false));
    ASSERT_EQ(rows.GetSize(), 1);
    EXPECT_EQ(CreateEditDialog(m_module, false, rows.GetAt(0)).get(), nullptr);
}

} // namespace
