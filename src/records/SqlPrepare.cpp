#include "SqlPrepare.h"

#include "ModuleRows.h"
#include "RecordConsts.h"
#include "ResourceIds.h"
#include "Resources.h"
#include "XWorkState.h"
#include "CodePages.h"

#include <QtCore/QHash>

#include <mutex>
#include <optional>

namespace {

struct Symbol
{
    const char16_t* text; // with its quotes
    int value;
};

const Symbol kSymbols[] = {
    {u"'OPER_LOGIN'", OPER_LOGIN},
    {u"'OPER_LOGOUT'", OPER_LOGOUT},
    {u"'OPER_QUERY'", OPER_QUERY},
    {u"'OPER_FIND'", OPER_FIND},
    {u"'OPER_ADD'", OPER_ADD},
    {u"'OPER_DEL'", OPER_DEL},
    {u"'OPER_MDF'", OPER_MDF},
    {u"'OPER_PRT'", OPER_PRT},
    {u"'OPER_MSG'", OPER_MSG},
    {u"'OPER_SETUP'", OPER_SETUP},
    {u"'OPER_RUN'", OPER_RUN},
    {u"'OPER_PROXY'", OPER_PROXY},
    // operation codes of databases before 4.5.4.0, used only by the upgrade script
    {u"'OLD_LOGIN'", 1},
    {u"'OLD_LOGOUT'", 2},
    {u"'OLD_QUERY'", 5},
    {u"'OLD_FIND'", 6},
    {u"'OLD_ADDNEW'", 7},
    {u"'OLD_DELETE'", 8},
    {u"'OLD_MODIFY'", 9},
    {u"'OLD_PRINT'", 10},
    {u"'OLD_SETUP'", 11},
    {u"'OLD_RUN'", 12},
    {u"'OLD_PROXY'", 13},
    {u"'QUERY_FIND'", QUERY_FIND},
    {u"'QUERY_DATE'", QUERY_DATE},
    {u"'QUERY_MONTH'", QUERY_MONTH},
    {u"'QUERY_ITEM'", QUERY_ITEM},
    {u"'QUERY_OPTION'", QUERY_OPTION},
    {u"'QUERY_HIDE'", QUERY_HIDE},
    {u"'ST_NONE'", ST_NONE},
    {u"'ST_GRAY'", ST_GRAY},
    {u"'ST_GOOD'", ST_GOOD},
    {u"'ST_WARN'", ST_WARN},
    {u"'ST_STOP'", ST_STOP},
    {u"'XIN'", XIN},
    {u"'XNU'", XNU},
    {u"'XDT'", XDT},
    {u"'XBS'", XBS},
    {u"'XLK'", XLK},
    {u"'XAR'", XAR},
    {u"'XIM'", XIM},
    {u"'XTS'", XTS},
    {u"'XSW'", XSW},
    {u"'XSA'", XSA},
};

// The value of a quoted symbol: a module's id by its row, the others by the table above.
std::optional<int> SymbolValue(QStringView quoted)
{
    if (const int mduId = ModuleIdOfSymbol(quoted.mid(1, quoted.size() - 2)))
        return mduId;
    for (const Symbol& s : kSymbols)
        if (quoted == QStringView(s.text))
            return s.value;
    return std::nullopt;
}

bool IsSqlSpace(QChar c)
{
    const char16_t u = c.unicode();
    // the C library's space class: blank, tab, line feed, vertical tab, form feed, return,
    // and the Unicode spaces (no-break and ideographic included)
    return u == u' ' || (u >= 0x09 && u <= 0x0D) || c.isSpace();
}

// "(" + prepared view + ") AS V_RECEIPT ", built from the receipt view's SQL resource, or
// from its whole-school form.
QString ReceiptView(const XSqlNameMap* names, bool school)
{
    auto build = [school](const XSqlNameMap* n) {
        return QStringLiteral("(") +
               PrepareSql(
                   LoadResourceText(school ? IDR_SQL_RECEIPT_VIEW_SCHOOL : IDR_SQL_RECEIPT_VIEW, RT_SQL, CP_UTF8), n) +
               QStringLiteral(") AS V_RECEIPT ");
    };
    // Only the plain views are kept: a view narrowed by one caller's name map must not serve
    // the next caller.
    if (names && !names->empty())
        return build(names);
    if (school) {
        static const QString whole = build(nullptr);
        return whole;
    }
    static const QString plain = build(nullptr);
    return plain;
}

} // namespace

void ReplaceSqlSymbols(QString& text)
{
    qsizetype pos = 0;
    while (true) {
        const qsizetype open = text.indexOf(u'\'', pos);
        if (open < 0)
            return;
        const qsizetype close = text.indexOf(u'\'', open + 1);
        if (close < 0)
            return;
        const QStringView quoted = QStringView(text).mid(open, close - open + 1);
        if (const std::optional<int> value = SymbolValue(quoted)) {
            const QString number = QString::number(*value);
            text.replace(open, close - open + 1, number);
            pos = open; // continue from the start of the written number
        } else {
            pos = close; // the closing quote may open the next literal
        }
    }
}

namespace {

QString PrepareSqlText(const QString& source, const XSqlNameMap* names)
{
    QString text = source;
    if (names) {
        for (const auto& [key, value] : *names) {
            if (key.isEmpty())
                continue;
            qsizetype at = 0;
            while ((at = text.indexOf(key, at)) >= 0) {
                text.replace(at, key.size(), value);
                at += value.size();
            }
        }
    }

    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\'') {
            const qsizetype close = text.indexOf(u'\'', i + 1);
            if (close < 0) {
                out += QStringView(text).mid(i); // an unclosed literal ends the walk
                break;
            }
            out += QStringView(text).mid(i, close - i + 1);
            i = close + 1;
            continue;
        }
        if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            // to the end of the line, its line break included (CR LF or a lone LF)
            const qsizetype lf = text.indexOf(u'\n', i + 2);
            i = lf < 0 ? n : lf + 1;
            continue;
        }
        if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        if (IsSqlSpace(c)) {
            // one blank, also across a removed comment
            if (!out.endsWith(u' '))
                out += u' ';
            ++i;
            while (i < n && IsSqlSpace(text[i]))
                ++i;
            continue;
        }
        out += c;
        ++i;
    }

    ReplaceSqlSymbols(out);

    const qsizetype view = out.indexOf(QLatin1String("[V_RECEIPT]"));
    if (view >= 0)
        out.replace(view, 11, ReceiptView(names, false));
    const QLatin1String schoolToken(kReceiptViewSchoolToken);
    const qsizetype school = out.indexOf(schoolToken);
    if (school >= 0)
        out.replace(school, schoolToken.size(), ReceiptView(names, true));
    return out.trimmed();
}

} // namespace

QString PrepareSql(const QString& source, const XSqlNameMap* names)
{
    // A list prepares the same texts on every request (the receipt view alone is some 6 KB):
    // each thread (or page turn) keeps the last texts it made, a text being made of the source
    // and the names alone; at most about half a megabyte of them, so that a service's many
    // threads stay small.
    constexpr qsizetype kKeptChars = 256 * 1024;
    constexpr qsizetype kLongest = 32 * 1024;
    XWorkState& state = CurrentWorkState();
    QHash<QString, QString>& prepared = state.preparedTexts;
    QString key = source;
    if (names) {
        for (const auto& [name, value] : *names) {
            key += QChar(1);
            key += name;
            key += QChar(2);
            key += value;
        }
    }
    if (key.size() > kLongest)
        return PrepareSqlText(source, names);
    const auto found = prepared.constFind(key);
    if (found != prepared.cend())
        return *found;
    QString out = PrepareSqlText(source, names);
    const qsizetype chars = key.size() + out.size();
    if (state.preparedChars + chars > kKeptChars) {
        prepared.clear();
        state.preparedChars = 0;
    }
    state.preparedChars += chars;
    prepared.insert(std::move(key), out);
    return out;
}
