#pragma once

// A walk over every dialog the program makes, as each first opens, for tests that check
// something of every dialog.
#include "CDBReceipt.h"
#include "CDBStudent.h"
#include "CDBStudentAccount.h"
#include "CDBStudentResume.h"
#include "CDlgAppExplorer.h"
#include "CDlgAppSetup.h"
#include "CDlgEdit.h"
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
#include "CDlgProxyView.h"
#include "CDlgQuery.h"
#include "CDlgRibbonQAT.h"
#include "CDlgSelHistory.h"
#include "CDlgSelKeyword.h"
#include "CDlgSelModule.h"
#include "CDlgSelMul.h"
#include "CDlgSelOne.h"
#include "CDlgSelPrinter.h"
#include "CDlgSelTempl.h"
#include "CDlgSendWxMsg.h"
#include "CHead.h"
#include "CModule.h"
#include "CXListCtrl.h"
#include "CXRibbonBar.h"
#include "EditFrame.h"
#include "FrameFixture.h"
#include "XUi.h"

#include <QtWidgets/QPushButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class EveryDialogFixture : public FrameFixture
{
protected:
    // Runs check on every dialog the program opens and on each page inside it, named for
    // the messages.
    void ForEveryDialog(const std::function<void(CXDialogEx&, const std::string&)>& check)
    {
        const auto each = [&](CXDialogEx& top, const QString& name) {
            QList<CXDialogEx*> dialogs{&top};
            dialogs += top.findChildren<CXDialogEx*>();
            for (CXDialogEx* dlg : dialogs)
                check(*dlg, (name + u' ' + QString::fromLatin1(dlg->metaObject()->className())).toStdString());
        };
        // a new record that names others asks for them first: the first of each is taken
        XUiTestHooks hooks;
        hooks.onModal = [](QDialog* dialog) {
            auto* picker = qobject_cast<CDlgSelOne*>(dialog);
            if (!picker || !picker->m_list || picker->m_list->GetItemCount() == 0)
                return 2; // IDCANCEL
            picker->m_list->SelectOnly(0);
            qobject_cast<QPushButton*>(picker->GetDlgItem(IDOK))->click();
            return picker->result();
        };
        for (CModule* module : GetModules()) {
            // a new record, and the first one stored
            CXArray stored(nullptr, true);
            if (!module->RequiresQuery())
                module->QueryItems(stored, CXMap(), false, false);
            const CXItem* first = stored.IsEmpty() ? nullptr : stored.GetAt(0);
            for (const CXItem* item : std::vector<const CXItem*>{nullptr, first}) {
                std::unique_ptr<CDlgEdit> frame = CreateEditDialog(*module, item == nullptr, item);
                if (!frame)
                    continue;
                frame->setParent(m_frame.get(), frame->windowFlags());
                frame->Create();
                each(*frame, module->GetName() + (item ? QStringLiteral(" stored") : QStringLiteral(" new")));
                frame->close();
            }
        }
        QWidget* parent = m_frame.get();
        CXArray lines(nullptr, true), templs(nullptr, true), students(nullptr, true);
        for (int i = 1; i <= 2; ++i) {
            auto* student = new CDBStudent;
            student->m_nID = i;
            student->m_strRealName = student->m_strName = QStringLiteral("张三");
            students.Add(student);
        }
        CDBReceipt receipt;
        CDBStudentResume resume;
        CDBStudentAccount account;
        using Make = std::function<std::unique_ptr<CXDialogEx>()>;
        const std::pair<const char*, Make> dialogs[] = {
            {"teacher pay", [&] { return std::make_unique<CDlgEditTeacherPay>(nullptr, &lines, true, parent); }},
            {"teacher resume", [&] { return std::make_unique<CDlgEditTeacherResume>(nullptr, &lines, true, parent); }},
            {"teacher account",
             [&] { return std::make_unique<CDlgEditTeacherAccount>(nullptr, &lines, true, parent); }},
            {"student resume", [&] { return std::make_unique<CDlgEditStudentResume>(true, resume, parent); }},
            {"student account", [&] { return std::make_unique<CDlgEditStudentAccount>(true, account, parent); }},
            {"alteration", [&] { return std::make_unique<CDlgEditReceiptAltItem>(nullptr, &lines, parent); }},
            {"collect item", [&] { return std::make_unique<CDlgEditCollectItem>(nullptr, parent); }},
            {"merge", [&] { return std::make_unique<CDlgMergeRepeat>(students, parent); }},
            {"class student", [&] { return std::make_unique<CDlgEditEduRcdStudent>(nullptr, &lines, true, parent); }},
            {"class teacher", [&] { return std::make_unique<CDlgEditEduRcdTeacher>(nullptr, &lines, true, parent); }},
            {"timetable student", [&] { return std::make_unique<CDlgEditEduSchStudent>(nullptr, &lines, parent); }},
            {"timetable teacher", [&] { return std::make_unique<CDlgEditEduSchTeacher>(nullptr, &lines, parent); }},
            {"query", [&] { return std::make_unique<CDlgQuery>(MDU_RECEIPT, CXMap(), parent); }},
            {"heads", [&] { return std::make_unique<CDlgHeads>(MDU_RECEIPT, parent); }},
            {"import", [&] { return std::make_unique<CDlgImportInfo>(MDU_STUDENT, parent); }},
            {"history", [&] { return std::make_unique<CDlgSelHistory>(parent); }},
            {"history edit", [&] { return std::make_unique<CDlgEditHistory>(false, parent); }},
            {"keywords", [&] { return std::make_unique<CDlgSelKeyword>(MDU_RECEIPT, parent); }},
            {"templates", [&] { return std::make_unique<CDlgSelTempl>(templs, parent); }},
            {"printers", [&] { return std::make_unique<CDlgSelPrinter>(parent); }},
            {"message", [&] { return std::make_unique<CDlgSendWxMsg>(&receipt, parent); }},
            {"connections", [&] { return std::make_unique<CDlgAppExplorer>(parent); }},
            {"proxy password", [&] { return std::make_unique<CDlgProxyPwd>(parent); }},
            {"proxy view", [&] { return std::make_unique<CDlgProxyView>(parent); }},
            {"quick access", [&] { return std::make_unique<CDlgRibbonQAT>(*m_frame->RibbonBar(), parent); }},
            {"picker", [&] { return std::make_unique<CDlgSelOne>(MDU_STUDENT, 0, parent); }},
            {"several", [&] { return std::make_unique<CDlgSelMul>(MDU_COURSE, parent); }},
            {"modules", [&] { return std::make_unique<CDlgSelModule>(parent); }},
            {"setup", [&] { return std::make_unique<CDlgAppSetup>(parent); }},
        };
        for (const auto& [name, make] : dialogs) {
            std::unique_ptr<CXDialogEx> dlg = make();
            dlg->Create();
            each(*dlg, QString::fromUtf8(name));
            dlg->close();
        }
    }
};
