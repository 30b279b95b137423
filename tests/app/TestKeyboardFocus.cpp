// The keyboard in the windows the program opens: each opens with the focus on a control that
// takes keys (shown and enabled; an edit frame on its first page's first field), and Tab walks
// each window round to where it started, however read-only the window is. And the steps of a
// day that only the keyboard does: an operator's rights ticked one by one, a class's time set,
// a built-in print template chosen.
#include "CDlgAppAbout.h"
#include "CDlgAppExit.h"
#include "CDlgAppLogin.h"
#include "CDlgAppSerial.h"
#include "CDBTeacher.h"
#include "CDBTeacherRight.h"
#include "CDlgEdit.h"
#include "CDlgEditTeacherRight.h"
#include "CDlgEditTemplCtrl.h"
#include "CDlgEditTemplEx.h"
#include "CDlgMsgBox.h"
#include "CDlgMsgSQLErr.h"
#include "CDlgSelOne.h"
#include "CModule.h"
#include "CXListCtrl.h"
#include "CXRibbonBar.h"
#include "CXRichEditCtrl.h"
#include "CXTimeSpanCtrl.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "DialogIds_Controls.h"
#include "EditFrame.h"
#include "EveryDialog.h"
#include "FrameFixture.h"
#include "QueryKeys.h"
#include "ResourceIds.h"
#include "XCmdTarget.h"
#include "XCtrlProps.h"
#include "XReadOnly.h"
#include "XUi.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QToolButton>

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
void ExpectTabComesRound(QWidget& window, const std::string& name, const std::function<void(QWidget*)>& atEachStop = {})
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
struct XCancelCounter : QObject
{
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

namespace {

void Press(QWidget* to, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    ASSERT_NE(to, nullptr);
    QKeyEvent down(QEvent::KeyPress, key, modifiers, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(to, &down);
    QApplication::sendEvent(to, &up);
    QCoreApplication::processEvents();
}

// Presses Tab until the focus rests on a widget that passes the test, never more often than the
// window has widgets; the widget, or null when Tab never got there.
QWidget* TabUntil(QWidget& window, const std::function<bool(QWidget*)>& test)
{
    const auto bound = window.findChildren<QWidget*>().size() + 1;
    for (qsizetype i = 0; i < bound; ++i) {
        if (QWidget* at = window.focusWidget(); at && test(at))
            return at;
        PressTab(window.focusWidget());
    }
    return nullptr;
}

// An edit frame opened as the office opens it, on a screen of a small office's size.
std::unique_ptr<CDlgEdit> OpenFrame(QWidget* parent, int mdu, const CXItem* item)
{
    std::unique_ptr<CDlgEdit> frame = CreateEditDialog(*FindModule(mdu), item == nullptr, item);
    if (!frame)
        return nullptr;
    frame->setParent(parent, frame->windowFlags());
    frame->Create();
    frame->resize(frame->size().boundedTo(QSize(1024, 600)));
    Show(*frame);
    return frame;
}

// The frame's page shown by the keyboard: Tab to the page tabs, then Right.
void TurnToPage(CDlgEdit& frame, int page)
{
    ASSERT_NE(TabUntil(frame, [&](QWidget* w) { return w == frame.m_tab; }), nullptr) << "the tabs take no focus";
    for (int i = frame.m_tab->currentIndex(); i < page; ++i)
        Press(frame.m_tab, Qt::Key_Right);
    ASSERT_EQ(frame.m_tab->currentIndex(), page);
}

std::unique_ptr<CXItem> Record(int mdu, int id)
{
    CXArray items(nullptr, false);
    CXMap query;
    query.SetText(QKEY_IDS, QString::number(id));
    if (!FindModule(mdu)->QueryItems(items, query, false, true) || items.GetSize() != 1)
        return nullptr;
    return std::unique_ptr<CXItem>(items.GetAt(0));
}

// The place in the dialog's template of the control that is or holds the widget; -1 for none.
int TemplatePlace(const CXDialogEx& dlg, const QWidget* w)
{
    const auto& ctrls = dlg.Template()->ctrls;
    for (std::size_t i = 0; i < ctrls.size(); ++i)
        if (QWidget* c = ctrls[i].id != -1 ? dlg.GetDlgItem(ctrls[i].id) : nullptr; c && (c == w || c->isAncestorOf(w)))
            return int(i);
    return -1;
}

} // namespace

// An operator's rights are ticked by the keyboard alone: Tab reaches the grid, the arrows move
// from cell to cell (Right to the next right, not a scroll; Down to the same right of the next
// module), and Space ticks the cell as a click does, under the same rules.
TEST_F(KeyboardFocus, AnOperatorsRightsAreTickedOneByOneByKeys)
{
    std::unique_ptr<CXItem> clerk = Record(MDU_TEACHER, m_school.t2);
    ASSERT_TRUE(clerk);
    std::unique_ptr<CDlgEdit> frame = OpenFrame(m_frame.get(), MDU_TEACHER, clerk.get());
    ASSERT_TRUE(frame);
    TurnToPage(*frame, 1);
    auto* page = dynamic_cast<CDlgEditTeacherRight*>(frame->m_pages[1]);
    ASSERT_TRUE(page && page->m_list);
    CXListCtrl* list = page->m_list;
    ASSERT_EQ(TabUntil(*frame, [&](QWidget* w) { return w == list; }), list) << "Tab never reaches the grid";
    auto* teacher = page->Teacher();
    const auto row = [&](int mdu) {
        for (CXItem* r : teacher->m_rights)
            if (r->m_nMduID == mdu)
                return static_cast<CDBTeacherRight*>(r);
        return static_cast<CDBTeacherRight*>(nullptr);
    };
    const auto currentModule = [&] {
        const CXItem* r = list->GetFirstSelected() >= 0 ? list->GetItemData(list->GetFirstSelected()) : nullptr;
        return r ? r->m_nMduID : 0;
    };
    const auto currentRight = [&] {
        const int head = list->GetHeadOfColumn(list->currentIndex().column());
        return CDBTeacherRight::FlagColumn(head >= 0 ? list->m_heads[head] : nullptr);
    };
    for (int i = 0; i <= list->GetItemCount() + 20 && currentModule() != MDU_EDURCD; ++i)
        Press(list, Qt::Key_Down);
    ASSERT_EQ(currentModule(), MDU_EDURCD);
    ASSERT_EQ(row(MDU_EDURCD)->GetBits(), RIGHT_QRY);

    // Right twice: from the module's name to 查询, then 新建; Space ticks it and takes it back
    Press(list, Qt::Key_Right);
    EXPECT_EQ(currentRight(), 1);
    Press(list, Qt::Key_Right);
    EXPECT_EQ(currentRight(), 2);
    Press(list, Qt::Key_Space);
    EXPECT_EQ(row(MDU_EDURCD)->GetBits(), RIGHT_QRY | RIGHT_ADD);
    Press(list, Qt::Key_Space);
    EXPECT_EQ(row(MDU_EDURCD)->GetBits(), RIGHT_QRY);
    Press(list, Qt::Key_Space);
    // Left to 查询, which takes every other right with it when it goes
    Press(list, Qt::Key_Left);
    EXPECT_EQ(currentRight(), 1);
    Press(list, Qt::Key_Space);
    EXPECT_EQ(row(MDU_EDURCD)->GetBits(), 0);
    // Down keeps the right: the next module's 查询
    Press(list, Qt::Key_Down);
    EXPECT_NE(currentModule(), MDU_EDURCD);
    EXPECT_EQ(currentRight(), 1);
    const int next = currentModule();
    const int before = row(next)->GetBits();
    Press(list, Qt::Key_Space);
    EXPECT_EQ(row(next)->GetBits(), before ^ RIGHT_QRY) << next;
    EXPECT_EQ(page->focusWidget(), list);
    if (const QByteArray folder = qgetenv("LORVAN_SHOTS"); !folder.isEmpty())
        frame->grab().save(QString::fromUtf8(folder) + QStringLiteral("/keys-rights.png"));
}

namespace {

// Tab walks from the field before the time through its begin, end and duration boxes one after
// another to a field after it; Shift+Tab walks the same way back. Up in the
// begin box moves the time by five minutes.
void ExpectTimeBoxesInPlace(CXDialogEx* dlg)
{
    ASSERT_NE(dlg, nullptr);
    auto* span = dynamic_cast<CXTimeSpanCtrl*>(dlg->GetDlgItem(IDC_TIMESPAN));
    ASSERT_NE(span, nullptr);
    if (span->Check()->isVisible() && !span->Check()->isChecked())
        span->Check()->click(); // a line's own time: the boxes show behind the box
    // from the last field before the time that takes keys
    QWidget* first = nullptr;
    const auto& ctrls = dlg->Template()->ctrls;
    for (std::size_t i = 0; i < ctrls.size() && ctrls[i].id != IDC_TIMESPAN; ++i)
        if (QWidget* c = ctrls[i].id != -1 ? dlg->GetDlgItem(ctrls[i].id) : nullptr;
            c && c->focusPolicy() != Qt::NoFocus && c->isEnabled() && c->isVisibleTo(dlg))
            first = c;
    ASSERT_NE(first, nullptr);
    first->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    // forward, while the focus stays in the dialog (a page's frame has its own controls)
    std::vector<QWidget*> way;
    std::string places;
    for (QWidget* at = dlg->focusWidget(); at && dlg->isAncestorOf(at) && way.size() < 100; at = dlg->focusWidget()) {
        if (!way.empty() && at == way.front())
            break;
        way.push_back(at);
        places += " " + std::to_string(TemplatePlace(*dlg, at)) + ":" + at->metaObject()->className();
        PressTab(at);
    }
    SCOPED_TRACE("the way:" + places);
    const auto box = [&](int id) { return std::find(way.begin(), way.end(), span->Picker(id)) - way.begin(); };
    const auto begin = box(IDC_SPAN_BEGIN);
    ASSERT_LT(begin, qsizetype(way.size())) << "Tab never reaches the time; read-only: " << IsWndReadOnly(dlg)
                                            << ", boxes shown: " << span->Picker(IDC_SPAN_BEGIN)->isVisible();
    EXPECT_EQ(box(IDC_SPAN_END), begin + 1);
    EXPECT_EQ(box(IDC_SPAN_DURATION), begin + 2);
    // where the time stands among the controls: after those before it, before those after it
    const int place = TemplatePlace(*dlg, span);
    if (begin > 0)
        EXPECT_LT(TemplatePlace(*dlg, way[begin - 1]), place);
    if (begin + 3 < qsizetype(way.size()))
        EXPECT_GT(TemplatePlace(*dlg, way[begin + 3]), place);
    // and back from the duration to the stop before the time
    std::vector<QWidget*> back{span->Picker(IDC_SPAN_DURATION)};
    back.back()->setFocus(Qt::BacktabFocusReason);
    for (int i = 0; i < 3; ++i) {
        Press(back.back(), Qt::Key_Backtab, Qt::ShiftModifier);
        back.push_back(dlg->focusWidget());
    }
    EXPECT_EQ(back[1], span->Picker(IDC_SPAN_END));
    EXPECT_EQ(back[2], span->Picker(IDC_SPAN_BEGIN));
    if (begin > 0)
        EXPECT_EQ(back[3], way[begin - 1]);
    // the begin box takes a new time by key, and the end keeps the duration
    QWidget* begins = span->Picker(IDC_SPAN_BEGIN);
    begins->setFocus(Qt::TabFocusReason);
    const XSpanTimes was = span->Times();
    Press(begins, Qt::Key_Up);
    EXPECT_GT(span->Times().begin, was.begin);
    EXPECT_EQ(span->Times().duration, was.duration);
}

} // namespace

// The time boxes of a class, a timetable and their student lines are Tab stops where they
// stand: Tab walks each dialog's controls in the order they are laid out, the begin, end and
// duration boxes one after another, and Shift+Tab walks the same way back. Up in the begin box
// moves the class by five minutes.
TEST_F(KeyboardFocus, AClassTimeIsReachedInItsPlaceAndSetByKeys)
{
    XUiTestHooks hooks;
    hooks.onModal = TakeFirstOfEachPicker;
    ASSERT_TRUE(AddFixtureClassRecords(m_school));
    std::unique_ptr<CXItem> timetable = Record(MDU_EDUSCH, m_school.e1);
    std::unique_ptr<CXItem> lesson = Record(MDU_EDURCD, m_school.makeUp);
    ASSERT_TRUE(timetable && lesson);
    const XEveryDialog every(*m_frame);
    std::vector<std::pair<std::string, std::function<CXDialogEx*()>>> windows;
    std::vector<std::unique_ptr<CDlgEdit>> frames;
    std::vector<std::unique_ptr<CXDialogEx>> lines;
    const struct
    {
        const char* name;
        int mdu;
        const CXItem* item;
    } records[] = {{"timetable", MDU_EDUSCH, timetable.get()}, {"class", MDU_EDURCD, lesson.get()}};
    for (const auto& r : records)
        windows.emplace_back(r.name, [&, r]() -> CXDialogEx* {
            frames.push_back(OpenFrame(m_frame.get(), r.mdu, r.item));
            CDlgEdit* frame = frames.back().get();
            if (frame && IsWndReadOnly(frame))
                frame->OnUnlock(); // 编辑
            return frame ? frame->FirstPage() : nullptr;
        });
    for (const auto& [name, make] : every.Makers())
        if (std::string(name) == "class student" || std::string(name) == "timetable student")
            windows.emplace_back(name, [&, make = make]() -> CXDialogEx* {
                lines.push_back(make());
                lines.back()->Create();
                Show(*lines.back());
                return lines.back().get();
            });
    ASSERT_EQ(windows.size(), 4u);
    for (const auto& [name, open] : windows) {
        SCOPED_TRACE(name);
        ExpectTimeBoxesInPlace(open());
    }
}

// A built-in print template is chosen by the keyboard: Tab reaches 选择, Alt+Down or F4 opens its
// list on the first entry, Down moves in it and Enter takes the entry.
TEST_F(KeyboardFocus, ABuiltInTemplateIsChosenFromTheChooseListByKeys)
{
    XUiTestHooks hooks;
    hooks.onModal = TakeFirstOfEachPicker;
    std::unique_ptr<CDlgEdit> frame = OpenFrame(m_frame.get(), MDU_TEMPL, nullptr);
    ASSERT_TRUE(frame);
    TurnToPage(*frame, 1);
    auto* page = dynamic_cast<CDlgEditTemplEx*>(frame->m_pages[1]);
    ASSERT_TRUE(page);
    QWidget* choose = TabUntil(*frame, [](QWidget* w) { return w->objectName() == QStringLiteral("templChoose"); });
    ASSERT_NE(choose, nullptr) << "Tab never reaches 选择";
    const auto text = [&] { return page->m_sheet->m_edit->toPlainText(); };
    ASSERT_TRUE(text().isEmpty());
    // The list runs its own loop: it is answered from inside it, once it shows.
    const auto chooseWith = [&](Qt::Key key, Qt::KeyboardModifiers modifiers, int downs) {
        QString active;
        bool shown = false;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            poll.stop();
            shown = true;
            active = menu->activeAction() ? menu->activeAction()->text() : QString();
            for (int i = 0; i < downs; ++i)
                Press(menu, Qt::Key_Down);
            Press(menu, Qt::Key_Return);
        });
        poll.start();
        Press(choose, key, modifiers);
        poll.stop();
        EXPECT_TRUE(shown) << "the list did not open by key " << key;
        return active;
    };
    EXPECT_EQ(chooseWith(Qt::Key_Down, Qt::AltModifier, 0), LoadCommandText(IDR_RTF_ENROLMENT_RECEIPT, true));
    EXPECT_TRUE(text().contains(QStringLiteral("报名")));
    const QString enrolment = text();
    EXPECT_EQ(chooseWith(Qt::Key_F4, Qt::NoModifier, 1), LoadCommandText(IDR_RTF_ENROLMENT_RECEIPT, true));
    EXPECT_TRUE(text().contains(QStringLiteral("上课签到表")));
    EXPECT_NE(text(), enrolment);
    EXPECT_TRUE(hooks.Calls(QStringLiteral("Open")).empty()); // no file asked for
}
