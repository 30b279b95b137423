/*
 * Shapes a teacher's rights rows, one per module. Free functions decide which rights a role keeps,
 * whether a flag cell is hidden, read-only or editable, and what a click yields. CDBTeacherRight
 * keeps the six rights as ints that map to and from a bit word through kRightColumnBits, and reads
 * caps and teacher rights from the module found by m_nMduID. Validate reshapes the flags for the
 * owner's role and remembers an operator's grant, and GetAccess and DrawCell use the same access
 * rule to enable or grey the painted check boxes.
 */
#include "CDBTeacherRight.h"

#include "CModule.h"
#include "CXArray.h"
#include "FormatString.h"
#include "LoginGrant.h"
#include "Resources.h"
#include "XAppServices.h"
#include "XCellDraw.h"

#include <QtGui/QPainter>

#include <algorithm>

int NormaliseRights(int role, int bits, int caps, int teacherRights)
{
    switch (role) {
    case ROLE_OPERATOR: {
        // Query must be both granted and available, or everything goes: bits ADD|MDF with caps
        // holding all six but QRY unticked give 0.
        if (!(bits & caps & RIGHT_QRY))
            return 0;
        // Otherwise the rights the module lacks are masked off, so QRY|ADD|PRT with caps QRY|ADD
        // gives QRY|ADD.
        return bits & caps;
    }
    case ROLE_ADMIN:
        return caps;
    default:
        return teacherRights;
    }
}

int RightFlagAccess(int role, int bits, int caps, int bit)
{
    if (!(caps & bit))
        return -1;
    // An operator with QRY off still gets 1 on the query flag, so it can be turned on, while ADD
    // gets 0.
    if (role != ROLE_OPERATOR || (bit != RIGHT_QRY && !(bits & RIGHT_QRY)))
        return 0;
    return 1;
}

int ClickRightCell(int role, bool readOnly, int column, int bits, int caps)
{
    if (readOnly || role != ROLE_OPERATOR || column < 1 || column > 6)
        return bits;
    // Column c toggles kRightColumnBits[c - 1]. Ticking ADD while QRY is off normalises to 0, and
    // unticking QRY clears every flag.
    return NormaliseRights(role, bits ^ kRightColumnBits[column - 1], caps, 0);
}

CHeads* CDBTeacherRight::StaticHeads()
{
    return BuildHeadsOnce<CDBTeacherRight>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("权限");
        const QString none, onOff = QStringLiteral("禁止|允许");
        heads.AddComputedHead({}, QStringLiteral("名称"), XSW, CHeads::Getter(&CDBTeacherRight::GetModuleName), none,
                              none, LIST_TITLE, COL_BRIEF | COL_DETAIL, 10, QStringLiteral("名称"));
        static const char16_t* const captions[6] = {u"查询", u"新建", u"删除", u"修改", u"打印", u"通知"};
        for (int i = 0; i < 6; ++i) {
            const QString caption = QString::fromUtf16(captions[i]);
            // Each head's offset steps one int into m_bFlags, so head i reads and writes
            // m_bFlags[i], with the range 0..1 shown through the onOff options.
            heads.AddHead({}, caption, IN_EDIT | IN_WEB, QString(), XIN,
                          XOFFSET(CDBTeacherRight, m_bFlags) + i * int(sizeof(int)), 0, 0, 1, onOff, none, 0,
                          COL_BRIEF | COL_DETAIL, 6, caption + QStringLiteral("项目的权限"));
        }
        heads.AddComputedHead({}, QStringLiteral("分组"), XSW, CHeads::Getter(&CDBTeacherRight::GetGroupName), none,
                              none, LIST_GROUP_VIEW | LIST_GROUP_BRIEF, 0, 0, none);
    });
}

int CDBTeacherRight::FlagColumn(const CHead* head)
{
    if (!head || head->m_pfnGet)
        return 0;
    const int first = XOFFSET(CDBTeacherRight, m_bFlags);
    // Reverses the offsets set in StaticHeads: an offset of first + 2 * sizeof(int) gives index 2,
    // which is column 3.
    const int index = (head->m_nOffset - first) / int(sizeof(int));
    return head->m_nOffset >= first && index < 6 ? index + 1 : 0;
}

int CDBTeacherRight::GetBits() const
{
    int bits = 0;
    for (int i = 0; i < 6; ++i)
        if (m_bFlags[i])
            bits |= kRightColumnBits[i];
    return bits;
}

void CDBTeacherRight::SetBits(int bits)
{
    for (int i = 0; i < 6; ++i)
        m_bFlags[i] = (bits & kRightColumnBits[i]) ? 1 : 0;
}

int CDBTeacherRight::GetRole() const
{
    const CXItem* teacher = m_pArray ? m_pArray->m_pParent : nullptr;
    return teacher ? teacher->RightRole() : ROLE_OPERATOR;
}

int CDBTeacherRight::GetCaps() const
{
    const CModule* module = FindModule(m_nMduID);
    return module ? module->m_nCaps : 0;
}

int CDBTeacherRight::GetTeacherRights() const
{
    const CModule* module = FindModule(m_nMduID);
    return module ? module->m_nTeacherRights : 0;
}

QString CDBTeacherRight::GetModuleName() const { return LoadCommandText(m_nMduID); }

// The rows are the modules, kept in the teacher's rights whatever the grid holds: a removed
// row would change nothing. Its rights are cleared instead.
QString CDBTeacherRight::GetDeleteError(const CXItem*) const
{
    return FormatString(u"“%s” 的权限行不能删除，请清除其权限！", GetModuleName());
}

QString CDBTeacherRight::GetGroupName() const
{
    const CModule* module = FindModule(m_nMduID);
    return module ? module->GetGroupName() : QString();
}

void CDBTeacherRight::AutoSet()
{
    const CModule* module = FindModule(m_nMduID);
    SetBits(module ? module->m_nOperRights : 0);
}

int CDBTeacherRight::Validate(const CXItem* user, bool bCheckDuplicates)
{
    m_status.clear();
    // The record ID follows the module id, so each row is keyed by its module.
    m_nID = m_nMduID;
    const int role = GetRole();
    // what an operator was granted, ticked since the last validation included
    if (m_nShapedRole == ROLE_OPERATOR)
        m_nGranted = NormaliseRights(ROLE_OPERATOR, GetBits(), GetCaps(), 0);
    // Flags still showing what another role has are no grant: an ordinary user's query on the
    // wages means his own, an operator's everybody's. Flags set since (a form posting the role
    // and the rights together) are the administrator's and stay.
    if (role == ROLE_OPERATOR && m_nShapedRole != -1 && m_nShapedRole != ROLE_OPERATOR &&
        GetBits() == NormaliseRights(m_nShapedRole, GetBits(), GetCaps(), GetTeacherRights()))
        SetBits(m_nGranted);
    // Whatever the role, the flags end normalised: an administrator's become caps, an ordinary
    // user's the teacher-account word, and an operator's the masked grant.
    SetBits(NormaliseRights(role, GetBits(), GetCaps(), GetTeacherRights()));
    if (role == ROLE_OPERATOR)
        m_nGranted = GetBits();
    // Recorded after the reshaping, so a later Validate can see a role change, such as
    // administrator (flags equal to caps) to operator, and restore m_nGranted.
    m_nShapedRole = role;
    const int level = CXItem::Validate(user, bCheckDuplicates);
    // the rows are the program's modules, one each: a row of no module (one added as a line)
    // grants nothing and is refused, as the removal of a row is
    if (!FindModule(m_nMduID)) {
        AddStatusText(ST_STOP, nullptr, QStringLiteral("权限行即程序的各个模块，不能添加，请设置已有模块的权限！"));
        return ST_STOP;
    }
    return level;
}

CXItem* CDBTeacherRight::CopyTo(CXItem* target) const
{
    target = CXItem::CopyTo(target);
    // Only a target that is a rights row gets the shaping state; any other target keeps just the
    // base copy.
    if (auto* row = dynamic_cast<CDBTeacherRight*>(target)) {
        row->m_nShapedRole = m_nShapedRole;
        row->m_nGranted = m_nGranted;
    }
    return target;
}

int CDBTeacherRight::GetAccess(const CHead* head, const CXItem* user) const
{
    if (const int column = FlagColumn(head)) {
        const int access = RightFlagAccess(GetRole(), GetBits(), GetCaps(), kRightColumnBits[column - 1]);
        // Hidden (-1) or read-only (0) under the role rule is final; an editable flag may still
        // become read-only for the user.
        if (access < 1)
            return access;
        // A user who is passed in and may not decide logins gets read-only flags.
        if (user && !MayDecideLogins(*user))
            return 0;
    }
    return CXItem::GetAccess(head, user);
}

bool CDBTeacherRight::DrawCell(const CHead* head, XCellDraw* draw)
{
    const int column = FlagColumn(head);
    if (!column)
        return CXItem::DrawCell(head, draw);
    // Flag cells return true even without a painter or an area, so the base drawing never paints
    // them.
    if (!draw || !draw->pDC || draw->rc.isEmpty())
        return true;
    const bool checked = m_bFlags[column - 1] != 0;
    // Greyed only when the app's current user has read-only access; -1 keeps the active look.
    const bool disabled = GetAccess(head, AppServices().User()) == 0;
    const bool hot = draw->bHot && !disabled;
    // a check box in the list's colours, centred in the cell: the record layer has no
    // widget style, so it paints the box itself
    const QPalette::ColorGroup group = disabled ? QPalette::Disabled : QPalette::Active;
    const QPalette& pal = draw->palette;
    // The box is at most 13 px and shrinks to fit: a 20×10 cell gives a 10 px box, centred on the
    // cell.
    const int size = std::min({13, draw->rc.width(), draw->rc.height()});
    const QRect box(draw->rc.center().x() - size / 2, draw->rc.center().y() - size / 2, size, size);
    QPainter* p = draw->pDC;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(QPen(hot ? pal.color(QPalette::Highlight) : pal.color(group, QPalette::Mid), 1));
    p->setBrush(disabled ? pal.color(QPalette::Disabled, QPalette::Window) : pal.color(QPalette::Base));
    p->drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    if (checked) {
        p->setPen(QPen(pal.color(group, QPalette::Text), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF mark[3] = {{box.left() + size * 0.22, box.top() + size * 0.52},
                                 {box.left() + size * 0.42, box.top() + size * 0.72},
                                 {box.left() + size * 0.78, box.top() + size * 0.28}};
        p->drawPolyline(mark, 3);
    }
    p->restore();
    return true;
}
