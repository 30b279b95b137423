/*
 * Describes an operation-log row to the generic item code. StaticHeads builds the column heads
 * once; each one maps a TB_OPERLOG column to a member by its offset, and two computed heads read
 * their values through getters. The overrides change how those heads behave row by row, using the
 * head's offset and the row's operation type. A login shows whether its session ended and hides
 * its item and module. Other types hide the session-end column, and an empty item on an OPER_ADD
 * through OPER_PRT row reads as deleted. Grey text is replaced with a readable mix of the
 * palette's text and base colours.
 */
#include "CDBOperLog.h"

#include "CModule.h"
#include "Resources.h"
#include "XAppServices.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

namespace {

// Offsets of members of the embedded operator and item.
#define OPER_OFFSET(member) static_cast<int>(offsetof(CDBOperLog, member))

// Falls back to the fixed name Admin when there is no administrator item. The result becomes the
// user column's empty text when the heads are built, and stays fixed after that.
QString AdminName()
{
    const CXItem* admin = AppServices().Admin();
    return admin ? admin->m_strName : QStringLiteral("Admin");
}

} // namespace

CDBOperLog::CDBOperLog() { CDBOperLog::Reset(); }

QString CDBOperLog::GetItemModuleName() const
{
    // Empty when the item has no module ID, or when FindModule does not know it; the computed head
    // then shows its empty text.
    return (m_item.m_nMduID && FindModule(m_item.m_nMduID)) ? LoadCommandText(m_item.m_nMduID) : QString();
}

// Returned as 0 or 1, an index into the head's two-part format list.
int CDBOperLog::GetWeChat() const { return m_user.IsWeChatSession() ? 1 : 0; }

CHeads* CDBOperLog::StaticHeads()
{
    return BuildHeadsOnce<CDBOperLog>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("操作记录");
        heads.m_strItemUnit = QStringLiteral("项");
        heads.m_strTable = QStringLiteral("TB_OPERLOG");
        const QString none;
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN, OPER_OFFSET(m_nID), none,
                                none, 0, 0, 0, none);
        // The operation time is kept in the user's date member, so this column reads and writes
        // through m_user.
        heads.AddViewColumnHead({}, QStringLiteral("时间"), QStringLiteral("OperTime"), XDT,
                                OPER_OFFSET(m_user.m_dtDate), QStringLiteral("%y-%#m-%#d %#H:%M:%S"), none,
                                LIST_TITLE | LIST_GROUP_VIEW | LIST_GROUP_BRIEF | LIST_SORT_DESC, COL_ALL, 0,
                                QStringLiteral("操作发生的日期和时间"));
        // Placed at the offset of the whole m_user object rather than a single field, as the item
        // column is with m_item.
        heads.AddViewColumnHead({}, QStringLiteral("用户"), QStringLiteral("UserID"), XLK, OPER_OFFSET(m_user), none,
                                AdminName(), LIST_TITLE, COL_SCHEMES, 6,
                                QStringLiteral("执行此操作的用户，Internet 操作时可能是学员或教师。"));
        heads.AddViewColumnHead({}, QStringLiteral("用户模块 ID"), QStringLiteral("UserMduID"), XIN,
                                OPER_OFFSET(m_user.m_nMduID), none, none, 0, 0, 0, none);
        // Stored as a number and shown as the entry at that index in the pipe-separated list.
        heads.AddViewColumnHead({}, QStringLiteral("类型"), QStringLiteral("TypeID"), XIN, OPER_OFFSET(m_nTypeID),
                                QStringLiteral("登录|注销|查询|查找|新建|删除|修改|打印|通知|设置|运行|连接"), none,
                                LIST_TITLE | LIST_MARK, COL_SCHEMES, 0, none);
        heads.AddViewColumnHead({}, QStringLiteral("注销"), QStringLiteral("SessionEnd"), XIN,
                                OPER_OFFSET(m_bSessionEnd), none, none, 0, 0, 0, none);
        heads.AddComputedHead({}, QStringLiteral("功能模块"), XSW, CHeads::Getter(&CDBOperLog::GetItemModuleName), none,
                              QStringLiteral("无"), 0, COL_VIEW | COL_DETAIL, 8, QStringLiteral("操作的功能模块。"));
        heads.AddViewColumnHead({}, QStringLiteral("功能模块 ID"), QStringLiteral("MduID"), XIN,
                                OPER_OFFSET(m_item.m_nMduID), none, none, 0, 0, 0, none);
        heads.AddViewColumnHead({}, QStringLiteral("项目"), QStringLiteral("ItemID"), XLK, OPER_OFFSET(m_item), none,
                                QStringLiteral("无"), 0, COL_SCHEMES, 25, QStringLiteral("操作的项目。"));
        heads.AddViewColumnHead({}, QStringLiteral("内容"), QStringLiteral("OperMemo"), XSW, OPER_OFFSET(m_strMemo),
                                none, QStringLiteral("空"), 0, COL_ALL, 60,
                                QStringLiteral("操作内容。例如：修改操作时修改项目前后的对比。"));
        heads.AddViewColumnHead({}, QStringLiteral("附加内容"), QStringLiteral("Extr"), XSW, OPER_OFFSET(m_strExtr),
                                none, none, 0, 0, 0, none);
        heads.AddViewColumnHead(u"来源", QStringLiteral("来源"), QStringLiteral("UserIP"), XSW,
                                OPER_OFFSET(m_user.m_strIP), none, QStringLiteral("本地"), 0, COL_VIEW | COL_DETAIL, 15,
                                QStringLiteral("本机或通过 Internet 操作时的 IP 地址。"));
        heads.AddComputedHead(u"来源", QStringLiteral("微信"), XIN, CHeads::Getter(&CDBOperLog::GetWeChat),
                              QStringLiteral("否|是"), none, 0, COL_SCHEMES, 0,
                              QStringLiteral("是否是微信登录用户操作。"));
        heads.AddViewColumnHead(u"来源", QStringLiteral("会话 ID"), QStringLiteral("UserSession"), XSW,
                                OPER_OFFSET(m_user.m_strSession), none, QStringLiteral("无"), 0, COL_DETAIL, 0, none);
    });
}

QString CDBOperLog::FormatText(const CHead* head, bool bUnit, bool bPrefix, bool bDisplay) const
{
    QString text = CXItem::FormatText(head, bUnit, bPrefix, bDisplay);
    // head may be null here, which gives the base text. The marker is added only to the type text
    // of a login whose session ended.
    if (head && head->m_nOffset == OPER_OFFSET(m_nTypeID) && m_nTypeID == OPER_LOGIN && m_bSessionEnd)
        text += QStringLiteral(" (已注销)");
    return text;
}

int CDBOperLog::GetAccess(const CHead* head, const CXItem* user) const
{
    // -1 hides the head for this row. A computed head such as the module head is given no offset,
    // so it is matched by name. head must not be null here.
    if (m_nTypeID != OPER_LOGIN) {
        if (head->m_nOffset == OPER_OFFSET(m_bSessionEnd))
            return -1;
    } else if (head->m_nOffset == OPER_OFFSET(m_item) || head->m_strName == QStringLiteral("功能模块")) {
        return -1;
    }
    return CXItem::GetAccess(head, user);
}

QColor CDBOperLog::GetTextColor(const CHead* head) const
{
    const QColor colour = CXItem::GetTextColor(head);
    // Without a QGuiApplication, as in a console run, a default QPalette stands in.
    const QPalette palette =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::palette() : QPalette();
    // Only the disabled window-text grey is replaced; any other colour from the base class is
    // returned unchanged.
    if (colour != palette.color(QPalette::Disabled, QPalette::WindowText))
        return colour;
    // the desktop's grey text: the text colour mixed with the page's background, #6D6D6D for
    // black on white
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    // Weights text at 0.573 and base at 0.427, rounded to nearest: black 0 on white 255 gives (0 +
    // 255*427 + 500)/1000 = 109.
    const auto mix = [](int t, int b) { return (t * 573 + b * 427 + 500) / 1000; };
    return QColor(mix(text.red(), base.red()), mix(text.green(), base.green()), mix(text.blue(), base.blue()));
}

QString CDBOperLog::GetEmptyText(const CHead* head) const
{
    // For OPER_ADD through OPER_PRT an empty item means the record is gone, so a deleted marker
    // replaces the base empty text.
    if (head->m_nOffset == OPER_OFFSET(m_item) && m_nTypeID >= OPER_ADD && m_nTypeID <= OPER_PRT)
        return QStringLiteral("已删除");
    return CXItem::GetEmptyText(head);
}
