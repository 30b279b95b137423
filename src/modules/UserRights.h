#pragma once

#include <QtCore/QString>

class CModule;
class CXItem;
class QWidget;

// "您没有%s%s的权限！": the rights (RIGHT_* bits, named 查询 新建 修改 删除 打印 通知 and
// joined by "、") and the module's name.
QString MissingRightText(const CModule& module, int bits);

// Whether the user holds every right of the bits on the module. A command that writes asks
// this of the logged-in user itself, whatever state its button or page is in: a button can
// be pressed by a key or a script, and a page can be shown by any frame. When he does not,
// he is told so at the parent, under the command's caption.
bool CheckUserRight(QWidget* parent, const CModule& module, const CXItem& user, int bits, const QString& caption);
