#pragma once

#include "CDBReceipt.h"
#include "CDBStudentAccount.h"
#include "CDBStudentResume.h"
#include "CXArray.h"
#include "CDlgEdit.h"
#include "CDlgProxyView.h"
#include "CDlgSelOne.h"
#include "CModule.h"
#include "CXDialogEx.h"
#include "CXListCtrl.h"
#include "EditFrame.h"
#include "FrameFixture.h"
#include "XUi.h"

#include <QtWidgets/QPushButton>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The program's dialogs other than the modules' edit frames, each made as it first opens:
// the line dialogs of the edit pages, the list's own dialogs, the print, web and ribbon
// dialogs. It holds the records they are opened on, so it outlives the dialogs it makes.
class XEveryDialog
{
public:
    using Make = std::function<std::unique_ptr<CXDialogEx>()>;

    explicit XEveryDialog(CMainFrame& frame);

    const std::vector<std::pair<const char*, Make>>& Makers() const { return m_makers; }

private:
    CXArray m_lines{nullptr, true}, m_templs{nullptr, true}, m_students{nullptr, true};
    CDBReceipt m_receipt;
    CDBStudentResume m_resume;
    CDBStudentAccount m_account;
    std::vector<std::pair<const char*, Make>> m_makers;
};

// Answers a picker that a new record opens with its first entry, and cancels anything else.
inline int TakeFirstOfEachPicker(QDialog* dialog)
{
    auto* picker = qobject_cast<CDlgSelOne*>(dialog);
    if (!picker || !picker->m_list || picker->m_list->GetItemCount() == 0)
        return 2; // IDCANCEL
    picker->m_list->SelectOnly(0);
    qobject_cast<QPushButton*>(picker->GetDlgItem(IDOK))->click();
    return picker->result();
}

// A fixture that walks every dialog the program makes, the modules' edit frames (a new record
// and the first stored one) and the dialogs above, with each page inside them.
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
        hooks.onModal = TakeFirstOfEachPicker;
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
        const XEveryDialog every(*m_frame);
        std::vector<std::pair<const char*, XEveryDialog::Make>> dialogs = every.Makers();
        // the relay's view, whose status question the hooks above answer
        dialogs.emplace_back("proxy view", [this] { return std::make_unique<CDlgProxyView>(m_frame.get()); });
        for (const auto& [name, make] : dialogs) {
            std::unique_ptr<CXDialogEx> dlg = make();
            dlg->Create();
            each(*dlg, QString::fromUtf8(name));
            dlg->close();
        }
    }
};
