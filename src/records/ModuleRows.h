#pragma once

#include <QtCore/QStringView>

#include <span>

// What the program knows of one of its modules apart from its class and its pages. Every
// place that needs a fact of a module by its id reads it here; the module classes are made
// by the makers (ModuleMakers.h, beside the module classes) and their pages are the
// application's (ProgramModules.cpp), both in the order of these rows.
struct XModuleRow
{
    int mduId = 0;
    // The name the SQL texts, the sheets and the message templates write for the id.
    const char* symbol = nullptr;
    // The relation command (ID_REL_*) that opens the records of this module related to a
    // selection of another; 0 when no command leads here.
    int relateCmd = 0;
    // The add-new command of the navigation bar and the ribbon; 0 when there is none.
    int addNewCmd = 0;
    // The rights words: what the module supports at all, what an operator gets when a
    // rights row is reset, what a student account and a teacher account may do.
    int caps = 0, oper = 0, student = 0, teacher = 0;
    // The icon file (no extension) under ":/icons/16/" and ":/icons/32/"; null for none.
    const char* icon = nullptr;
    // Shown nowhere in the navigation: the schemes' modules, read through their owners.
    bool hidden = false;
    // Lists only what a query selects; an empty query reads nothing.
    bool requiresQuery = false;
    // The module's read is its conditions, ReadItems and ReadLinkTitles and nothing more,
    // and its sort fields are read from the rows as they are: a page's records are then known,
    // and in order, from the main rows alone (CModule::QueryPage).
    bool readsPagesDirectly = false;
};

// The program's modules in the order they are created; every walk over the modules sees
// them in this order.
std::span<const XModuleRow> ModuleRows();

// The row of the module; null when the program has no module of the id.
const XModuleRow* FindModuleRow(int mduId);

// The module whose symbol is the text ("MDU_RECEIPT"); 0 when none is.
int ModuleIdOfSymbol(QStringView symbol);

// The module a relation command opens; 0 for any other command.
int ModuleIdOfRelateCommand(int command);
