/*
 * Turns list texts and login keys of a person query into SQL conditions. The typed text is only
 * ever bound as a parameter, and the IDs a lookup returns become an ID IN condition.
 */
#include "PersonLookups.h"

#include "CXAccessor.h"
#include "CXDBSession.h"
#include "CXMap.h"
#include "DialogIds.h"
#include "FormatString.h"
#include "IdentityChecks.h"
#include "OperLog.h"
#include "QueryKeys.h"
#include "SqlPrepare.h"
#include "TextUtils.h"

QString IntListText(const QString& text)
{
    QList<int> ids;
    // Example: "4|7" becomes "4,7" before splitting, so both separators give the same list.
    SplitInts(QString(text).replace(u'|', u','), ids);
    return JoinInts(ids);
}

bool AddPersonLoginConditions(CXDBSession& session, QStringList& conditions, const CXMap& query, int mduId,
                              const QString& table, const QString& task)
{
    const auto find = [&](const QString& sql, const QString& text) {
        CXAccessor cmd;
        if (!cmd.Prepare(session, PrepareSql(sql)) || !cmd.SetParamText(1, text) || !cmd.Execute()) {
            ReportDbError(task, &cmd, QString());
            return false;
        }
        QList<int> ids;
        while (cmd.MoveNext())
            ids << static_cast<int>(cmd.GetNumber(1));
        if (cmd.Failed()) {
            ReportDbError(task, &cmd, QString());
            return false;
        }
        // An empty result yields 1=0 rather than no condition, so a text that names nobody finds
        // nobody instead of leaving the query unfiltered.
        conditions << (ids.isEmpty() ? QStringLiteral("1=0") : FormatString(u"ID IN (%s)", JoinInts(ids)));
        return true;
    };
    // Only the integer module ID is formatted into the SQL; the phone number is bound at the
    // placeholder.
    const QString byPhone = FormatString(u"SELECT PersonID FROM TB_ACCOUNT WHERE MduID=%d AND Content=?", mduId);
    if (query.Has(IDC_TITLE)) {
        const QString text = query.GetText(IDC_TITLE);
        const QString kind = ClassifyPersonText(text);
        const QString sql = kind == QStringLiteral("手机号") ? byPhone
                            : kind == QStringLiteral("身份证号")
                                ? FormatString(u"SELECT ID FROM %s WHERE IDCard=?", table)
                                : FormatString(u"SELECT ID FROM %s WHERE RealName=?", table);
        if (!find(sql, text))
            return false;
    }
    if (query.Has(QKEY_PHONE_ACCOUNT)) {
        const QString phone = query.GetText(QKEY_PHONE_ACCOUNT);
        // A phone key that is not a phone number matches nobody, and no query is run.
        if (ClassifyPersonText(phone) != QStringLiteral("手机号"))
            conditions << QStringLiteral("1=0");
        else if (!find(byPhone, phone))
            return false;
    }
    return true;
}
