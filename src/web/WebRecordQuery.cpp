#include "WebRecordQuery.h"

#include "CXXmlDoc.h"
#include "QueryKeys.h"
#include "RecordConsts.h"
#include "XDateTime.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace xInternet {

namespace {

// Whether the key holds a list of record IDs.
bool IsIdListKey(int key) { return key == QKEY_IDS || key == QKEY_NOT_IDS || (key >= MDU_STUDENT && key <= MDU_WAGES); }

// A whole number written out in full: digits, with a minus sign at most. (The string
// conversions stop at a NUL and call "1\0 2" the number 1.)
bool IsWholeNumber(const QString& text, int& value)
{
    static const QRegularExpression digits(QStringLiteral("^-?[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch())
        return false;
    value = text.toInt();
    return true;
}

// "5,9" from a value of item links or of integers; empty when any part is something else.
QString StrictIdList(const CXMap& map, int key)
{
    const QString list = map.GetIdList(key).trimmed();
    if (list.isEmpty())
        return QString();
    QStringList ids;
    for (const QString& part : list.split(u',')) {
        int id = 0;
        if (!IsWholeNumber(part.trimmed(), id))
            return QString();
        ids.append(QString::number(id));
    }
    return ids.join(u',');
}

} // namespace

bool IsWellFormedMap(const QString& xml)
{
    if (xml.contains(QChar(0)))
        return false;
    CXXmlDoc doc;
    if (!doc.SetDocText(xml) || !doc.FindElement())
        return false;
    while (doc.FindChildElement()) {
        int key = 0;
        if (!IsWholeNumber(doc.GetAttribute(doc.m_nChildPos, QStringLiteral("id")).trimmed(), key) || key < 1)
            return false;
    }
    return true;
}

bool ParseWebRecordQuery(const QString& xml, CXMap& query)
{
    query.RemoveAll();
    if (!IsWellFormedMap(xml))
        return false;
    const CXMap posted(xml);
    for (const auto& [key, value] : posted) {
        if (IsIdListKey(key)) {
            const QString ids = StrictIdList(posted, key);
            if (ids.isEmpty()) {
                query.RemoveAll();
                return false;
            }
            query.SetPlainText(key, ids);
        } else if (key == QKEY_DATE_FROM || key == QKEY_DATE_TO) {
            XDateTime date;
            if (!date.ParseDateTime(value.trimmed())) {
                query.RemoveAll();
                return false;
            }
            query.SetDate(key, date);
        }
    }
    return !query.IsEmpty();
}

int SingleRecordId(const CXMap& query)
{
    const QString ids = query.GetText(QKEY_IDS);
    if (ids.isEmpty() || ids.contains(u','))
        return 0;
    bool ok = false;
    const int id = ids.toInt(&ok);
    return ok ? id : 0;
}

} // namespace xInternet
