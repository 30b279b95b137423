#pragma once

#include <memory>
#include <span>

class CModule;

// How the program makes each of its modules: one maker per row of ModuleRows(), in the same
// order (a test checks it). The application creates its modules through these, and so do
// the tests that need the program's own modules.
struct XModuleMaker
{
    int mduId = 0;
    std::unique_ptr<CModule> (*make)() = nullptr;
};

std::span<const XModuleMaker> ModuleMakers();

// The program's module of the id, made anew; null when the program has none.
std::unique_ptr<CModule> MakeModule(int mduId);
