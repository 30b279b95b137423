/*
 * Lists which modules have edit pages and owns the program's modules. RegisterEditPages gives each
 * listed module its page makers, its own page first and then any extra pages.
 * XProgramModules::Create builds modules from the makers in order and registers each one as soon
 * as it exists; Destroy releases them newest first.
 */
#include "ProgramModules.h"

#include "CDlgEditCollect.h"
#include "CDlgEditEduRcd.h"
#include "CDlgEditEduSch.h"
#include "CDlgEditSchemeT.h"
#include "CDlgEditWages.h"
#include "ModuleMakers.h"
#include "PeopleDialogs.h"
#include "TeacherDialogs.h"
#include "TemplDialogs.h"

namespace {

// Adapts a page class to the editPage function-pointer signature used in the table.
template <class Page> std::unique_ptr<CXDialogEx> MakePage(bool bNew, const CXItem* item)
{
    return std::make_unique<Page>(bNew, item);
}

// A module with an edit page has an entry here, in the order of the module rows.
const XModulePages kModulePages[] = {
    {MDU_RECEIPT, CreateReceiptEditPage},       {MDU_COLLECT, MakePage<CDlgEditCollect>},
    {MDU_EDURCD, MakePage<CDlgEditEduRcd>},     {MDU_EDUSCH, MakePage<CDlgEditEduSch>},
    {MDU_STUDENT, CreateStudentEditPage},       {MDU_TEACHER, CreateTeacherEditPage, TeacherMorePages},
    {MDU_WAGES, CreateWagesEditPage},           {MDU_COURSE, CreateCourseEditPage},
    {MDU_CHARGE, CreateChargeEditPage},         {MDU_PRJQUERY, MakePage<CDlgEditPrjQuery>},
    {MDU_PRJORDER, MakePage<CDlgEditPrjOrder>}, {MDU_TEMPL, CreateTemplEditPage, TemplMorePages},
};

} // namespace

std::span<const XModulePages> ModulePages() { return kModulePages; }

void RegisterEditPages()
{
    for (const XModulePages& entry : kModulePages) {
        // The module's own page comes first, so it is the first tab.
        std::vector<XEditPageMaker> makers{entry.editPage};
        if (entry.morePages)
            for (XEditPageMaker& more : entry.morePages())
                makers.push_back(std::move(more));
        SetEditPageMakers(entry.mduId, std::move(makers));
    }
}

XProgramModules::~XProgramModules() { Destroy(); }

void XProgramModules::Create()
{
    for (const XModuleMaker& maker : ModuleMakers()) {
        // A module id that is already registered is not made again, so the first maker for an id
        // wins.
        if (FindModule(maker.mduId))
            continue;
        m_modules.push_back(maker.make());
        // Registered straight away, so modules made later can find this one.
        RegisterModule(m_modules.back().get());
    }
}

void XProgramModules::Destroy()
{
    // Popping from the back releases modules in reverse of creation order; a second call, such as
    // the destructor's after an explicit Destroy, finds the vector empty and does nothing.
    while (!m_modules.empty())
        m_modules.pop_back();
}
