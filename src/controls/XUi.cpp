/*
 * Routes every question to the user and every hand-off to the desktop through one place. Each
 * function first checks g_hooks, the innermost live XUiTestHooks object; when one is active, the
 * function records the call and returns the scripted reply instead of showing anything. Message
 * boxes take the login generation before asking, and a non-OK answer becomes No or Cancel if the
 * login changed while the box was open. ShellOpen asks xdg-mime whether a default program exists
 * before giving a local file to the desktop. The file also installs Qt's Chinese translations,
 * adding two texts they lack.
 */
#include "XUi.h"

#include "CDlgMsgBox.h"
#include "XAppServices.h"
#include "XBalloonTip.h"
#include "XCmdUpdater.h"
#include "XMenuBuild.h"

#include <QtCore/QFileInfo>
#include <QtCore/QLibraryInfo>
#include <QtCore/QLocale>
#include <QtCore/QMimeDatabase>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTranslator>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>

#include <memory>
#include <utility>

namespace {
XUiTestHooks* g_hooks = nullptr;

// Must only be called while hooks are active. Balloons are recorded but never reach onUnscripted,
// because they ask the user nothing.
void Record(const QString& kind, const QString& text, const QString& caption, int type = 0, QWidget* widget = nullptr,
            const QRect& anchor = QRect())
{
    g_hooks->calls.push_back({kind, text, caption, type, widget, anchor});
    if (g_hooks->onUnscripted && kind != QLatin1String("Balloon"))
        g_hooks->onUnscripted(g_hooks->calls.back());
}

// A question still open when an idle logout came is answered the safe way: what it would
// allow (delete, store, go on) is for a login that has ended.
int AnswerForLogin(int answer, unsigned type, int generation)
{
    // The low four bits are the button set. For example, a MB_YESNO box opened at generation 3 and
    // answered IDYES after an idle logout raised the generation to 4 returns IDNO, and any other
    // set of more than one button returns IDCANCEL.
    if ((type & 0xF) != MB_OK && AppServices().LoginGeneration() != generation)
        return (type & 0xF) == MB_YESNO ? IDNO : IDCANCEL;
    return answer;
}

// The box itself, as the desktop or a test's hooks answer it.
int AskMessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned type)
{
    if (g_hooks) {
        Record(QStringLiteral("MessageBox"), text, caption, static_cast<int>(type), owner);
        // Scripted answers are used in order from the front, and once they run out, `answer` is
        // returned for every later box.
        if (!g_hooks->answers.empty()) {
            const int a = g_hooks->answers.front();
            g_hooks->answers.erase(g_hooks->answers.begin());
            return a;
        }
        return g_hooks->answer;
    }
    const std::unique_ptr<QMessageBox> box = XUi::CreateMessageBox(owner, text, caption, type);
    // Closing the box with Escape or from the window frame falls to the default case and gives
    // IDCANCEL.
    switch (box->exec()) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDCANCEL;
    }
}
} // namespace

std::unique_ptr<QMessageBox> XUi::CreateMessageBox(QWidget* owner, const QString& text, const QString& caption,
                                                   unsigned type)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Bits 0xF0 choose the icon and bits 0xF choose the buttons. Unknown values fall back to no
    // icon and a lone Ok button.
    switch (type & 0xF0) {
    case MB_ICONERROR:
        icon = QMessageBox::Critical;
        break;
    case MB_ICONQUESTION:
        icon = QMessageBox::Question;
        break;
    case MB_ICONWARNING:
        icon = QMessageBox::Warning;
        break;
    case MB_ICONINFORMATION:
        icon = QMessageBox::Information;
        break;
    default:
        break;
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (type & 0xF) {
    case MB_OKCANCEL:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case MB_YESNO:
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    case MB_YESNOCANCEL:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    default:
        break;
    }
    // Callers write line breaks as \r\n, which become \n for the label. Without an owner, the
    // active window becomes the parent.
    auto box =
        std::make_unique<QMessageBox>(icon, caption, QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")),
                                      buttons, owner ? owner : QApplication::activeWindow());
    // the buttons speak the program's language whether or not Qt's translations are installed
    const std::pair<QMessageBox::StandardButton, const char16_t*> texts[] = {{QMessageBox::Ok, u"确定"},
                                                                             {QMessageBox::Cancel, u"取消"},
                                                                             {QMessageBox::Yes, u"是"},
                                                                             {QMessageBox::No, u"否"}};
    // button() returns null for buttons the box does not have, so only the buttons present are
    // relabelled.
    for (const auto& [which, label] : texts)
        if (QAbstractButton* b = box->button(which))
            b->setText(QString::fromUtf16(label));
    return box;
}

int XUi::MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned type)
{
    // The generation is read before the box opens, because the box's event loop is where a logout
    // can happen.
    const int generation = AppServices().LoginGeneration();
    return AnswerForLogin(AskMessageBox(owner, text, caption, type), type, generation);
}

int XUi::MessageBoxItems(QWidget* owner, const QString& text, const QString& caption, unsigned type,
                         const QList<QPair<QString, QString>>& items)
{
    // Under hooks the items are folded into the text and sent through MessageBox, so the scripted
    // answer applies there and can be any ID, not only IDOK or IDCANCEL.
    if (g_hooks) {
        QString all = text;
        for (const auto& [item, explanation] : items)
            all += u'\n' + item + QStringLiteral("：") + explanation;
        return MessageBox(owner, all, caption, type);
    }
    const int generation = AppServices().LoginGeneration();
    CDlgMsgBox box(type, caption, owner);
    box.SetText(text);
    for (const auto& [item, explanation] : items)
        box.AddItem(item, explanation);
    // The result is IDOK or IDCANCEL whatever button set type names.
    return AnswerForLogin(box.exec() == QDialog::Accepted ? IDOK : IDCANCEL, type, generation);
}

void XUi::ShowBalloon(QWidget* control, const QRect& anchor, const QString& title, const QString& text, int type)
{
    if (g_hooks) {
        Record(QStringLiteral("Balloon"), text, title, type, control, anchor);
        // Under hooks a balloon is recorded, and it is shown only if XBalloonTip allows showing
        // while hooks are active.
        if (!XBalloonTip::IsShownUnderTestHooks())
            return;
    }
    XBalloonTip::ShowAt(control, anchor, title, text, type);
}

void XUi::CloseBalloon() { XBalloonTip::CloseCurrent(); }

QString XUi::GetOpenFileName(QWidget* owner, const QString& caption, const QString& dir, const QString& filter)
{
    // Under hooks the start folder is recorded as the call's text, and open and save both return
    // the same scripted fileName.
    if (g_hooks) {
        Record(QStringLiteral("Open"), dir, caption);
        return g_hooks->fileName;
    }
    return QFileDialog::getOpenFileName(owner, caption, dir, filter);
}

QString XUi::GetSaveFileName(QWidget* owner, const QString& caption, const QString& dir, const QString& filter)
{
    if (g_hooks) {
        Record(QStringLiteral("Save"), dir, caption);
        return g_hooks->fileName;
    }
    return QFileDialog::getSaveFileName(owner, caption, dir, filter);
}

QString XUi::GetExistingDirectory(QWidget* owner, const QString& caption, const QString& dir)
{
    if (g_hooks) {
        Record(QStringLiteral("Folder"), dir, caption);
        return g_hooks->folder;
    }
    return QFileDialog::getExistingDirectory(owner, caption, dir);
}

namespace {
// Whether the desktop names a program for the file's type. Handing a file to the desktop
// without one starts the opener, which then fails where nobody sees it.
bool DesktopHasProgramFor(const QString& file)
{
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty())
        return true; // nothing to ask: let the desktop try
    QProcess p;
    p.start(query, {QStringLiteral("query"), QStringLiteral("default"), QMimeDatabase().mimeTypeForFile(file).name()});
    // If xdg-mime runs for more than five seconds it is killed and awaited, so the QProcess is not
    // destroyed while running, and the desktop gets to try.
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished();
        return true;
    }
    // An empty answer means no default program is set for the file's MIME type.
    return p.exitCode() == 0 && !p.readAllStandardOutput().trimmed().isEmpty();
}
} // namespace

bool XUi::ShellOpen(const QString& fileOrUrl)
{
    if (g_hooks) {
        Record(QStringLiteral("Shell"), fileOrUrl, QString());
        return g_hooks->shellOpens;
    }
    // A string containing "://" counts as a URL and anything else as a local path. Only existing
    // regular files are checked for a program, so folders and missing paths go straight to
    // openUrl.
    const bool isUrl = fileOrUrl.contains(QLatin1String("://"));
    const QUrl url = isUrl ? QUrl(fileOrUrl) : QUrl::fromLocalFile(fileOrUrl);
    if (!isUrl && QFileInfo(fileOrUrl).isFile() && !DesktopHasProgramFor(fileOrUrl))
        return false;
    return QDesktopServices::openUrl(url);
}

namespace {
// Qt's Chinese texts with the few they leave out: the kind the file dialog's list gives a
// folder (and a drive) comes from the icon provider, whose texts the translation lacks.
class XQtTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override
    {
        QString text = QTranslator::translate(context, source, disambiguation, n);
        // This fills only texts the loaded translation leaves empty, and only for the icon
        // provider's context.
        if (text.isEmpty() && qstrcmp(context, "QAbstractFileIconProvider") == 0) {
            if (qstrcmp(source, "Folder") == 0)
                text = QStringLiteral("文件夹");
            else if (qstrcmp(source, "Drive") == 0)
                text = QStringLiteral("驱动器");
        }
        return text;
    }
};
} // namespace

QTranslator* XUi::InstallQtTranslations()
{
    // The application parents the translator and so owns it; on any failure it is deleted here and
    // null is returned.
    auto* translator = new XQtTexts(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

namespace {
bool OffersCommand(const QMenu& menu, int id)
{
    // Submenus are searched recursively. An entry counts only when it is enabled, is not a
    // separator, and carries the id as its data.
    for (const QAction* a : menu.actions()) {
        if (a->menu() && OffersCommand(*a->menu(), id))
            return true;
        if (!a->menu() && !a->isSeparator() && a->isEnabled() && a->data().toInt() == id)
            return true;
    }
    return false;
}
} // namespace

int XUi::TrackPopupMenu(const XMenuSpec& spec, const QPoint& globalPos, XCmdTarget* target)
{
    QMenu menu;
    BuildMenu(&menu, spec, target);
    if (g_hooks) {
        // Under hooks the update pass runs here, so the enabled states that OffersCommand checks
        // are current.
        if (target)
            XCmdUpdater::UpdateMenu(&menu, target);
        QStringList texts;
        for (const QAction* a : menu.actions())
            texts << a->text();
        // The call's text is the number of top-level entries, and its caption is their texts
        // joined by '|'.
        Record(QStringLiteral("Menu"), QString::number(menu.actions().size()), texts.join(u'|'));
        // Like a user, the script can only choose an enabled entry the menu has.
        return OffersCommand(menu, g_hooks->menuChoice) ? g_hooks->menuChoice : 0;
    }
    QAction* chosen = menu.exec(globalPos);
    // A dismissed menu, or an entry with no integer data, gives 0.
    return chosen ? chosen->data().toInt() : 0;
}

int XUi::RunModal(QDialog* dialog)
{
    if (g_hooks) {
        Record(QStringLiteral("Modal"), dialog->windowTitle(), QString(), 0, dialog);
        // Under hooks the dialog is never executed, and without onModal it counts as cancelled.
        return g_hooks->onModal ? g_hooks->onModal(dialog) : IDCANCEL;
    }
    return dialog->exec();
}

// Each hooks object hides the previous one and restores it when destroyed, so nested hooks must
// end in the reverse order of their creation.
XUiTestHooks::XUiTestHooks() : m_previous(g_hooks) { g_hooks = this; }
XUiTestHooks::~XUiTestHooks() { g_hooks = m_previous; }
XUiTestHooks* XUiTestHooks::Active() { return g_hooks; }

std::vector<XUiTestHooks::Call> XUiTestHooks::Calls(const QString& kind) const
{
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.kind == kind)
            out.push_back(c);
    return out;
}

// Override cursors stack, and each XWaitCursor removes exactly the one level it added.
XWaitCursor::XWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }

XWaitCursor::~XWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
