/*
 * Drives the course and charge-package edit frames against the school fixture database. Each test
 * opens a frame through Open, works its widgets or page methods, clicks OK and reads the stored
 * rows back with SQL. SetUp registers the people edit pages, installs the fixture user and swaps
 * in the course picker. TearDown puts the previous picker back and clears the page makers the
 * tests used. Message boxes and balloons go to XUiTestHooks, whose answer field decides what a
 * confirmation returns.
 */
#include "CDlgEdit.h"
#include "CDlgEditCharge.h"
#include "CXEditNumber.h"
#include "CDlgEditCourse.h"
#include "CFakeAppServices.h"
#include "CXCmd.h"
#include "CXListCtrl.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "DialogIds_People.h"
#include "EditFrame.h"
#include "QueryKeys.h"
#include "XRecordPickers.h"
#include "PeopleDialogs.h"
#include "XUi.h"
#include "FixtureSchool.h"

#include <gtest/gtest.h>

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <memory>

namespace {

// The course picker answers with the courses of its list, and remembers what it was asked.
class CCoursePickers : public XRecordPickers
{
public:
    bool IsAvailable() const override { return true; }
    // Ignores the excluded-id set and the incoming query's filter, returning only the records
    // listed in ids. It returns IDOK when the module query succeeds and IDCANCEL when it fails.
    int ChooseMany(CModule& module, const CXMap& query, const std::set<int>&, CXArray& chosen) override
    {
        // Kept so a test can check which filter the page built for the picker.
        asked = query;
        CXMap only;
        only.SetText(QKEY_IDS, ids);
        return module.QueryItems(chosen, only, true, false) ? IDOK : IDCANCEL;
    }
    QString ids;
    CXMap asked;
};

class PeopleDialogs : public SchoolTest
{
protected:
    void SetUp() override
    {
        SchoolTest::SetUp();
        RegisterPeopleEditPages();
        CFakeAppServices::Installed().user = &FixtureUser();
        // SetRecordPickers hands back the picker it replaces, which TearDown reinstalls.
        m_previousPickers = SetRecordPickers(&m_pickers);
    }
    void TearDown() override
    {
        SetRecordPickers(m_previousPickers);
        SetEditPageMaker(MDU_COURSE, {});
        SetEditPageMaker(MDU_CHARGE, {});
        SetEditPageMaker(MDU_STUDENT, {});
        CFakeAppServices::Installed().user = nullptr;
        SchoolTest::TearDown();
    }

    // An id of 0 opens a frame for a new record with no item; any other id loads exactly that
    // record and hands its first match to the frame.
    template <class Record> std::unique_ptr<CDlgEdit> Open(int id)
    {
        CXArray items(nullptr, true);
        CXMap query;
        if (id) {
            query.SetText(QKEY_IDS, QString::number(id));
            EXPECT_TRUE(FindModule(Record::MduID)->QueryItems(items, query, false, true));
        }
        std::unique_ptr<CDlgEdit> frame(
            CreateEditDialog(*FindModule(Record::MduID), id == 0, id ? items.GetAt(0) : nullptr));
        if (frame) {
            // Create builds the pages and controls, so it has to run before the frame is shown and
            // inspected.
            frame->Create();
            frame->show();
        }
        return frame;
    }
    // Searches only the first page, so controls on later pages are not found this way.
    static QWidget* Ctrl(CDlgEdit& frame, int id) { return frame.m_pages[0]->GetDlgItem(id); }
    static QLineEdit* Edit(CDlgEdit& frame, int id) { return qobject_cast<QLineEdit*>(Ctrl(frame, id)); }
    // The frame as the user sees it, for a look by eye.
    static void Snapshot(CDlgEdit& frame, const QString& path)
    {
        // expandedTo grows the frame to at least 560x440 but never shrinks it, and processEvents
        // lets the layout settle before the grab.
        frame.resize(frame.size().expandedTo(QSize(560, 440)));
        QApplication::processEvents();
        EXPECT_TRUE(frame.grab().save(path));
    }
    // Looks the id up on the frame itself, not a page, and assumes it names a push button.
    static void Click(CDlgEdit& frame, int id) { qobject_cast<QPushButton*>(frame.GetDlgItem(id))->click(); }

    XUiTestHooks m_ui;
    CCoursePickers m_pickers;
    XRecordPickers* m_previousPickers = nullptr;
};

TEST_F(PeopleDialogs, CoursePageEditsAndCreatesCourses)
{
    auto frame = Open<CDBCourse>(m_school.piano);
    ASSERT_TRUE(frame);
    ASSERT_FALSE(frame->m_pages.empty());
    EXPECT_EQ(frame->m_pages[0]->Template()->caption, QStringLiteral("基本信息"));
    ASSERT_TRUE(Edit(*frame, IDC_TITLE));
    EXPECT_EQ(Edit(*frame, IDC_TITLE)->text(), QStringLiteral("钢琴"));
    auto* group = qobject_cast<QComboBox*>(Ctrl(*frame, IDC_GROUP));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->currentText(), QStringLiteral("乐器"));
    auto* enabled = qobject_cast<QAbstractButton*>(Ctrl(*frame, IDC_ENABLED));
    ASSERT_TRUE(enabled);
    EXPECT_TRUE(enabled->isChecked());
    Edit(*frame, IDC_MEMO)->setText(QStringLiteral("一对一"));
    enabled->click();
    Snapshot(*frame, QStringLiteral("/tmp/people-course-page.png"));
    Click(*frame, IDOK);
    // The click on the checked box clears it, so the stored IsEnabled is 0 beside the new memo.
    EXPECT_EQ(
        QueryText(QStringLiteral("SELECT RecordMemo||'|'||IsEnabled FROM TB_COURSE WHERE ID=%1").arg(m_school.piano)),
        QStringLiteral("一对一|0"));

    auto added = Open<CDBCourse>(0);
    ASSERT_TRUE(added);
    Click(*added, IDOK);
    // The first OK with an empty title is refused with a balloon before anything is stored.
    ASSERT_FALSE(m_ui.Calls(QStringLiteral("Balloon")).empty());
    EXPECT_EQ(m_ui.Calls(QStringLiteral("Balloon"))[0].text, QStringLiteral("请输入名称！"));
    Edit(*added, IDC_TITLE)->setText(QStringLiteral("声乐"));
    m_ui.answer = IDOK; // the warning that nothing uses it yet is confirmed
    Click(*added, IDOK);
    EXPECT_EQ(QueryText(QStringLiteral("SELECT IsEnabled FROM TB_COURSE WHERE RecordName='声乐'")),
              QStringLiteral("1"));
}

TEST_F(PeopleDialogs, ChargePageBatchAddsCoursesAndSaves)
{
    auto frame = Open<CDBCharge>(m_school.p4);
    ASSERT_TRUE(frame);
    // The charge page is the first page of a charge frame, which is what makes the static_cast
    // hold.
    auto* page = static_cast<CDlgEditCharge*>(frame->m_pages[0]);
    ASSERT_TRUE(page->m_list);
    EXPECT_EQ(page->m_list->GetItemCount(), 2);
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(Ctrl(*frame, IDC_CLASS_COUNTED))->isChecked());
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(Ctrl(*frame, IDC_FIXED_LONG))->isChecked());

    // Makes the picker return English only.
    m_pickers.ids = QString::number(m_school.english);
    page->OnAddCourses();
    // the picker offered enabled courses that are not in the package yet
    EXPECT_EQ(m_pickers.asked.GetText(IDC_ENABLED), QStringLiteral("1"));
    // The exclusion list is the package's two existing courses, piano then art, in list order.
    EXPECT_EQ(m_pickers.asked.GetIdList(QKEY_NOT_IDS), QStringLiteral("%1,%2").arg(m_school.piano).arg(m_school.art));
    ASSERT_EQ(page->m_list->GetItemCount(), 3);
    // The newly added row is the one left selected.
    EXPECT_EQ(page->m_list->GetSelectedCount(), 1);
    EXPECT_EQ(page->m_charge.m_courses.GetAt(2)->m_strName, QStringLiteral("英语"));
    Snapshot(*frame, QStringLiteral("/tmp/people-charge-page.png"));

    Click(*frame, IDOK);
    // Ordering by row ID shows the new course is appended after the existing ones.
    EXPECT_EQ(QueryText(QStringLiteral("SELECT GROUP_CONCAT(CourseID) FROM (SELECT CourseID FROM TB_CHARGE_COURSE "
                                       "WHERE ChargeID=%1 ORDER BY ID)")
                            .arg(m_school.p4)),
              QStringLiteral("%1,%2,%3").arg(m_school.piano).arg(m_school.art).arg(m_school.english));
    EXPECT_EQ(QueryText(QStringLiteral("SELECT COUNT(*) FROM TB_CHARGE_COURSE")), QStringLiteral("7"));
}

// Switching the scheduling kind swaps the validity length for the course period at once.
TEST_F(PeopleDialogs, SchedulingKindSwapsTheFieldsItUses)
{
    auto frame = Open<CDBCharge>(m_school.p1);
    ASSERT_TRUE(frame);
    QWidget* days = Ctrl(*frame, IDC_VALID_DAYS);
    QWidget* from = Ctrl(*frame, IDC_USEFUL_BGN);
    const auto usable = [](QWidget* w) { return w->isEnabled() && !IsWndReadOnly(w); };
    EXPECT_TRUE(usable(days));
    EXPECT_FALSE(usable(from));
    qobject_cast<QAbstractButton*>(Ctrl(*frame, IDC_FIXED_SHORT))->click();
    // Run by hand so the check does not rest on when the click's own handler refreshes the page.
    frame->m_pages[0]->UpdateControls();
    EXPECT_FALSE(usable(days));
    EXPECT_TRUE(usable(from));
}

TEST_F(PeopleDialogs, SoldPackageKeepsItsTermsInThePage)
{
    // A receipt naming p1 makes the package count as sold.
    ASSERT_TRUE(Exec(
        QStringLiteral("INSERT INTO TB_RECEIPT (KeyName,StudentID,PayDate,PayNum,ChargeID) VALUES ('B1',1,%1,1,%2)")
            .arg(XDateTime(2026, 1, 5).Day())
            .arg(m_school.p1)));
    auto frame = Open<CDBCharge>(m_school.p1);
    ASSERT_TRUE(frame);
    QLineEdit* lessons = Edit(*frame, IDC_LESSONS);
    ASSERT_TRUE(lessons);
    // Either read-only or disabled is accepted as locked.
    EXPECT_TRUE(lessons->isReadOnly() || !lessons->isEnabled());
    QWidget* period = Ctrl(*frame, IDC_CLASS_COUNTED);
    EXPECT_TRUE(IsWndReadOnly(period) || !period->isEnabled());
    CXCmd add(ID_ADD_COURSES);
    // OnUpdateAddCourses only sets the command's m_bEnabled; it does not add anything.
    static_cast<CDlgEditCharge*>(frame->m_pages[0])->OnUpdateAddCourses(&add);
    EXPECT_FALSE(add.m_bEnabled);
    QLineEdit* name = Edit(*frame, IDC_TITLE);
    ASSERT_TRUE(name);
    // The name stays editable after a sale, unlike the terms.
    EXPECT_FALSE(name->isReadOnly());
}

} // namespace

// An open end ("未截止") survives the page: the package saved without touching its end date
// stays on sale, whatever day the picker would have shown.
TEST_F(PeopleDialogs, AnOpenSaleEndStaysOpenWhenThePackageIsSaved)
{
    auto frame = Open<CDBCharge>(m_school.p1);
    ASSERT_TRUE(frame);
    // Answers OK to any confirmation the save raises, so the save goes through.
    m_ui.answer = IDOK;
    Click(*frame, IDOK);
    // An open end is stored as zero, not as the date the picker shows.
    EXPECT_EQ(QueryText(QStringLiteral("SELECT CheckEnd FROM TB_CHARGE WHERE ID=%1").arg(m_school.p1)),
              QStringLiteral("0.0"));

    // a new package: its end is open until someone sets it
    auto added = Open<CDBCharge>(0);
    ASSERT_TRUE(added);
    // UpdateData(true) copies the controls into m_charge without saving, which is enough to read
    // m_dtCheckEnd.
    added->m_pages[0]->UpdateData(true);
    EXPECT_EQ(static_cast<CDlgEditCharge*>(added->m_pages[0])->m_charge.m_dtCheckEnd.Day(), 0);
}

// The price is lessons times unit price, and follows either as it is typed (20 x 150 shows
// 3000 before anything is saved).
TEST_F(PeopleDialogs, ThePackagePriceFollowsLessonsAndUnitPriceAsTyped)
{
    auto added = Open<CDBCharge>(0);
    ASSERT_TRUE(added);
    QLineEdit* lessons = Edit(*added, IDC_LESSONS);
    QLineEdit* unit = Edit(*added, IDC_UNIT_PRICE);
    auto* price = qobject_cast<CXEditNumber*>(Ctrl(*added, IDC_PRICE));
    ASSERT_TRUE(lessons && unit && price);
    // Traced in order: unit 0 then lessons 20 gives 0, unit 150 gives 20 x 150 = 3000, and lessons
    // 10 gives 10 x 150 = 1500.
    const struct
    {
        QLineEdit* edit;
        const char* text;
        double price;
    } steps[] = {{unit, "0", 0}, {lessons, "20", 0}, {unit, "150", 3000}, {lessons, "10", 1500}};
    for (const auto& step : steps) {
        // The price is read right after setText, so the recompute has to happen as the text
        // changes, with no event loop run between.
        step.edit->setText(QString::fromLatin1(step.text));
        // The typed text goes into the failure message, so a failing step can be told apart from
        // the others.
        EXPECT_DOUBLE_EQ(price->GetValue(), step.price) << step.text;
    }
}
