#include "WebItemXml.h"

#include "CHead.h"
#include "CXItem.h"
#include "CXMap.h"
#include "CXXmlDoc.h"

#include <utility>

void WriteWebItemXml(CXItem& item, CXXmlDoc& doc, int mode, int spec, const CXItem* user)
{
    const bool isDefault = item.GetPassword(true).isEmpty();
    QString hash = std::exchange(item.StoredPassword(), QString());
    item.WriteXml(doc, mode, spec, user);
    item.StoredPassword() = std::move(hash);
    if (mode != 2)
        doc.SetAttribute(doc.m_nMainPos, QStringLiteral("isdefaultpwd"),
                         isDefault ? QStringLiteral("1") : QStringLiteral("0"));
}

void WriteWebListRowXml(CXItem& item, CXXmlDoc& doc, int spec, const CXItem* user)
{
    doc.AddElement(QStringLiteral("item"));
    const int pos = doc.m_nMainPos;
    doc.SetAttribute(pos, u"mduid", item.m_nMduID);
    doc.SetAttribute(pos, u"name", item.m_strName);
    const CHeads* heads = item.GetHeads();
    if (!heads)
        return;
    doc.SetAttribute(pos, u"query", item.GetRelateQuery(nullptr, nullptr).ToXml());
    doc.SetAttribute(pos, u"alert", item.GetAlertText());
    for (int order = 0; order < heads->GetSize(); ++order) {
        const CHead* head = heads->GetAt(order);
        if ((spec ? head->m_nColSub : head->m_nColBrief) == 0)
            continue;
        // The sheet shows a column beneath the title only when it is shown, not part of the
        // title, not a list of lines, and has a text other than its empty text: a column it
        // would pass over is not written (what it may show is written as it was).
        const bool shown = item.GetAccess(head, user) != -1;
        if (!shown || head->m_nColTitle || head->m_nType == XAR)
            continue;
        QString display = item.FormatText(head, true, true, true);
        // a link or stamp shows the title of the record it names, when that has one
        if (head->m_nType == XBS || head->m_nType == XLK) {
            const CXBase& ref = item.Member<CXBase>(head->m_nOffset);
            if (!ref.m_strName.isEmpty())
                display = ref.m_strName;
        }
        const QString gray = item.GetEmptyText(head);
        if (display.isEmpty() || display == gray)
            continue;
        doc.AddElement(QStringLiteral("col"), QString(), CXXmlDoc::ADD_AS_CHILD);
        const int col = doc.m_nChildPos;
        doc.SetAttribute(col, u"type", head->m_nType);
        doc.SetAttribute(col, u"name", head->m_strName);
        doc.SetAttribute(col, u"coltitle", QStringView(u"0"));
        doc.SetAttribute(col, u"colbrief", QStringView(u"1"));
        doc.SetAttribute(col, u"dispval", display);
        doc.SetAttribute(col, u"gray", gray);
    }
}
