// The class-record page and its line dialogs, headless on the fixture school: attendance
// taken with "全部正常", the reset to the plan, the receipt choice in the student dialog.
#include "CDBEduRcd.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "DialogIds_Teaching.h"
#include "QueryKeys.h"
#include "TestModules.h"
#include "CDlgEdit.h"
#include "CDlgEditEduRcd.h"
#include "CDlgEditEduRcdStudent.h"
#include "CFakeAppServices.h"
#include "CHtmlCtrl.h"
#include "CModuleEduRcd.h"
#include "CModuleEduSch.h"
#include "CXListCtrl.h"
#include "EditFrame.h"
#include "FixtureSchool.h"
#include "FormatString.h"
#include "RecordWriter.h"
#include "TransformXsl.h"
#include "TypedLines.h"
#include "XUi.h"
#include "CXXmlDoc.h"

#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextLayout>
#include <QtGui/QTextTable>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <memory>

namespace {

int Day(int y, int m, int d) { return static_cast<int>(XDateTime(y, m, d).Day()); }

class ClassRecordDialogs : public SchoolTest
{
protected:
    void SetUp() override
    {
        // the class records are generated from what the timetable module reads
        m_modules.Register({MDU_EDURCD, MDU_EDUSCH});
        SchoolTest::SetUp();
        SetEditPageMaker(MDU_EDURCD, [](bool bNew, const CXItem* item) -> std::unique_ptr<CXDialogEx> {
            return std::make_unique<CDlgEditEduRcd>(bNew, item);
        });
        CFakeAppServices::Installed().user = &FixtureUser();
        // a Wednesday piano class from 2026-03-04, 18:00~19:30, T1 with S1 (two piano
        // receipts) and S3 (none for piano)
        ASSERT_TRUE(Exec(FormatString(u"INSERT INTO TB_EDUSCH (CourseID, ClassForm, DateBgn, TimeSpan, EduLocation) "
                                      u"VALUES (%d, 0, %d, 18001930, '一号琴房')",
                                      m_school.piano, Day(2026, 3, 4))));
        m_sch = static_cast<int>(QueryNumber(QStringLiteral("SELECT MAX(ID) FROM TB_EDUSCH")));
        ASSERT_TRUE(Exec(FormatString(u"INSERT INTO TB_EDUSCH_TEACHER (EduSchID, TeacherID) VALUES (%d, %d);"
                                      u"INSERT INTO TB_EDUSCH_STUDENT (EduSchID, StudentID) VALUES (%d, %d);"
                                      u"INSERT INTO TB_EDUSCH_STUDENT (EduSchID, StudentID) VALUES (%d, %d);",
                                      m_sch, m_school.t1, m_sch, m_school.s1, m_sch, m_school.s3)));
    }
    void TearDown() override
    {
        SetEditPageMaker(MDU_EDURCD, {});
        CFakeAppServices::Installed().user = nullptr;
        SchoolTest::TearDown();
        m_modules.Unregister();
    }

    // The class of 2026-03-11 as the module reads it.
    std::unique_ptr<CDBEduRcd> ReadClass()
    {
        CXArrayT<CDBEduRcd, false> records;
        CXMap query;
        query.SetText(MDU_EDUSCH, QString::number(m_sch));
        query.SetDate(QKEY_DATE_FROM, XDateTime(2026, 3, 11));
        query.SetDate(QKEY_DATE_TO, XDateTime(2026, 3, 11));
        EXPECT_TRUE(FindModule(MDU_EDURCD)->QueryItems(records, query, false, true));
        return std::unique_ptr<CDBEduRcd>(records.IsEmpty() ? nullptr : records[0]);
    }
    // A phone's save of the stored class, read before it and with the student on leave.
    void PhoneMarksOnLeave(int student)
    {
        auto phone = ReadClass();
        ASSERT_TRUE(phone);
        std::unique_ptr<CXItem> earlier(phone->CopyTo(nullptr));
        for (auto* s : Typed(phone->m_students))
            if (s->m_nID == student)
                s->m_nAttence = ATTENCE_LEAVE;
        phone->Validate(&FixtureUser(), true);
        ASSERT_TRUE(SaveItem(nullptr, phone.get(), earlier.get(), FixtureUser()));
    }
    std::unique_ptr<CDlgEdit> Open(const CXItem* item, bool bNew = false)
    {
        std::unique_ptr<CDlgEdit> frame(CreateEditDialog(*FindModule(MDU_EDURCD), bNew, item));
        if (frame) {
            frame->Create();
            frame->show();
        }
        return frame;
    }
    static CDlgEditEduRcd* Page(CDlgEdit& frame) { return static_cast<CDlgEditEduRcd*>(frame.m_pages[0]); }
    static bool Enabled(CXDialogEx& dlg, int id) { return dlg.GetDlgItem(id) && dlg.GetDlgItem(id)->isEnabled(); }
    int StoredRecords() const
    {
        return static_cast<int>(QueryNumber(FormatString(u"SELECT COUNT(*) FROM TB_EDURCD WHERE EduSchID=%d", m_sch)));
    }

    XTestModules m_modules;
    XUiTestHooks m_ui;
    int m_sch = 0;
};

} // namespace

TEST_F(ClassRecordDialogs, AllNormalTakesAttendanceAndResetUndoesIt)
{
    auto rcd = ReadClass();
    ASSERT_TRUE(rcd);
    {
        auto frame = Open(rcd.get());
        ASSERT_TRUE(frame);
        CDlgEditEduRcd* page = Page(*frame);
        // an untouched plan has nothing to reset
        EXPECT_FALSE(Enabled(*page, IDC_RESET));
        m_ui.answer = IDOK;
        page->OnAllNormal();
        ASSERT_EQ(m_ui.Calls(QStringLiteral("MessageBox")).size(), 1u);
        EXPECT_EQ(m_ui.Calls(QStringLiteral("MessageBox"))[0].caption, QStringLiteral("全部正常"));
        EXPECT_EQ(page->m_rcd.m_nClassStatus, CLASS_HELD);
        EXPECT_TRUE(static_cast<QAbstractButton*>(page->GetDlgItem(IDC_CHOICE_2))->isChecked());
        EXPECT_TRUE(Enabled(*page, IDC_RESET));
        const CDBEduRcdStudent* s1 = nullptr;
        const CDBEduRcdStudent* s3 = nullptr;
        for (auto* s : Typed(page->m_rcd.m_students))
            (s->m_nID == m_school.s1 ? s1 : s3) = s;
        ASSERT_TRUE(s1 && s3);
        EXPECT_EQ(s1->m_receipt.m_nID, m_school.r6);
        // S3 has no piano receipt: on time, consuming nothing, shown as an error
        EXPECT_EQ(s3->m_nAttence, ATTENCE_ONTIME);
        EXPECT_EQ(s3->m_receipt.m_nID, 0);
        EXPECT_EQ(s3->GetStatusLevel(), ST_STOP);
        frame->resize(frame->size().expandedTo(QSize(720, 560)));
        QApplication::processEvents();
        EXPECT_TRUE(frame->grab().save(QStringLiteral("/tmp/classrecord-page.png")));
        // the class page still saves
        static_cast<QPushButton*>(frame->GetDlgItem(IDOK))->click();
    }
    EXPECT_EQ(StoredRecords(), 1);
    EXPECT_EQ(QueryNumber(FormatString(u"SELECT COUNT(*) FROM TB_EDURCD_STUDENT WHERE ReceiptID=%d AND EduRcdID IN "
                                       u"(SELECT ID FROM TB_EDURCD WHERE EduSchID=%d)",
                                       m_school.r6, m_sch)),
              1);

    auto stored = ReadClass();
    ASSERT_TRUE(stored);
    ASSERT_GT(stored->m_nID, 0);
    {
        auto frame = Open(stored.get());
        ASSERT_TRUE(frame);
        frame->OnUnlock();
        CDlgEditEduRcd* page = Page(*frame);
        page->UpdateControls();
        ASSERT_TRUE(Enabled(*page, IDC_RESET));
        m_ui.Clear();
        page->OnReset();
        ASSERT_EQ(m_ui.Calls(QStringLiteral("MessageBox")).size(), 1u);
        EXPECT_EQ(m_ui.Calls(QStringLiteral("MessageBox"))[0].caption, QStringLiteral("重置课堂记录"));
        EXPECT_TRUE(page->m_rcd.IsAutoEmpty());
        EXPECT_FALSE(Enabled(*page, IDC_RESET));
        static_cast<QPushButton*>(frame->GetDlgItem(IDOK))->click();
    }
    // saving the reset class deletes it with its lines: the lesson is given back
    EXPECT_EQ(StoredRecords(), 0);
    EXPECT_EQ(QueryNumber(FormatString(u"SELECT COUNT(*) FROM TB_EDURCD_STUDENT WHERE EduRcdID=%d", stored->m_nID)), 0);
}

TEST_F(ClassRecordDialogs, OnlyACheckedReceiptReplacesTheConsumedOne)
{
    auto rcd = ReadClass();
    ASSERT_TRUE(rcd);
    CDBEduRcdStudent* s1 = nullptr;
    for (auto* s : Typed(rcd->m_students))
        if (s->m_nID == m_school.s1)
            s1 = s;
    ASSERT_TRUE(s1);
    s1->m_nAttence = ATTENCE_ONTIME;
    rcd->Validate(&FixtureUser(), false);
    ASSERT_EQ(s1->m_receipt.m_nID, m_school.r6);

    struct Case
    {
        const char* what;
        int check; // receipt to check, 0: uncheck all
        int consumed;
    } const cases[] = {{"unchecking all keeps it", 0, m_school.r6},
                       {"checking another takes it", m_school.r1, m_school.r1}};
    for (const Case& c : cases) {
        CDlgEditEduRcdStudent dlg(s1, &rcd->m_students, false);
        ASSERT_EQ(dlg.m_line.m_receipts.GetSize(), 2); // R6 and R1, newest first
        for (auto* r : Typed(dlg.m_line.m_receipts))
            r->m_bSelected = r->m_nID == c.check ? 1 : 0;
        dlg.m_line.Validate(&FixtureUser(), true);
        EXPECT_EQ(dlg.m_line.m_receipt.m_nID, c.consumed) << c.what;
    }
}

// The student dialog's receipt list shows the student's receipts for the course in the
// receipt's own columns, the one the attendance consumes checked: while the attendance is
// still pending, the one it will take when the student is marked.
TEST_F(ClassRecordDialogs, TheStudentDialogShowsTheReceiptItWillUse)
{
    auto rcd = ReadClass();
    ASSERT_TRUE(rcd);
    CDBEduRcdStudent* s1 = nullptr;
    for (auto* s : Typed(rcd->m_students))
        if (s->m_nID == m_school.s1)
            s1 = s;
    ASSERT_TRUE(s1);
    ASSERT_EQ(s1->m_nAttence, 0);
    CDlgEditEduRcdStudent dlg(s1, &rcd->m_students, false);
    ASSERT_TRUE(dlg.Create());
    dlg.resize(700, 420);
    dlg.show();
    QApplication::processEvents();
    auto* list = dynamic_cast<CXListCtrl*>(dlg.GetDlgItem(IDC_RECORD_LIST));
    ASSERT_TRUE(list);
    QStringList heads;
    for (int c = 0; c < list->GetColumnCount(); ++c)
        heads << list->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_TRUE(heads.contains(QStringLiteral("编号"))) << heads.join(u' ').toStdString();
    ASSERT_EQ(list->GetItemCount(), 2) << heads.join(u' ').toStdString();
    const auto checked = [&list] {
        QStringList names;
        for (int i = 0; i < list->GetItemCount(); ++i)
            if (list->IsItemChecked(i))
                names << static_cast<const CXItem*>(list->GetItemData(i))->m_strName;
        return names;
    };
    // R6 is the one the class date takes, as the record's own choice shows
    const QString r6 = QueryText(FormatString(u"SELECT KeyName FROM TB_RECEIPT WHERE ID=%d", m_school.r6));
    EXPECT_EQ(checked(), QStringList{r6});
    EXPECT_FALSE(list->isEnabled()); // pending: nothing is consumed yet
    if (const QByteArray shots = qgetenv("LORVAN_SHOTS"); !shots.isEmpty())
        dlg.grab().save(QString::fromUtf8(shots) + QStringLiteral("/class-student-receipts.png"));

    // marked on time: the list becomes a choice; a receipt checked there is the one taken
    for (QAbstractButton* radio : dlg.findChildren<QAbstractButton*>())
        if (radio->text() == QStringLiteral("准时"))
            radio->click();
    dlg.UpdateControls();
    EXPECT_TRUE(list->isEnabled());
    for (int i = 0; i < list->GetItemCount(); ++i)
        list->SetItemChecked(i, list->GetItemData(i)->m_nID == m_school.r1);
    ASSERT_TRUE(dlg.UpdateData(true));
    dlg.m_line.Validate(&FixtureUser(), true);
    EXPECT_EQ(dlg.m_line.m_receipt.m_nID, m_school.r1);
}

// A line list's own menu edits the line it was opened on, whichever list has the focus: the
// teacher's line from the teachers' menu while the students' list has the focus.
TEST_F(ClassRecordDialogs, ALineListsMenuActsOnThatList)
{
    auto rcd = ReadClass();
    ASSERT_TRUE(rcd);
    auto frame = Open(rcd.get());
    ASSERT_TRUE(frame);
    CDlgEditEduRcd* page = Page(*frame);
    ASSERT_TRUE(page->m_teachers && page->m_students);
    ASSERT_GT(page->m_teachers->GetItemCount(), 0);
    const int row = 0;
    page->m_teachers->SelectOnly(row);
    page->m_students->clearSelection();
    frame->activateWindow();
    page->m_students->setFocus();
    QApplication::processEvents();
    QStringList opened;
    m_ui.onModal = [&opened](QDialog* d) {
        opened << (dynamic_cast<CDlgEditEduRcdTeacher*>(d)   ? QStringLiteral("teacher")
                   : dynamic_cast<CDlgEditEduRcdStudent*>(d) ? QStringLiteral("student")
                                                             : QStringLiteral("other"));
        return int(IDCANCEL);
    };
    m_ui.menuChoice = ID_EDIT_MODIFY;
    const QRect at = page->m_teachers->visualRect(page->m_teachers->model()->index(row, 0));
    page->m_teachers->ShowContextMenu(page->m_teachers->viewport()->mapToGlobal(at.center()));
    QApplication::processEvents();
    EXPECT_EQ(opened, QStringList{QStringLiteral("teacher")});
}

TEST_F(ClassRecordDialogs, NewClassIsTemporary)
{
    auto rcd = ReadClass();
    ASSERT_TRUE(rcd);
    CDlgEditEduRcd page(true, rcd.get());
    EXPECT_FALSE(page.m_rcd.IsAuto());
    EXPECT_EQ(page.m_rcd.m_nID, 0);
    ASSERT_TRUE(page.Create());
    page.UpdateControls();
    EXPECT_FALSE(Enabled(page, IDC_RESET));
}

// A planned class saved from its frame, then saved there again: the second save is checked
// against the class as the first one stored it, so a phone's attendance taken in between is
// refused to be overwritten, with the message and the offer to reload.
TEST_F(ClassRecordDialogs, AFramesSecondSaveOfAPlannedClassIsCheckedAgainstItsFirst)
{
    const auto memoEdit = [](CDlgEdit& frame) { return qobject_cast<QLineEdit*>(Page(frame)->GetDlgItem(IDC_MEMO)); };
    auto opened = ReadClass();
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->m_nID, 0);
    auto frame = Open(opened.get());
    ASSERT_TRUE(frame);
    ASSERT_TRUE(memoEdit(*frame));
    memoEdit(*frame)->setText(QStringLiteral("首次备注")); // an untouched plan is not stored
    m_ui.answer = IDOK;                                    // the class waits for its attendance: go on
    ASSERT_TRUE(frame->SaveAndRefresh());
    ASSERT_EQ(StoredRecords(), 1);

    // a phone marks S1 on leave
    ASSERT_NO_FATAL_FAILURE(PhoneMarksOnLeave(m_school.s1));

    memoEdit(*frame)->setText(QStringLiteral("办公室备注"));
    m_ui.Clear();
    m_ui.answers = {IDOK, IDNO};
    EXPECT_FALSE(frame->SaveAndRefresh());
    const auto asked = m_ui.Calls(QStringLiteral("MessageBox"));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[1].text.startsWith(ChangedMeanwhileText())) << asked[1].text.toStdString();
    EXPECT_EQ(asked[1].type & MB_YESNO, MB_YESNO);
    auto stored = ReadClass();
    ASSERT_TRUE(stored);
    for (auto* s : Typed(stored->m_students))
        if (s->m_nID == m_school.s1)
            EXPECT_EQ(s->m_nAttence, ATTENCE_LEAVE);
    EXPECT_NE(stored->m_strMemo, QStringLiteral("办公室备注"));
    EXPECT_EQ(StoredRecords(), 1);
}

// The office saves a class a phone changed while the frame was open, for a class still
// planned (the phone stored it) and for one stored before: the save is refused with the
// message, the frame keeps the office's typing, and reloading shows the phone's change.
TEST_F(ClassRecordDialogs, SavingOverAPhonesChangeTellsTheUserAndKeepsTheirValues)
{
    const QString office = QStringLiteral("办公室备注");
    const auto memoEdit = [](CDlgEdit& frame) { return qobject_cast<QLineEdit*>(Page(frame)->GetDlgItem(IDC_MEMO)); };
    const auto s1Attendance = [this](const CDBEduRcd& r) {
        for (auto* s : Typed(r.m_students))
            if (s->m_nID == m_school.s1)
                return s->m_nAttence;
        return -1;
    };
    // the record's own log rows: its changes (the frame logs its re-reading query besides)
    const auto logRows = [] {
        return QueryNumber(FormatString(u"SELECT COUNT(*) FROM TB_OPERLOG WHERE MduID=%d AND TypeID IN (%d,%d,%d)",
                                        MDU_EDURCD, OPER_ADD, OPER_MDF, OPER_DEL));
    };
    for (const bool storedBefore : {false, true}) {
        SCOPED_TRACE(storedBefore ? "stored class" : "planned class");
        ASSERT_TRUE(Exec(FormatString(u"DELETE FROM TB_EDURCD_STUDENT WHERE EduRcdID IN (SELECT ID FROM TB_EDURCD "
                                      u"WHERE EduSchID=%d); DELETE FROM TB_EDURCD WHERE EduSchID=%d",
                                      m_sch, m_sch)));
        if (storedBefore) {
            auto r = ReadClass();
            ASSERT_TRUE(r);
            r->m_strLocation = QStringLiteral("二号琴房");
            ASSERT_TRUE(SaveItem(nullptr, r.get(), nullptr, FixtureUser()));
        }
        auto opened = ReadClass();
        ASSERT_TRUE(opened);
        auto frame = Open(opened.get());
        ASSERT_TRUE(frame);
        ASSERT_TRUE(memoEdit(*frame));

        // meanwhile a phone marks S1 on leave
        ASSERT_NO_FATAL_FAILURE(PhoneMarksOnLeave(m_school.s1));
        const double logs = logRows();

        // the office types a memo and saves, and keeps its typing when asked
        // (the class waits for its attendance: the save asks to go on first)
        memoEdit(*frame)->setText(office);
        m_ui.Clear();
        m_ui.answers = {IDOK, IDNO};
        static_cast<QPushButton*>(frame->GetDlgItem(IDOK))->click();
        const auto asked = m_ui.Calls(QStringLiteral("MessageBox"));
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_TRUE(asked[1].text.startsWith(ChangedMeanwhileText())) << asked[1].text.toStdString();
        EXPECT_EQ(asked[1].type & MB_YESNO, MB_YESNO);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(memoEdit(*frame)->text(), office);
        auto stored = ReadClass();
        ASSERT_TRUE(stored);
        EXPECT_EQ(s1Attendance(*stored), ATTENCE_LEAVE);
        EXPECT_NE(stored->m_strMemo, office);
        EXPECT_EQ(StoredRecords(), 1);
        EXPECT_EQ(logRows(), logs); // a refused save logs nothing

        // asked again, the office reloads: the phone's change shows, and a save now stores
        m_ui.Clear();
        m_ui.answers = {IDOK, IDYES};
        static_cast<QPushButton*>(frame->GetDlgItem(IDOK))->click();
        EXPECT_EQ(m_ui.Calls(QStringLiteral("MessageBox")).size(), 2u);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(s1Attendance(Page(*frame)->m_rcd), ATTENCE_LEAVE);
        EXPECT_NE(memoEdit(*frame)->text(), office);
        memoEdit(*frame)->setText(office);
        m_ui.Clear();
        m_ui.answer = IDOK;
        static_cast<QPushButton*>(frame->GetDlgItem(IDOK))->click();
        EXPECT_EQ(m_ui.Calls(QStringLiteral("MessageBox")).size(), 1u);
        stored = ReadClass();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->m_strMemo, office);
        EXPECT_EQ(s1Attendance(*stored), ATTENCE_LEAVE);
        EXPECT_EQ(StoredRecords(), 1);
        EXPECT_EQ(logRows(), logs + 1);
    }
}

namespace {

// The class's students in the list's detail pane, at the pane's default width: a time or a
// date stays on one line, however the other columns squeeze.
TEST_F(ClassRecordDialogs, TheDetailPaneKeepsTimesAndDatesOnOneLine)
{
    const std::unique_ptr<CDBEduRcd> rec = ReadClass();
    ASSERT_TRUE(rec);
    CXXmlDoc doc;
    doc.SetDocText(QStringLiteral("<r/>"));
    doc.FindElement();
    doc.IntoElement();
    rec->WriteXml(doc, 1, 0, &FixtureUser());
    CHtmlCtrl pane;
    pane.resize(350, 700);
    pane.SetHTML(TransformXsl(doc.GetDocText()));
    pane.show();
    QApplication::processEvents();
    pane.document()->setTextWidth(pane.viewport()->width());
    pane.document()->documentLayout()->documentSize(); // laid out at that width
    // a cell that holds a time span or a date, and nothing else
    const QRegularExpression timeOrDate(
        QStringLiteral("^(\\d{1,2}:\\d{2}~\\d{1,2}:\\d{2}|\\d{4}年\\d{1,2}月\\d{1,2}日)$"));
    int checked = 0;
    for (QTextBlock block = pane.document()->begin(); block.isValid(); block = block.next()) {
        if (!timeOrDate.match(block.text()).hasMatch() || !QTextCursor(block).currentTable())
            continue;
        ++checked;
        EXPECT_EQ(block.layout()->lineCount(), 1) << block.text().toStdString();
    }
    EXPECT_GE(checked, 2) << pane.toPlainText().toStdString();
}

} // namespace
