/*
 * Implements the behaviour every record class shares, driven by its column descriptions (CHeads):
 * each head gives a type and a member offset, and generic code reaches the member through
 * Member<T>(offset) to reset, copy, format or check it. Members most rows never use live in a rare
 * part that is made on first write; a record without one reads a shared empty part instead, and
 * offsets from kRareOffset up name members of that part. Formatting feeds titles, marks, grouping,
 * colours and raw texts. Validation gathers status messages on the record and its lines, then
 * sorts and dedupes them, and asks a replaceable hook to search for duplicates.
 */
#include "CXItem.h"

#include "CHead.h"
#include "CModule.h"
#include "CXArray.h"
#include "CMD5.h"
#include "CXMap.h"
#include "CXXmlDoc.h"
#include "QueryKeys.h"
#include "RecordLookups.h"
#include "SqlPrepare.h"
#include "FormatString.h"
#include "LoginGrant.h"
#include "OperLog.h"
#include "Resources.h"
#include "TextUtils.h"
#include "XString.h"
#include "XService.h"
#include "XRecordBulk.h"
#include "XThread.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

namespace {

// Offset of the module id inside a record. ForOwnMembers skips the head at this offset because
// CopyTo sets the module id itself and neither Reset touches it.
constexpr int kMduOffset = XOFFSET(CXBase, m_nMduID);

// Declared ahead of Validate and defined with the duplicate search at the end.
XHook<int(int, const QString&, const QString&, const QString&)>& Finder();
bool HasDuplicate(const CXItem& item, const CHeads& heads, const CHead& head);

// Escapes a name so it can stand as the text of the link element GetLink builds. The ampersand
// goes first so the entities added after it are not escaped a second time: "A&B<C" becomes
// "A&amp;B&lt;C".
QString EscapeText(const QString& text)
{
    QString s = text;
    s.replace(u'&', QLatin1String("&amp;"));
    s.replace(u'<', QLatin1String("&lt;"));
    s.replace(u'>', QLatin1String("&gt;"));
    return s;
}

// Calls fn(type, offset) for each field that Reset and CopyTo handle field-wise: not the
// record's own base part, not its module id.
template <class F> void ForOwnMembers(const CHeads& heads, F fn)
{
    // An offset of 0 means the head has no stored member (FieldValue returns an empty value for
    // it), so there is nothing to handle field-wise.
    for (int i = 0; i < heads.GetSize(); ++i) {
        const CHead* h = heads.GetAt(i);
        if (h->m_nOffset != 0 && h->m_nOffset != kMduOffset)
            fn(h, h->m_nType, h->m_nOffset);
    }
}

// Strips leading "+" signs, then trailing zeros of a decimal fraction and its point.
QString StripNumber(QString text)
{
    // Example: "+12.500" becomes "12.5" and "+3.000" becomes "3".
    while (text.startsWith(u'+'))
        text.remove(0, 1);
    // Trailing zeros are stripped only after a point, so an integer such as "100" keeps its zeros.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

// True for a line of an array that its parent counts as a sub array; the title and mark texts then
// choose columns by m_nColSub instead of m_nColBrief.
bool IsSubLine(const CXItem& item)
{
    return item.m_pArray && item.m_pArray->m_pParent && item.m_pArray->m_pParent->IsSubArray(item.m_pArray);
}

} // namespace

// ---------------------------------------------------------------------------------------
// CXBase

void CXBase::Reset()
{
    // The module id and the container pointer are left alone, so a reset record still belongs to
    // its module and its array. A reset record is enabled.
    m_nID = 0;
    m_nParentID = 0;
    m_nSubID = 0;
    m_dtDate = XDateTime(0.0);
    m_strName.clear();
    m_bEnabled = 1;
}

// Builds an "xl:" anchor from the module id and the id, with the escaped name as its text or the
// id when the name is empty. Module 5, id 12, no name gives <a href="xl:5:12">12</a>; an unsaved
// record or one without a module gives an empty text.
QString CXBase::GetLink() const
{
    if (m_nMduID == 0 || m_nID == 0)
        return QString();
    const QString title = m_strName.isEmpty() ? QString::number(m_nID) : EscapeText(m_strName);
    return FormatString(u"<a href=\"xl:%d:%d\">%s</a>", m_nMduID, m_nID, title);
}

// Reads back an anchor of the form GetLink writes. Text after the last '>' is cut off before
// parsing. Any failure (no element, another scheme, a split that does not give exactly three
// parts) returns before the first assignment, so the record stays unchanged.
void CXBase::SetLink(const QString& text)
{
    const qsizetype end = text.lastIndexOf(u'>');
    if (end < 0)
        return;
    CXXmlDoc doc;
    doc.SetDocText(text.left(end + 1));
    if (!doc.FindElement())
        return;
    const QString href = doc.GetAttribute(doc.m_nMainPos, QStringLiteral("href"));
    if (!href.startsWith(QLatin1String("xl:"), Qt::CaseInsensitive))
        return;
    QList<int> parts;
    if (SplitInts(href, parts, QStringLiteral(":")) != 3)
        return;
    m_nMduID = parts[1];
    m_nID = parts[2];
    m_strName = doc.GetText(doc.m_nMainPos);
}

// Also copies the container pointer, so a caller that must keep the target in its own array saves
// and restores m_pArray around the call, as CopyFields and Validate do.
void CXBase::CopyBase(const CXBase& source)
{
    if (&source == this)
        return;
    m_nMduID = source.m_nMduID;
    m_nID = source.m_nID;
    m_nParentID = source.m_nParentID;
    m_nSubID = source.m_nSubID;
    m_dtDate = source.m_dtDate;
    m_strName = source.m_strName;
    m_bEnabled = source.m_bEnabled;
    m_pArray = source.m_pArray;
}

// ---------------------------------------------------------------------------------------
// CXItem: construction, reset, copy

CXItem::CXItem() { CXItem::Reset(); }

// Records are allocated through XRecordBulk; the matching operator delete gives them back there,
// so both must stay paired.
void* CXItem::operator new(std::size_t size) { return XRecordBulk::Allocate(size); }

void CXItem::operator delete(void* record) noexcept { XRecordBulk::Release(record); }

// The rare part is owned by the record and freed with it.
CXItem::~CXItem() { delete m_rare.load(std::memory_order_acquire); }

// Makes the rare part on first use in a way more than one thread may race through. A failed
// compare-exchange loads the winner's pointer into rare, so the loser frees its own copy and
// returns the winner's part. The acquire/release ordering makes the winner's constructed part
// visible to the loser.
CXItemRare& CXItem::Rare()
{
    CXItemRare* rare = m_rare.load(std::memory_order_acquire);
    if (rare)
        return *rare;
    auto* made = new CXItemRare;
    if (m_rare.compare_exchange_strong(rare, made, std::memory_order_acq_rel))
        return *made;
    delete made; // another thread made it first
    return *rare;
}

namespace {

// The part every record without its own reads; never destroyed, so that a record that
// outlives the program's static objects still reads it.
const CXItemRare& EmptyRarePart()
{
    static const CXItemRare* const empty = new CXItemRare;
    return *empty;
}

} // namespace

// Never allocates: a record without its part reads the shared empty one, so a const read never
// costs memory.
const CXItemRare& CXItem::Rare() const
{
    const CXItemRare* rare = m_rare.load(std::memory_order_acquire);
    return rare ? *rare : EmptyRarePart();
}

void CXItem::CopyStampsFrom(const CXItem& source)
{
    // a source without the part copies the empty one: the stamps are cleared as any copy
    // would clear them, and two records without the part have nothing to copy
    if (!source.RareIfAny() && !RareIfAny())
        return;
    // The const source goes through the const Rare and so may yield the empty part, while the
    // target's part is made here. When only the target has a part, its stamps are cleared this
    // way.
    const CXItemRare& from = source.Rare();
    CXItemRare& to = Rare();
    to.m_created.CopyBase(from.m_created);
    to.m_modified.CopyBase(from.m_modified);
    to.m_printed.CopyBase(from.m_printed);
    to.m_notified.CopyBase(from.m_notified);
}

// Turns a member's address into the offset a status message stores. An address inside the record's
// own rare part or inside the empty part maps to kRareOffset plus its distance into the part: 8
// bytes in gives kRareOffset + 8. Any other address is measured from the record itself, and null
// gives 0.
int CXItem::MemberOffset(const void* member) const
{
    if (!member)
        return 0;
    const char* at = static_cast<const char*>(member);
    // a member of the record's own part, or of the empty one a record without it reads
    for (const CXItemRare* rare : {RareIfAny(), &EmptyRarePart()}) {
        const char* base = reinterpret_cast<const char*>(rare);
        if (rare && at >= base && at < base + sizeof(CXItemRare))
            return kRareOffset + static_cast<int>(at - base);
    }
    return static_cast<int>(at - reinterpret_cast<const char*>(this));
}

// The rare members are reset only when the part exists; without it they already read the empty
// part's values. The stamps and m_oper are not touched here. ResetFields runs last and writes each
// head's default over the fields.
void CXItem::Reset()
{
    CXBase::Reset();
    m_nDispOrder = -1;
    m_status.clear();
    m_bSelected = 0;
    m_bOrgSelected = 0;
    if (CXItemRare* rare = m_rare.load(std::memory_order_acquire)) {
        rare->m_strPassword.clear();
        rare->m_strSession.clear();
        rare->m_strIP.clear();
        rare->m_nRightRole = ROLE_USER;
        rare->m_strRightData.clear();
        rare->m_image.Destroy();
        rare->m_rcCell = QRect();
    }
    ResetFields();
}

// True when the value a record without a rare part reads from the empty part already equals what
// ResetFields would write, so the part need not be made. For text fields, QString's == treats a
// null and an empty string as equal, so nullness is compared separately. Links, arrays and byte
// arrays always count as changed, because a reset acts on them whatever they hold.
bool CXItem::ResetKeepsEmptyPart(const CHead* head, int type, int offset) const
{
    switch (type) {
    case XIN:
    case XTS:
        return Member<int>(offset) == GetDefault(head);
    case XNU:
        return Member<double>(offset) == GetDefault(head);
    case XDT:
        return Member<XDateTime>(offset).Day() == static_cast<double>(GetDefault(head));
    case XSW: {
        const QString text = GetDefaultText(head);
        const QString& now = Member<QString>(offset);
        return text.isNull() == now.isNull() && text == now;
    }
    case XLK:
    case XAR:
    case XSA:
        return false;
    default:
        return true; // stamps, images and date ranges are not reset
    }
}

// Without heads a record has no described fields, and only the fixed members Reset handles are
// reset.
void CXItem::ResetFields()
{
    const CHeads* heads = GetHeads();
    if (!heads)
        return;
    ForOwnMembers(*heads, [this](const CHead* h, int type, int off) {
        // a record without its rare part reads the empty one; making the part only to write
        // what it reads already would cost every row of a list its memory
        if (off >= kRareOffset && !RareIfAny() && ResetKeepsEmptyPart(h, type, off))
            return;
        switch (type) {
        case XIN:
        case XTS:
            Member<int>(off) = GetDefault(h);
            break;
        case XNU:
            Member<double>(off) = GetDefault(h);
            break;
        case XDT:
            Member<XDateTime>(off) = XDateTime(static_cast<double>(GetDefault(h)));
            break;
        case XLK:
            Member<CXBase>(off).Reset();
            break;
        case XAR:
            Member<CXArray>(off).RemoveAll(this);
            break;
        case XSW:
            Member<QString>(off) = GetDefaultText(h);
            break;
        case XSA:
            Member<QByteArray>(off).clear();
            break;
        default:
            break; // stamps, images, date ranges and per-row keywords stay
        }
    });
}

// A null target gets a new record of the same kind from CreateNew; copying onto itself does
// nothing. The target keeps its own container, because m_pArray is not copied as CopyBase would
// copy it. The base members, memo and selection are copied first, then the stamps, then the rare
// part (only when either side has one), and finally the described fields.
CXItem* CXItem::CopyTo(CXItem* target) const
{
    if (!target)
        target = CreateNew();
    if (target == this)
        return target;
    target->m_nID = m_nID;
    target->m_nSubID = m_nSubID;
    target->m_nParentID = m_nParentID;
    target->m_strName = m_strName;
    target->m_strMemo = m_strMemo;
    target->m_nMduID = m_nMduID;
    target->m_dtDate = m_dtDate;
    target->m_bEnabled = m_bEnabled;
    target->m_bSelected = m_bSelected;
    target->m_bOrgSelected = m_bOrgSelected;
    target->CopyStampsFrom(*this);
    if (RareIfAny() || target->RareIfAny()) { // else both read the empty part already
        const CXItemRare& from = Rare();
        CXItemRare& to = target->Rare();
        to.m_image.CopyFrom(from.m_image);
        to.m_rcCell = from.m_rcCell;
        to.m_oper = from.m_oper;
        to.m_strPassword = from.m_strPassword;
        to.m_strSession = from.m_strSession;
        to.m_strIP = from.m_strIP;
        to.m_nRightRole = from.m_nRightRole;
        to.m_strRightData = from.m_strRightData;
    }
    CopyFields(target);
    return target;
}

// Field-wise copying and the status list happen only between records with the same heads;
// otherwise the offsets could name different members, and nothing more is copied.
void CXItem::CopyFields(CXItem* target) const
{
    const CHeads* heads = GetHeads();
    if (!heads || target->GetHeads() != heads)
        return;
    target->m_status = m_status;
    ForOwnMembers(*heads, [this, target](const CHead*, int type, int off) {
        if (off >= kRareOffset)
            return; // CopyTo copied the whole rare part
        switch (type) {
        case XIN:
        case XTS:
            target->Member<int>(off) = Member<int>(off);
            break;
        case XNU:
            target->Member<double>(off) = Member<double>(off);
            break;
        case XDT:
            target->Member<XDateTime>(off) = Member<XDateTime>(off);
            break;
        case XSW:
            target->Member<QString>(off) = Member<QString>(off);
            break;
        case XSA:
            target->Member<QByteArray>(off) = Member<QByteArray>(off);
            break;
        case XIM:
            target->Member<CXImage>(off).CopyFrom(Member<CXImage>(off));
            break;
        case XDR: {
            const CXDateRange& src = Member<CXDateRange>(off);
            CXDateRange& dst = target->Member<CXDateRange>(off);
            dst.m_strText = src.m_strText;
            dst.m_begin = src.m_begin;
            dst.m_end = src.m_end;
            break;
        }
        // When both sides are full records the link is deep-copied with CopyTo; otherwise only the
        // base part is copied, and the target's container is restored because CopyBase overwrites
        // it.
        case XLK: {
            const CXBase& src = Member<CXBase>(off);
            CXBase& dst = target->Member<CXBase>(off);
            const auto* srcItem = dynamic_cast<const CXItem*>(&src);
            auto* dstItem = dynamic_cast<CXItem*>(&dst);
            if (srcItem && dstItem) {
                srcItem->CopyTo(dstItem);
            } else {
                CXArray* container = dst.m_pArray;
                dst.CopyBase(src);
                dst.m_pArray = container;
            }
            break;
        }
        // The target's lines are removed first, then each source line is cloned through
        // CopyTo(nullptr), which creates it of the line's own kind. A parent with id 0 has not
        // been saved yet, so its cloned lines also get sub id 0.
        case XAR: {
            const CXArray& src = Member<CXArray>(off);
            CXArray& dst = target->Member<CXArray>(off);
            dst.RemoveAll();
            const bool newParent = dst.m_pParent && dst.m_pParent->m_nID == 0;
            for (const CXItem* line : src) {
                CXItem* clone = line->CopyTo(nullptr);
                // lines copied into a new record are saved as new rows
                if (newParent)
                    clone->m_nSubID = 0;
                dst.AddAdopted(clone);
            }
            break;
        }
        default:
            break; // stamps given as fields and per-row keywords are not copied field-wise
        }
    });
}

// ---------------------------------------------------------------------------------------
// Module lookups

bool CXItem::IsModuleItem() const
{
    // True only when the module id is set, the module exists, and the module describes this very
    // record with the same heads. A line or a linked record that carries the module id under other
    // heads is not a module item.
    const CHeads* heads = GetHeads();
    if (!heads || m_nMduID == 0)
        return false;
    const CModule* module = FindModule(m_nMduID);
    return module && module->GetHeads() == heads;
}

QString CXItem::GetModuleName() const
{
    // The name is the command text loaded for the module id, and it is empty when no such module
    // is found.
    return (m_nMduID && FindModule(m_nMduID)) ? LoadCommandText(m_nMduID) : QString();
}

QString CXItem::GetModuleGroup() const
{
    const CModule* module = m_nMduID ? FindModule(m_nMduID) : nullptr;
    return module ? module->GetGroupName() : QString();
}

QString CXItem::GetModuleDescription() const
{
    const CModule* module = m_nMduID ? FindModule(m_nMduID) : nullptr;
    return module ? module->GetDescription() : QString();
}

// ---------------------------------------------------------------------------------------
// Default operations

XFieldValue FieldValue(const CXItem& item, const CHead* head, int row)
{
    // A head's getter wins over its member and receives the row. With no getter and no offset, or
    // for types without a plain value (links, arrays, images, stamps), the result is an empty
    // value. A date range is returned as a copy built from its bounds, with its text copied over.
    if (head->m_pfnGet)
        return head->m_pfnGet(item, row);
    const int off = head->m_nOffset;
    if (off == 0)
        return XFieldValue();
    switch (head->m_nType) {
    case XIN:
    case XTS:
        return item.Member<int>(off);
    case XNU:
        return item.Member<double>(off);
    case XDT:
        return item.Member<XDateTime>(off);
    case XDR: {
        const CXDateRange& r = item.Member<CXDateRange>(off);
        CXDateRange copy(r.m_begin, r.m_end);
        copy.m_strText = r.m_strText;
        return copy;
    }
    case XSW:
        return item.Member<QString>(off);
    default:
        return XFieldValue();
    }
}

// A date counts as its day number; an empty value or any other type counts as 0.
double FieldNumber(const XFieldValue& v)
{
    if (const double* d = std::get_if<double>(&v))
        return *d;
    if (const int* i = std::get_if<int>(&v))
        return *i;
    if (const XDateTime* t = std::get_if<XDateTime>(&v))
        return t->Day();
    return 0;
}

namespace {

// A double is truncated toward zero by the cast: 2.9 gives 2 and -2.9 gives -2.
int AsInt(const XFieldValue& v)
{
    if (const int* i = std::get_if<int>(&v))
        return *i;
    if (const double* d = std::get_if<double>(&v))
        return static_cast<int>(*d);
    if (const XDateTime* t = std::get_if<XDateTime>(&v))
        return static_cast<int>(t->Day());
    return 0;
}

// A number becomes a date by its day number, so an int of 45000 gives XDateTime(45000.0).
XDateTime AsDate(const XFieldValue& v)
{
    if (const XDateTime* t = std::get_if<XDateTime>(&v))
        return *t;
    return XDateTime(FieldNumber(v));
}

} // namespace

// bUnit appends the head's unit and bPrefix prepends its prefix, both only to a non-empty text.
// bDisplay hides zero numbers, adds thousands separators and shows the head's empty text when
// nothing is left. bDisplay also governs the zero rules of the other types below.
QString CXItem::FormatText(const CHead* head, bool bUnit, bool bPrefix, bool bDisplay) const
{
    if (!head)
        return QString();
    QString text;
    switch (head->m_nType) {
    case XIN: {
        const int value = AsInt(FieldValue(*this, head));
        // The i-th text of GetOptions has value i, so with the format "否|是" a value of 1 shows
        // "是". A value with no text, such as 5, leaves the text empty.
        if (head->IsOptionList()) {
            QStringList texts;
            QList<int> values;
            GetOptions(head, texts, values);
            const qsizetype at = values.indexOf(value);
            if (at >= 0 && at < texts.size())
                text = texts[at];
        } else if (!(bDisplay && value == 0)) {
            text = FormatString(GetFormat(head), value);
            if (bDisplay)
                text = AddThousandsSeparators(text);
            else
                while (text.startsWith(u'+'))
                    text.remove(0, 1);
        }
        break;
    }
    case XNU: {
        const double value = FieldNumber(FieldValue(*this, head));
        if (!(bDisplay && value == 0.0)) {
            text = FormatString(GetFormat(head), value);
            if (bUnit || bPrefix || bDisplay)
                text = AddThousandsSeparators(text);
            else
                text = StripNumber(text); // only a fraction loses its zeros: "100" stays "100"
        }
        break;
    }
    case XDT: {
        const XDateTime value = AsDate(FieldValue(*this, head));
        // Day 0 means no date, which gives an empty text.
        if (value.Day() != 0)
            text = value.Format(GetFormat(head));
        break;
    }
    // A dated stamp shows its date and time followed by StampUser; an undated one shows the name
    // it carries.
    case XBS: {
        if (head->m_nOffset) {
            const CXBase& stamp = Member<CXBase>(head->m_nOffset);
            text = stamp.m_dtDate.Day() != 0
                       ? stamp.m_dtDate.Format(QStringLiteral("%Y-%#m-%#d %#H:%M")) + u' ' + StampUser(stamp)
                       : stamp.m_strName;
        }
        break;
    }
    case XLK:
        text = Member<CXBase>(head->m_nOffset).m_strName;
        break;
    // Each line's title text, with the lines separated by CRLF.
    case XAR:
        if (head->m_nOffset)
            text = Member<CXArray>(head->m_nOffset)
                       .JoinGetter(CXArray::TextGetter([](const CXItem& line) { return line.GetTitleText(); }),
                                   QStringLiteral("\r\n"));
        break;
    case XIM:
        if (head->m_nOffset)
            text = QString::number(Member<CXImage>(head->m_nOffset).m_nPhotoID);
        break;
    case XTS:
        text = CXTimeSpan(AsInt(FieldValue(*this, head))).Format();
        break;
    case XDR: {
        const XFieldValue v = FieldValue(*this, head);
        if (const CXDateRange* r = std::get_if<CXDateRange>(&v))
            text = r->Format(GetFormat(head));
        break;
    }
    case XSW: {
        const XFieldValue v = FieldValue(*this, head);
        if (const QString* s = std::get_if<QString>(&v))
            text = *s;
        break;
    }
    // The byte count is given to the head's format in thousands: 2500 bytes are formatted from
    // 2.5.
    case XSA:
        if (head->m_nOffset)
            text = FormatString(GetFormat(head), Member<QByteArray>(head->m_nOffset).size() / 1000.0);
        break;
    case XRW:
        if (head->m_pfnGet) {
            // The row is read from the head name after its last '.': "Score.3" asks row 3. A name
            // without a dot gives lastIndexOf -1, so the whole name is parsed, which gives 0 for a
            // non-number.
            const int row = head->m_strName.mid(head->m_strName.lastIndexOf(u'.') + 1).toInt();
            const XFieldValue v = head->m_pfnGet(*this, row);
            if (const QString* s = std::get_if<QString>(&v))
                text = *s;
        }
        break;
    default:
        break;
    }
    if (!text.isEmpty()) {
        if (bPrefix)
            text.prepend(GetPrefix(head));
        if (bUnit)
            text.append(head->m_strUnit);
    }
    if (bDisplay && text.isEmpty())
        text = GetEmptyText(head);
    return text;
}

// An empty text means the record may be deleted, and anything but a module item always may be. The
// checks run in this order: printing modules' saved records are for administrators only, built-in
// records (negative id) never go, and notified records are kept. FindModule cannot fail here,
// because IsModuleItem found the module.
QString CXItem::GetDeleteError(const CXItem* user) const
{
    if (!IsModuleItem())
        return QString();
    const CModule* module = FindModule(m_nMduID);
    if ((module->m_nCaps & RIGHT_PRT) && (!user || user->RightRole() != ROLE_ADMIN))
        return FormatString(u"仅管理员可删除已保存的%s！", GetModuleName());
    if (m_nID < 0)
        return FormatString(u"内置%s不可删除！", GetModuleName());
    if (Notified().m_dtDate.Day() != 0)
        return FormatString(u"已发送微信通知的%s不可删除或重置！", GetModuleName());
    return QString();
}

// A printed record warns first; otherwise an auto item warns that deleting only clears it. The
// warning does not stop the delete.
QString CXItem::GetDeleteWarning() const
{
    if (Printed().m_dtDate.Day() != 0)
        return FormatString(u"该%s已于%s由%s打印，请谨慎删除！", GetModuleName(),
                            Printed().m_dtDate.Format(QStringLiteral("%Y年%#m月%#d日")), StampUser(Printed()));
    if (IsAuto())
        return FormatString(u"%s是自动生成项目，不能直接删除，删除时将清空其数据恢复到自动生成状态！", m_strName);
    return QString();
}

// A null head gives 0; otherwise the head's stored default is resolved by ResolveTodayValue.
int CXItem::GetDefault(const CHead* head) const { return head ? ResolveTodayValue(head->m_nDefault) : 0; }

// Only an access of 1 is narrowed; any other value, including -1, which titles and marks treat as
// hidden, is returned as stored. Narrowing gives 0. An ordinary user cannot change a link that
// points into the user's own module, which Validate fills with that user. Off the UI thread, saved
// records of printing modules are read-only. A null user skips both user checks.
int CXItem::GetAccess(const CHead* head, const CXItem* user) const
{
    int access = head->m_nAccess;
    if (access != 1)
        return access;
    // a person's role, rights and login are set by an administrator only
    if (user && !MayDecideLogins(*user) && IsLoginField(*this, *head))
        return 0;
    const bool moduleItem = IsModuleItem();
    if (user && user->RightRole() == ROLE_USER && moduleItem && head->m_nType == XLK && head->m_nOffset &&
        Member<CXBase>(head->m_nOffset).m_nMduID == user->m_nMduID)
        access = 0;
    if (IsUiThread())
        return access;
    // web threads: saved records of printing modules are issued documents
    if (moduleItem && (FindModule(m_nMduID)->m_nCaps & RIGHT_PRT) && m_nID != 0)
        access = 0;
    return access;
}

// A format without '|' is no option list, so both lists come back empty.
void CXItem::GetOptions(const CHead* head, QStringList& texts, QList<int>& values) const
{
    texts.clear();
    values.clear();
    const QString format = GetFormat(head);
    if (!format.contains(u'|'))
        return;
    SplitStrings(format, texts, QStringLiteral("|"));
    for (int i = 0; i < texts.size(); ++i)
        values.append(i);
}

// The head's own format wins; otherwise the default for its type applies.
QString CXItem::GetFormat(const CHead* head) const
{
    if (!head->m_strFormat.isEmpty())
        return head->m_strFormat;
    return DefaultFieldFormat(head->m_nType);
}

void CXItem::GetRange(const CHead* head, int& min, int& max) const
{
    min = ResolveTodayValue(head->m_nMin);
    max = ResolveTodayValue(head->m_nMax);
}

QString CXItem::GetEmptyText(const CHead* head) const { return head->m_strEmpty; }

// An empty text, or one that is only the head's empty text, is drawn in the disabled colour.
QColor CXItem::GetTextColor(const CHead* head) const
{
    const QString text = FormatText(head, false, false, true);
    // a process without a GUI application (a tool, a headless service) has no palette to ask
    const QPalette palette =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::palette() : QPalette();
    if (text.isEmpty() || text == GetEmptyText(head))
        return palette.color(QPalette::Disabled, QPalette::WindowText);
    return palette.color(QPalette::Active, QPalette::WindowText);
}

QString CXItem::GetPrefix(const CHead* head) const { return head->m_strPrefix; }
QString CXItem::GetUnit(const CHead* head) const { return head->m_strUnit; }
QString CXItem::GetCaption(const CHead* head) const { return head->m_strName; }

// With a head, only an array head adds anything: a probe line made by the array builds its own
// query on top of base and is deleted after. The const_cast is there because CreateItem needs a
// non-const array. Without a head, a saved module record adds its id under QKEY_IDS. A line adds
// the saved ids of its siblings under QKEY_NOT_IDS, for example "3,7", so a query can leave out
// rows already listed.
CXMap CXItem::GetRelateQuery(const CHead* head, const CXMap* base) const
{
    CXMap result = base ? *base : CXMap();
    if (head) {
        if (head->m_nType == XAR && head->m_nOffset) {
            CXArray& array = const_cast<CXItem*>(this)->Member<CXArray>(head->m_nOffset);
            if (CXItem* probe = array.CreateItem()) {
                result = probe->GetRelateQuery(nullptr, &result);
                delete probe;
            }
        }
        return result;
    }
    if (m_nMduID && m_nID)
        result.SetText(QKEY_IDS, QString::number(m_nID));
    const CXItem* parent = m_pArray ? m_pArray->m_pParent : nullptr;
    const CHeads* parentHeads = parent ? parent->GetHeads() : nullptr;
    if (parentHeads) {
        for (int i = 0; i < parentHeads->GetSize(); ++i) {
            const CHead* h = parentHeads->GetAt(i);
            if (h->m_nType != XAR || !h->m_nOffset)
                continue;
            const CXArray& siblings = parent->Member<CXArray>(h->m_nOffset);
            if (siblings.GetHeads() != GetHeads())
                continue;
            QList<int> ids;
            for (const CXItem* line : siblings)
                if (line != this && line->m_nID)
                    ids.append(line->m_nID);
            if (!ids.isEmpty())
                result.SetText(QKEY_NOT_IDS, JoinInts(ids, QStringLiteral(",")));
            break; // only the first matching array
        }
    }
    return result;
}

// An auto item counts as empty while it has no memo and no notification was sent.
bool CXItem::IsAutoEmpty() const { return IsAuto() && m_strMemo.isEmpty() && Notified().m_dtDate.Day() == 0; }

// ---------------------------------------------------------------------------------------
// Texts built on the operations

QString CXItem::GetDefaultText(const CHead* head) const
{
    // Text fields return the head's default text as it is; a date default of 0 shows today's date.
    if (head->m_nType == XSW)
        return head->m_strDefault;
    const int d = GetDefault(head);
    switch (head->m_nType) {
    case XDT:
        return (d ? XDateTime(static_cast<double>(d)) : XDateTime::Today()).Format(QStringLiteral("%Y-%m-%d"));
    case XTS:
        return CXTimeSpan(d).Format();
    default:
        return QString::number(d);
    }
}

// For a head with a getter, and for the types not listed here, the text comes from FormatText with
// no prefix, unit or display rules. Links and stamps give their id. An image gives a data URI on
// the UI thread and a relative img URL elsewhere, by photo id or, when there is none, by the
// head's default.
QString CXItem::GetRawText(const CHead* head) const
{
    if (head->m_pfnGet)
        return FormatText(head, false, false, false);
    const int off = head->m_nOffset;
    switch (head->m_nType) {
    case XIN:
        return QString::number(off ? Member<int>(off) : 0);
    case XDT: {
        const XDateTime& d = Member<XDateTime>(off);
        return d.Day() != 0 ? d.Format(QStringLiteral("%Y-%m-%d")) : QString();
    }
    case XBS:
    case XLK:
        return QString::number(Member<CXBase>(off).m_nID);
    case XIM: {
        if (!off)
            return QString();
        const CXImage& image = Member<CXImage>(off);
        if (IsUiThread())
            return image.GetDataUri();
        if (image.m_nPhotoID)
            return FormatString(u"img?dbid=%d", image.m_nPhotoID);
        return FormatString(u"img?resid=%d", GetDefault(head));
    }
    default:
        return FormatText(head, false, false, false);
    }
}

// Dates group by month, except with the weekday format "%A". A month is tagged relative to today:
// a date in January with today in the December before gives 12 + (1 - 12) = 1 and so " (下月)".
// Other fields group by their display text, and an empty one groups as "无".
QString CXItem::GetGroupText(const CHead* head) const
{
    if (head->m_nType == XDT && !EqualsNoCase(GetFormat(head), u"%A")) {
        const XDateTime value = AsDate(FieldValue(*this, head));
        if (value.Day() > 0) {
            // a list groups its rows in the order shown, so row after row asks for the same
            // month: its text is made once for the run, and a row is known to be in the run's
            // month by its day number, without its date being worked out (short of the last
            // second of the month, which may round into the next)
            thread_local double runFrom = 0, runTo = 0, runToday = 0;
            // The cache is per thread, so threads grouping different lists do not overwrite each
            // other's run.
            thread_local QString lastText;
            const double today = XDateTime::Today().Day();
            // A hit needs the same today, because the relative tag changes at midnight. It also
            // needs a day number from the first of the run's month up to one second before the
            // first of the next month.
            if (!lastText.isEmpty() && value.IsValid() && today == runToday && value.Day() >= runFrom &&
                value.Day() < runTo - 1.0 / 86400)
                return lastText;
            const QDate date = value.ToDate();
            const QDate now = XDateTime(today).ToDate();
            const int months = (date.year() - now.year()) * 12 + (date.month() - now.month());
            QString text = value.Format(QStringLiteral("%Y年%#m月"));
            if (months == 0)
                text += QStringLiteral(" (本月)");
            else if (months == -1)
                text += QStringLiteral(" (上月)");
            else if (months == 1)
                text += QStringLiteral(" (下月)");
            // An invalid value leaves the run empty, so the next row works out its month again.
            const bool run = value.IsValid() && date.isValid();
            runFrom = run ? XDateTime(date.year(), date.month(), 1).Day() : 0;
            runTo = run ? XDateTime::FromDate(QDate(date.year(), date.month(), 1).addMonths(1)).Day() : 0;
            runToday = today;
            lastText = text;
            return lastText;
        }
    }
    const QString text = FormatText(head, true, true, true);
    return text.isEmpty() ? QStringLiteral("无") : text;
}

// The display texts of the title columns are joined with no separator. The access check is made
// without a user, so only the head's stored value and the thread rules apply.
QString CXItem::GetTitleText() const
{
    const CHeads* heads = GetHeads();
    if (!heads)
        return m_strName;
    const bool sub = IsSubLine(*this);
    QString title;
    for (int i = 0; i < heads->GetSize(); ++i) {
        const CHead* h = heads->GetAt(i);
        if (h->m_nColTitle && (sub ? h->m_nColSub : h->m_nColBrief) && GetAccess(h, nullptr) != -1)
            title += FormatText(h, true, true, true);
    }
    return title;
}

// Same column choice as GetTitleText, but for mark columns, and the texts are joined by spaces.
QString CXItem::GetMarkText() const
{
    const CHeads* heads = GetHeads();
    if (!heads)
        return QString();
    const bool sub = IsSubLine(*this);
    QStringList parts;
    for (int i = 0; i < heads->GetSize(); ++i) {
        const CHead* h = heads->GetAt(i);
        if (h->m_nColMark && (sub ? h->m_nColSub : h->m_nColBrief) && GetAccess(h, nullptr) != -1)
            parts.append(FormatText(h, true, true, true));
    }
    return JoinStrings(parts, QStringLiteral(" "), true);
}

// ---------------------------------------------------------------------------------------
// Passwords

QString CXItem::GetDefaultPassword() const
{
    const CModule* module = m_nMduID ? FindModule(m_nMduID) : nullptr;
    return module ? module->GetDefaultPassword() : QString();
}

// A digest is exactly 32 hex digits in either case, the length of an MD5 hex text.
bool IsPasswordDigest(const QString& text)
{
    if (text.size() != 32)
        return false;
    for (QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

// A text that is not a digest is refused and leaves the stored password as it was. An empty digest
// clears it. A digest equal to the default password's digest is not stored either, so the record
// keeps following its module's default; any other digest is stored in lower case.
bool CXItem::SetPassword(const QString& digest)
{
    if (!digest.isEmpty() && !IsPasswordDigest(digest))
        return false; // a digest is what the database and the login compare; nothing else goes in
    StoredPassword().clear();
    if (digest.isEmpty())
        return true;
    const QString lower = digest.toLower();
    if (lower != Md5HexW(GetDefaultPassword()))
        StoredPassword() = lower;
    return true;
}

// Not const: a stored digest equal to the default one, in any case, is dropped here. bStoredOnly
// then returns empty for a record on the default, and without it the default digest is returned.
QString CXItem::GetPassword(bool bStoredOnly)
{
    const QString defaultDigest = Md5HexW(GetDefaultPassword());
    if (!StoredPassword().isEmpty() && StoredPassword().compare(defaultDigest, Qt::CaseInsensitive) == 0)
        StoredPassword().clear();
    if (!StoredPassword().isEmpty())
        return StoredPassword();
    return bStoredOnly ? QString() : defaultDigest;
}

// ---------------------------------------------------------------------------------------
// Validation messages

void CXItem::AddStatusText(int level, const void* member, const QString& text)
{
    // The offset ties the message to a field (see MemberOffset); a null member gives 0, a message
    // for the whole record.
    m_status.append(CXStatus{level, MemberOffset(member), text});
}

// The highest level in the list, or 0 when it is empty.
int CXItem::GetStatusLevel() const
{
    int level = 0;
    for (const CXStatus& s : m_status)
        level = std::max(level, s.m_nLevel);
    return level;
}

namespace {

// Both bounds are inclusive, and messages with empty text are skipped, such as the good marker
// Validate adds.
QString JoinStatus(const QList<CXStatus>& list, int minLevel, int maxLevel)
{
    QStringList texts;
    for (const CXStatus& s : list)
        if (s.m_nLevel >= minLevel && s.m_nLevel <= maxLevel && !s.m_strText.isEmpty())
            texts.append(s.m_strText);
    return texts.join(QStringLiteral("\r\n"));
}

} // namespace

QString CXItem::GetStatusText() const { return JoinStatus(m_status, INT_MIN, INT_MAX); }
QString CXItem::GetAlertText() const { return JoinStatus(m_status, ST_WARN, ST_STOP); }
// Errors are only ST_STOP messages, while alerts run from ST_WARN up to ST_STOP.
QString CXItem::GetErrorText() const { return JoinStatus(m_status, ST_STOP, ST_STOP); }

// Messages are appended to the list already on the record, not cleared first. Lines are validated
// into their own lists. The result is the record's own highest level after sorting.
int CXItem::Validate(const CXItem* user, bool bCheckDuplicates)
{
    const CHeads* heads = GetHeads();
    if (heads) {
        for (int i = 0; i < heads->GetSize(); ++i) {
            const CHead* h = heads->GetAt(i);
            if (bCheckDuplicates && h->m_nUnique && h->m_nType == XSW && h->m_nOffset &&
                !Member<QString>(h->m_nOffset).isEmpty() && HasDuplicate(*this, *heads, *h)) {
                // m_nUnique 1 makes a duplicate a warning, and any other nonzero value makes it a
                // stop.
                AddStatusText(h->m_nUnique == 1 ? ST_WARN : ST_STOP, nullptr,
                              h->m_strName + QStringLiteral("存在重复项。"));
            }
            if (h->m_nType == XAR && h->m_nOffset) {
                for (CXItem* line : Member<CXArray>(h->m_nOffset))
                    line->Validate(user, bCheckDuplicates);
            }
        }
        // Heads that ask for it get an empty ST_GOOD message when no message is above ST_NONE.
        if (heads->m_bGoodStatus && GetStatusLevel() <= ST_NONE)
            AddStatusText(ST_GOOD, nullptr, QString());
    }
    // IsModuleItem is false without heads, so heads is set inside this block.
    if (user && user->RightRole() == ROLE_USER && IsModuleItem()) {
        // a record an ordinary user creates belongs to that user
        for (int i = 0; i < heads->GetSize(); ++i) {
            const CHead* h = heads->GetAt(i);
            if (h->m_nType != XLK || !h->m_nOffset || Member<CXBase>(h->m_nOffset).m_nMduID != user->m_nMduID)
                continue;
            CXBase& link = Member<CXBase>(h->m_nOffset);
            // Only an unset link (id 0) is filled, and only the first link into the user's module
            // is looked at, whether filled or not.
            if (link.m_nID == 0) {
                if (auto* item = dynamic_cast<CXItem*>(&link)) {
                    user->CopyTo(item);
                } else {
                    CXArray* container = link.m_pArray;
                    link.CopyBase(*user);
                    link.m_pArray = container;
                }
            }
            break;
        }
    }
    // highest level first; a message repeating an earlier text goes
    for (qsizetype i = 0; i < m_status.size(); ++i) {
        // For each position, any later message of a higher level is swapped in, and a later copy
        // of the same text is then removed. [warn A, stop A, stop B] becomes [stop A, warn A, stop
        // B], loses warn A, and ends as [stop A, stop B], so the higher copy of a repeated text
        // stays.
        for (qsizetype j = i + 1; j < m_status.size();) {
            if (m_status[i].m_nLevel < m_status[j].m_nLevel)
                std::swap(m_status[i], m_status[j]);
            if (m_status[j].m_strText == m_status[i].m_strText) {
                m_status.removeAt(j);
                continue;
            }
            ++j;
        }
    }
    return GetStatusLevel();
}

// ---------------------------------------------------------------------------------------
// Duplicate search, provided by the database layer

namespace {

XHook<int(int, const QString&, const QString&, const QString&)>& Finder()
{
    // Holds the search HasDuplicate calls, which starts as FindDuplicate; SetDuplicateFinder
    // replaces it.
    static XHook<int(int, const QString&, const QString&, const QString&)> finder{FindDuplicate};
    return finder;
}

bool HasDuplicate(const CXItem& item, const CHeads& heads, const CHead& head)
{
    const auto finder = Finder().Get();
    // Without a search no field counts as duplicated.
    if (!finder)
        return false;
    // the record's own row: its ID as a main record of its module, its line ID otherwise
    const int ownId = item.IsModuleItem() ? item.m_nID : item.m_nSubID;
    // A column the table does not store (a name made of stored ones by the SELECT text) is
    // looked for where it exists: in the rows of the record's SELECT text.
    const QString source = head.m_bWritable || heads.m_strSql.isEmpty()
                               ? heads.m_strTable
                               : u'(' + PrepareSql(heads.m_strSql) + QStringLiteral(") AS D");
    // Any nonzero result of the search counts as a duplicate.
    return (*finder)(ownId, item.Member<QString>(head.m_nOffset), source, head.m_strColumn) != 0;
}

} // namespace

// Installs the search Validate's duplicate check uses and returns what Install gives back.
XDuplicateFinder SetDuplicateFinder(XDuplicateFinder finder) { return Finder().Install(std::move(finder)); }
