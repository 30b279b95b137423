// The student page and its line dialogs on the fixture school, offscreen.
#include "CDlgEdit.h"
#include "CDlgEditStudent.h"
#include "CDlgEditStudentResume.h"
#include "CDlgEditViewItems.h"
#include "CFakeAppServices.h"
#include "CXCmd.h"
#include "CXListCtrl.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "DialogIds_People.h"
#include "EditFrame.h"
#include "FixtureSchool.h"
#include "FormatString.h"
#include "PeopleDialogs.h"
#include "QueryKeys.h"
#include "XCmdTarget.h"
#include "XListLogic.h"
#include "XMainWindow.h"
#include "XUi.h"

#include <QtGui/QFocusEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Stands in for the main window: records the commands sent or posted to it, in order.
class CommandRecorder : public QObject
{
public:
    // Command ids in the order they arrived. Each merge case clears it first and then compares the
    // whole sequence, so both the order and any extra id matter.
    std::vector<int> ids;
    // Takes only XCommandEvent: it records the event's m_nID and consumes it by returning true.
    // Every other event goes to QObject's own handling, so the recorder otherwise acts as a plain
    // object.
    bool event(QEvent* e) override
    {
        if (e->type() != XCommandEvent::EventType())
            return QObject::event(e);
        ids.push_back(static_cast<XCommandEvent*>(e)->m_nID);
        return true;
    }
};

// Fixture for the student edit frame. It installs the people edit pages, logs the fixture user in
// through the fake services, and puts the recorder in the main window's place. Commands the page
// sends or posts upward are then captured instead of acted on.
class StudentPage : public SchoolTest
{
protected:
    void SetUp() override
    {
        SchoolTest::SetUp();
        // Paired with the SetEditPageMaker resets in TearDown, so later tests don't inherit these
        // page makers. It must run before any Open, since CreateEditDialog builds its pages
        // through the makers.
        RegisterPeopleEditPages();
        CFakeAppServices::Installed().user = &FixtureUser();
        // XSetMainWindow returns the window it replaces. TearDown gives that window back, in the
        // reverse order of SetUp, before the base teardown runs.
        m_previousMain = XSetMainWindow(&m_main);
    }
    void TearDown() override
    {
        XSetMainWindow(m_previousMain);
        for (int mdu : {MDU_COURSE, MDU_CHARGE, MDU_STUDENT})
            SetEditPageMaker(mdu, {});
        CFakeAppServices::Installed().user = nullptr;
        SchoolTest::TearDown();
    }

    // Queries the student module for that one ID and builds its edit frame. With bNew true the
    // record found is the template for a new student, whose page then has ID 0. It returns null
    // unless the query yields exactly one item, so callers ASSERT on the result.
    std::unique_ptr<CDlgEdit> Open(int id, bool bNew = false)
    {
        CXArray items(nullptr, true);
        CXMap query;
        query.SetText(QKEY_IDS, QString::number(id));
        EXPECT_TRUE(FindModule(MDU_STUDENT)->QueryItems(items, query, false, true));
        if (items.GetSize() != 1)
            return nullptr;
        std::unique_ptr<CDlgEdit> frame(CreateEditDialog(*FindModule(MDU_STUDENT), bNew, items.GetAt(0)));
        if (frame) {
            // Create builds the pages and their controls. show is needed for the isVisible checks
            // and for grab.
            frame->Create();
            frame->show();
        }
        return frame;
    }
    // Assumes the student page is the frame's first page; at() throws if the frame has no pages.
    static CDlgEditStudent& Page(CDlgEdit& frame) { return *static_cast<CDlgEditStudent*>(frame.m_pages.at(0)); }
    // qobject_cast yields null when the control with that id is not a QLineEdit.
    static QLineEdit* Edit(CXDialogEx& dlg, int id) { return qobject_cast<QLineEdit*>(dlg.GetDlgItem(id)); }
    static QAbstractButton* Button(CXDialogEx& dlg, int id)
    {
        return qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id));
    }
    // What clicking into the list does for the page: it becomes the list commands act on.
    static void Focus(QWidget* list)
    {
        // A synthetic FocusIn with a mouse reason stands in for clicking into the list, with no
        // need for an active window.
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(list, &in);
    }
    // Acts as a menu or toolbar would: it asks for the command's enabled state first and
    // dispatches only if enabled. It returns false for a disabled command, otherwise whether
    // OnCmdMsg handled it.
    static bool Run(CXListCtrl* list, int command)
    {
        CXCmd state(command);
        list->OnCmdMsg(command, XCN_UPDATE, &state);
        if (!state.m_bEnabled)
            return false;
        return list->OnCmdMsg(command, XCN_COMMAND, nullptr);
    }
    // Truncates QueryNumber's result to int. It is used for both COUNT(*) and MAX(ID) queries.
    int Count(const QString& sql) { return static_cast<int>(QueryNumber(sql)); }

    XUiTestHooks m_ui;
    CommandRecorder m_main;
    QObject* m_previousMain = nullptr;
};

// Reads s1's fields into the page, then types an address and saves through the OK button. The last
// check shows the save keeps s1 at one account row instead of writing its lines twice.
TEST_F(StudentPage, ShowsTheStudentAndSavesWhatWasTyped)
{
    auto frame = Open(m_school.s1);
    ASSERT_TRUE(frame);
    CDlgEditStudent& page = Page(*frame);
    EXPECT_EQ(page.Template()->caption, QStringLiteral("基本信息"));
    ASSERT_TRUE(Edit(page, IDC_REAL_NAME) && Edit(page, IDC_PETNAME));
    EXPECT_EQ(Edit(page, IDC_REAL_NAME)->text(), QStringLiteral("张三"));
    EXPECT_EQ(Edit(page, IDC_PETNAME)->text(), QStringLiteral("小明"));
    EXPECT_TRUE(Button(page, IDC_LOGIN)->isChecked());
    ASSERT_TRUE(page.m_accountList && page.m_resumeList);
    EXPECT_EQ(page.m_accountList->GetItemCount(), 1);
    EXPECT_EQ(page.m_resumeList->GetItemCount(), 1);
    // the name repeats: the merge command is offered on the name
    Edit(page, IDC_EXACT_ADDR)->setText(QStringLiteral("3栋 201"));
    // Enlarged to at least 720 by 640, with events flushed, so the grabbed image shows the
    // laid-out page.
    frame->resize(frame->size().expandedTo(QSize(720, 640)));
    QApplication::processEvents();
    EXPECT_TRUE(frame->grab().save(QStringLiteral("/tmp/people-student-page.png")));
    // Clicking OK runs the frame's save; the query after it reads the stored address back.
    qobject_cast<QPushButton*>(frame->GetDlgItem(IDOK))->click();
    EXPECT_EQ(QueryText(FormatString(u"SELECT ExactAddr FROM TB_STUDENT WHERE ID=%d", m_school.s1)),
              QStringLiteral("3栋 201"));
    EXPECT_EQ(Count(FormatString(u"SELECT COUNT(*) FROM TB_ACCOUNT WHERE MduID=321 AND PersonID=%d", m_school.s1)), 1);
}

// Starting from s3 as stored, the first click must uncheck the box and the second check it. Each
// time, both buttons follow the box.
TEST_F(StudentPage, LoginButtonsFollowTheLoginCheckBox)
{
    auto frame = Open(m_school.s3);
    ASSERT_TRUE(frame);
    CDlgEditStudent& page = Page(*frame);
    QAbstractButton* login = Button(page, IDC_LOGIN);
    for (bool on : {false, true}) {
        login->click();
        EXPECT_EQ(login->isChecked(), on);
        EXPECT_EQ(page.GetDlgItem(IDC_RESET_PASSWORD)->isEnabled(), on);
        EXPECT_EQ(page.GetDlgItem(IDC_LOGOUT_ALL)->isEnabled(), on);
    }
}

TEST_F(StudentPage, LinesAreAddedAndChangedOneAtATime)
{
    auto frame = Open(m_school.s1);
    ASSERT_TRUE(frame);
    CDlgEditStudent& page = Page(*frame);
    // the account dialog types a number and whose phone it is, and takes OK
    QString number = QStringLiteral("13912340000");
    // The hook reads number by reference, so each later assignment changes what the next dialog
    // types. The modal call reports the dialog's own result after the OK click.
    m_ui.onModal = [&](QDialog* d) {
        auto* dlg = static_cast<CXDialogEx*>(d);
        Edit(*dlg, IDC_CONTENT)->setText(number);
        qobject_cast<QComboBox*>(dlg->GetDlgItem(IDC_RELATION))->setEditText(QStringLiteral("爸爸"));
        qobject_cast<QPushButton*>(dlg->GetDlgItem(IDOK))->click();
        return d->result();
    };
    Focus(page.m_accountList);
    // Two accounts afterwards: s1's existing one, plus the new one at index 1, which is tied to s1
    // through m_nParentID.
    ASSERT_TRUE(Run(page.m_accountList, ID_LIST_ADDITEM));
    ASSERT_EQ(page.m_student.m_accounts.GetSize(), 2);
    EXPECT_EQ(page.m_accountList->GetItemCount(), 2);
    EXPECT_EQ(page.m_student.m_accounts.GetAt(1)->m_strName, number);
    EXPECT_EQ(page.m_student.m_accounts.GetAt(1)->m_nParentID, m_school.s1);

    // a bad number is refused in the dialog: nothing is added
    number = QStringLiteral("1391234");
    // The short number is refused inside the dialog. The command still counts as handled, but the
    // account count stays at 2.
    ASSERT_TRUE(Run(page.m_accountList, ID_LIST_ADDITEM));
    EXPECT_EQ(page.m_student.m_accounts.GetSize(), 2);

    // change needs exactly one selected line
    m_ui.Clear();
    page.m_accountList->SetItemSelected(0, true);
    page.m_accountList->SetItemSelected(1, true);
    // With two lines selected, the update reports the command disabled, so Run returns false
    // without dispatching it.
    EXPECT_FALSE(Run(page.m_accountList, ID_EDIT_MODIFY));
    // Calling the handler directly bypasses the enabled check. That no modal call is recorded
    // shows the handler checks the selection itself.
    page.OnModifyLine(); // even when asked directly
    EXPECT_TRUE(m_ui.Calls(QStringLiteral("Modal")).empty());
    page.m_accountList->SelectOnly(0);
    number = QStringLiteral("13800138001");
    ASSERT_TRUE(Run(page.m_accountList, ID_EDIT_MODIFY));
    EXPECT_EQ(page.m_student.m_accounts.GetAt(0)->m_strName, number);

    // GROUP_CONCAT runs over rows ordered by ID, so the changed first account comes before the
    // added one, and both carry the typed relation.
    qobject_cast<QPushButton*>(frame->GetDlgItem(IDOK))->click();
    EXPECT_EQ(QueryText(FormatString(u"SELECT GROUP_CONCAT(Content||':'||Relation) FROM (SELECT Content, Relation FROM "
                                     u"TB_ACCOUNT WHERE MduID=321 AND PersonID=%d ORDER BY ID)",
                                     m_school.s1)),
              QStringLiteral("13800138001:爸爸,13912340000:爸爸"));
}

// The label shows the school year that holds the date, running from 1 September to 31 August. 10
// March 2026 falls in 2025–2026, 1 September 2026 starts 2026–2027, and 31 August 2026 still ends
// 2025–2026. Stage 21 shows no text.
TEST_F(StudentPage, ResumeDialogShowsTheSchoolYearOfItsDate)
{
    const struct
    {
        int stage;
        XDateTime date;
        const char* text;
    } cases[] = {
        {6, XDateTime(2026, 3, 10), "(等效于2025年9月1日至2026年8月31日)"},
        {6, XDateTime(2026, 9, 1), "(等效于2026年9月1日至2027年8月31日)"},
        {20, XDateTime(2026, 8, 31), "(等效于2025年9月1日至2026年8月31日)"},
        {21, XDateTime(2026, 3, 10), ""},
    };
    for (const auto& c : cases) {
        CDBStudentResume line;
        line.m_nStage = c.stage;
        line.m_dtDate = c.date;
        CDlgEditStudentResume dlg(false, line);
        dlg.Create();
        // UpdateControls is what fills the label; the checks don't rely on Create alone.
        dlg.UpdateControls();
        // The label is found as the widget after the begin-date control in z-order, so reordering
        // the dialog's controls breaks this lookup.
        auto* text = qobject_cast<QLabel*>(dlg.NextInZOrder(dlg.GetDlgItem(IDC_DATE_BGN)));
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), QString::fromUtf8(c.text)) << c.stage;
    }
    // choosing 社会人士 clears the text at once
    CDBStudentResume line;
    line.m_nStage = 6;
    line.m_dtDate = XDateTime(2026, 3, 10);
    CDlgEditStudentResume dlg(false, line);
    dlg.Create();
    dlg.UpdateControls();
    // Clicking this button sets the stage to 21 and clears the text at once, without another
    // UpdateControls call.
    Button(dlg, IDC_STAGE_LAST)->click();
    EXPECT_EQ(dlg.SchoolYearText(), QString());
    EXPECT_EQ(dlg.m_resume.m_nStage, 21);
}

TEST_F(StudentPage, PasswordResetAndLogoutAskFirstAndAct)
{
    const int s1 = m_school.s1;
    // A password and a login row with SessionEnd 0 are written straight to the database, so the
    // reset and the logout have state to clear.
    ASSERT_TRUE(Exec(FormatString(u"UPDATE TB_STUDENT SET UserPassword='abc' WHERE ID=%d", s1)));
    ASSERT_TRUE(Exec(FormatString(
        u"INSERT INTO TB_OPERLOG (OperTime, UserMduID, UserID, TypeID, UserSession, SessionEnd) VALUES (%d,321,%d,%d,"
        u"'s1',0)",
        int(FixtureNow().Day()), s1, int(OPER_LOGIN))));
    auto frame = Open(s1);
    ASSERT_TRUE(frame);
    CDlgEditStudent& page = Page(*frame);

    // The refused prompt is the only box. Its text must mention ending the student's logins and
    // hold no unfilled brace placeholder.
    m_ui.answer = IDCANCEL; // asked, refused: nothing changes
    Button(page, IDC_RESET_PASSWORD)->click();
    ASSERT_EQ(m_ui.Calls(QStringLiteral("MessageBox")).size(), 1u);
    const QString prompt = m_ui.Calls(QStringLiteral("MessageBox"))[0].text;
    EXPECT_TRUE(prompt.contains(QStringLiteral("自动注销该学员的全部登录状态"))) << prompt.toStdString();
    EXPECT_FALSE(prompt.contains(u'{'));
    EXPECT_EQ(QueryText(FormatString(u"SELECT UserPassword FROM TB_STUDENT WHERE ID=%d", s1)), QStringLiteral("abc"));

    m_ui.Clear();
    m_ui.answer = IDOK;
    Button(page, IDC_RESET_PASSWORD)->click();
    // When confirmed, a second box follows the question. The password is then empty, and no login
    // row for s1 is left with SessionEnd 0.
    EXPECT_EQ(m_ui.Calls(QStringLiteral("MessageBox")).size(), 2u);
    EXPECT_EQ(QueryText(FormatString(u"SELECT UserPassword FROM TB_STUDENT WHERE ID=%d", s1)), QString());
    EXPECT_EQ(Count(FormatString(u"SELECT COUNT(*) FROM TB_OPERLOG WHERE UserMduID=321 AND UserID=%d AND TypeID=%d "
                                 u"AND SessionEnd=0",
                                 s1, int(OPER_LOGIN))),
              0);

    // A fresh open session gives the logout something to end apart from the reset.
    ASSERT_TRUE(Exec(FormatString(
        u"INSERT INTO TB_OPERLOG (OperTime, UserMduID, UserID, TypeID, UserSession, SessionEnd) VALUES (%d,321,%d,%d,"
        u"'s2',0)",
        int(FixtureNow().Day()), s1, int(OPER_LOGIN))));
    m_ui.Clear();
    // answer is still IDOK, so both of the logout's boxes are accepted.
    Button(page, IDC_LOGOUT_ALL)->click();
    ASSERT_EQ(m_ui.Calls(QStringLiteral("MessageBox")).size(), 2u);
    EXPECT_EQ(m_ui.Calls(QStringLiteral("MessageBox"))[0].caption, QStringLiteral("注销登录"));
    EXPECT_EQ(Count(FormatString(u"SELECT COUNT(*) FROM TB_OPERLOG WHERE UserMduID=321 AND UserID=%d AND TypeID=%d "
                                 u"AND SessionEnd=0",
                                 s1, int(OPER_LOGIN))),
              0);
}

// A merge closes the frame and opens the remaining student afresh: what was typed and not
// saved is not dropped without a word. The frame asks to save it first, as before a print;
// saved, the merge goes on; refused, nothing is merged and the typing stays on the page.
TEST_F(StudentPage, AMergeFromAFrameWithTypedChangesAsksToSaveThemFirst)
{
    const int s1 = m_school.s1, s2 = m_school.s2;
    // IDCANCEL runs first, so the refused case leaves s1 and s2 intact for the IDOK pass in the
    // same fixture.
    for (const int answer : {int(IDCANCEL), int(IDOK)}) {
        SCOPED_TRACE(answer);
        auto frame = Open(s1);
        ASSERT_TRUE(frame);
        CDlgEditStudent& page = Page(*frame);
        Edit(page, IDC_EXACT_ADDR)->setText(QStringLiteral("typed, not yet saved"));
        QString shown;
        m_ui.Clear();
        m_main.ids.clear();
        m_ui.answers = {answer}; // the question before the merge; any other prompt OK
        // The merge chooser is modal: the hook records its title, saves a picture and accepts.
        // shown stays empty whenever the merge is never reached.
        m_ui.onModal = [&](QDialog* d) {
            shown = d->windowTitle();
            d->resize(d->size().expandedTo(QSize(640, 520)));
            EXPECT_TRUE(d->grab().save(QStringLiteral("/tmp/people-merge-dialog.png")));
            return IDOK;
        };
        // Posted, not sent, so the command waits in the event queue until the processEvents calls
        // below run it.
        XPostCommand(&page, ID_EDIT_MERGE); // what the button on the name edit does
        QApplication::processEvents();
        QApplication::processEvents();
        const auto boxes = m_ui.Calls(QStringLiteral("MessageBox"));
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.front().text, QStringLiteral("合并重复项前将保存当前学员！"));
        if (answer == IDCANCEL) {
            EXPECT_EQ(boxes.size(), 1u);
            EXPECT_TRUE(shown.isEmpty()); // never asked to merge
            EXPECT_EQ(Count(FormatString(u"SELECT COUNT(*) FROM TB_STUDENT WHERE ID=%d", s2)), 1);
            EXPECT_TRUE(frame->isVisible());
            EXPECT_EQ(Edit(page, IDC_EXACT_ADDR)->text(), QStringLiteral("typed, not yet saved"));
            EXPECT_EQ(QueryText(FormatString(u"SELECT ExactAddr FROM TB_STUDENT WHERE ID=%d", s1)), QString());
            EXPECT_TRUE(m_main.ids.empty());
            continue;
        }
        // Accepted: the chooser appears, s2 is gone, the frame closes with IDCANCEL, and the typed
        // address was saved on s1. The main window gets refresh, then modify.
        EXPECT_EQ(shown, QStringLiteral("合并重名学员"));
        EXPECT_EQ(boxes.back().text, QStringLiteral("已合并两个重名学员 “张三” ！"));
        EXPECT_EQ(Count(FormatString(u"SELECT COUNT(*) FROM TB_STUDENT WHERE ID=%d", s2)), 0);
        EXPECT_FALSE(frame->isVisible());
        EXPECT_EQ(frame->result(), IDCANCEL);
        EXPECT_EQ(QueryText(FormatString(u"SELECT ExactAddr FROM TB_STUDENT WHERE ID=%d", s1)),
                  QStringLiteral("typed, not yet saved"));
        EXPECT_EQ(m_main.ids, (std::vector<int>{ID_EDIT_REFRESH, ID_EDIT_MODIFY}));
    }
}

TEST_F(StudentPage, ANewStudentFromAnotherGetsLinesOfItsOwn)
{
    // With bNew, the page copies s1 but has ID 0, and its account has sub ID 0. Saving therefore
    // inserts fresh rows instead of moving s1's.
    auto frame = Open(m_school.s1, true);
    ASSERT_TRUE(frame);
    CDlgEditStudent& page = Page(*frame);
    EXPECT_EQ(page.m_student.m_nID, 0);
    ASSERT_EQ(page.m_student.m_accounts.GetSize(), 1);
    EXPECT_EQ(page.m_student.m_accounts.GetAt(0)->m_nSubID, 0);
    Edit(page, IDC_PETNAME)->setText(QStringLiteral("小红"));
    // OK confirms the repeated-name prompt the save raises.
    m_ui.answer = IDOK; // the name repeats: confirmed
    qobject_cast<QPushButton*>(frame->GetDlgItem(IDOK))->click();
    // A MAX(ID) above s6 shows a row was inserted after the fixture's students.
    const int added = Count(QStringLiteral("SELECT MAX(ID) FROM TB_STUDENT"));
    ASSERT_GT(added, m_school.s6);
    // the source keeps its phone, the copy has one of its own
    for (int id : {m_school.s1, added})
        EXPECT_EQ(Count(FormatString(u"SELECT COUNT(*) FROM TB_ACCOUNT WHERE MduID=321 AND PersonID=%d AND "
                                     u"Content='13800138000'",
                                     id)),
                  1)
            << id;
    // s1 keeps its single resume line after the copy is saved.
    EXPECT_EQ(Count(FormatString(u"SELECT COUNT(*) FROM TB_STUDENT_RESUME WHERE StudentID=%d", m_school.s1)), 1);
}

// A student not yet saved has no password to reset and no logins to end: both buttons stay
// off, and their commands do nothing, until the save stores the student.
TEST_F(StudentPage, PasswordButtonsWaitForTheStudentToBeStored)
{
    // A null item with bNew true builds a blank student whose ID is 0 until saved.
    std::unique_ptr<CDlgEdit> frame(CreateEditDialog(*FindModule(MDU_STUDENT), true, nullptr));
    ASSERT_TRUE(frame);
    frame->Create();
    frame->show();
    CDlgEditStudent& page = Page(*frame);
    Edit(page, IDC_REAL_NAME)->setText(QStringLiteral("张小雨"));
    if (!Button(page, IDC_LOGIN)->isChecked())
        Button(page, IDC_LOGIN)->click();
    // UpdateControls refreshes the enabled states after the login box changes.
    page.UpdateControls();
    // (the frame's re-reading query is logged for no record of its own)
    const QString nobodysRows =
        FormatString(u"SELECT COUNT(*) FROM TB_OPERLOG WHERE MduID=321 AND ItemID=0 AND TypeID<>%d", int(OPER_QUERY));
    m_ui.answer = IDOK;
    for (int id : {IDC_RESET_PASSWORD, IDC_LOGOUT_ALL}) {
        EXPECT_FALSE(page.GetDlgItem(id)->isEnabled()) << id;
        // Sending the commands directly bypasses the disabled buttons. No box and no log row show
        // that the handlers refuse on their own.
        page.OnCmdMsg(id, XCN_COMMAND, nullptr);
    }
    EXPECT_TRUE(m_ui.Calls(QStringLiteral("MessageBox")).empty());
    EXPECT_EQ(Count(nobodysRows), 0);

    // SaveAndRefresh stores the student and rereads the page. After it the ID is positive, both
    // buttons turn on, and still no row for ID 0 appears.
    ASSERT_TRUE(frame->SaveAndRefresh());
    ASSERT_GT(page.m_student.m_nID, 0);
    for (int id : {IDC_RESET_PASSWORD, IDC_LOGOUT_ALL})
        EXPECT_TRUE(page.GetDlgItem(id)->isEnabled()) << id;
    EXPECT_EQ(Count(nobodysRows), 0);
}

// A student with course lines gets them as a read-only page after its own; one without, not.
TEST_F(StudentPage, CourseLinesFollowAsAReadOnlyPage)
{
    // A class record for the art course, with s4 in it, gives s4 one course line; s5 has none.
    ASSERT_TRUE(Exec(FormatString(u"INSERT INTO TB_EDURCD (CourseID, ClassDate) VALUES (%d,%d)", m_school.art,
                                  int(XDateTime(2026, 3, 14).Day()))));
    ASSERT_TRUE(Exec(FormatString(u"INSERT INTO TB_EDURCD_STUDENT (EduRcdID, StudentID, LessonType, Attence) VALUES "
                                  u"((SELECT MAX(ID) FROM TB_EDURCD),%d,1,2)",
                                  m_school.s4)));
    for (const auto& [id, lines] : {std::pair{m_school.s4, 1}, std::pair{m_school.s5, 0}}) {
        auto frame = Open(id);
        ASSERT_TRUE(frame);
        ASSERT_GE(frame->m_pages.size(), 1u);
        // The second page, if any, must be a CDlgEditViewItems with this caption, and its XML must
        // name the course.
        const auto* view = frame->m_pages.size() > 1 ? dynamic_cast<CDlgEditViewItems*>(frame->m_pages[1]) : nullptr;
        const bool shown = view && view->m_strCaption == QStringLiteral("课程");
        EXPECT_EQ(shown, lines > 0) << id;
        if (shown) {
            EXPECT_EQ(view->m_items.GetSize(), lines);
            EXPECT_TRUE(view->m_strXml.contains(QStringLiteral("美术"))) << view->m_strXml.left(300).toStdString();
        }
    }
}

TEST_F(StudentPage, StudentsAreFoundByTheirPinyinInitials)
{
    CXArray items(nullptr, true);
    // Loads every student and matches each title text the way the list search does. zs matches
    // both students named 张三, zsxm narrows to the one called 小明, and qq matches nobody.
    ASSERT_TRUE(FindModule(MDU_STUDENT)->QueryItems(items, CXMap(), true, false));
    const auto found = [&](const char* search) {
        QList<int> ids;
        for (const CXItem* item : items)
            if (MatchListText(item->GetTitleText(), QString::fromUtf8(search), false, false))
                ids << item->m_nID;
        // Sorted so the comparison does not depend on query order.
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_EQ(found("zs"), (QList<int>{m_school.s1, m_school.s2}));
    EXPECT_EQ(found("zsxm"), QList<int>{m_school.s1});
    EXPECT_EQ(found("ls"), QList<int>{m_school.s3});
    EXPECT_EQ(found("qq"), QList<int>{});
}

} // namespace
