/*
 * Provides the two dialogs that edit one line of a class record, a student's and a teacher's, each
 * on its own copy m_line that the calling page copies back on OK. PrepareLine builds that copy
 * attached to the class's line array without being in it, so the line can still reach its class
 * through GetOwner. HideHeldChoices then adapts the attendance choices to whether that class is
 * cancelled. The student dialog also settles which receipt the line shows, and it offers the
 * receipts only while the attendance consumes a lesson.
 */
#include "CDlgEditEduRcdStudent.h"

#include "CDlgEditEduRcd.h"
#include "DialogIds.h"
#include "DialogIds_Teaching.h"
#include "QueryKeys.h"
#include "XWinStyles.h"

#include <QtWidgets/QAbstractButton>

namespace {

// These static layouts are built once; the student's has a time span and a receipts list that the
// teacher's lacks.
const XDlgTemplate& StudentTemplate()
{
    using K = XCtrlKind;
    static const XDlgTemplate t{IDD_EDIT_EDURCD_STUDENT,
                                QStringLiteral("上课学员"),
                                0,
                                {{-1, K::Static, QStringLiteral("学员："), WS_GROUP, 0, 0},
                                 {MDU_STUDENT, K::Link, QString(), WS_TABSTOP, 0, 1, 4},
                                 {IDC_TRIAL, K::Check, QStringLiteral("试听"), WS_TABSTOP | WS_GROUP, 0, 5},
                                 {-1, K::Static, QStringLiteral("考勤："), WS_GROUP, 1, 0},
                                 {IDC_CHOICE_0, K::Radio, QStringLiteral("待定"), WS_GROUP | WS_TABSTOP, 1, 1},
                                 {IDC_CHOICE_1, K::Radio, QStringLiteral("请假"), 0, 1, 2},
                                 {IDC_CHOICE_2, K::Radio, QStringLiteral("准时"), 0, 1, 3},
                                 {IDC_CHOICE_3, K::Radio, QStringLiteral("迟到"), 0, 1, 4},
                                 {IDC_CHOICE_4, K::Radio, QStringLiteral("缺勤"), 0, 1, 5},
                                 {-1, K::Static, QStringLiteral("时间："), WS_GROUP, 2, 0},
                                 {IDC_TIMESPAN, K::Edit, QString(), WS_TABSTOP | WS_GROUP, 2, 1, 2},
                                 {-1, K::Static, QStringLiteral("消课收据："), WS_GROUP, 3, 0},
                                 {IDC_RECORD_LIST, K::List, QString(), WS_TABSTOP, 3, 1, 5},
                                 {-1, K::Static, QStringLiteral("备注："), WS_GROUP, 4, 0},
                                 {IDC_MEMO, K::Edit, QString(), WS_TABSTOP | WS_GROUP, 4, 1, 5},
                                 {IDOK, K::Button, QStringLiteral("确定"), WS_GROUP, -1},
                                 {IDCANCEL, K::Button, QStringLiteral("取消"), 0, -1}},
                                {}};
    return t;
}

const XDlgTemplate& TeacherTemplate()
{
    using K = XCtrlKind;
    static const XDlgTemplate t{IDD_EDIT_EDURCD_TEACHER,
                                QStringLiteral("教师"),
                                0,
                                {{-1, K::Static, QStringLiteral("教师："), WS_GROUP, 0, 0},
                                 {MDU_TEACHER, K::Link, QString(), WS_TABSTOP, 0, 1, 4},
                                 {IDC_TRIAL, K::Check, QStringLiteral("试听"), WS_TABSTOP | WS_GROUP, 0, 5},
                                 {-1, K::Static, QStringLiteral("考勤："), WS_GROUP, 1, 0},
                                 {IDC_CHOICE_0, K::Radio, QStringLiteral("待定"), WS_GROUP | WS_TABSTOP, 1, 1},
                                 {IDC_CHOICE_1, K::Radio, QStringLiteral("请假"), 0, 1, 2},
                                 {IDC_CHOICE_2, K::Radio, QStringLiteral("准时"), 0, 1, 3},
                                 {IDC_CHOICE_3, K::Radio, QStringLiteral("迟到"), 0, 1, 4},
                                 {IDC_CHOICE_4, K::Radio, QStringLiteral("缺勤"), 0, 1, 5},
                                 {-1, K::Static, QStringLiteral("备注："), WS_GROUP, 2, 0},
                                 {IDC_MEMO, K::Edit, QString(), WS_TABSTOP | WS_GROUP, 2, 1, 5},
                                 {IDOK, K::Button, QStringLiteral("确定"), WS_GROUP, -1},
                                 {IDCANCEL, K::Button, QStringLiteral("取消"), 0, -1}},
                                {}};
    return t;
}

// The line dialogs edit a copy that still sees its class: its container is the class's
// array (the copy is not in it).
template <class Line> void PrepareLine(Line& line, const CXItem* from, CXArray* container, bool bNew)
{
    if (from)
        from->CopyTo(&line);
    line.m_pArray = container;
    // A new line gets sub ID 0 even when it is copied from an existing one.
    if (bNew)
        line.m_nSubID = 0;
}

// In a cancelled class, on time and late are no choice.
void HideHeldChoices(CXDialogEx& dlg, bool cancelled)
{
    // The pending choice is relabelled 取消 in a cancelled class and set back to 待定 otherwise, so
    // each call fully sets the state.
    if (QWidget* pending = dlg.GetDlgItem(IDC_CHOICE_0))
        static_cast<QAbstractButton*>(pending)->setText(cancelled ? QStringLiteral("取消") : QStringLiteral("待定"));
    // These are disabled rather than removed; in both templates these ids are 准时 and 迟到.
    for (int id : {IDC_CHOICE_2, IDC_CHOICE_3})
        if (QWidget* w = dlg.GetDlgItem(id))
            w->setEnabled(!cancelled);
}

} // namespace

CDlgEditEduRcdStudent::CDlgEditEduRcdStudent(const CXItem* from, CXArray* container, bool bNew, QWidget* parent)
    : CXDialogEx(bNew, &StudentTemplate(), parent)
{
    PrepareLine(m_line, from, container, bNew);
    // This runs before ChargeForTheClassDay, and both run before the selection below reads
    // m_receipt and m_receipts.
    m_line.ChooseReceipt();
    // a class moved since its line was charged shows the receipt of its new day, which the
    // office may then change
    m_line.ChargeForTheClassDay();
    // Pending attendance consumes nothing yet; the list still shows the receipt that marking
    // the student will take, which is the one saving then keeps.
    if (m_line.m_receipt.m_nID == 0 && !m_line.m_receipts.IsEmpty()) {
        // Only the offered receipt is flagged: three receipts with pick 1 give the flags 0, 1, 0,
        // and a pick outside 0..2 flags none.
        const int pick = m_line.PickOffered();
        for (int i = 0; i < m_line.m_receipts.GetSize(); ++i)
            m_line.m_receipts[i]->m_bSelected = i == pick ? 1 : 0;
    }
}

bool CDlgEditEduRcdStudent::OnInitDialog()
{
    // the receipts in the record list, with their own columns
    auto* receipts = EnsureControl<CEduRcdLineList>(IDC_RECORD_LIST);
    // The receipts list is created before the base initialization and is widened only after that
    // has run.
    const bool done = CXDialogEx::OnInitDialog();
    // a student has few receipts for a course: their numbers, dates and lessons left show whole
    if (receipts)
        receipts->KeepRoomForColumns();
    return done;
}

// The link binds the line itself, which carries the student's ID and name.
void CDlgEditEduRcdStudent::DoDataExchange(XDataExchange& dx)
{
    CDBEduRcdStudent& s = m_line;
    BindLink(dx, MDU_STUDENT, &s, &s);
    BindChoice(dx, IDC_TRIAL, &s, &s.m_nLessonType);
    BindChoice(dx, IDC_CHOICE_0, &s, &s.m_nAttence);
    BindTimeSpan(dx, IDC_TIMESPAN, &s, &s.m_timeSpan);
    BindText(dx, IDC_MEMO, &s, &s.m_strMemo);
    BindList(dx, IDC_RECORD_LIST, &s, &s.m_receipts, 2);
}

// This runs after the base update each time, so the cancelled state and Consumes() are read again
// on every refresh.
void CDlgEditEduRcdStudent::UpdateControls()
{
    CXDialogEx::UpdateControls();
    const CDBEduRcd* owner = m_line.GetOwner();
    // A line with no owner is treated as being in a class that is not cancelled.
    HideHeldChoices(*this, owner && owner->IsCancelled());
    // the receipts are a choice only while the attendance takes a lesson
    if (QWidget* receipts = GetDlgItem(IDC_RECORD_LIST))
        receipts->setEnabled(m_line.Consumes());
}

CDlgEditEduRcdTeacher::CDlgEditEduRcdTeacher(const CXItem* from, CXArray* container, bool bNew, QWidget* parent)
    : CXDialogEx(bNew, &TeacherTemplate(), parent)
{
    // Teacher lines have no receipt handling, so only the copy is prepared.
    PrepareLine(m_line, from, container, bNew);
}

void CDlgEditEduRcdTeacher::DoDataExchange(XDataExchange& dx)
{
    CDBEduRcdTeacher& t = m_line;
    BindLink(dx, MDU_TEACHER, &t, &t);
    BindChoice(dx, IDC_TRIAL, &t, &t.m_nLessonType);
    BindChoice(dx, IDC_CHOICE_0, &t, &t.m_nAttence);
    BindText(dx, IDC_MEMO, &t, &t.m_strMemo);
    const CDBEduRcd* owner = t.GetOwner();
    // Having no UpdateControls override, the teacher dialog adapts its choices here, on every
    // exchange in either direction.
    HideHeldChoices(*this, owner && owner->IsCancelled());
}
