/*
 * Builds the missing-right message, and gates a command on the module's HasRight check, warning
 * the user when it fails.
 */
#include "UserRights.h"

#include "CModule.h"
#include "CXItem.h"
#include "FormatString.h"
#include "RecordConsts.h"
#include "XUi.h"

#include <QtCore/QStringList>

QString MissingRightText(const CModule& module, int bits)
{
    static const struct
    {
        int bit;
        const char16_t* name;
    } kNames[] = {{RIGHT_QRY, u"查询"}, {RIGHT_ADD, u"新建"}, {RIGHT_MDF, u"修改"},
                  {RIGHT_DEL, u"删除"}, {RIGHT_PRT, u"打印"}, {RIGHT_MSG, u"通知"}};
    QStringList names;
    // Names follow the table's order, not the order of the bits, and bits outside the table add
    // nothing: RIGHT_DEL|RIGHT_ADD gives "新建、删除".
    for (const auto& n : kNames)
        if (bits & n.bit)
            names << QString::fromUtf16(n.name);
    return FormatString(u"您没有%s%s的权限！", names.join(QStringLiteral("、")), module.GetName());
}

bool CheckUserRight(QWidget* parent, const CModule& module, const CXItem& user, int bits, const QString& caption)
{
    if (module.HasRight(user, bits))
        return true;
    // A warning box only; the caller must stop on the false return.
    XUi::MessageBox(parent, MissingRightText(module, bits), caption, MB_OK | MB_ICONWARNING);
    return false;
}
