#pragma once

#include "XEditServices.h"

// The print half of the edit frame's services: the template chooser and print jobs with
// the printer chooser, warning questions and the preview window. The WeChat half stays the
// built-in answer until the web part installs its own (derived from this one).
class XPrintEditServices : public XEditServices
{
public:
    int ChooseTemplate(QWidget* parent, const CXArray& templs, CXItem*& chosen) override;
    bool StartPrint(QWidget* parent, CXItem* templ, CXItem* item, const CXItem* user, bool preview) override;
};

class CDBTempl;
class CXPrintView;

// Prints the rendered view to a PDF file the user names (proposed in the documents folder
// after the document's title) and opens it with the desktop's program, or, with no program
// for it, says where it was written; false when the user cancelled or the file could not be
// written, which is said.
bool PrintToPdfFile(QWidget* owner, const CXPrintView& view, const QString& docTitle, const QString& caption);

// Previews a template on a sample record of its module (a demonstration record the module
// makes up); the template is copied, nothing is saved and nothing is logged.
bool PreviewTemplate(QWidget* parent, const CDBTempl& templ, const CXItem* user);

// The program's instance.
XEditServices& ProgramEditServices();
