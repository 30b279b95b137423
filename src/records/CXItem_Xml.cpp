/*
 * Writes one record as an "item" element whose attributes describe the record, followed by a "col"
 * child for each field that the mode selects. Mode 1 writes every field, mode 2 writes only fields
 * with m_nHttpNew set and leaves out most attributes, and any other mode writes the brief or sub
 * columns. Choice fields get "option" children, link fields get the linked record's module and
 * title, and array fields hold their lines as nested items written by this same method.
 * XAttrWriter turns ASCII attribute names into UTF-16 without allocating a string for each name.
 */
#include "CXItem.h"

#include "CHead.h"
#include "CModule.h"
#include "CXArray.h"
#include "CXMap.h"
#include "CXXmlDoc.h"
#include "FormatString.h"
#include "OperLog.h"
#include "XString.h"

#include <algorithm>
#include <iterator>

// The element and attribute names, their order and value formats are what the XSL sheets
// of the panes and web pages read; keep them exactly.

namespace {

QString TimeText(const XDateTime& time)
{
    // An unset date (day 0) gives an empty attribute instead of a formatted zero time.
    return time.Day() != 0 ? time.Format(QStringLiteral("%Y-%#m-%#d %#H:%M")) : QString();
}

QString ColourText(const QColor& colour)
{
    // Each channel becomes two hex digits, so red 255, green 128, blue 0 give "#FF8000".
    return FormatString(u"#%02X%02X%02X", colour.red(), colour.green(), colour.blue());
}

// Fields whose column keeps a unique value per person or a long text offer no input history.
bool OffersHistory(const CHead& head)
{
    if (head.m_nType != XSW || head.m_strColumn.isEmpty())
        return false;
    // Only XSW fields with a column can offer history. A non-unique column always does; a unique
    // one loses history only when its column is Content, RealName or IDCard, compared without
    // case.
    if (head.m_nUnique == 0)
        return true;
    for (const char16_t* column : {u"Content", u"RealName", u"IDCard"})
        if (EqualsNoCase(head.m_strColumn, column))
            return false;
    return true;
}

// Writes a record's attributes by their ASCII names, without making a string of each name.
class XAttrWriter
{
public:
    XAttrWriter(CXXmlDoc& doc, int pos) : m_doc(doc), m_pos(pos) {}
    // Every call writes to the element position captured at construction.
    void operator()(const char* name, QStringView value) { m_doc.SetAttribute(m_pos, Wide(name), value); }
    void operator()(const char* name, int value) { m_doc.SetAttribute(m_pos, Wide(name), value); }
    void operator()(const char* name, bool value) { (*this)(name, QStringView(value ? u"1" : u"0")); }

private:
    // Names longer than the 32-char buffer are cut to 32. The view returned points into m_name, so
    // each call overwrites the name of the previous one.
    QStringView Wide(const char* name)
    {
        qsizetype n = 0;
        for (; name[n] && n < static_cast<qsizetype>(std::size(m_name)); ++n)
            m_name[n] = static_cast<char16_t>(name[n]);
        return QStringView(m_name, n);
    }

    CXXmlDoc& m_doc;
    int m_pos;
    char16_t m_name[32];
};

} // namespace

void CXItem::WriteXml(CXXmlDoc& doc, int mode, int spec, const CXItem* user)
{
    doc.AddElement(QStringLiteral("item"));
    XAttrWriter item(doc, doc.m_nMainPos);
    item("id", m_nID);
    item("subid", m_nSubID);
    item("mduid", m_nMduID);
    item("name", m_strName);
    item("spec", spec);

    const CHeads* heads = GetHeads();
    // Without heads, only the five identifying attributes are written.
    if (!heads)
        return;
    const CModule* module = m_nMduID ? FindModule(m_nMduID) : nullptr;
    const bool moduleItem = IsModuleItem();

    // Mode 2 leaves out the item-level attributes.
    if (mode != 2) {
        item("itemtype", heads->m_strItemType);
        item("itemunit", heads->m_strItemUnit);
        item("tab", heads->m_strTable);
        item("query", GetRelateQuery(nullptr, nullptr).ToXml());
        item("delalt", GetDeleteWarning());
        item("delerr", GetDeleteError(user));
        item("alert", GetAlertText());
        item("isauto", IsAuto());
        item("isautoempty", IsAutoEmpty());
        item("canautoset", CanAutoSet());
        item("isdefaultpwd", GetPassword(true).isEmpty());
        // std::as_const selects the const overload of Oper().
        item("opermin", TimeText(std::as_const(*this).Oper().m_begin));
        item("opermax", TimeText(std::as_const(*this).Oper().m_end));
    }

    for (int order = 0; order < heads->GetSize(); ++order) {
        const CHead* head = heads->GetAt(order);
        // Mode 1 writes every field, mode 2 the fields with m_nHttpNew set, and other modes the
        // sub columns when spec is set or the brief columns otherwise.
        const bool written = mode == 1   ? true
                             : mode == 2 ? head->m_nHttpNew != 0
                                         : (spec ? head->m_nColSub : head->m_nColBrief) != 0;
        if (!written)
            continue;
        const int rw = GetAccess(head, user);
        // Each col is added as a child of the item and written through a writer bound to the child
        // position.
        doc.AddElement(QStringLiteral("col"), QString(), CXXmlDoc::ADD_AS_CHILD);
        XAttrWriter col(doc, doc.m_nChildPos);
        col("order", order);
        col("type", head->m_nType);
        col("rw", rw);
        col("wildval", GetRawText(head));
        col("deftval", GetDefaultText(head));
        col("dispval", FormatText(head, true, true, true));
        col("color", ColourText(GetTextColor(head)));
        if (mode != 2) {
            int min = 0;
            int max = 0;
            GetRange(head, min, max);
            col("min", min);
            col("max", max);
            col("name", head->m_strName);
            col("group", head->m_strGroup);
            const int command = head->m_nSubID;
            // The relation attributes are written only for a module item with a found module, a
            // command on the field and a user, and only when MakeRelateQuery returns 1 for a
            // one-record array.
            if (moduleItem && module && command && user) {
                CXArray alone(nullptr, false);
                alone.Add(this);
                CXMap query;
                if (module->MakeRelateQuery(alone, command, query, *user) == 1) {
                    col("relcmdid", command);
                    col("relmduid", CModule::GetRelModuleId(command));
                    col("relquery", query.ToXml());
                }
            }
            QString unit = GetUnit(head);
            while (!unit.isEmpty() && IsWhiteChar(unit.front()))
                unit.remove(0, 1);
            col("unit", unit);
            col("prefix", GetPrefix(head));
            col("gray", GetEmptyText(head));
            col("memo", head->m_strMemo);
            col("col", head->m_strColumn);
            // A field counts as long when it is stored straight in m_strMemo with no getter.
            col("long", head->m_nOffset == XOFFSET(CXItem, m_strMemo) && !head->m_pfnGet);
            col("hist", OffersHistory(*head));
            col("httpnew", head->m_nHttpNew);
            // An access of -1 clears all five column flags below.
            const bool shown = rw != -1;
            col("coltitle", shown && head->m_nColTitle);
            col("colmark", shown && head->m_nColMark);
            col("colview", shown && head->m_nColView);
            col("colbrief", shown && (spec ? head->m_nColSub : head->m_nColBrief));
            col("coldetail", shown && (spec ? head->m_nColSub : head->m_nColDetail));
            static const char16_t* const aligns[] = {u"left", u"right", u"center"};
            // Clamping means an align below 0 gives "left" and one above 2 gives "center".
            col("align", QString::fromUtf16(aligns[std::clamp(head->GetAlign(), 0, 2)]));
        }

        switch (head->m_nType) {
        case XIN:
        case XSW: {
            // Options are written only outside mode 2 and only for fields whose format contains
            // "|"; texts and values are paired up to the shorter list.
            if (mode == 2 || !GetFormat(head).contains(u'|'))
                break;
            QStringList texts;
            QList<int> values;
            GetOptions(head, texts, values);
            // IntoElement and OutOfElement bracket the options so that they nest under the current
            // col.
            doc.IntoElement();
            for (qsizetype i = 0; i < texts.size() && i < values.size(); ++i) {
                doc.AddElement(QStringLiteral("option"), texts[i], CXXmlDoc::ADD_AS_CHILD);
                doc.SetAttribute(doc.m_nChildPos, QStringLiteral("val"), QString::number(values[i]));
            }
            doc.OutOfElement();
            break;
        }
        case XBS:
        case XLK: {
            const CXBase& ref = Member<CXBase>(head->m_nOffset);
            col("mduid", ref.m_nMduID);
            // An XBS link shows its stamp user and an XLK link its name; an empty title keeps the
            // dispval written above.
            const QString title = head->m_nType == XBS ? StampUser(ref) : ref.m_strName;
            if (!title.isEmpty())
                col("dispval", title);
            if (mode == 2)
                break;
            const CModule* target = ref.m_nMduID ? FindModule(ref.m_nMduID) : nullptr;
            const CHeads* targetHeads = target ? target->GetHeads() : nullptr;
            col("itemunit", targetHeads ? targetHeads->m_strItemUnit : QString());
            col("subquery", target ? GetRelateQuery(head, nullptr).ToXml() : QString());
            col("xbsdate", TimeText(ref.m_dtDate));
            break;
        }
        case XAR: {
            // An offset of 0 means the field has no array member to write.
            if (!head->m_nOffset)
                break;
            CXArray& lines = Member<CXArray>(head->m_nOffset);
            const CHeads* lineHeads = lines.GetHeads();
            // The blank line exists only to be written in mode 1 and is deleted at the end of this
            // case.
            CXItem* blank = lineHeads ? lines.CreateItem() : nullptr;
            if (!blank)
                break;
            if (mode != 2) {
                col("mduid", blank->m_nMduID);
                col("canadd", rw == 1);
                col("canprt", 0);
                col("candel", rw == 1);
                col("canmdf", rw > 0);
                col("itemunit", lineHeads->m_strItemUnit);
                col("subquery", GetRelateQuery(head, nullptr).ToXml());
            }
            // With lineSpec 1, the lines' own WriteXml selects their sub columns.
            const int lineSpec = IsSubArray(&lines) ? 1 : 0;
            // The two IntoElement calls must be matched by the two OutOfElement calls below so
            // that the line items nest under this col.
            doc.IntoElement();
            doc.IntoElement();
            // With full write access in mode 1, a reset blank line comes first with pos 0, and the
            // real lines follow numbered from 1; three lines give pos 0, 1, 2 and 3.
            if (mode == 1 && rw == 1) {
                blank->Reset();
                blank->WriteXml(doc, mode, lineSpec, user);
                doc.SetAttribute(doc.m_nMainPos, QStringLiteral("pos"), QStringLiteral("0"));
            }
            for (int i = 0; i < lines.GetSize(); ++i) {
                lines.GetAt(i)->WriteXml(doc, mode, lineSpec, user);
                doc.SetAttribute(doc.m_nMainPos, QStringLiteral("pos"), QString::number(i + 1));
            }
            doc.OutOfElement();
            doc.OutOfElement();
            delete blank;
            break;
        }
        default:
            break;
        }
    }
}
