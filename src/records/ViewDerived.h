#pragma once

class CXItem;

// A module's view may derive fields of its records from their stored values (a receipt's
// adjustment switches): a record read through the view has them, while one made from values
// alone (a spreadsheet's row) gets them from its module's rule, which derives them as the
// view does, before it is validated.
using XViewDerivation = void (*)(CXItem& item);
// The rule for the records of the module: set when the module is made, kept for the run.
void SetViewDerivation(int mduId, XViewDerivation derive);
// Derives the fields by the rule of the record's module; nothing for a module without one.
void DeriveViewFields(CXItem& item);
