// The keyboard in the windows the program opens: each opens with the focus on a control that
// takes keys (shown and enabled; an edit frame on its first page's first field), and Tab walks
// each window round to where it started, however read-only the window is.
#include "CDlgAppAbout.h"
#include "CDlgAppExit.h"
#include "CDlgAppLogin.h"
#include "CDlgAppSerial.h"
#include "CDlgEdit.h"
#include "CDlgMsgBox.h"
#include "CDlgMsgSQLErr.h"
#include "CDlgSelOne.h"
#include "CModule.h"
#include "CXListCtrl.h"
#include "CXRibbonBar.h"
#include "CommandIds.h"
#include "EditFrame.h"
#include "EveryDialog.h"
#include "FrameFixture.h"
#include "XCmdTarget.h"
#include "XCtrlProps.h"
#include "XReadOnly.h"
#include "XUi.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <functional>
#include <memory>
#include <vector>

namespace {

using KeyboardFocus = FrameFixture;

void Show(QWidget& w)
{
    w.show();
    w.activateWindow();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

std::string Describe(const QWidget* w)
{
    if (!w)
        return "nothing";
    return std::string(w->metaObject()->className()) + " " + w->objectName().toStdString() + " (" +
           std::to_string(CtrlId(w)) + ")";
}

// Focus where nobody sees it or where nothing can be typed is no focus.
void ExpectFocusTakesKeys(QWidget& window, const std::string& name)
{
    QWidget* focus = window.focusWidget();
    ASSERT_NE(focus, nullptr) << name;
    EXPECT_TRUE(window.isAncestorOf(focus)) << name << ": " << Describe(focus);
    EXPECT_TRUE(focus->isVisibleTo(&window)) << name << ": " << Describe(focus);
    EXPECT_TRUE(focus->isEnabled()) << name << ": " << Describe(focus);
}

void PressTab(QWidget* to)
{
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QApplication::sendEvent(to, &down);
    QApplication::sendEvent(to, &up);
}

// Presses Tab from the window's focus until the focus is back there, never more often than
// the window has controls; each stop on the way must take keys, and passes atEachStop. On
// failure, where it was when it stopped coming round.
void ExpectTabComesRound(QWidget& window, const std::string& name,
                         const std::function<void(QWidget*)>& atEachStop = {})
{
    SCOPED_TRACE(name);
    QWidget* start = window.focusWidget();
    ASSERT_NE(start, nullptr);
    const auto bound = window.findChildren<QWidget*>().size() + 1;
    QWidget* at = start;
    std::string way;
    for (qsizetype i = 0; i < bound; ++i) {
        if (atEachStop)
            atEachStop(at);
        PressTab(at);
        at = window.focusWidget();
        if (at == start)
            return;
        ASSERT_NE(at, nullptr);
        EXPECT_TRUE(at->isVisibleTo(&window) && at->isEnabled()) << Describe(at);
        if (i < 40)
            way += " > " + std::to_string(CtrlId(at)) + " " + at->metaObject()->className();
    }
    ADD_FAILURE() << "Tab from " << Describe(start) << " never came back; it rests on " << Describe(at)
                  << "; the way:" << way;
}

// With LORVAN_SHOTS naming a folder, the screen with the window on it, after a few letters
// typed where the focus is.
void ShotAfterTyping(QWidget& window, const QString& name)
{
    const QByteArray folder = qgetenv("LORVAN_SHOTS");
    if (folder.isEmpty() || !window.focusWidget())
        return;
    for (const QString& text : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, text);
        QApplication::sendEvent(window.focusWidget(), &down);
    }
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(folder) + u'/' + name);
}

// A saved record of the module from the fixture school, or null when it has none to read.
std::unique_ptr<CXItem> SavedRecord(CModule& module)
{
    CXArray items(nullptr, false);
    if (module.RequiresQuery() || !module.QueryItems(items, CXMap(), false, false) || items.IsEmpty())
        return nullptr;
    std::unique_ptr<CXItem> first(items.GetAt(0));
    for (int i = 1; i < items.GetSize(); ++i)
        delete items.GetAt(i);
    return first;
}

// Counts the cancels that reach a window, whether its own Escape key or a page's cancel passed
// up to it, and keeps them from closing it.
struct XCancelCounter : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        const bool escape = e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape;
        const bool cancel =
            e->type() == XCommandEvent::EventType() && static_cast<XCommandEvent*>(e)->m_nID == IDCANCEL;
        if (!escape && !cancel)
            return false;
        ++count;
        return true;
    }
};

// Escape pressed on a control reaches its window as a cancel.
void ExpectEscapeCancels(QWidget& window, QWidget* control, XCancelCounter& counter)
{
    const int before = counter.count;
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(control, &down);
    for (int i = 0; i < 3 && counter.count == before; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(counter.count, before + 1) << "Escape on " << Describe(control) << " never reached the window";
    ASSERT_TRUE(window.isVisible());
}

} // namespace

// Every module's edit frame, new and saved (a saved one that opens read-only, again after
// 编辑), opens ready for typing in its first page's first field, and Tab comes round to it;
// wherever Tab stops, Escape reaches the frame.
TEST_F(KeyboardFocus, EveryEditFrameStartsInItsFirstFieldAndTabComesRound)
{
    XUiTestHooks hooks; // 编辑 asks first: OK
    // a new record that names others asks for them first: the first of each is taken
    hooks.onModal = TakeFirstOfEachPicker;
    int frames = 0, readOnly = 0;
    for (CModule* module : GetModules()) {
        std::unique_ptr<CXItem> saved = SavedRecord(*module);
        std::vector<const CXItem*> records{nullptr};
        if (saved)
            records.push_back(saved.get());
        for (const CXItem* item : records) {
            std::unique_ptr<CDlgEdit> frame = CreateEditDialog(*module, item == nullptr, item);
            if (!frame)
                continue;
            const std::string name = module->GetName().toStdString() + (item ? " saved" : " new");
            SCOPED_TRACE(name);
            ++frames;
            frame->setParent(m_frame.get(), frame->windowFlags());
            frame->Create();
            Show(*frame);
            ExpectFocusTakesKeys(*frame, name);
            EXPECT_EQ(frame->focusWidget(), frame->FirstPage()->FirstTabStop()) << Describe(frame->focusWidget());
            if (module->GetMduID() == MDU_TEMPL && !item)
                ShotAfterTyping(*frame, QStringLiteral("focus-new-template.png"));
            XCancelCounter cancels;
            frame->installEventFilter(&cancels);
            const auto escapeCloses = [&](QWidget* at) { ExpectEscapeCancels(*frame, at, cancels); };
            ExpectTabComesRound(*frame, name, escapeCloses);
            if (IsWndReadOnly(frame.get())) {
                ++readOnly;
                frame->OnUnlock();
                ASSERT_FALSE(IsWndReadOnly(frame.get()));
                frame->FirstPage()->FirstTabStop()->setFocus(Qt::TabFocusReason);
                ExpectTabComesRound(*frame, name + " after 编辑", escapeCloses);
            }
            frame->close();
        }
    }
    EXPECT_GT(frames, 10);
    EXPECT_GT(readOnly, 0); // the receipts open read-only
}

// Every other window the program opens takes the keys where it opens and Tab comes round.
TEST_F(KeyboardFocus, EveryOtherWindowOpensOnAControlThatTakesKeys)
{
    QWidget* parent = m_frame.get();
    CXItem admin;
    const auto check = [&](QDialog& dlg, const char* name) {
        if (auto* ex = qobject_cast<CXDialogEx*>(&dlg))
            ex->Create();
        Show(dlg);
        ExpectFocusTakesKeys(dlg, name);
        ExpectTabComesRound(dlg, name);
        dlg.hide(); // (closing the login window would ask whether to end the program)
    };
    const XEveryDialog every(*m_frame);
    for (const auto& [name, make] : every.Makers())
        check(*make(), name);
    // and the start-up and message windows
    using Make = std::function<std::unique_ptr<QDialog>()>;
    const std::pair<const char*, Make> dialogs[] = {
        {"login", [&] { return std::make_unique<CDlgAppLogin>(parent, admin, false); }},
        {"password", [&] { return std::make_unique<CDlgAppSerial>(parent, m_user, admin); }},
        {"exit", [&] { return std::make_unique<CDlgAppExit>(parent); }},
        {"about", [&] { return std::make_unique<CDlgAppAbout>(parent); }},
        {"message box",
         [&] { return std::make_unique<CDlgMsgBox>(MB_OKCANCEL | MB_ICONWARNING, QStringLiteral("提示"), parent); }},
        {"database error",
         [&] {
             return std::make_unique<CDlgMsgSQLErr>(QStringLiteral("保存"), QStringLiteral("SELECT 1"),
                                                    QStringLiteral("locked"), parent);
         }},
    };
    for (const auto& [name, make] : dialogs)
        check(*make(), name);
}
