/*
 * Keeps one constant row per program module, giving its id, its symbol text, its relation and
 * add-new commands, its rights words, its icon and its read flags, and answers lookups into that
 * table by id, by symbol and by relation command. Each lookup walks the array in declaration order
 * and returns the first row that matches. Fields a row leaves unnamed keep the defaults of
 * XModuleRow (0, null or false), so a row without a command holds 0 there.
 */
#include "ModuleRows.h"

#include "CommandIds.h"
#include "RecordConsts.h"

#include <QtCore/QLatin1StringView>

namespace {

// The rights of a module whose records are kept by hand.
constexpr int kKeep = RIGHT_QRY | RIGHT_ADD | RIGHT_MDF | RIGHT_DEL;

// A new module is a row here, a maker (ModuleMakers.cpp) and, when it has an edit page, a
// page entry (ProgramModules.cpp), all three in this order.
const XModuleRow kModuleRows[] = {
    {.mduId = MDU_RECEIPT,
     .symbol = "MDU_RECEIPT",
     .relateCmd = ID_REL_RECEIPT,
     .addNewCmd = ID_ADDNEW_RECEIPT,
     .caps = kKeep | RIGHT_PRT,
     .oper = kKeep | RIGHT_PRT,
     .student = RIGHT_QRY,
     .icon = "x-office-document",
     .readsPagesDirectly = true},
    {.mduId = MDU_COLLECT,
     .symbol = "MDU_COLLECT",
     .relateCmd = ID_REL_COLLECT,
     .addNewCmd = ID_ADDNEW_COLLECT,
     .caps = kKeep | RIGHT_PRT,
     .oper = kKeep | RIGHT_PRT,
     .icon = "emblem-documents",
     .readsPagesDirectly = true},
    {.mduId = MDU_EDURCD,
     .symbol = "MDU_EDURCD",
     .relateCmd = ID_REL_EDURCD,
     .addNewCmd = ID_ADDNEW_EDURCD,
     .caps = kKeep,
     .oper = kKeep,
     .student = RIGHT_QRY,
     .teacher = RIGHT_QRY,
     .icon = "emblem-ok",
     .requiresQuery = true},
    {.mduId = MDU_EDUSCH,
     .symbol = "MDU_EDUSCH",
     .relateCmd = ID_REL_EDUSCH,
     .addNewCmd = ID_ADDNEW_EDUSCH,
     .caps = kKeep,
     .oper = kKeep,
     .student = RIGHT_QRY,
     .teacher = RIGHT_QRY,
     .icon = "x-office-calendar",
     .readsPagesDirectly = true}, // no field of its list sorts it: the rows' order is the list's
    {.mduId = MDU_STUDENT,
     .symbol = "MDU_STUDENT",
     .addNewCmd = ID_ADDNEW_STUDENT,
     .caps = kKeep,
     .oper = kKeep,
     .icon = "user-info",
     .readsPagesDirectly = true},
    {.mduId = MDU_TEACHER,
     .symbol = "MDU_TEACHER",
     .relateCmd = ID_REL_TEACHER,
     .addNewCmd = ID_ADDNEW_TEACHER,
     .caps = kKeep,
     .oper = kKeep,
     .icon = "system-users",
     .readsPagesDirectly = true},
    {.mduId = MDU_WAGES,
     .symbol = "MDU_WAGES",
     .relateCmd = ID_REL_WAGES,
     .caps = RIGHT_QRY,
     .teacher = RIGHT_QRY,
     .icon = "x-office-spreadsheet",
     .requiresQuery = true},
    {.mduId = MDU_COURSE,
     .symbol = "MDU_COURSE",
     .caps = kKeep,
     .oper = RIGHT_QRY,
     .icon = "emblem-music",
     .readsPagesDirectly = true},
    {.mduId = MDU_CHARGE,
     .symbol = "MDU_CHARGE",
     .relateCmd = ID_REL_CHARGE,
     .caps = kKeep,
     .oper = RIGHT_QRY,
     .icon = "package-x-generic",
     .readsPagesDirectly = true},
    {.mduId = MDU_PRJQUERY, .symbol = "MDU_PRJQUERY", .caps = kKeep, .oper = kKeep, .hidden = true},
    {.mduId = MDU_PRJORDER, .symbol = "MDU_PRJORDER", .caps = kKeep, .oper = kKeep, .hidden = true},
    {.mduId = MDU_TEMPL, .symbol = "MDU_TEMPL", .caps = kKeep, .oper = RIGHT_QRY, .icon = "document-page-setup"},
    {.mduId = MDU_OPERLOG,
     .symbol = "MDU_OPERLOG",
     .relateCmd = ID_REL_OPERLOG,
     .caps = RIGHT_QRY,
     .oper = RIGHT_QRY,
     .icon = "document-open-recent",
     .requiresQuery = true},
};

} // namespace

// The span views the static array itself, so callers walk the rows in declaration order, and the
// span stays valid for the whole run.
std::span<const XModuleRow> ModuleRows() { return kModuleRows; }

const XModuleRow* FindModuleRow(int mduId)
{
    // The returned pointer points into the static array, so it never dangles, and callers must not
    // free it.
    for (const XModuleRow& row : kModuleRows)
        if (row.mduId == mduId)
            return &row;
    return nullptr;
}

int ModuleIdOfSymbol(QStringView symbol)
{
    // The comparison is case-sensitive, so "mdu_receipt" matches no row and the function yields 0.
    for (const XModuleRow& row : kModuleRows)
        if (symbol == QLatin1StringView(row.symbol))
            return row.mduId;
    return 0;
}

// ID_REL_EDITLOG has no row of its own, so it is mapped before the scan of the rows.
int ModuleIdOfRelateCommand(int command)
{
    // the stamps' edit log is the operation log too, read for the records' own operations
    if (command == ID_REL_EDITLOG)
        return MDU_OPERLOG;
    // The check for 0 matters because the rows without a relation command hold 0. Without it,
    // command 0 would match MDU_STUDENT, the first such row.
    for (const XModuleRow& row : kModuleRows)
        if (command != 0 && row.relateCmd == command)
            return row.mduId;
    // 0 is never a module id here, so callers read it as "no module".
    return 0;
}
