/*
 * Shows the login window that stands in front of the hidden main frame until a user logs in, while
 * the program keeps running from the system tray. The constructor reads the teachers who may log
 * in, fills the user box with them and then the administrator, and adds the password field, a
 * default-password warning, the QR codes and a link line. A 500 ms timer runs UpdateState, which
 * refreshes the link line and tray icon and sends the window to the tray after a long idle time.
 * Commands from the tray menu or the link pass through the message map: show, hide and exit are
 * handled here, while update check, update and about go to the m_appCommand hook. accept decides
 * the login through DecideLogin and hands the user to m_setUser, and reject asks the exit
 * question.
 */
#include "CDlgAppLogin.h"

#include "CDlgAppExit.h"
#include "CMainFrame.h"
#include "CModuleTeacher.h"
#include "CXItem.h"
#include "CXQrCodes.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "DialogIds_App.h"
#include "FormatString.h"
#include "LoginRules.h"
#include "OperLog.h"
#include "RecordConsts.h"
#include "ResourceIds.h"
#include "Resources.h"
#include "Version.h"
#include "VersionDocument.h"
#include "WebState.h"
#include "XAppServices.h"
#include "XInputWatch.h"
#include "XUi.h"

#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSystemTrayIcon>
#include <QtWidgets/QVBoxLayout>

#include <mutex>

namespace {

constexpr int kTimerPeriodMs = 500;
const QString kAppName = QStringLiteral("Lorvan Manager");

// The link line: the version, the update link (an "xc:" link carrying the command) and the
// program's notice with the build year.
const char* const kLinkPattern = "版本 %s <a href=\"xc:%d\">%s</a>　© %s Lorvan Manager，音乐与艺术培训学校管理。";

// Returns true with an empty list when there is no teacher module, so a missing module reads as a
// successful search that found nobody.
bool FindTeachers(const QString& text, CXArray& found)
{
    auto* teachers = dynamic_cast<CModuleTeacher*>(FindModule(MDU_TEACHER));
    return !teachers || teachers->ReadLoginUsers(found, text); // no teacher module: nobody found
}

// Unlike FindTeachers, a missing module gives false; the extra true argument asks ReadLoginUsers
// for the phone-only teachers.
bool FindPhoneOnlyTeachers(const QString& text, CXArray& found)
{
    auto* teachers = dynamic_cast<CModuleTeacher*>(FindModule(MDU_TEACHER));
    return teachers && teachers->ReadLoginUsers(found, text, true);
}

} // namespace

// clang-format off
X_BEGIN_MESSAGE_MAP(CDlgAppLogin, XCmdTarget)
    X_ON_COMMAND(ID_APP_SHOW, OnShow)
    X_ON_COMMAND(ID_APP_HIDE, OnHide)
    X_ON_COMMAND_RANGE(ID_APP_UPDATECHK, ID_APP_UPDATE, OnForward)
    X_ON_COMMAND_RANGE(ID_APP_ABOUT, ID_APP_ABOUT, OnForward)
    X_ON_COMMAND(ID_APP_EXIT, OnExit)
    X_ON_UPDATE_COMMAND_UI(ID_APP_SHOW, OnUpdateShow)
    X_ON_UPDATE_COMMAND_UI(ID_APP_HIDE, OnUpdateHide)
    X_ON_UPDATE_COMMAND_UI(ID_APP_UPDATE, OnUpdateUpdateNow)
    X_ON_UPDATE_COMMAND_UI(ID_APP_UPDATECHK, OnUpdateAlways)
    X_ON_UPDATE_COMMAND_UI(ID_APP_ABOUT, OnUpdateAlways)
    X_ON_UPDATE_COMMAND_UI(ID_APP_EXIT, OnUpdateAlways)
X_END_MESSAGE_MAP()
// clang-format on

QLabel* NewBanner(QWidget* parent, int width)
{
    // If the picture fails to load, the label comes back empty, so the dialogs still lay out
    // without a banner.
    QImage picture = QImage::fromData(LoadResourceFile(ResourcePath(IDR_PNG_BANNER, RT_PNG)));
    auto* banner = new QLabel(parent);
    if (picture.isNull())
        return banner;
    // Converting to ARGB32 gives QPainter a format it can draw on, whatever format the loaded
    // image had.
    picture = picture.scaledToWidth(width, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
    {
        // The painter lives in its own block, so it has finished with the image before the pixmap
        // is made from it.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont font = parent->font();
        // The text is 30% of the banner's height, at least 12 px. For example, a banner 80 px high
        // gets 24 px text, indented 26 px from the left edge (a third of the height).
        font.setPixelSize(std::max(12, picture.height() * 3 / 10));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(picture.rect().adjusted(picture.height() / 3, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         kAppName);
    }
    banner->setPixmap(QPixmap::fromImage(picture));
    banner->setFixedSize(picture.size());
    return banner;
}

CDlgAppLogin::CDlgAppLogin(QWidget* parent, CXItem& admin, bool hideAtOnce)
    : QDialog(parent), m_bHideAtOnce(hideAtOnce ? 1 : 0), m_users(nullptr, true), m_admin(admin)
{
    setWindowTitle(QStringLiteral("登录到 ") + kAppName);
    setWindowIcon(QApplication::windowIcon());
    // The idle time is read through these callables; UpdateState subtracts one from the other.
    m_lastInputTick = LastInputTick;
    m_tickCount = TickCount;

    // The empty text reads every teacher who may log in.
    m_bUsersRead = FindTeachers(QString(), m_users);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(NewBanner(this, 520));

    auto* body = new QHBoxLayout;
    body->setContentsMargins(16, 8, 16, 0);
    auto* form = new QFormLayout;
    m_pUser = new QComboBox(this);
    m_pUser->setObjectName(QString::number(IDC_TITLE));
    m_pUser->setEditable(true);
    m_pUser->setMinimumWidth(180);
    // Items that are not teachers are left out of the box.
    for (int i = 0; i < m_users.GetSize(); ++i)
        if (const auto* t = dynamic_cast<const CDBTeacher*>(m_users.GetAt(i)))
            m_pUser->addItem(t->m_strRealName);
    // The administrator is always the last entry; SelectUser counts on that.
    m_pUser->addItem(m_admin.m_strName);
    m_pUser->setCurrentIndex(0);
    m_pPassword = new QLineEdit(this);
    m_pPassword->setObjectName(QString::number(IDC_PASSWORD));
    m_pPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("用户名："), m_pUser);
    form->addRow(QStringLiteral("密码："), m_pPassword);
    m_pWarning = new QLabel(this);
    m_pWarning->setStyleSheet(QStringLiteral("color: #b35c00;"));
    m_pWarning->setWordWrap(true);
    m_pWarning->hide();
    form->addRow(QString(), m_pWarning);
    m_pLogin = new QPushButton(QStringLiteral("登录(&L)"), this);
    m_pLogin->setDefault(true);
    connect(m_pLogin, &QPushButton::clicked, this, &CDlgAppLogin::accept);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_pLogin);
    form->addRow(QString(), buttonRow);
    auto* prompt = new QLabel(QStringLiteral("请输入用户名和密码。\n如需帮助，请按 F1 键。"), this);
    prompt->setStyleSheet(QStringLiteral("color: gray;"));
    form->addRow(QString(), prompt);
    body->addLayout(form, 1);
    m_pQrCodes = new CXQrCodes(this);
    m_pQrCodes->setObjectName(QString::number(IDC_QRCODES));
    m_pQrCodes->setFixedSize(140, 164);
    body->addWidget(m_pQrCodes, 0, Qt::AlignTop);
    layout->addLayout(body);

    m_strLinkPattern = QString::fromUtf8(kLinkPattern);
    m_pLink = new QLabel(this);
    m_pLink->setObjectName(QString::number(IDC_LINK_LINE));
    m_pLink->setContentsMargins(16, 4, 16, 0);
    m_pLink->setTextFormat(Qt::RichText);
    m_pLink->setStyleSheet(QStringLiteral("color: gray;"));
    connect(m_pLink, &QLabel::linkActivated, this, &CDlgAppLogin::LinkActivated);
    layout->addWidget(m_pLink);

    // only the administrator, still with the default password: say so
    const QString warning =
        DefaultPasswordWarning(m_users.GetSize(), m_admin.GetPassword(true), m_admin.GetDefaultPassword());
    if (!warning.isEmpty()) {
        m_pWarning->setText(warning.mid(4)); // the "[w] " mark becomes the colour
        m_pWarning->show();
    }

    // the first user is chosen already: what is left to type is the password
    m_pPassword->setFocus(Qt::OtherFocusReason);

    // Without a system tray there is no tray icon. m_pTray stays null, and every later use checks
    // for that.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_pTray = new QSystemTrayIcon(this);
        connect(m_pTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Context)
                ShowTrayMenu();
            else if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                Restore();
        });
        connect(m_pTray, &QSystemTrayIcon::messageClicked, this, &CDlgAppLogin::Restore);
    }
    UpdateState();
    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(kTimerPeriodMs);
    connect(m_pTimer, &QTimer::timeout, this, &CDlgAppLogin::UpdateState);
    m_pTimer->start();
}

CDlgAppLogin::~CDlgAppLogin()
{
    if (m_pTray)
        m_pTray->hide();
}

void CDlgAppLogin::SelectUser(int id, const QString& name)
{
    if (name.isEmpty())
        return;
    int index = -1;
    // The administrator is matched by both id and name, without regard to case. A teacher sharing
    // the administrator's id but with another name falls through to the teacher search.
    if (id == m_admin.m_nID && name.compare(m_admin.m_strName, Qt::CaseInsensitive) == 0)
        index = m_pUser->count() - 1; // the administrator comes last
    // A teacher's index in m_users is taken as the row in the box, since the teachers were added
    // in that order ahead of the administrator.
    for (int i = 0; index < 0 && i < m_users.GetSize(); ++i)
        if (m_users.GetAt(i)->m_nID == id)
            index = i;
    if (index >= 0)
        m_pUser->setCurrentIndex(index);
    else
        m_pUser->setEditText(name);
}

// Runs once at construction and then every 500 ms, whether the window is shown or in the tray.
void CDlgAppLogin::UpdateState()
{
    const std::uint32_t own = GetOwnFileVersion();
    const std::uint32_t latest = GetLatestVersion();
    const bool newer = latest > own;
    const QString year = GetBuildDate().left(4);
    // The link's href carries ID_APP_UPDATE after "xc:", which LinkActivated turns back into the
    // command. With no newer version the link text is empty, so nothing can be clicked.
    m_pLink->setText(FormatString(m_strLinkPattern, FormatVersion(own), static_cast<int>(ID_APP_UPDATE),
                                  newer ? QStringLiteral("更新") : QString(), year));

    int relays = 0;
    {
        // The relay count belongs to the web state and is read only under its lock.
        std::lock_guard lock(xInternet::WebStateLock());
        relays = xInternet::RelayConnections();
    }
    const int connected = relays > 0 ? 1 : 0;
    // The icon and tooltip are rebuilt only when the connected or newer-version state changes, not
    // at every tick.
    if (connected != m_nRelayShown || (newer ? 1 : 0) != m_nNewerShown) {
        m_nRelayShown = connected;
        m_nNewerShown = newer ? 1 : 0;
        if (m_pTray) {
            const QRgb tint = connected ? qRgb(0, 128, 0) : qRgb(128, 128, 128);
            m_pTray->setIcon(AppServices().CommandIcon(ID_WEBSRV_STATUS, tint, true));
            m_pTray->setToolTip(
                FormatString(u"%s %s%s - %s ", kAppName, FormatVersion(own),
                             newer ? FormatString(u" (发现新版本 %s)", FormatVersion(latest)) : QString(),
                             connected ? QStringLiteral("已连接") : QStringLiteral("未连接")));
            m_pTray->show();
        }
    }

    if (!isVisible())
        return;
    // Set when the window is asked to start hidden. The first tick that finds it visible sends it
    // to the tray once, and the flag is cleared so later shows stay up.
    if (m_bHideAtOnce) {
        m_bHideAtOnce = 0;
        Minimize();
        return;
    }
    int timeout = 5;
    {
        // The setting is read under the application's mutex. If it is missing, the timeout of 5
        // stays.
        std::lock_guard lock(AppServices().Mutex());
        const QVariant v = AppServices().SetupValue(QStringLiteral("LoginTimeout"));
        if (v.isValid())
            timeout = v.toInt();
    }
    // Unsigned subtraction keeps the difference right across the 2^32 wrap of the tick count.
    const std::uint32_t idle = m_tickCount() - m_lastInputTick();
    // Each timeout unit counts as 120000 ms. With the default 5, the window goes to the tray after
    // more than 600000 ms without input.
    if (idle > static_cast<std::uint32_t>(timeout) * 120000u)
        Minimize();
}

void CDlgAppLogin::Minimize()
{
    raise();
    // The flag is set only around this hide, so setVisible takes the plain widget path and the
    // modal loop goes on. Any other hide, such as the one from done, still ends the loop.
    m_bToTray = true;
    hide();
    m_bToTray = false;
    if (m_pTray)
        m_pTray->showMessage(FormatString(u"%s 运行中 ...", kAppName),
                             QStringLiteral("已隐藏到系统托盘，其运行期间可通过 Internet 访问！"));
}

// A dialog that hides ends its modal loop as one that is answered: the login window's is the
// program's until somebody logs in, and the program, the phones' service with it, would end
// when the window goes to the tray (idle, or "hide" chosen at the exit question).
void CDlgAppLogin::setVisible(bool visible)
{
    // m_bToTray is true only inside Minimize.
    if (!visible && m_bToTray)
        QWidget::setVisible(false);
    else
        QDialog::setVisible(visible);
}

void CDlgAppLogin::Restore()
{
    if (!isVisible())
        show();
    // The window is centred on the primary screen each time it is restored, wherever it was
    // before.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    raise();
    activateWindow();
}

void CDlgAppLogin::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // the frame behind it is hidden: the window takes the middle of the screen
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // the idle time counts from when the window comes up
    NoteInput();
}

void CDlgAppLogin::ShowTrayMenu()
{
    auto item = [](int id) { return XMenuItem{id, LoadCommandText(id, true), {}}; };
    const XMenuSpec menu = {item(ID_APP_SHOW),
                            item(ID_APP_HIDE),
                            {},
                            item(ID_APP_UPDATECHK),
                            item(ID_APP_UPDATE),
                            {},
                            item(ID_APP_ABOUT),
                            {},
                            item(ID_APP_EXIT)};
    // An id of zero means no command was chosen, so nothing is dispatched.
    if (const int id = XUi::TrackPopupMenu(menu, QCursor::pos(), this))
        DispatchCommand(id);
}

void CDlgAppLogin::LinkActivated(const QString& link)
{
    // Other links are ignored. The text after "xc:" is a command id; text that is not a number
    // gives 0.
    if (link.startsWith(QLatin1String("xc:"), Qt::CaseInsensitive))
        DispatchCommand(link.mid(3).toInt());
}

void CDlgAppLogin::OnForward(int id)
{
    // Update check, update and about are handled by whoever set m_appCommand; without it they do
    // nothing.
    if (m_appCommand)
        m_appCommand(id);
}

void CDlgAppLogin::OnUpdateShow(XCmdUI* ui) { ui->Enable(!isVisible()); }
void CDlgAppLogin::OnUpdateHide(XCmdUI* ui) { ui->Enable(isVisible()); }
void CDlgAppLogin::OnUpdateUpdateNow(XCmdUI* ui) { ui->Enable(IsNewerVersionKnown()); }
void CDlgAppLogin::OnUpdateAlways(XCmdUI* ui) { ui->Enable(true); }

void CDlgAppLogin::accept()
{
    // Only the user name is trimmed; the password is taken exactly as typed.
    m_strUser = m_pUser->currentText().trimmed();
    m_strPassword = m_pPassword->text();
    CXArray found(nullptr, true);
    const XLoginDecision d = DecideLogin(m_strUser, m_strPassword, m_admin, FindTeachers, found, FindPhoneOnlyTeachers);
    // A failed decision leaves the window as it is, with no balloon.
    if (d.outcome == XLoginDecision::Failed)
        return;
    // Any other outcome that is not a login points at the field it concerns, with the decision's
    // message in a balloon.
    if (d.outcome != XLoginDecision::LoggedIn) {
        QWidget* at = d.atPassword ? static_cast<QWidget*>(m_pPassword) : m_pUser;
        at->setFocus();
        XUi::ShowBalloon(at, at->rect(), QString(), d.message, 2);
        return;
    }
    // The user is handed on and logged before done(Accepted) ends the modal loop.
    if (m_setUser)
        m_setUser(*d.user);
    WriteOperLog(OPER_LOGIN, *d.user, 0, 0, QString(), QString());
    done(QDialog::Accepted);
}

void CDlgAppLogin::reject()
{
    // ended from outside (a signal): nobody is there to answer the exit question
    if (CMainFrame::IsEndingWithoutAsking()) {
        done(QDialog::Rejected);
        return;
    }
    CDlgAppExit ask(this);
    // When the window is already in the tray, the exit question does not offer hiding.
    ask.m_bHideDisabled = !isVisible();
    const int answer = XUi::RunModal(&ask);
    // Any other answer leaves the window as it was.
    if (answer == IDOK)
        done(QDialog::Rejected);
    else if (answer == ID_APP_HIDE)
        Minimize();
}
