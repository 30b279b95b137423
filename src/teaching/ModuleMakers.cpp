/*
 * Builds the program's modules from one static table that pairs each module id with a function
 * making a fresh module of that class. ModuleMakers lends the whole table as a span, and
 * MakeModule scans it for an id.
 */
#include "ModuleMakers.h"

#include "CModuleCharge.h"
#include "CModuleCollect.h"
#include "CModuleCourse.h"
#include "CModuleEduRcd.h"
#include "CModuleEduSch.h"
#include "CModuleOperLog.h"
#include "CModulePrjOrder.h"
#include "CModulePrjQuery.h"
#include "CModuleReceipt.h"
#include "CModuleStudent.h"
#include "CModuleTeacher.h"
#include "CModuleTempl.h"
#include "CModuleWages.h"

namespace {

// There is one capture-free function per module class, so each fits the table's plain
// function-pointer member.
template <class M> std::unique_ptr<CModule> Make() { return std::make_unique<M>(); }

// In the order of the module rows (ModuleRows.cpp).
const XModuleMaker kModuleMakers[] = {
    {MDU_RECEIPT, Make<CModuleReceipt>},   {MDU_COLLECT, Make<CModuleCollect>},   {MDU_EDURCD, Make<CModuleEduRcd>},
    {MDU_EDUSCH, Make<CModuleEduSch>},     {MDU_STUDENT, Make<CModuleStudent>},   {MDU_TEACHER, Make<CModuleTeacher>},
    {MDU_WAGES, Make<CModuleWages>},       {MDU_COURSE, Make<CModuleCourse>},     {MDU_CHARGE, Make<CModuleCharge>},
    {MDU_PRJQUERY, Make<CModulePrjQuery>}, {MDU_PRJORDER, Make<CModulePrjOrder>}, {MDU_TEMPL, Make<CModuleTempl>},
    {MDU_OPERLOG, Make<CModuleOperLog>},
};

} // namespace

std::span<const XModuleMaker> ModuleMakers() { return kModuleMakers; }

std::unique_ptr<CModule> MakeModule(int mduId)
{
    // A linear scan of the table: the first row with the id makes the module, and an id with no
    // row gives null.
    for (const XModuleMaker& maker : kModuleMakers)
        if (maker.mduId == mduId)
            return maker.make();
    return nullptr;
}
