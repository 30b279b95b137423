/*
 * Tests the record edit frame CDlgEdit against a test database. Cases cover saving new and stored
 * records, refusals from Validate and from the user's rights on the module, and refreshing the
 * module list's rows. Others cover tabbing across several pages, read-only frames, the detail
 * pane, related-record pages, record pickers run before a new frame, and printing. The EditFrame
 * fixture makes the course module storable for the logged-in teacher, installs a fake module host
 * and builds an empty list the host can hand out; TearDown puts the host back and clears the user.
 * CDlgCoursePage edits its own CFrameCourse copy, and CDlgNotePage binds through GetItem to page
 * 0's record.
 */
#include "CDlgEdit.h"
#include "CHtmlCtrl.h"
#include "CXListCtrl.h"
#include "CXMap.h"
#include "CDlgEditRelate.h"
#include "CDlgEditViewItems.h"
#include "CDialogPickers.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "EditFrame.h"
#include "ModuleHooks.h"
#include "ProgramSeams.h"
#include "QueryKeys.h"
#include "XReadOnly.h"
#include "XRecordPickers.h"
#include "XMainWindow.h"
#include "Resources.h"
#include "FakeModuleHost.h"
#include "RecordDbFixture.h"
#include "RecordWriter.h"
#include "XEditServices.h"
#include "XUi.h"
#include "XDrawing.h"
#include "XWinStyles.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>

namespace {

// Ids the templates give their edit controls; each page's DoDataExchange binds by these ids.
enum : int { IDC_COURSE_NAME = 1001, IDC_COURSE_PRICE = 1002, IDC_OTHER_NOTE = 1003 };

// A course whose name is required: an empty name stops the save at the name's control.
class CFrameCourse : public CTestCourse
{
public:
    CFrameCourse() { CFrameCourse::Reset(); }
    CXItem* CreateNew() const override { return new CFrameCourse; }
    // Empties m_status first, so each save starts with no statuses. An empty name adds an ST_STOP
    // tied to m_strName, and the first test expects the balloon on the name's edit control.
    int Validate(const CXItem* user, bool bCheckDuplicates) override
    {
        m_status.clear();
        CTestCourse::Validate(user, bCheckDuplicates);
        if (m_strName.isEmpty())
            AddStatusText(ST_STOP, &m_strName, QStringLiteral("请输入名称！"));
        return GetStatusLevel();
    }
};

const XDlgTemplate& CourseTemplate()
{
    using K = XCtrlKind;
    // Static, because the page keeps a pointer to the template after this returns.
    static const XDlgTemplate t{9101,
                                QStringLiteral("课程"),
                                WS_CHILD | DS_LOCALEDIT,
                                {{-1, K::Static, QStringLiteral("名称："), WS_GROUP, 0, 0},
                                 {IDC_COURSE_NAME, K::Edit, QString(), 0, 0, 1},
                                 {-1, K::Static, QStringLiteral("单价："), WS_GROUP, 1, 0},
                                 {IDC_COURSE_PRICE, K::Edit, QString(), 0, 1, 1}},
                                {}};
    return t;
}

const XDlgTemplate& NoteTemplate()
{
    using K = XCtrlKind;
    static const XDlgTemplate t{
        9102,
        QStringLiteral("备注"),
        WS_CHILD | DS_LOCALEDIT,
        {{-1, K::Static, QStringLiteral("备注："), WS_GROUP, 0, 0}, {IDC_OTHER_NOTE, K::Edit, QString(), 0, 0, 1}},
        {}};
    return t;
}

// The module's own page: edits its own copy of the record.
class CDlgCoursePage : public CXDialogEx
{
public:
    // Copies the record into its own m_course, so typing changes nothing in the caller's record.
    // With null it starts from a fresh CFrameCourse.
    explicit CDlgCoursePage(const CXItem* from) : CXDialogEx(false, &CourseTemplate())
    {
        if (from)
            from->CopyTo(&m_course);
    }
    // The page's copy is the record the frame saves and the one other pages reach through the base
    // GetItem.
    CXItem* GetItem() override { return &m_course; }
    void DoDataExchange(XDataExchange& dx) override
    {
        // Price is read as a double, so typing 180 is stored and later read back in SQL as 180.0.
        BindText(dx, IDC_COURSE_NAME, &m_course, &m_course.m_strName);
        BindDouble(dx, IDC_COURSE_PRICE, &m_course, &m_course.m_fPrice);
    }
    CFrameCourse m_course;
};

// A second page binding the frame's record (the base's GetItem gives page 0's record).
class CDlgNotePage : public CXDialogEx
{
public:
    CDlgNotePage() : CXDialogEx(false, &NoteTemplate()) {}
    void DoDataExchange(XDataExchange& dx) override
    {
        // Uses the base GetItem, which gives page 0's record; when it is null, nothing is bound.
        auto* c = static_cast<CTestCourse*>(GetItem());
        if (c)
            BindText(dx, IDC_OTHER_NOTE, c, &c->m_strTeacherNote);
    }
};

class EditFrame : public RecordDb
{
protected:
    void SetUp() override
    {
        RecordDb::SetUp();
        // the desktop user is a teacher account the school lets keep its courses: the frame's
        // save asks his right on the module like the list's commands do
        m_course.m_nTeacherRights = RIGHT_QRY | RIGHT_ADD | RIGHT_MDF;
        // The teacher is the app's current user for every test; TearDown resets it to null.
        CFakeAppServices::Installed().user = &m_user;
        m_previousHost = SetModuleHost(&m_host);
        m_listItems = std::make_unique<CXArray>(nullptr, true);
        m_list = std::make_unique<CXListCtrl>();
        // The list is reached through the host only in tests that set m_host.list.
        m_list->SetItems(m_listItems.get(), CTestCourse::StaticHeads(), 2, 0);
    }
    void TearDown() override
    {
        SetModuleHost(m_previousHost);
        CFakeAppServices::Installed().user = nullptr;
        m_list.reset();
        RecordDb::TearDown();
    }

    // A frame over the course module with the course page (and the note page when asked).
    std::unique_ptr<CDlgEdit> Open(bool bNew, const CXItem* record, bool withNotes = false)
    {
        // Pages are pushed before Create, and the tab test expects one tab per pushed page.
        auto frame = std::make_unique<CDlgEdit>(bNew, MDU_COURSE);
        frame->m_pages.push_back(new CDlgCoursePage(record));
        if (withNotes)
            frame->m_pages.push_back(new CDlgNotePage);
        frame->Create();
        frame->show();
        return frame;
    }
    static QLineEdit* Edit(CDlgEdit& frame, int page, int id)
    {
        // Looks the id up on the page, not the frame; qobject_cast gives null if that control is
        // not a QLineEdit.
        return qobject_cast<QLineEdit*>(frame.m_pages[static_cast<std::size_t>(page)]->GetDlgItem(id));
    }
    static void Click(CDlgEdit& frame, int id) { qobject_cast<QPushButton*>(frame.GetDlgItem(id))->click(); }

    XUiTestHooks m_ui;
    CFakeModuleHost m_host;
    // The host that was current before SetUp, restored in TearDown.
    XModuleHost* m_previousHost = nullptr;
    std::unique_ptr<CXArray> m_listItems;
    // Starts empty with the course heads; the row tests fill it.
    std::unique_ptr<CXListCtrl> m_list;
};

TEST_F(EditFrame, NewRecordIsRefusedAtItsStopThenSavedOnceAndListedOnce)
{
    m_host.list = m_list.get();
    auto frame = Open(true, nullptr);
    // A new frame's title is 新建 followed by the module's command text.
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("新建") + LoadCommandText(MDU_COURSE));
    EXPECT_FALSE(frame->GetDlgItem(ID_VIEW_DETAIL)->isEnabled()); // nothing to show yet
    EXPECT_TRUE(frame->NeedsSave());

    // With the name empty, the save is refused: one balloon on the name edit, result 0 and no row
    // stored.
    Click(*frame, IDOK);
    ASSERT_EQ(m_ui.Calls(QStringLiteral("Balloon")).size(), 1u);
    EXPECT_EQ(m_ui.Calls(QStringLiteral("Balloon"))[0].text, QStringLiteral("请输入名称！"));
    EXPECT_EQ(m_ui.Calls(QStringLiteral("Balloon"))[0].widget, Edit(*frame, 0, IDC_COURSE_NAME));
    EXPECT_EQ(frame->result(), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_TEST_COURSE")), 0);

    Edit(*frame, 0, IDC_COURSE_NAME)->setText(QStringLiteral("钢琴"));
    Edit(*frame, 0, IDC_COURSE_PRICE)->setText(QStringLiteral("180"));
    Click(*frame, IDOK);
    EXPECT_EQ(frame->result(), IDOK);
    // Price read back as SQL text shows 180.0.
    EXPECT_EQ(QueryText(QStringLiteral("SELECT RecordName||'|'||Price FROM TB_TEST_COURSE")),
              QStringLiteral("钢琴|180.0"));
    ASSERT_EQ(m_list->GetItemCount(), 1);
    EXPECT_EQ(m_list->GetItemData(0)->m_strName, QStringLiteral("钢琴"));
    // The saved record is added to the host's list and selected.
    EXPECT_TRUE(m_list->IsItemSelected(0));

    // a second save of the same frame edits the saved record: no second row, its change journaled
    EXPECT_FALSE(frame->NeedsSave());
    Edit(*frame, 0, IDC_COURSE_PRICE)->setText(QStringLiteral("200"));
    // SaveAndRefresh saves without closing. The test expects the same row updated in table and
    // list, plus one OPER_MDF log row.
    ASSERT_TRUE(frame->SaveAndRefresh());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_TEST_COURSE")), 1);
    EXPECT_EQ(m_list->GetItemCount(), 1);
    EXPECT_DOUBLE_EQ(static_cast<CTestCourse*>(m_list->GetItemData(0))->m_fPrice, 200);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_OPERLOG WHERE TypeID=%1").arg(OPER_MDF)), 1);
}

TEST_F(EditFrame, SavedRecordRefreshesOnlyTheRowShowingIt)
{
    CFrameCourse a, b;
    a.m_strName = QStringLiteral("钢琴");
    b.m_strName = QStringLiteral("声乐");
    ASSERT_TRUE(SaveItem(nullptr, &a, nullptr, m_user));
    ASSERT_TRUE(SaveItem(nullptr, &b, nullptr, m_user));
    // The list holds copies, not a and b themselves, so any name change in it must come from the
    // save's refresh.
    for (CXItem* r : {static_cast<CXItem*>(&a), static_cast<CXItem*>(&b)}) {
        CXItem* copy = r->CreateNew();
        r->CopyTo(copy);
        m_list->AddItem(copy, 0);
    }
    m_list->SelectOnly(1); // the other record's row is the selected one
    m_host.list = m_list.get();

    auto frame = Open(false, &a);
    EXPECT_TRUE(frame->GetDlgItem(ID_VIEW_DETAIL)->isEnabled());
    EXPECT_FALSE(frame->NeedsSave());
    Edit(*frame, 0, IDC_COURSE_NAME)->setText(QStringLiteral("钢琴启蒙"));
    // Pushes the typed name into the page's record; only after this does NeedsSave report a
    // change.
    frame->m_pages[0]->UpdateData(true);
    EXPECT_TRUE(frame->NeedsSave());
    Click(*frame, IDOK);
    EXPECT_EQ(frame->result(), IDOK);
    QStringList names;
    for (int i = 0; i < m_list->GetItemCount(); ++i)
        names << m_list->GetItemData(i)->m_strName;
    // Row 0 took the new name while row 1 stayed selected, so the row is matched by record rather
    // than by selection.
    EXPECT_EQ(names.join(u'|'), QStringLiteral("钢琴启蒙|声乐"));
}

// Rows can show records not stored yet (classes generated from a timetable have no ID): the
// one opened takes its stored values and ID when saved; the others stay as they were.
TEST_F(EditFrame, SavingARecordShownBeforeItWasStoredRefreshesItsOwnRow)
{
    for (const QString& name : {QStringLiteral("钢琴"), QStringLiteral("声乐"), QStringLiteral("古筝")}) {
        // The rows have no stored ID (m_nID 0), as the expected text below shows.
        auto* row = new CFrameCourse;
        row->m_strName = name;
        m_list->AddItem(row, 0);
    }
    m_host.list = m_list.get();
    CFrameCourse opened;
    // The frame edits a copy of row 1, not the row object.
    m_list->GetItemData(1)->CopyTo(&opened);

    auto frame = Open(false, &opened);
    Edit(*frame, 0, IDC_COURSE_PRICE)->setText(QStringLiteral("150"));
    Click(*frame, IDOK);
    ASSERT_EQ(frame->result(), IDOK);
    // Count here reads the stored record's ID.
    const int stored = Count(QStringLiteral("SELECT ID FROM TB_TEST_COURSE WHERE RecordName='声乐'"));
    ASSERT_GT(stored, 0);
    QStringList rows;
    for (int i = 0; i < m_list->GetItemCount(); ++i) {
        const auto* row = static_cast<CTestCourse*>(m_list->GetItemData(i));
        rows << QStringLiteral("%1:%2:%3").arg(row->m_strName).arg(row->m_nID).arg(row->m_fPrice);
    }
    // Only row 1 takes the stored ID and price 150; rows 0 and 2 keep ID 0 and price 0.
    EXPECT_EQ(rows.join(u'|'), QStringLiteral("钢琴:0:0|声乐:%1:150|古筝:0:0").arg(stored));
}

TEST_F(EditFrame, WithoutAnOpenWindowTheSavedRecordIsShownByItself)
{
    auto frame = Open(true, nullptr);
    Edit(*frame, 0, IDC_COURSE_NAME)->setText(QStringLiteral("钢琴"));
    // With no list in the host, the test expects the module's query to hold just the new ID and
    // the host to have opened the course module.
    ASSERT_TRUE(frame->SaveAndRefresh());
    EXPECT_EQ(m_course.m_query.GetIdList(QKEY_IDS), QString::number(frame->GetItem()->m_nID));
    EXPECT_EQ(m_host.opened, std::vector<int>{MDU_COURSE});
}

TEST_F(EditFrame, PagesShareOneTabRowAndAStopSelectsItsPage)
{
    auto one = Open(true, nullptr);
    // With a single page the tab row stays hidden.
    EXPECT_TRUE(one->m_tab->isHidden());

    auto frame = Open(true, nullptr, true);
    ASSERT_EQ(frame->m_tab->count(), 2);
    // Each tab shows its page template's caption followed by a space.
    EXPECT_EQ(frame->m_tab->tabText(0), QStringLiteral("课程 "));
    EXPECT_EQ(frame->m_tab->tabText(1), QStringLiteral("备注 "));
    EXPECT_FALSE(frame->m_tab->isHidden());

    // the second page writes into page 0's record
    frame->m_tab->setCurrentIndex(1);
    EXPECT_TRUE(frame->m_pages[0]->isHidden());
    Edit(*frame, 1, IDC_OTHER_NOTE)->setText(QStringLiteral("周末班"));
    Click(*frame, IDOK); // no name: back to the first tab with the balloon
    // The stop on the empty name switches back to tab 0 and shows page 0; the note typed on page 1
    // is already in the record.
    EXPECT_EQ(frame->m_tab->currentIndex(), 0);
    EXPECT_FALSE(frame->m_pages[0]->isHidden());
    EXPECT_EQ(static_cast<CTestCourse*>(frame->GetItem())->m_strTeacherNote, QStringLiteral("周末班"));
}

// The save asks the logged-in user's right on the module, whatever the frame let him type:
// a new record needs 新建 for as long as its frame is open, a stored one 修改. Without it he is
// told so under the save's caption and nothing is stored.
TEST_F(EditFrame, SavingNeedsTheUsersRightOnTheModule)
{
    CFrameCourse stored;
    stored.m_strName = QStringLiteral("钢琴");
    ASSERT_TRUE(SaveItem(nullptr, &stored, nullptr, m_user));
    const QString course = LoadCommandText(MDU_COURSE);
    struct Case
    {
        int role;
        int rights; // a teacher account's on the module, or what the operator was granted
        bool bNew;
        QString refusal; // empty: saved
    };
    // ROLE_USER rows rely on the module's teacher rights and ROLE_OPERATOR rows on the rights
    // granted in the user's XML. A new record needs RIGHT_ADD and a stored one RIGHT_MDF; the last
    // two rows have the needed right.
    const Case cases[] = {
        {ROLE_USER, RIGHT_QRY, true, QStringLiteral("您没有新建%1的权限！").arg(course)},
        {ROLE_USER, RIGHT_QRY, false, QStringLiteral("您没有修改%1的权限！").arg(course)},
        {ROLE_OPERATOR, RIGHT_QRY | RIGHT_MDF, true, QStringLiteral("您没有新建%1的权限！").arg(course)},
        {ROLE_OPERATOR, RIGHT_QRY | RIGHT_ADD, false, QStringLiteral("您没有修改%1的权限！").arg(course)},
        {ROLE_OPERATOR, RIGHT_QRY | RIGHT_ADD, true, QString()},
        {ROLE_OPERATOR, RIGHT_QRY | RIGHT_MDF, false, QString()},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A different name per case, so the count below sees only this case's row.
        const QString typed = QStringLiteral("课%1").arg(++n);
        SCOPED_TRACE(typed.toStdString());
        m_user.RightRole() = c.role;
        // One right source per case; the other is zeroed so it cannot grant the save.
        m_course.m_nTeacherRights = c.role == ROLE_USER ? c.rights : 0;
        CXMap granted;
        // Granted rights are kept per module id in an XML map.
        granted.SetText(MDU_COURSE, QString::number(c.role == ROLE_OPERATOR ? c.rights : 0));
        m_user.RightData() = granted.ToXml();
        m_ui.Clear();

        auto frame = Open(c.bNew, c.bNew ? nullptr : &stored);
        Edit(*frame, 0, IDC_COURSE_NAME)->setText(typed);
        Click(*frame, IDOK);
        const auto boxes = m_ui.Calls(QStringLiteral("MessageBox"));
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(frame->result(), IDOK);
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_EQ(frame->result(), 0);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.refusal);
            EXPECT_EQ(boxes[0].caption, QStringLiteral("保存"));
        }
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_TEST_COURSE WHERE RecordName='%1'").arg(typed)),
                  c.refusal.isEmpty() ? 1 : 0);
    }
    // Case 6 renames the stored record to 课6 rather than adding one, so only 课5 adds a row and the
    // total stays 2.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_TEST_COURSE")), 2); // the stored one and 课5
}

// A frame opened only to look holds nothing to store: Enter in it closes it, with no word
// about rights, for whoever may not store the record, an administrator too where nobody stores
// the module's records (wages, the log). A read-only frame the user may store (a printed
// receipt) still saves on Enter.
TEST_F(EditFrame, EnterInALookOnlyFrameClosesItAndAsksNoRight)
{
    CFrameCourse stored;
    stored.m_strName = QStringLiteral("钢琴");
    ASSERT_TRUE(SaveItem(nullptr, &stored, nullptr, m_user));
    // Each case gives the role, the teacher rights and the module caps, plus the result expected
    // from Enter: IDCANCEL closes, IDOK saves.
    const struct
    {
        const char* who;
        int role;
        int teacherRights;
        int caps; // of the module
        int result;
    } cases[] = {
        {"a teacher who may only look", ROLE_USER, RIGHT_QRY, 0x1e, IDCANCEL},
        {"the administrator, where nobody stores", ROLE_ADMIN, 0, RIGHT_QRY, IDCANCEL},
        {"a teacher who may store it", ROLE_USER, RIGHT_QRY | RIGHT_MDF, 0x1e, IDOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        m_user.RightRole() = c.role;
        m_course.m_nTeacherRights = c.teacherRights;
        m_course.m_nCaps = c.caps;
        m_ui.Clear();
        auto frame = Open(false, &stored);
        // Both frame and page are made read-only, like a frame opened only to look.
        SetWndReadOnly(frame.get(), true);
        SetWndReadOnly(frame->m_pages[0], true);
        QLineEdit* name = Edit(*frame, 0, IDC_COURSE_NAME);
        name->setFocus();
        // The key press goes to the focused name edit, the way a user's Enter would arrive.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(name, &enter);
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(frame->result(), c.result);
        EXPECT_TRUE(m_ui.Calls(QStringLiteral("MessageBox")).empty());
    }
    // The cases changed the shared module's caps; this resets them.
    m_course.m_nCaps = 0x1e;
}

// The places Tab reaches, in order, from a control of the window round to it again.
QList<QWidget*> TabStops(QWidget* window, QWidget* from)
{
    // Follows the focus chain from from until it comes back round or ends at null. Widgets with a
    // focus proxy are left out, since Tab lands on the proxy instead.
    QList<QWidget*> stops{from};
    for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain())
        if (window->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window) &&
            !w->focusProxy())
            stops << w;
    return stops;
}

// A frame opens ready for typing into page 0's first field, and Tab walks the page's fields
// before it reaches the frame's buttons.
TEST_F(EditFrame, TypingStartsInTheFirstFieldAndTabWalksThePageFirst)
{
    auto frame = Open(true, nullptr, true);
    QWidget* name = Edit(*frame, 0, IDC_COURSE_NAME);
    QWidget* price = Edit(*frame, 0, IDC_COURSE_PRICE);
    // A new frame starts with focus in page 0's first edit.
    EXPECT_EQ(frame->focusWidget(), name);
    const QList<QWidget*> stops = TabStops(frame.get(), name);
    ASSERT_TRUE(stops.contains(price));
    for (int id : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(stops.contains(frame->GetDlgItem(id)));
        // Price comes before both OK and Cancel in the Tab order.
        EXPECT_LT(stops.indexOf(price), stops.indexOf(frame->GetDlgItem(id)));
    }
}

TEST_F(EditFrame, NoPageMeansNoFrame)
{
    CDlgEdit frame(true, MDU_COURSE);
    m_ui.onModal = [](QDialog* d) { return d->result(); };
    // The hook returns the dialog's own result; a frame with no page is expected to give IDCANCEL.
    EXPECT_EQ(frame.DoModal(), IDCANCEL);
}

TEST_F(EditFrame, IssuedRecordsOpenReadOnlyAndPrintNeedsATemplate)
{
    // Print and notice caps make a stored record open read-only, with re-edit, preview, print and
    // notice buttons shown.
    m_course.m_nCaps |= RIGHT_PRT | RIGHT_MSG;
    CFrameCourse a;
    a.m_strName = QStringLiteral("钢琴");
    ASSERT_TRUE(SaveItem(nullptr, &a, nullptr, m_user));
    auto frame = Open(false, &a);
    EXPECT_TRUE(IsWndReadOnly(frame.get()));
    EXPECT_TRUE(IsWndReadOnly(frame->m_pages[0]));
    for (int id : {IDC_EDIT_REEDIT, IDC_PROOF_PREVIEW, IDC_PROOF_PRINT, ID_SEND_WXMSG}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(frame->GetDlgItem(id)->isHidden());
        // no templates, no token, not over the main window: nothing to do yet
        EXPECT_FALSE(frame->GetDlgItem(id)->isEnabled());
    }
    // With no template, preview shows one message saying where templates are made.
    frame->OnPreview();
    ASSERT_EQ(m_ui.Calls(QStringLiteral("MessageBox")).size(), 1u);
    // where templates are made, and where the built-in ones are
    EXPECT_EQ(m_ui.Calls(QStringLiteral("MessageBox"))[0].text,
              QStringLiteral("无可用的打印模板！\n\n请在 “打印模板” 中为%1新建或启用打印模板；新建时可在其 “模板” 页的 "
                             "“选择” 列表中选用内置模板。")
                  .arg(a.GetModuleName()));

    m_ui.Clear();
    // Unlocking warns once and leaves the frame editable.
    frame->OnUnlock();
    ASSERT_EQ(m_ui.Calls(QStringLiteral("MessageBox")).size(), 1u);
    EXPECT_TRUE(m_ui.Calls(QStringLiteral("MessageBox"))[0].text.startsWith(QStringLiteral("重新编辑后可能会与原")));
    EXPECT_FALSE(IsWndReadOnly(frame.get()));
}

TEST_F(EditFrame, ModuleWithoutPrintRightShowsOnlyTheNoticeButton)
{
    // Print cap cleared and notice cap kept: only the notice button shows, and the frame opens
    // editable.
    m_course.m_nCaps = (m_course.m_nCaps & ~RIGHT_PRT) | RIGHT_MSG;
    auto frame = Open(true, nullptr);
    EXPECT_TRUE(frame->GetDlgItem(IDC_EDIT_REEDIT)->isHidden());
    EXPECT_FALSE(frame->GetDlgItem(ID_SEND_WXMSG)->isHidden());
    EXPECT_FALSE(IsWndReadOnly(frame.get()));
}

TEST_F(EditFrame, InformationPaneWidensTheFrameByItsWidth)
{
    // PaneWidth is 350 at 96 DPI and scales with it: 350 × 144 / 96 = 525.
    EXPECT_EQ(CDlgEdit::PaneWidth(96), 350);
    EXPECT_EQ(CDlgEdit::PaneWidth(144), 525);
    CFrameCourse a;
    a.m_strName = QStringLiteral("钢琴");
    ASSERT_TRUE(SaveItem(nullptr, &a, nullptr, m_user));
    auto frame = Open(false, &a);
    // Lets the frame settle its size before the narrow width is read.
    QCoreApplication::processEvents();
    const int narrow = frame->width();
    const QRect page = frame->m_pages[0]->geometry();
    const QRect ok = frame->GetDlgItem(IDOK)->geometry();
    frame->OnViewDetail();
    // The pane widens the frame by PaneWidth at the screen's DPI and starts at the old right edge.
    // A second call hides it and restores the width.
    EXPECT_EQ(frame->width(), narrow + CDlgEdit::PaneWidth(ScreenDpi()));
    EXPECT_FALSE(frame->m_html->isHidden());
    EXPECT_EQ(frame->m_html->geometry().left(), narrow);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->m_pages[0]->geometry(), page); // pages and buttons stay as they were
    EXPECT_EQ(frame->GetDlgItem(IDOK)->geometry(), ok);
    frame->OnViewDetail();
    EXPECT_EQ(frame->width(), narrow);
    EXPECT_TRUE(frame->m_html->isHidden());
}

// A course whose price field belongs to the lesson-package relation: its packages are the
// ones whose name holds the course's name.
class CRelCourse : public CFrameCourse
{
public:
    CRelCourse() { CRelCourse::Reset(); }
    static CHeads* StaticHeads()
    {
        // Uses the same table as the course heads; only the price head carries ID_REL_CHARGE, the
        // command MakeRelateQuery answers below.
        return BuildHeadsOnce<CRelCourse>([](CHeads& heads) {
            heads.m_strItemType = QStringLiteral("课程");
            heads.m_strTable = QStringLiteral("TB_TEST_COURSE");
            heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN,
                                    XOFFSET(CRelCourse, m_nID), QString(), QString(), 0, 0, 0, QString());
            heads.AddColumnHead({}, QStringLiteral("名称"), IN_EDIT | IN_WEB_REQUIRED | IN_DUP_REFUSE,
                                QStringLiteral("RecordName"), XSW, XOFFSET(CRelCourse, m_strName), QString(), QString(),
                                LIST_TITLE, COL_SCHEMES, 0, QString());
            heads.AddColumnHead(ID_REL_CHARGE, QStringLiteral("单价"), IN_EDIT, QStringLiteral("Price"), XNU,
                                XOFFSET(CRelCourse, m_fPrice), QString(), QString(), 0, COL_SCHEMES, 0, QString());
        });
    }
    CHeads* GetHeads() const override { return StaticHeads(); }
    CXItem* CreateNew() const override { return new CRelCourse; }
};

class CRelCourseModule : public CModuleT<CRelCourse>
{
public:
    // For ID_REL_CHARGE it searches by the first item's name, so items must not be empty; other
    // commands go to CModule.
    int MakeRelateQuery(const CXArray& items, int command, CXMap& query, const CXItem& user) const override
    {
        if (command != ID_REL_CHARGE)
            return CModule::MakeRelateQuery(items, command, query, user);
        query.SetText(ID_FIND_WHAT, items.GetAt(0)->m_strName);
        return 1;
    }
};

class RelatedRecords : public EditFrame
{
protected:
    void SetUp() override
    {
        EditFrame::SetUp();
        // Course frames from CreateEditDialog get CDlgCoursePage; TearDown removes the maker.
        SetEditPageMaker(MDU_COURSE, [](bool, const CXItem* item) -> std::unique_ptr<CXDialogEx> {
            return std::make_unique<CDlgCoursePage>(item);
        });
        InstallModuleLayerSeams();
    }
    void TearDown() override
    {
        SetEditPageMaker(MDU_COURSE, {});
        EditFrame::TearDown();
    }
};

TEST_F(RelatedRecords, SavedRecordListsItsRelatedRecordsWhenTheirTabIsFirstShown)
{
    CFrameCourse saved;
    saved.m_strName = QStringLiteral("钢琴");
    ASSERT_TRUE(SaveItem(nullptr, &saved, nullptr, m_user));
    // A CRelCourse with the stored ID and name, so its price head adds a relation page for
    // charges.
    CRelCourse course;
    course.m_nID = saved.m_nID;
    course.m_strName = saved.m_strName;
    // Two of the three charge names hold 钢琴.
    for (const char16_t* name : {u"钢琴课时包", u"声乐课时包", u"钢琴进阶"}) {
        CTestCharge charge;
        charge.m_strName = QString::fromUtf16(name);
        ASSERT_TRUE(SaveItem(nullptr, &charge, nullptr, m_user));
    }
    CRelCourseModule module;
    std::unique_ptr<CDlgEdit> frame(CreateEditDialog(module, false, &course));
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->m_pages.size(), 2u);
    auto* relate = dynamic_cast<CDlgEditRelate*>(frame->m_pages[1]);
    ASSERT_TRUE(relate);
    EXPECT_EQ(relate->m_nMduID, MDU_CHARGE);
    frame->Create();
    frame->show();
    EXPECT_EQ(frame->m_tab->tabText(1), LoadCommandText(ID_REL_CHARGE) + QLatin1Char(' '));
    EXPECT_FALSE(relate->m_bRead); // not read while its tab was never selected
    EXPECT_EQ(relate->GetItem(), nullptr);

    // Selecting the tab reads the related charges: the two whose names hold 钢琴.
    frame->m_tab->setCurrentIndex(1);
    ASSERT_TRUE(relate->m_bRead);
    QStringList names;
    for (int i = 0; i < relate->m_list->GetItemCount(); ++i)
        names << relate->m_list->GetItemData(i)->m_strName;
    names.sort();
    EXPECT_EQ(names.join(u'|'), QStringLiteral("钢琴课时包|钢琴进阶"));

    frame->m_tab->setCurrentIndex(0);
    // Going back and forth does not read again; the page still holds two items.
    frame->m_tab->setCurrentIndex(1); // read once per frame
    EXPECT_EQ(relate->m_items.GetSize(), 2);
}

TEST_F(RelatedRecords, SeveralRecordsOpenAsOneReadOnlyPageInOrder)
{
    CXArray items(nullptr, true);
    for (const char16_t* name : {u"钢琴", u"声乐"}) {
        auto* c = new CTestCourse;
        c->m_strName = QString::fromUtf16(name);
        items.Add(c);
    }
    QString xml;
    bool okShown = true, readOnly = false;
    QString cancelText;
    // Records what the frame shows, checks it cannot validate, then cancels it.
    m_ui.onModal = [&](QDialog* d) {
        auto* frame = static_cast<CDlgEdit*>(d);
        auto* page = dynamic_cast<CDlgEditViewItems*>(frame->m_pages.at(0));
        xml = page ? page->m_strXml : QString();
        okShown = !frame->GetDlgItem(IDOK)->isHidden();
        readOnly = IsWndReadOnly(frame);
        cancelText = qobject_cast<QPushButton*>(frame->GetDlgItem(IDCANCEL))->text();
        EXPECT_FALSE(frame->Validate()); // no record: OK could never close it
        return IDCANCEL;
    };
    ASSERT_TRUE(CXListCtrl::s_openItems);
    // Two records open as one read-only view page with OK hidden and Cancel labelled 关闭.
    EXPECT_EQ(CXListCtrl::s_openItems(&m_course, items, false), IDCANCEL);
    EXPECT_FALSE(okShown);
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(cancelText, QStringLiteral("关闭"));
    // Both names appear in the page's XML as two <item entries, 钢琴 before 声乐.
    const qsizetype first = xml.indexOf(QStringLiteral("钢琴")), second = xml.indexOf(QStringLiteral("声乐"));
    EXPECT_EQ(xml.count(QStringLiteral("<item")), 2);
    EXPECT_TRUE(first >= 0 && second > first) << xml.toStdString();
}

TEST_F(RelatedRecords, OneRecordOpensInItsModulesFrameAndALinkOpensItReadOnly)
{
    CFrameCourse course;
    course.m_strName = QStringLiteral("钢琴");
    ASSERT_TRUE(SaveItem(nullptr, &course, nullptr, m_user));
    bool readOnly = false;
    int pages = 0;
    m_ui.onModal = [&](QDialog* d) {
        auto* frame = static_cast<CDlgEdit*>(d);
        readOnly = IsWndReadOnly(frame);
        pages = static_cast<int>(frame->m_pages.size());
        return IDCANCEL;
    };
    // A reference by module and ID opens the record's own single-page frame, read-only.
    CXBase ref;
    ref.m_nMduID = MDU_COURSE;
    ref.m_nID = course.m_nID;
    EXPECT_EQ(OpenItemRef(ref), IDCANCEL);
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(pages, 1);
    // With ID 0 nothing opens and 0 comes back.
    ref.m_nID = 0;
    EXPECT_EQ(OpenItemRef(ref), 0);
}

// A record page with nothing of its own: the pickers decide what happens before it shows.
template <class Record> class CDlgBarePage : public CXDialogEx
{
public:
    // Borrows the note template's controls but binds nothing, so the record holds only what the
    // pickers set.
    CDlgBarePage() : CXDialogEx(false, &NoteTemplate()) {}
    CXItem* GetItem() override { return &m_record; }
    Record m_record;
};
using CDlgReceiptPage = CDlgBarePage<CTestReceipt>;

class CScriptedPickers : public XRecordPickers
{
public:
    bool IsAvailable() const override { return true; }
    // Logs the module id, fills in ID 12 and name 李雷, and returns answer, which the test sets to
    // IDOK or IDCANCEL.
    int ChooseOne(CModule& module, const CXMap&, int, CXBase& chosen) override
    {
        asked.push_back(module.GetMduID());
        chosen.m_nMduID = module.GetMduID();
        chosen.m_nID = 12;
        chosen.m_strName = QStringLiteral("李雷");
        return answer;
    }
    int ChooseMany(CModule& module, const CXMap&, const std::set<int>&, CXArray& chosen) override
    {
        asked.push_back(-module.GetMduID());
        for (int id : {5, 3}) {
            auto* line = new CTestCourseLine;
            line->m_nID = id;
            line->m_strName = QStringLiteral("课程%1").arg(id);
            chosen.AddAdopted(line);
        }
        return manyAnswer;
    }
    int answer = IDOK;
    int manyAnswer = IDOK;
    std::vector<int> asked; // one-record pickers by module id, several-record ones negated
};

TEST_F(RelatedRecords, NewRecordFirstPicksItsLinksAndCancellingShowsNoFrame)
{
    SetEditPageMaker(MDU_RECEIPT, [](bool, const CXItem*) -> std::unique_ptr<CXDialogEx> {
        return std::make_unique<CDlgReceiptPage>();
    });
    CScriptedPickers pickers;
    XRecordPickers* previous = SetRecordPickers(&pickers);

    // Cancelling the student pick gives no frame, and the student picker is the only one asked.
    pickers.answer = IDCANCEL;
    EXPECT_EQ(CreateEditDialog(m_receipt, true, nullptr).get(), nullptr);
    EXPECT_EQ(pickers.asked, std::vector<int>{MDU_STUDENT});

    pickers.answer = IDOK;
    // Once accepted, the receipt's student is the picked record.
    std::unique_ptr<CDlgEdit> frame(CreateEditDialog(m_receipt, true, nullptr));
    ASSERT_TRUE(frame);
    const auto* receipt = static_cast<const CTestReceipt*>(frame->m_pages[0]->GetItem());
    EXPECT_EQ(receipt->m_student.m_nID, 12);
    EXPECT_EQ(receipt->m_student.m_strName, QStringLiteral("李雷"));

    // without pickers the record simply shows
    SetRecordPickers(nullptr);
    // With no pickers the frame is still made, with nothing picked.
    std::unique_ptr<CDlgEdit> plain(CreateEditDialog(m_receipt, true, nullptr));
    EXPECT_TRUE(plain);
    SetRecordPickers(previous);
    SetEditPageMaker(MDU_RECEIPT, {});
}

// A lesson package whose course lines are entered on the page: a new one starts with picked courses.
class CPackage : public CXItemT<MDU_CHARGE>
{
public:
    static CHeads* StaticHeads()
    {
        return BuildHeadsOnce<CPackage>([](CHeads& heads) {
            heads.m_strTable = QStringLiteral("TB_TEST_CHARGE");
            heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN,
                                    XOFFSET(CPackage, m_nID), QString(), QString(), 0, 0, 0, QString());
            heads.AddColumnHead({}, QStringLiteral("课程明细"), IN_EDIT, QString(), XAR, XOFFSET(CPackage, m_lines),
                                QString(), QString(), 0, COL_SCHEMES, 0, QString());
            heads.AddColumnHead({}, QStringLiteral("同类"), IN_EDIT, QString(), XAR, XOFFSET(CPackage, m_related),
                                QString(), QString(), 0, COL_SCHEMES, 0, QString());
        });
    }
    CHeads* GetHeads() const override { return StaticHeads(); }
    CXItem* CreateNew() const override { return new CPackage; }
    // The child list a new package fills from the several-record picker.
    CXArrayT<CTestCourseLine> m_lines{this};
    CXArrayT<CTestCharge> m_related{this}; // lines of its own module: never picked
};

TEST_F(RelatedRecords, NewRecordStartsItsEmptyChildListWithThePickedRecords)
{
    SetEditPageMaker(MDU_CHARGE, [](bool, const CXItem*) -> std::unique_ptr<CXDialogEx> {
        return std::make_unique<CDlgBarePage<CPackage>>();
    });
    CModuleT<CPackage> packages;
    CScriptedPickers pickers;
    XRecordPickers* previous = SetRecordPickers(&pickers);

    // Cancelling the course pick gives no frame; only MDU_COURSE was asked, negated as a
    // several-record pick.
    pickers.manyAnswer = IDCANCEL;
    EXPECT_EQ(CreateEditDialog(packages, true, nullptr).get(), nullptr);
    EXPECT_EQ(pickers.asked, std::vector<int>{-MDU_COURSE});

    pickers.manyAnswer = IDOK;
    std::unique_ptr<CDlgEdit> frame(CreateEditDialog(packages, true, nullptr));
    ASSERT_TRUE(frame);
    const auto* charge = static_cast<const CPackage*>(frame->m_pages[0]->GetItem());
    // m_related, of the package's own module, stays empty. m_lines takes 5 then 3, and each line's
    // m_pArray points at m_lines.
    EXPECT_EQ(charge->m_related.GetSize(), 0);
    ASSERT_EQ(charge->m_lines.GetSize(), 2);
    EXPECT_EQ(charge->m_lines[0]->m_nID, 5);
    EXPECT_EQ(charge->m_lines[1]->m_strName, QStringLiteral("课程3"));
    EXPECT_EQ(charge->m_lines[1]->m_pArray, &charge->m_lines);

    SetRecordPickers(previous);
    SetEditPageMaker(MDU_CHARGE, {});
}

// Printing as the printing part will offer it: one template, a job that always starts.
class CFakePrinting : public XEditServices
{
public:
    // Gives one template for any module, so the frame has one to confirm.
    void LoadTemplates(int, CXArray& templs) override
    {
        auto* t = new CTestCourse;
        t->m_strName = QStringLiteral("收据模板");
        templs.Add(t);
    }
    int ChooseTemplate(QWidget*, const CXArray& templs, CXItem*& chosen) override
    {
        chosen = templs.GetAt(0);
        return IDOK;
    }
    // Logs each printed record's name, tagged (预览) for previews.
    bool StartPrint(QWidget*, CXItem*, CXItem* item, const CXItem*, bool preview) override
    {
        printed << item->m_strName + (preview ? QStringLiteral("(预览)") : QString());
        return true;
    }
    QString GetWxAccessToken() override { return QStringLiteral("token"); }
    QStringList printed;
};

TEST_F(EditFrame, PrintingSavesANewRecordFirstAndConfirmsASingleTemplate)
{
    m_course.m_nCaps |= RIGHT_PRT | RIGHT_MSG;
    m_user.RightRole() = ROLE_ADMIN;
    CFakePrinting printing;
    XEditServices* previous = SetEditServices(&printing);
    QWidget mainWindow;
    // A main window is installed and made the frame's parent, so print and preview are enabled;
    // the previous one is put back at the end.
    QObject* previousMain = XSetMainWindow(&mainWindow);
    m_host.list = m_list.get();

    auto frame = std::make_unique<CDlgEdit>(true, MDU_COURSE, &mainWindow);
    frame->m_pages.push_back(new CDlgCoursePage(nullptr));
    frame->Create();
    frame->show();
    EXPECT_TRUE(frame->GetDlgItem(IDC_PROOF_PRINT)->isEnabled());
    EXPECT_TRUE(frame->GetDlgItem(IDC_PROOF_PREVIEW)->isEnabled());
    EXPECT_FALSE(frame->GetDlgItem(IDC_EDIT_REEDIT)->isEnabled()); // not read-only

    Edit(*frame, 0, IDC_COURSE_NAME)->setText(QStringLiteral("钢琴"));
    frame->OnPrintCmd();
    // A new record gives three boxes: save first, confirm the single template, then job sent. It
    // is stored and listed once.
    const auto boxes = m_ui.Calls(QStringLiteral("MessageBox"));
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral("前将保存当前") + frame->GetItem()->GetModuleName() +
                                       QStringLiteral("！")));
    EXPECT_TRUE(boxes[1].text.startsWith(QStringLiteral("确定要打印当前")));
    EXPECT_EQ(boxes[2].text, QStringLiteral("打印任务已发送，请检查打印机输出！"));
    EXPECT_EQ(printing.printed, QStringList{QStringLiteral("钢琴")});
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TB_TEST_COURSE")), 1);
    EXPECT_EQ(m_list->GetItemCount(), 1);

    // saved and unchanged: printing again asks no save and adds no row
    m_ui.Clear();
    m_ui.answer = IDCANCEL; // declines the single-template question
    frame->OnPrintCmd();
    // Saved and unchanged: only the confirmation shows, and declining it prints nothing more.
    ASSERT_EQ(m_ui.Calls(QStringLiteral("MessageBox")).size(), 1u);
    EXPECT_EQ(printing.printed.size(), 1);
    EXPECT_EQ(m_list->GetItemCount(), 1);

    XSetMainWindow(previousMain);
    SetEditServices(previous);
}

} // namespace
