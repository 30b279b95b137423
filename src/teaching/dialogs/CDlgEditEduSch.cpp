/*
 * Edits one timetable (course, class form, dates, time, location, teachers, students and memo) as
 * a child page laid out in a grid of rows. The constructor copies the source record into m_sch,
 * and OnInitDialog builds the two line lists with their commands. Add, modify and batch-add act on
 * whichever list ActiveList picks: first the command's own source list, then the list holding the
 * focus, then the list that last took the focus, which eventFilter records. Each change first
 * pulls the controls into m_sch with UpdateData(true) and edits the teacher or student array.
 * RefreshLists then pushes m_sch back into the controls and reselects the changed lines.
 */
#include "CDlgEditEduSch.h"

#include "CDlgEditEduSchStudent.h"
#include "CDlgEditEduSchTeacher.h"
#include "CDlgSelMul.h"
#include "CDlgSelOne.h"
#include "CModuleEduSch.h"
#include "CXCmd.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "DialogIds_Teaching.h"
#include "QueryKeys.h"
#include "RecordCopy.h"
#include "XRecordPickers.h"
#include "XDrawing.h"
#include "XWinStyles.h"

#include <QtCore/QEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>

#include <algorithm>

namespace {

const XDlgTemplate& EduSchTemplate()
{
    using K = XCtrlKind;
    // After each entry's style come its grid row and column, which LayOutLists relies on: rows 4
    // and 5 hold the teacher and student lists, and columns 1 and 3 hold the inputs.
    static const XDlgTemplate t{IDD_EDIT_EDUSCH,
                                QStringLiteral("基本信息"),
                                WS_CHILD,
                                {{-1, K::Static, QStringLiteral("课程："), WS_GROUP, 0, 0},
                                 {MDU_COURSE, K::Link, QString(), WS_TABSTOP, 0, 1, 3, WS_EX_CLIENTEDGE},
                                 {-1, K::Static, QStringLiteral("编制："), WS_GROUP, 1, 0},
                                 {IDC_FORM_MANY, K::Radio, QStringLiteral("一对多"), WS_GROUP | WS_TABSTOP, 1, 1},
                                 {IDC_FORM_ONE, K::Radio, QStringLiteral("一对一"), 0, 1, 2},
                                 {-1, K::Static, QStringLiteral("开始日期："), WS_GROUP, 2, 0},
                                 {QKEY_DATE_FROM, K::Date, QString(), WS_TABSTOP, 2, 1},
                                 {-1, K::Static, QStringLiteral("结束日期："), WS_GROUP, 2, 2},
                                 {QKEY_DATE_TO, K::Date, QString(), WS_TABSTOP | DTS_SHOWNONE, 2, 3},
                                 {-1, K::Static, QStringLiteral("时间："), WS_GROUP, 3, 0},
                                 {IDC_TIMESPAN, K::Custom, QString(), WS_TABSTOP, 3, 1},
                                 {-1, K::Static, QStringLiteral("地点："), WS_GROUP, 3, 2},
                                 {IDC_LOCATION, K::Combo, QString(), WS_TABSTOP | unsigned(CBS_DROPDOWN), 3, 3},
                                 {-1, K::Static, QStringLiteral("教师："), WS_GROUP, 4, 0},
                                 {IDC_TEACHER_LIST, K::Custom, QString(), WS_TABSTOP, 4, 1, 3},
                                 {-1, K::Static, QStringLiteral("学员："), WS_GROUP, 5, 0},
                                 {IDC_STUDENT_LIST, K::Custom, QString(), WS_TABSTOP, 5, 1, 3},
                                 {-1, K::Static, QStringLiteral("备注："), WS_GROUP, 6, 0},
                                 {IDC_MEMO, K::Edit, QString(), WS_TABSTOP | WS_GROUP, 6, 1, 3}},
                                {}};
    return t;
}

} // namespace

// Add goes to OnAddLine for either list. Modify is enabled only while the active list has exactly
// one line selected, and batch add only while a course is set and the page is editable.
X_BEGIN_MESSAGE_MAP(CDlgEditEduSch, CXDialogEx)
    X_ON_COMMAND(ID_LIST_ADDITEM, OnAddLine)
    X_ON_COMMAND(ID_EDIT_MODIFY, OnModifyLine)
    X_ON_UPDATE_COMMAND_UI(ID_EDIT_MODIFY, OnUpdateModifyLine)
    X_ON_COMMAND(ID_ADD_COURSES, OnBatchAdd)
    X_ON_UPDATE_COMMAND_UI(ID_ADD_COURSES, OnUpdateBatchAdd)
X_END_MESSAGE_MAP()

CDlgEditEduSch::CDlgEditEduSch(bool bNew, const CXItem* from) : CXDialogEx(false, &EduSchTemplate())
{
    // With no source the timetable keeps its defaults; bNew without a source does no clearing.
    if (from)
        from->CopyTo(&m_sch);
    if (bNew && from) {
        PrepareNewCopy(m_sch);
        // the copy has no class records yet: nothing of the original's locks its dates
        m_sch.m_nRcdTimes = m_sch.m_nRcdCountIn = 0;
        m_sch.m_rcd = CXDateRange();
        // Every teacher line and every student line loses its counts and record range too, so no
        // line of the copy carries figures over from the original's classes.
        for (CDBEduSchTeacher* line : EduSch::Lines(m_sch.m_teachers)) {
            line->m_nRcdTimes = line->m_nRcdCountIn = 0;
            line->m_rcd = CXDateRange();
        }
        for (CDBEduSchStudent* line : EduSch::Lines(m_sch.m_students)) {
            line->m_nRcdTimes = line->m_nRcdCountIn = 0;
            line->m_rcd = CXDateRange();
        }
    }
    // The page edits m_sch on its own, outside any array the source belonged to.
    m_sch.m_pArray = nullptr;
}

// The lists show lines of m_sch, which goes before the dialog base hides (and so repaints)
// its children: they must let go of the lines first.
CDlgEditEduSch::~CDlgEditEduSch()
{
    for (CXListCtrl* list : {static_cast<CXListCtrl*>(m_teacherList), static_cast<CXListCtrl*>(m_studentList)})
        if (list)
            list->SetItems(nullptr, nullptr, 2, 0);
}

bool CDlgEditEduSch::OnInitDialog()
{
    // Each list is built in its template slot and may come back null, so every later use checks
    // for null.
    m_teacherList = EnsureControl<CEduSchLineList>(IDC_TEACHER_LIST);
    m_studentList = EnsureControl<CEduSchLineList>(IDC_STUDENT_LIST);
    if (m_teacherList) {
        // Both lists get add, delete and modify. Only the student list gets batch add, which needs
        // a course.
        m_teacherList->AddCmd(new CXCmd(ID_LIST_ADDITEM, true, true));
        m_teacherList->AddCmd(new CXCmd(ID_EDIT_DELETE, true, true));
        m_teacherList->AddCmd(new CXCmd(ID_EDIT_MODIFY, true, true, true));
    }
    if (m_studentList) {
        m_studentList->AddCmd(new CXCmd(ID_LIST_ADDITEM, true, true));
        m_studentList->AddCmd(new CXCmd(ID_ADD_COURSES, true, true));
        m_studentList->AddCmd(new CXCmd(ID_EDIT_DELETE, true, true));
        m_studentList->AddCmd(new CXCmd(ID_EDIT_MODIFY, true, true, true));
    }
    // The filter lets eventFilter note the list last focused, which ActiveList falls back on when
    // neither the command source nor the current focus names a list.
    for (CXListCtrl* list : {static_cast<CXListCtrl*>(m_teacherList), static_cast<CXListCtrl*>(m_studentList)})
        if (list)
            list->installEventFilter(this);
    LayOutLists();
    // students given to a new timetable (picked with it, or copied) have no figures read
    // from the database yet: their receipts for the course give the lessons left at once
    for (CXItem* line : m_sch.m_students)
        if (line->m_nSubID == 0)
            static_cast<CDBEduSchStudent*>(line)->LoadReceipts();
    const bool done = CXDialogEx::OnInitDialog();
    // the students' lessons left stand right of their dates: the page is as wide as the
    // list's columns, so that they show without scrolling sideways
    if (m_studentList)
        m_studentList->KeepRoomForColumns();
    return done;
}

// The line lists take the page's spare height, the students twice the teachers' share, and
// show a few lines each even at the page's smallest; the two input columns share the width.
void CDlgEditEduSch::LayOutLists()
{
    // Rows 4 and 5 (teachers, students) take the spare height in the weights 3 and 5.
    GiveSpareHeightToRows({{4, 3}, {5, 5}});
    // The count of lines each list must show; one more row is added for the header. With RowHeight
    // 20 and a frame of 1, the student list asks for at least 20 * 6 + 2 = 122 pixels, or its own
    // size hint if that is larger.
    const int lines[2] = {3, 5};
    CXListCtrl* lists[2] = {m_teacherList, m_studentList};
    for (int i = 0; i < 2; ++i)
        if (lists[i])
            lists[i]->setMinimumHeight(std::max(lists[i]->minimumSizeHint().height(),
                                                RowHeight() * (lines[i] + 1) + 2 * lists[i]->frameWidth()));
    // The template grid is taken to be the first item of the content's outer box layout; if that
    // shape is not found, the columns keep their stretch.
    auto* outer = qobject_cast<QBoxLayout*>(Content() ? Content()->layout() : nullptr);
    if (auto* grid = outer && outer->count() > 0 ? qobject_cast<QGridLayout*>(outer->itemAt(0)->layout()) : nullptr) {
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(3, 1);
    }
}

void CDlgEditEduSch::DoDataExchange(XDataExchange& dx)
{
    // UpdateData(true) copies every control into m_sch through these binds before a line edit, and
    // UpdateData(false) copies m_sch back in RefreshLists. The form radio pair binds from its
    // first button.
    CDBEduSch& e = m_sch;
    BindLink(dx, MDU_COURSE, &e, &e.m_course);
    BindChoice(dx, IDC_FORM_MANY, &e, &e.m_nClassForm);
    BindText(dx, IDC_LOCATION, &e, &e.m_strLocation);
    BindDate(dx, QKEY_DATE_FROM, &e, &e.m_date.m_begin, -1);
    BindDate(dx, QKEY_DATE_TO, &e, &e.m_date.m_end, 1);
    BindTimeSpan(dx, IDC_TIMESPAN, &e, &e.m_time);
    BindList(dx, IDC_TEACHER_LIST, &e, &e.m_teachers);
    BindList(dx, IDC_STUDENT_LIST, &e, &e.m_students);
    BindText(dx, IDC_MEMO, &e, &e.m_strMemo);
}

bool CDlgEditEduSch::eventFilter(QObject* watched, QEvent* event)
{
    // Only focus-in is looked at, and every event still goes to the base filter.
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_teacherList)
            m_lastList = m_teacherList;
        else if (watched == m_studentList)
            m_lastList = m_studentList;
    }
    return CXDialogEx::eventFilter(watched, event);
}

// May return null before either list has had the focus; every caller checks for null.
CXListCtrl* CDlgEditEduSch::ActiveList() const
{
    // the list whose own menu, button or key runs the command, whichever has the focus
    if (const CXListCtrl* source = CXListCtrl::CommandSource())
        for (CXListCtrl* list : {static_cast<CXListCtrl*>(m_teacherList), static_cast<CXListCtrl*>(m_studentList)})
            if (list && list == source)
                return list;
    const QWidget* focus = QApplication::focusWidget();
    for (CXListCtrl* list : {static_cast<CXListCtrl*>(m_teacherList), static_cast<CXListCtrl*>(m_studentList)})
        if (list && focus && (list == focus || list->isAncestorOf(focus)))
            return list;
    return m_lastList;
}

void CDlgEditEduSch::RefreshLists(const std::vector<const CXItem*>& select)
{
    // Pushes m_sch into the controls, then reloads each list from its array. Each line ends up
    // selected exactly when its pointer is in select, so any earlier selection is cleared: after
    // one teacher is added, only that line is selected, and nothing is selected among the
    // students.
    UpdateData(false);
    for (CXListCtrl* list : {static_cast<CXListCtrl*>(m_teacherList), static_cast<CXListCtrl*>(m_studentList)}) {
        if (!list)
            continue;
        CXArray* array = list == m_teacherList ? static_cast<CXArray*>(&m_sch.m_teachers) : &m_sch.m_students;
        list->SetItems(array, array->GetHeads(), 2, 0);
        for (int i = 0; i < list->GetItemCount(); ++i) {
            const CXItem* line = list->GetItemData(i);
            list->SetItemSelected(i, std::find(select.begin(), select.end(), line) != select.end());
        }
    }
    UpdateControls();
}

void CDlgEditEduSch::OnAddLine()
{
    // A read-only page or an unknown list returns before anything is read or changed.
    CXListCtrl* list = ActiveList();
    if (!list || IsWndReadOnly(this))
        return;
    // Pulls the inputs first, so the picker's relate query and the line dialog's defaults see the
    // course and dates as they stand now, not as last saved.
    UpdateData(true);
    const bool teachers = list == m_teacherList;
    // The head of the teachers or students array member, found by its offset, builds the picker's
    // relate query.
    const CHead* head = CDBEduSch::StaticHeads()->FindByOffset(teachers ? XOFFSET(CDBEduSch, m_teachers)
                                                                        : XOFFSET(CDBEduSch, m_students));
    CModule* module = FindModule(teachers ? MDU_TEACHER : MDU_STUDENT);
    if (!module || !head)
        return;
    CXBase picked;
    // Cancelling, or a pick without an ID, adds nothing.
    if (RecordPickers().ChooseOne(*module, m_sch.GetRelateQuery(head, nullptr), 0, picked) != IDOK || !picked.m_nID)
        return;
    CXItem* added = nullptr;
    if (teachers) {
        // The dialog starts as a new line holding the timetable's array. The picked record's ID
        // and name are set before DoModal, so they show at once.
        CDlgEditEduSchTeacher dlg(nullptr, &m_sch.m_teachers, this);
        dlg.m_line.m_nID = picked.m_nID;
        dlg.m_line.m_strName = picked.m_strName;
        if (dlg.DoModal() != IDOK)
            return;
        // The dialog's m_line dies with dlg at the end of the block, so on OK its values are
        // copied into a fresh item the array owns.
        added = m_sch.m_teachers.CreateItem();
        dlg.m_line.CopyTo(added);
        m_sch.m_teachers.Add(added);
    } else {
        CDlgEditEduSchStudent dlg(nullptr, &m_sch.m_students, this);
        dlg.m_line.m_nID = picked.m_nID;
        dlg.m_line.m_strName = picked.m_strName;
        if (dlg.DoModal() != IDOK)
            return;
        added = m_sch.m_students.CreateItem();
        dlg.m_line.CopyTo(added);
        m_sch.m_students.Add(added);
    }
    // Marks the line unsaved (the same mark OnInitDialog loads receipts for) and ties it to this
    // timetable's ID.
    added->m_nSubID = 0;
    added->m_nParentID = m_sch.m_nID;
    RefreshLists({added});
}

void CDlgEditEduSch::OnUpdateModifyLine(XCmdUI* ui)
{
    const CXListCtrl* list = ActiveList();
    // OnModifyLine checks the same rule again, because the command can arrive without this update.
    ui->Enable(list && list->GetSelectedCount() == 1);
}

void CDlgEditEduSch::OnModifyLine()
{
    CXListCtrl* list = ActiveList();
    if (!list || list->GetSelectedCount() != 1)
        return;
    CXItem* line = list->GetItemData(list->GetFirstSelected());
    if (!line)
        return;
    UpdateData(true);
    // Kept so that, after the dialog's copy is written back, the line is held by the array it came
    // from, whatever container the copy carried.
    CXArray* owner = line->m_pArray;
    CXItem* edited = nullptr;
    // One base-class pointer serves both dialog kinds. edited points into the dialog and stays
    // valid until dlg goes out of scope.
    std::unique_ptr<CXDialogEx> dlg;
    if (list == m_teacherList) {
        auto* d = new CDlgEditEduSchTeacher(line, &m_sch.m_teachers, this);
        edited = &d->m_line;
        dlg.reset(d);
    } else {
        auto* d = new CDlgEditEduSchStudent(line, &m_sch.m_students, this);
        edited = &d->m_line;
        dlg.reset(d);
    }
    // a locked timetable's line opens locked too, and nothing comes back from it
    if (dlg->DoModal() != IDOK || IsWndReadOnly(this))
        return;
    // The edit was made on the dialog's copy, so a Cancel leaves the line untouched.
    edited->CopyTo(line);
    line->m_pArray = owner;
    RefreshLists({line});
}

// Both batch queries are built from m_sch, so a course is required.
void CDlgEditEduSch::OnUpdateBatchAdd(XCmdUI* ui) { ui->Enable(m_sch.m_course.m_nID != 0 && !IsWndReadOnly(this)); }

void CDlgEditEduSch::OnBatchAdd()
{
    // Checked again because the command can arrive without the update handler.
    if (m_sch.m_course.m_nID == 0 || IsWndReadOnly(this))
        return;
    // Pulls the inputs first, so both queries use the course chosen on screen.
    UpdateData(true);
    // Two steps: a package, then the students enrolled with it. Cancelling either step, or an OK
    // with no package, adds nothing.
    CDlgSelOne packages(MDU_CHARGE, 0, this);
    packages.setWindowTitle(QStringLiteral("批量添加学员 (1/2): 请选择一个课时包"));
    packages.m_query = CModuleEduSch::BatchPackageQuery(m_sch);
    if (packages.DoModal() != IDOK || !packages.m_pItem)
        return;
    CDlgSelMul students(MDU_STUDENT, this);
    students.setWindowTitle(QStringLiteral("批量添加学员 (2/2): 请选择按上一步选中课时包报名的学员"));
    students.m_query = CModuleEduSch::BatchStudentQuery(m_sch, packages.m_pItem->m_nID);
    if (students.DoModal() != IDOK)
        return;
    AddChosenStudents(students.m_result);
}

void CDlgEditEduSch::AddChosenStudents(const CXArray& chosen)
{
    std::vector<const CXItem*> added;
    for (const CXItem* student : chosen) {
        // only the student: its dates stay 0, as the timetable
        auto* line = static_cast<CDBEduSchStudent*>(m_sch.m_students.CreateItem());
        line->m_nID = student->m_nID;
        line->m_strName = student->m_strName;
        line->m_nParentID = m_sch.m_nID;
        // In a one-to-one class each new line starts with an empty time. Otherwise it takes the
        // timetable's time: with a one-to-many timetable at 9:00-10:00, every added student gets
        // 9:00-10:00.
        line->m_time = m_sch.m_nClassForm == CLASS_ONE_TO_ONE ? CXTimeSpan() : m_sch.m_time;
        m_sch.m_students.Add(line);
        // the student's receipts for the course, so the list shows the lessons left at once
        // rather than "无" as if nothing had been bought
        line->LoadReceipts();
        added.push_back(line);
    }
    // Exactly the added lines come up selected. An empty choice still refreshes, with nothing
    // selected.
    RefreshLists(added);
}
