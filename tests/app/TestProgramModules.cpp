#include "CModule.h"
#include "CXLinkCtrl.h"
#include "CXListCtrl.h"
#include "EditFrame.h"
#include "ModuleMakers.h"
#include "ModuleRows.h"
#include "ModuleHooks.h"
#include "XRecordPickers.h"
#include "ProgramModules.h"
#include "ProgramSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A module is a row, a maker and its pages: the three name the same modules in the same
// order, and each maker makes the module of its row.
TEST(ProgramModules, RowsMakersAndPagesAgree)
{
    std::vector<int> rows, makers, pages;
    for (const XModuleRow& row : ModuleRows())
        rows.push_back(row.mduId);
    for (const XModuleMaker& maker : ModuleMakers()) {
        makers.push_back(maker.mduId);
        const std::unique_ptr<CModule> module = maker.make();
        ASSERT_NE(module, nullptr) << maker.mduId;
        EXPECT_EQ(module->GetMduID(), maker.mduId);
    }
    EXPECT_EQ(makers, rows);
    for (const XModulePages& entry : ModulePages()) {
        pages.push_back(entry.mduId);
        EXPECT_NE(entry.editPage, nullptr) << entry.mduId;
    }
    // the pages' modules are rows, in the rows' order
    std::vector<int> rowsWithPages;
    for (int id : rows)
        if (std::find(pages.begin(), pages.end(), id) != pages.end())
            rowsWithPages.push_back(id);
    EXPECT_EQ(pages, rowsWithPages);
}

TEST(ProgramModules, CreatesTheBuiltModulesInOrderAndUnregistersThemAtTheEnd)
{
    ASSERT_TRUE(GetModules().empty());
    std::vector<int> expected;
    for (const XModuleRow& row : ModuleRows())
        expected.push_back(row.mduId);
    ASSERT_FALSE(expected.empty());
    {
        XProgramModules modules;
        modules.Create();
        std::vector<int> created;
        for (const CModule* module : GetModules())
            created.push_back(module->GetMduID());
        EXPECT_EQ(created, expected);
        // a second walk adds nothing
        modules.Create();
        EXPECT_EQ(GetModules().size(), expected.size());
        // the log module, built last of these, offers the modules registered before it
        EXPECT_NE(FindModule(MDU_OPERLOG), nullptr);
    }
    EXPECT_TRUE(GetModules().empty());
}

TEST(ProgramModules, SeamsGoBackToTheBuiltInBehaviourWhenRemoved)
{
    InstallModuleLayerSeams();
    EXPECT_TRUE(RecordPickers().IsAvailable());
    EXPECT_TRUE(static_cast<bool>(CXListCtrl::s_openItems));
    EXPECT_TRUE(static_cast<bool>(CXListCtrl::s_headsMenu));
    EXPECT_EQ(SetLinkActions(&ModuleLinkActions()), &ModuleLinkActions());
    RemoveModuleLayerSeams();
    EXPECT_FALSE(RecordPickers().IsAvailable());
    EXPECT_FALSE(static_cast<bool>(CXListCtrl::s_openItems));
    EXPECT_FALSE(static_cast<bool>(CXListCtrl::s_headsMenu));
    EXPECT_EQ(SetLinkActions(nullptr), nullptr);
}

} // namespace
