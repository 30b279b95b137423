#pragma once

#include "CDBReceipt.h"
#include "CDBStudentAccount.h"
#include "CDBStudentResume.h"
#include "CXArray.h"
#include "CXDialogEx.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CMainFrame;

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
