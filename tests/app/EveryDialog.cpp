/*
 * Builds the named factories for the dialogs that EveryDialogFixture opens one by one, and holds
 * the records and arrays they are opened on. The constructor only captures the parent frame and
 * pointers to its own members into lambdas. No dialog exists until a maker is called, so each one
 * is created, checked and closed in turn. Because the lambdas hold this and pointers into the
 * object, it must outlive every call to a maker.
 */
#include "EveryDialog.h"

#include "CDBStudent.h"
#include "CDlgAppExplorer.h"
#include "CDlgAppSetup.h"
#include "CDlgEditCollectItem.h"
#include "CDlgEditEduRcdStudent.h"
#include "CDlgEditEduSchStudent.h"
#include "CDlgEditEduSchTeacher.h"
#include "CDlgEditReceiptAltItem.h"
#include "CDlgEditStudentAccount.h"
#include "CDlgEditStudentResume.h"
#include "CDlgEditTeacherAccount.h"
#include "CDlgEditTeacherPay.h"
#include "CDlgEditTeacherResume.h"
#include "CDlgHeads.h"
#include "CDlgImportInfo.h"
#include "CDlgMergeRepeat.h"
#include "CDlgProxyPwd.h"
#include "CDlgQuery.h"
#include "CDlgRibbonQAT.h"
#include "CDlgSelHistory.h"
#include "CDlgSelKeyword.h"
#include "CDlgSelPrinter.h"
#include "CDlgSelTempl.h"
#include "CDlgSelModule.h"
#include "CDlgSelMul.h"
#include "CDlgSelOne.h"
#include "CDlgSendWxMsg.h"
#include "CMainFrame.h"
#include "CXMap.h"
#include "CXRibbonBar.h"
#include "RecordConsts.h"

// Fills m_students first, then the makers list. The entries are opened in list order, and each
// name prefixes the messages for its dialog and the pages inside it.
XEveryDialog::XEveryDialog(CMainFrame& frame)
{
    // two students, so that the merge has a pair to offer
    for (int i = 1; i <= 2; ++i) {
        auto* student = new CDBStudent;
        student->m_nID = i;
        // Both students get the same name and real name, differing only in ID.
        student->m_strRealName = student->m_strName = QStringLiteral("张三");
        m_students.Add(student);
    }
    QWidget* parent = &frame;
    // Taken as a pointer so that the by-value lambdas below share this object's m_lines instead of
    // copying it.
    CXArray* lines = &m_lines;
    // Entries written [=, this] reach members passed by reference or address, such as m_resume or
    // m_receipt. The quick-access entry captures the frame by reference because it needs the
    // frame's ribbon bar.
    m_makers = {
        {"teacher pay", [=] { return std::make_unique<CDlgEditTeacherPay>(nullptr, lines, true, parent); }},
        {"teacher resume", [=] { return std::make_unique<CDlgEditTeacherResume>(nullptr, lines, true, parent); }},
        {"teacher account", [=] { return std::make_unique<CDlgEditTeacherAccount>(nullptr, lines, true, parent); }},
        {"student resume", [=, this] { return std::make_unique<CDlgEditStudentResume>(true, m_resume, parent); }},
        {"student account", [=, this] { return std::make_unique<CDlgEditStudentAccount>(true, m_account, parent); }},
        {"alteration", [=] { return std::make_unique<CDlgEditReceiptAltItem>(nullptr, lines, parent); }},
        {"collect item", [=] { return std::make_unique<CDlgEditCollectItem>(nullptr, parent); }},
        {"merge", [=, this] { return std::make_unique<CDlgMergeRepeat>(m_students, parent); }},
        {"class student", [=] { return std::make_unique<CDlgEditEduRcdStudent>(nullptr, lines, true, parent); }},
        {"class teacher", [=] { return std::make_unique<CDlgEditEduRcdTeacher>(nullptr, lines, true, parent); }},
        {"timetable student", [=] { return std::make_unique<CDlgEditEduSchStudent>(nullptr, lines, parent); }},
        {"timetable teacher", [=] { return std::make_unique<CDlgEditEduSchTeacher>(nullptr, lines, parent); }},
        {"query", [=] { return std::make_unique<CDlgQuery>(MDU_RECEIPT, CXMap(), parent); }},
        {"heads", [=] { return std::make_unique<CDlgHeads>(MDU_RECEIPT, parent); }},
        {"import", [=] { return std::make_unique<CDlgImportInfo>(MDU_STUDENT, parent); }},
        {"history", [=] { return std::make_unique<CDlgSelHistory>(parent); }},
        {"history text", [=] { return std::make_unique<CDlgEditHistory>(false, parent); }},
        {"keywords", [=] { return std::make_unique<CDlgSelKeyword>(MDU_RECEIPT, parent); }},
        {"templates", [=, this] { return std::make_unique<CDlgSelTempl>(m_templs, parent); }},
        {"printers", [=] { return std::make_unique<CDlgSelPrinter>(parent); }},
        {"message", [=, this] { return std::make_unique<CDlgSendWxMsg>(&m_receipt, parent); }},
        {"connections", [=] { return std::make_unique<CDlgAppExplorer>(parent); }},
        {"proxy password", [=] { return std::make_unique<CDlgProxyPwd>(parent); }},
        {"quick access", [&frame] { return std::make_unique<CDlgRibbonQAT>(*frame.RibbonBar(), &frame); }},
        {"one student", [=] { return std::make_unique<CDlgSelOne>(MDU_STUDENT, 0, parent); }},
        {"many courses", [=] { return std::make_unique<CDlgSelMul>(MDU_COURSE, parent); }},
        {"modules", [=] { return std::make_unique<CDlgSelModule>(parent); }},
        {"preferences", [=] { return std::make_unique<CDlgAppSetup>(parent); }},
    };
}
