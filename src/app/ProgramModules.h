#pragma once

#include "CModule.h"
#include "EditFrame.h"

#include <memory>
#include <span>
#include <vector>

// The edit pages of a module of the program: one entry per module that has pages, in the
// order of the module rows (ModuleRows.h). The module itself is made by its maker
// (ModuleMakers.h).
struct XModulePages
{
    int mduId = 0;
    // The module's own edit page.
    std::unique_ptr<CXDialogEx> (*editPage)(bool bNew, const CXItem* item) = nullptr;
    // The pages after the first, in tab order (they edit the first page's record); null
    // when the frame has one page.
    std::vector<XEditPageMaker> (*morePages)() = nullptr;
};

// The entries, in the order of the module rows.
std::span<const XModulePages> ModulePages();

// Registers the edit pages of every module that has them.
void RegisterEditPages();

// The program's modules, owned for its lifetime. Create() makes and registers each module
// by its maker, in order and one after the other (a module's constructor may look at those
// registered before it); destroying them unregisters them in reverse order.
class XProgramModules
{
public:
    XProgramModules() = default;
    XProgramModules(const XProgramModules&) = delete;
    XProgramModules& operator=(const XProgramModules&) = delete;
    ~XProgramModules();

    void Create();
    void Destroy();

private:
    std::vector<std::unique_ptr<CModule>> m_modules;
};
