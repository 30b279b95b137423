/*
 * Edits one class record on a private copy held in m_rcd. DoDataExchange moves its date, time,
 * course, timetable, form, status, place, memo and its two line lists between the controls and
 * that copy, while the command handlers add, edit or batch-add teacher and student lines or
 * rewrite the whole attendance. A handler that changes the record first reads the controls into
 * the copy with UpdateData(true), then changes it, then calls RefreshLists, which rebinds both
 * lists, validates the copy and writes it back to the controls. TeachersFocused decides which of
 * the two lists a shared line command acts on.
 */
#include "CDlgEditEduRcd.h"

#include "CDlgEditEduRcdStudent.h"
#include "CModule.h"
#include "CXAccessor.h"
#include "CXCmd.h"
#include "CXDBSession.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "DialogIds_Teaching.h"
#include "EditFrame.h"
#include "CDlgEdit.h"
#include "QueryKeys.h"
#include "RecordCopy.h"
#include "TextUtils.h"
#include "XRecordPickers.h"
#include "XUi.h"
#include "XWinStyles.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

namespace {

// The page layout is a static built once on first use and shared by every instance of the page.
const XDlgTemplate& EduRcdTemplate()
{
    using K = XCtrlKind;
    static const XDlgTemplate t{IDD_EDIT_EDURCD,
                                QStringLiteral("基本信息"),
                                WS_CHILD,
                                {{-1, K::Static, QStringLiteral("日期："), WS_GROUP, 0, 0},
                                 {IDC_DATE_BGN, K::Date, QString(), WS_TABSTOP, 0, 1},
                                 {-1, K::Static, QStringLiteral("时间："), WS_GROUP, 0, 2},
                                 {IDC_TIMESPAN, K::Edit, QString(), WS_TABSTOP | WS_GROUP, 0, 3},
                                 {-1, K::Static, QStringLiteral("课程："), WS_GROUP, 1, 0},
                                 {MDU_COURSE, K::Link, QString(), WS_TABSTOP, 1, 1},
                                 {-1, K::Static, QStringLiteral("课程表："), WS_GROUP, 1, 2},
                                 {MDU_EDUSCH, K::Link, QString(), 0, 1, 3},
                                 {-1, K::Static, QStringLiteral("编制："), WS_GROUP, 2, 0},
                                 {IDC_FORM_MANY, K::Radio, QStringLiteral("一对多"), WS_GROUP | WS_TABSTOP, 2, 1},
                                 {IDC_FORM_ONE, K::Radio, QStringLiteral("一对一"), 0, 2, 2},
                                 {-1, K::Static, QStringLiteral("状态："), WS_GROUP, 3, 0},
                                 {IDC_CHOICE_0, K::Radio, QStringLiteral("待定"), WS_GROUP | WS_TABSTOP, 3, 1},
                                 {IDC_CHOICE_1, K::Radio, QStringLiteral("取消"), 0, 3, 2},
                                 {IDC_CHOICE_2, K::Radio, QStringLiteral("正常"), 0, 3, 3},
                                 {-1, K::Static, QStringLiteral("地点："), WS_GROUP, 4, 0},
                                 {IDC_LOCATION, K::Combo, QString(), WS_TABSTOP | CBS_DROPDOWN | WS_GROUP, 4, 1, 3},
                                 {-1, K::Static, QStringLiteral("教师："), WS_GROUP, 5, 0},
                                 {IDC_TEACHER_LIST, K::Custom, QString(), WS_TABSTOP, 5, 1, 3},
                                 {-1, K::Static, QStringLiteral("学员："), WS_GROUP, 6, 0},
                                 {IDC_STUDENT_LIST, K::Custom, QString(), WS_TABSTOP, 6, 1, 3},
                                 {-1, K::Static, QStringLiteral("备注："), WS_GROUP, 7, 0},
                                 {IDC_MEMO, K::Edit, QString(), WS_TABSTOP | WS_GROUP, 7, 1, 3},
                                 {IDC_ALL_NORMAL, K::Button, QStringLiteral("全部正常 ..."), WS_GROUP, 8, 1},
                                 {IDC_RESET, K::Button, QStringLiteral("重置 ..."), 0, 8, 2}},
                                {}};
    return t;
}

} // namespace

// The line commands come from the two list controls' own menus and buttons, and the update
// handlers decide when modify and batch add are enabled.
X_BEGIN_MESSAGE_MAP(CDlgEditEduRcd, CXDialogEx)
    X_ON_COMMAND(IDC_ALL_NORMAL, OnAllNormal)
    X_ON_COMMAND(IDC_RESET, OnReset)
    X_ON_COMMAND(ID_LIST_ADDITEM, OnAddLine)
    X_ON_COMMAND(ID_EDIT_ADDNEW, OnNewLine)
    X_ON_COMMAND(ID_EDIT_MODIFY, OnModifyLine)
    X_ON_UPDATE_COMMAND_UI(ID_EDIT_MODIFY, OnUpdateModifyLine)
    X_ON_COMMAND(ID_ADD_COURSES, OnBatchAdd)
    X_ON_UPDATE_COMMAND_UI(ID_ADD_COURSES, OnUpdateBatchAdd)
X_END_MESSAGE_MAP()

CDlgEditEduRcd::CDlgEditEduRcd(bool bNew, const CXItem* from) : CXDialogEx(false, &EduRcdTemplate())
{
    if (from)
        from->CopyTo(&m_rcd);
    // The source is copied first, so a new record starts from its values before losing its
    // timetable link and its ID.
    if (bNew) {
        // a new class is a temporary one, whatever it was made from
        m_rcd.m_sch.Reset();
        // This is set after Reset so the emptied link still names the timetable module.
        m_rcd.m_sch.m_nMduID = MDU_EDUSCH;
        if (from)
            PrepareNewCopy(m_rcd);
        m_rcd.m_nID = 0;
    }
    // Whatever the copy carried, the page's record belongs to no array.
    m_rcd.m_pArray = nullptr;
}

bool CDlgEditEduRcd::OnInitDialog()
{
    m_teachers = EnsureControl<CEduRcdLineList>(IDC_TEACHER_LIST);
    m_students = EnsureControl<CEduRcdLineList>(IDC_STUDENT_LIST);
    if (m_students) {
        // Only the students' list gets the batch-add command, and OnUpdateBatchAdd also refuses it
        // while the teachers' list is the target.
        m_students->AddCmd(new CXCmd(ID_LIST_ADDITEM, true, true));
        m_students->AddCmd(new CXCmd(ID_ADD_COURSES, true, true));
        m_students->AddCmd(new CXCmd(ID_EDIT_DELETE, true, true));
        m_students->AddCmd(new CXCmd(ID_EDIT_MODIFY, true, true, true));
        m_students->AddCmd(new CXCmd(0, false, true));
        m_students->AddCmd(new CXCmd(ID_EDIT_ADDNEW, true, true));
    }
    if (m_teachers) {
        m_teachers->AddCmd(new CXCmd(ID_LIST_ADDITEM, true, true));
        m_teachers->AddCmd(new CXCmd(ID_EDIT_DELETE, true, true));
        m_teachers->AddCmd(new CXCmd(ID_EDIT_MODIFY, true, true, true));
        m_teachers->AddCmd(new CXCmd(0, false, true));
        m_teachers->AddCmd(new CXCmd(ID_EDIT_ADDNEW, true, true));
    }
    return CXDialogEx::OnInitDialog();
}

void CDlgEditEduRcd::DoDataExchange(XDataExchange& dx)
{
    CDBEduRcd& r = m_rcd;
    // The status radio group starts at IDC_CHOICE_0 and is laid out in the template as 待定, 取消, 正常.
    BindChoice(dx, IDC_CHOICE_0, &r, &r.m_nClassStatus);
    BindText(dx, IDC_MEMO, &r, &r.m_strMemo);
    BindText(dx, IDC_LOCATION, &r, &r.m_strLocation);
    BindDate(dx, IDC_DATE_BGN, &r, &r.m_dtDate, -1);
    BindTimeSpan(dx, IDC_TIMESPAN, &r, &r.m_timeSpan);
    BindLink(dx, MDU_COURSE, &r, &r.m_course);
    BindChoice(dx, IDC_FORM_MANY, &r, &r.m_nClassForm);
    BindLink(dx, MDU_EDUSCH, &r, &r.m_sch);
    BindList(dx, IDC_TEACHER_LIST, &r, &r.m_teachers);
    BindList(dx, IDC_STUDENT_LIST, &r, &r.m_students);
}

void CDlgEditEduRcd::UpdateControls()
{
    CXDialogEx::UpdateControls();
    // Reset is offered only on a writable page for a record with IsAuto true and IsAutoEmpty
    // false; the first of these is the same check OnReset makes itself.
    if (QWidget* reset = GetDlgItem(IDC_RESET))
        reset->setEnabled(!IsWndReadOnly(this) && m_rcd.IsAuto() && !m_rcd.IsAutoEmpty());
    if (QWidget* all = GetDlgItem(IDC_ALL_NORMAL))
        all->setEnabled(!IsWndReadOnly(this));
}

bool CDlgEditEduRcd::TeachersFocused() const
{
    // the list whose own menu, button or key runs the command, whichever has the focus
    if (const CXListCtrl* source = CXListCtrl::CommandSource();
        source && (source == m_teachers || source == m_students))
        return source == m_teachers;
    // When no command source comes from this page, the focus decides: the teachers' list, or any
    // widget inside it, means teachers, and anything else, including no focus at all, means
    // students.
    const QWidget* focus = QApplication::focusWidget();
    return m_teachers && focus && (focus == m_teachers || m_teachers->isAncestorOf(focus));
}

void CDlgEditEduRcd::RefreshLists(const CXItem* select)
{
    for (CEduRcdLineList* list : {m_students, m_teachers}) {
        if (!list)
            continue;
        // The cast gives the conditional's two branches the common CXArray type.
        CXArray& array = list == m_students ? static_cast<CXArray&>(m_rcd.m_students) : m_rcd.m_teachers;
        list->SetItems(&array, array.GetHeads(), m_rcd.IsSubArray(&array) ? 1 : 2, 0);
        // The line whose item pointer equals select is selected and every other line is cleared,
        // so a null select clears them all.
        for (int i = 0; i < list->GetItemCount(); ++i)
            list->SetItemSelected(i, select && list->GetItemData(i) == select);
    }
    // The record is validated before UpdateData(false), so the controls show it as Validate leaves
    // it; the buttons' enabling then follows the new state.
    m_rcd.Validate(nullptr, false);
    UpdateData(false);
    UpdateControls();
}

void CDlgEditEduRcd::OnAllNormal()
{
    if (IsWndReadOnly(this))
        return;
    if (XUi::MessageBox(this,
                        QStringLiteral("此操作将设置本次课堂记录考勤状态正常，同时设置未考勤的教师和学员考勤准时！"),
                        QStringLiteral("全部正常"), MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return;
    // Pending edits in the controls go into the copy first; without this, the UpdateData(false) in
    // RefreshLists would overwrite them with the old values.
    UpdateData(true);
    m_rcd.AutoSet();
    RefreshLists(nullptr);
}

void CDlgEditEduRcd::OnReset()
{
    if (IsWndReadOnly(this) || !m_rcd.IsAuto())
        return;
    if (XUi::MessageBox(this, QStringLiteral("此操作将按原课程表设置重置本次课堂记录为未考勤的原始状态！"),
                        QStringLiteral("重置课堂记录"), MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return;
    // the lists must let go of the lines before they are rebuilt
    for (CEduRcdLineList* list : {m_students, m_teachers})
        if (list)
            list->SetItems(nullptr, nullptr, 2, 0);
    // There is no UpdateData(true) here, so whatever was typed is dropped in favour of the state
    // AutoReset rebuilds.
    m_rcd.AutoReset();
    RefreshLists(nullptr);
}

bool CDlgEditEduRcd::AddLineOf(const CXBase& person, bool teacher)
{
    CXArray& array = teacher ? static_cast<CXArray&>(m_rcd.m_teachers) : m_rcd.m_students;
    // The array makes the probe itself, so the probe has the line class the dialog expects. It
    // only seeds the dialog, which copies it, and it is freed on return.
    std::unique_ptr<CXItem> probe(array.CreateItem());
    probe->m_nID = person.m_nID;
    probe->m_strName = person.m_strName;
    // A sub ID of 0 is what PrepareLine also sets for a new line, and it is set again on the copy
    // below whatever the dialog left there.
    probe->m_nSubID = 0;
    CXItem* result = nullptr;
    if (teacher) {
        CDlgEditEduRcdTeacher dlg(probe.get(), &array, true, this);
        if (dlg.DoModal() != IDOK)
            return false;
        // On OK the edited line is copied into a fresh item, which AddAdopted hands to the
        // record's array; the lists are then rebuilt with that item selected. Cancel changes
        // nothing and returns false.
        result = dlg.m_line.CopyTo(nullptr);
    } else {
        CDlgEditEduRcdStudent dlg(probe.get(), &array, true, this);
        if (dlg.DoModal() != IDOK)
            return false;
        result = dlg.m_line.CopyTo(nullptr);
    }
    result->m_nSubID = 0;
    array.AddAdopted(result);
    RefreshLists(result);
    return true;
}

void CDlgEditEduRcd::OnAddLine()
{
    if (IsWndReadOnly(this))
        return;
    UpdateData(true);
    const bool teacher = TeachersFocused();
    // The head of the teachers' or students' field, found by its offset in the record, supplies
    // the related query that filters the picker. A missing module or head ends the command
    // silently.
    const CHead* head =
        m_rcd.GetHeads()->FindByOffset(teacher ? XOFFSET(CDBEduRcd, m_teachers) : XOFFSET(CDBEduRcd, m_students));
    CModule* target = FindModule(teacher ? MDU_TEACHER : MDU_STUDENT);
    if (!target || !head)
        return;
    CXBase chosen;
    if (RecordPickers().ChooseOne(*target, m_rcd.GetRelateQuery(head, nullptr), 0, chosen) != IDOK)
        return;
    AddLineOf(chosen, teacher);
}

void CDlgEditEduRcd::OnNewLine()
{
    if (IsWndReadOnly(this))
        return;
    UpdateData(true);
    const bool teacher = TeachersFocused();
    CModule* target = FindModule(teacher ? MDU_TEACHER : MDU_STUDENT);
    if (!target)
        return;
    // A new person is made in the person module's own edit frame, and the item of its first page
    // becomes the added line. Cancelling, or a frame with no first page or no item, adds nothing.
    std::unique_ptr<CDlgEdit> frame = CreateEditDialog(*target, true, nullptr);
    if (!frame || frame->DoModal() != IDOK || frame->m_pages.empty() || !frame->m_pages.front()->GetItem())
        return;
    AddLineOf(*frame->m_pages.front()->GetItem(), teacher);
}

void CDlgEditEduRcd::OnUpdateModifyLine(XCmdUI* ui)
{
    CEduRcdLineList* list = TeachersFocused() ? m_teachers : m_students;
    // Modify is enabled only when exactly one line is selected in the list the command targets.
    ui->Enable(list && list->GetSelectedCount() == 1);
}

void CDlgEditEduRcd::OnModifyLine()
{
    const bool teacher = TeachersFocused();
    CEduRcdLineList* list = teacher ? m_teachers : m_students;
    if (!list || list->GetSelectedCount() != 1)
        return;
    CXItem* line = list->GetItemData(list->GetFirstSelected());
    if (!line)
        return;
    UpdateData(true);
    // The dialog edits a copy, and the line is overwritten only on OK on a writable page. The
    // container is set back afterwards so the line stays tied to its array whatever CopyTo wrote.
    CXArray* container = line->m_pArray;
    if (teacher) {
        CDlgEditEduRcdTeacher dlg(line, container, false, this);
        if (dlg.DoModal() != IDOK || IsWndReadOnly(this))
            return;
        dlg.m_line.CopyTo(line);
    } else {
        CDlgEditEduRcdStudent dlg(line, container, false, this);
        if (dlg.DoModal() != IDOK || IsWndReadOnly(this))
            return;
        dlg.m_line.CopyTo(line);
    }
    line->m_pArray = container;
    RefreshLists(line);
}

// Batch add needs the students' list as the target and a course on the record, the same course
// check that OnBatchAdd repeats.
void CDlgEditEduRcd::OnUpdateBatchAdd(XCmdUI* ui) { ui->Enable(!TeachersFocused() && m_rcd.m_course.m_nID != 0); }

void CDlgEditEduRcd::OnBatchAdd()
{
    if (IsWndReadOnly(this) || m_rcd.m_course.m_nID == 0)
        return;
    UpdateData(true);
    CModule* charges = FindModule(MDU_CHARGE);
    CModule* students = FindModule(MDU_STUDENT);
    if (!charges || !students)
        return;
    CXMap packageQuery;
    packageQuery.SetText(MDU_COURSE, m_rcd.m_course.GetLink());
    packageQuery.SetText(IDC_CHOICE_0, QStringLiteral("1"));
    CXBase package;
    // The charge package comes first, chosen among the course's charges with IDC_CHOICE_0 set in
    // the query; no pick, or a pick with ID 0, stops here.
    if (RecordPickers().ChooseOne(*charges, packageQuery, 0, package) != IDOK || package.m_nID == 0)
        return;
    // the students enrolled with the package, read here: a query's key 1 holds IDs only
    QList<int> enrolled;
    {
        CXDBSession session;
        session.Connect();
        CXAccessor cmd;
        // A query that fails to open leaves enrolled empty, which then restricts the picker to the
        // ID 0.
        if (cmd.Open(session,
                     FormatString(u"SELECT DISTINCT StudentID FROM TB_RECEIPT WHERE ChargeID=%d", package.m_nID)))
            while (cmd.MoveNext())
                enrolled << static_cast<int>(cmd.GetNumber(1));
    }
    QList<int> present;
    for (const CXItem* s : m_rcd.m_students)
        present << s->m_nID;
    CXMap studentQuery;
    // An empty enrolment still sets the ID key, to 0, instead of leaving it out. For example,
    // enrolled students 5, 8 and 9, with 8 already in the class, give IDs JoinInts(5, 8, 9) and
    // excluded IDs JoinInts(8), so the picker offers 5 and 9.
    studentQuery.SetText(QKEY_IDS, enrolled.isEmpty() ? QStringLiteral("0") : JoinInts(enrolled));
    if (!present.isEmpty())
        studentQuery.SetText(QKEY_NOT_IDS, JoinInts(present));
    CXArray chosen(nullptr, true);
    if (RecordPickers().ChooseMany(*students, studentQuery, {}, chosen) != IDOK || chosen.IsEmpty())
        return;
    CXItem* last = nullptr;
    for (const CXItem* person : chosen) {
        // Picked students become lines directly, without the line dialog, each with m_bSelected
        // set, and the last one added is the line RefreshLists selects.
        CDBEduRcdStudent* line = m_rcd.m_students.CreateTyped();
        line->m_nID = person->m_nID;
        line->m_strName = person->m_strName;
        line->m_bSelected = 1;
        m_rcd.m_students.Add(line);
        last = line;
    }
    RefreshLists(last);
}
