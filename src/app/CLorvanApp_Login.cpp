// The application's login, logout and password change, and the background job's start.
#include "BackgroundJobThread.h"
#include "CDlgAppLogin.h"
#include "CDlgAppSerial.h"
#include "CLorvanApp.h"
#include "CMainFrame.h"
#include "CModuleTeacher.h"
#include "CXMap.h"
#include "CommandIds.h"
#include "OperLog.h"
#include "QueryKeys.h"
#include "WebLogins.h"
#include "UpdateServer.h"
#include "VersionDocument.h"
#include "XInputWatch.h"
#include "XUi.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

void CLorvanApp::SetUser(const CXItem& user)
{
    std::lock_guard lock(m_mutex);
    m_user.m_nMduID = user.m_nMduID;
    m_user.m_nID = user.m_nID;
    m_user.m_strName = user.m_strName;
    m_user.RightRole() = user.RightRole();
    m_user.RightData() = user.RightData();
    m_user.StoredPassword() = user.StoredPassword();
    ++m_nLoginGeneration;
}

void CLorvanApp::RunLogin(bool bHide)
{
    // one login window at a time: a second logout (the idle job's) while it is up changes nothing
    if (!m_pMainWnd || m_bInLogin)
        return;
    if (const CXItem* user = User()) {
        m_nLastUserID = user->m_nID;
        m_strLastUser = user->m_strName;
        m_pMainWnd->SwitchUser(true);
    }
    m_bFrameShown = false;
    int result = QDialog::Rejected;
    {
        m_bInLogin = true;
        CDlgAppLogin login(m_pMainWnd.get(), m_admin, bHide);
        if (login.HasUserList()) {
            login.SelectUser(m_nLastUserID, m_strLastUser);
            login.m_setUser = [this](const CXItem& user) { SetUser(user); };
            login.m_appCommand = [this](int id) { OnAppCommand(id); };
            result = XUi::RunModal(&login);
        }
        m_bInLogin = false;
    }
    if (result == QDialog::Accepted && User()) {
        m_pMainWnd->SwitchUser(false);
        m_bFrameShown = true;
        // the log alone is read by nobody: whoever sits at the desktop hears of it
        if (const XBackupFailure failure = ReadBackupFailure(); failure.day > 0)
            XUi::MessageBox(m_pMainWnd.get(), BackupFailureNotice(failure), QStringLiteral("数据库备份"),
                            MB_ICONWARNING);
        return;
    }
    // exit chosen (or the user list unreadable): the hidden frame closes without asking
    // and the program ends
    m_pMainWnd->close();
    // ends the program's event loop; without a running loop there is nothing to end
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::quit();
}

void CLorvanApp::OnAppSerial()
{
    if (!User())
        return;
    CXItem user;
    {
        std::lock_guard lock(m_mutex);
        user.m_nMduID = m_user.m_nMduID;
        user.m_nID = m_user.m_nID;
        user.m_strName = m_user.m_strName;
        user.StoredPassword() = m_user.StoredPassword();
    }
    const int generation = LoginGeneration();
    CDlgAppSerial dialog(m_pMainWnd.get(), user, m_admin);
    dialog.m_stillLoggedIn = [this, generation] { return LoginGeneration() == generation; };
    m_bChangingOwnPassword = true;
    const int result = XUi::RunModal(&dialog);
    m_bChangingOwnPassword = false;
    if (result != QDialog::Accepted || LoginGeneration() != generation)
        return;
    std::lock_guard lock(m_mutex);
    m_user.StoredPassword() = user.StoredPassword();
}

void CLorvanApp::FollowEndedLogins(int mduId, int userId)
{
    // the change of her own password ends her logins, this one too as far as the log goes;
    // she made it here and stays (the only ending done on this thread while that dialog runs)
    if (IsUiThread() && m_bChangingOwnPassword)
        return;
    const int generation = LoginGeneration();
    {
        std::lock_guard lock(m_mutex);
        if (m_user.m_strName.isEmpty() || m_user.m_nMduID != mduId || m_user.m_nID != userId || IsBuiltInAdmin(m_user))
            return;
    }
    // Queued, as the idle logout is: the command that ended it (a save of her own record)
    // finishes first, and the next runs after the logout. It ends this login only: one
    // begun meanwhile is another's.
    if (CMainFrame* frame = m_pMainWnd.get())
        QMetaObject::invokeMethod(
            frame,
            [this, generation] {
                if (LoginGeneration() == generation)
                    OnAppCommand(ID_APP_LOGOUT);
            },
            Qt::QueuedConnection);
}

void CLorvanApp::ReviewDeskLogin()
{
    int userId = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_user.m_strName.isEmpty() || m_user.m_nMduID != MDU_TEACHER || IsBuiltInAdmin(m_user))
            return;
        userId = m_user.m_nID;
    }
    CModule* teachers = FindModule(MDU_TEACHER);
    CXMap query;
    query.SetText(QKEY_IDS, QString::number(userId));
    CXArray found;
    if (!teachers || !teachers->QueryItems(found, query, true, false))
        return;
    const auto* teacher = found.GetSize() == 1 ? dynamic_cast<const CDBTeacher*>(found.GetAt(0)) : nullptr;
    if (!teacher || !CModuleTeacher::CanLogIn(*teacher))
        EndOpenLogins(MDU_TEACHER, userId, nullptr);
}

XJobHooks ProgramJobHooks()
{
    XJobHooks hooks;
    hooks.settings = [] {
        XJobSettings s;
        XAppServices& app = AppServices();
        std::lock_guard lock(app.Mutex());
        auto number = [&app](const char* key, int fallback) {
            const QVariant v = app.SetupValue(QString::fromLatin1(key));
            return v.isValid() ? v.toInt() : fallback;
        };
        s.loginTimeout = number("LoginTimeout", s.loginTimeout);
        s.backupDays = number("BackupDays", s.backupDays);
        s.backupHold = number("BackupHold", s.backupHold);
        s.backupPath = app.SetupValue(QStringLiteral("BackupPath")).toString();
        return s;
    };
    hooks.tickCount = TickCount;
    hooks.lastInputTick = LastInputTick;
    hooks.mainWindowVisible = [] { return theApp && theApp->m_bFrameShown.load(); };
    hooks.postLogout = [] {
        if (theApp && theApp->m_pMainWnd)
            XPostCommand(theApp->m_pMainWnd.get(), ID_APP_LOGOUT);
    };
    hooks.dayTurned = [] {
        EndBarredLogins();
        if (theApp)
            theApp->ReviewDeskLogin();
    };
    hooks.fetchVersionXml = FetchVersionXml;
    return hooks;
}

void CLorvanApp::StartLoginServices()
{
    InstallInputWatch();
    CMainFrame* frame = m_pMainWnd.get();
    LatestVersionChangedHook().Install([frame] {
        QMetaObject::invokeMethod(
            frame,
            [frame] {
                frame->m_nLatestVersion = GetLatestVersion();
                XPostMessage(frame, WM_XSTATUSBAR, ID_APP_ABOUT, 0);
            },
            Qt::QueuedConnection);
    });
    m_jobThread = std::thread([this] { BackgroundJobThread(m_hStopEvent); });
}

void CLorvanApp::StopLoginServices() { LatestVersionChangedHook().Install(nullptr); }
