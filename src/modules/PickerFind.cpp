/*
 * Helpers shared by the record pickers. FirstFindText seeds the find edit from the operation log,
 * and PickerFindNext searches the candidate list, shows a tip on a miss and logs the find.
 * FindInsteadOfOk sends Enter in the find edit to that same search. PlaceList, PickerCaption and
 * PickerItemName build the dialog's list and texts.
 */
#include "PickerFind.h"

#include "CXDialogEx.h"
#include "CXListCtrl.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "FormatString.h"
#include "OperLog.h"
#include "RecordConsts.h"
#include "RecordLookups.h"
#include "ResourceIds.h"
#include "Resources.h"
#include "XAppServices.h"
#include "XDrawing.h"

#include "CHead.h"
#include "CModule.h"
#include "CXMap.h"

#include <QtWidgets/QLineEdit>

QString FirstFindText(int mduId)
{
    QStringList texts;
    // Sorted newest first by OperTime, so the front entry is the latest find logged for this
    // module.
    QueryTextList(texts,
                  FormatString(u"SELECT OperMemo FROM TB_OPERLOG WHERE MduID=%d AND TypeID=%d ORDER BY OperTime DESC",
                               mduId, static_cast<int>(OPER_FIND)),
                  true);
    // A module with no logged find starts with an empty find edit.
    return texts.isEmpty() ? QString() : texts.front();
}

void PickerFindNext(CXDialogEx& dialog, CXListCtrl& list, int mduId, QString& findText)
{
    findText = dialog.GetControlText(ID_FIND_WHAT);
    const QString& text = findText;
    // An empty find text only shows the edit's prompt as a tip: nothing is searched or logged.
    if (text.isEmpty()) {
        dialog.ShowItemTipText(2, ID_FIND_WHAT, LoadCommandPrompt(ID_FIND_WHAT));
        return;
    }
    // A miss puts the text into the not-found message's %1 as a tip at the list, and the find is
    // still logged below.
    if (!list.FindNext(text, true, false, false))
        dialog.ShowItemTipText(2, IDC_RECORD_LIST,
                               LoadStringText(IDS_TEXT_NOT_FOUND).replace(QStringLiteral("%1"), text));
    // The find is logged only when a user is logged in.
    if (const CXItem* user = AppServices().User())
        WriteOperLog(OPER_FIND, *user, mduId, 0, text, QString());
}

CXListCtrl* PlaceList(CXDialogEx& dialog, int id)
{
    QWidget* slot = dialog.GetDlgItem(id);
    auto* list = new CXListCtrl(slot, id);
    // a list to choose from shows some rows and columns however small the window was left
    const int dpi = ScreenDpi();
    // Sizes are given at 96 dpi and scaled: at 144 dpi the minimum is 600×200·1.5, that is 600×300
    // pixels.
    list->setMinimumSize(400 * dpi / 96, 200 * dpi / 96);
    FillSlot(slot, list);
    return list;
}

QString PickerCaption(int mduId, const QString& caption, const CXMap& query)
{
    CModule* module = FindModule(mduId);
    // Without the module the description is empty, so the caption is returned as it was given.
    const QString description = module ? module->GetQueryText(query, true, true) : QString();
    if (description.isEmpty() || description == QStringLiteral("全部"))
        return caption;
    return caption + QLatin1Char(' ') + description;
}

QString PickerItemName(int mduId)
{
    const CModule* module = FindModule(mduId);
    const CHeads* heads = module ? module->GetHeads() : nullptr;
    return (heads ? heads->m_strItemUnit : QString()) + (module ? module->GetName() : QString());
}

bool FindInsteadOfOk(CXDialogEx& dialog, CXListCtrl* list, int mduId, QString& findText)
{
    QWidget* edit = dialog.GetDlgItem(ID_FIND_WHAT);
    // Only when the find edit has focus; otherwise false, so the caller goes on with OK.
    if (!edit || !edit->hasFocus())
        return false;
    // Without a list, Enter is still taken (true) but nothing is searched.
    if (list)
        PickerFindNext(dialog, *list, mduId, findText);
    return true;
}

void AddListButton(CXListCtrl& list, int id, bool isDefault) { list.AddCmd(new CXCmd(id, true, true, isDefault)); }
