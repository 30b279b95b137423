/*
 * Trims text by one shared test for white characters and compares strings without case, either
 * through Qt's case-insensitive compare or by folding only the ASCII letters. Each trim scans
 * inward from the cut ends and returns the input itself when nothing is cut, otherwise one
 * substring.
 */
#include "XString.h"

bool IsWhiteChar(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\v' || u == u'\f' || u == 0x00A0 ||
           u == 0x3000;
}

QString TrimWhiteLeft(const QString& text)
{
    qsizetype b = 0;
    while (b < text.size() && IsWhiteChar(text[b]))
        ++b;
    // With b == 0 there is nothing to cut; with "  ab", b becomes 2 and mid(2) gives "ab".
    return b == 0 ? text : text.mid(b);
}

QString TrimWhiteRight(const QString& text)
{
    qsizetype e = text.size();
    while (e > 0 && IsWhiteChar(text[e - 1]))
        --e;
    return e == text.size() ? text : text.left(e);
}

QString TrimWhite(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && IsWhiteChar(text[b]))
        ++b;
    // The right scan stops at b, so all-white text ends with b == e and yields an empty substring.
    while (e > b && IsWhiteChar(text[e - 1]))
        --e;
    return (b == 0 && e == text.size()) ? text : text.mid(b, e - b);
}

int CompareNoCase(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive); }

bool EqualsNoCase(QStringView a, QStringView b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

bool EqualsAsciiNoCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (fold(a[i].unicode()) != fold(b[i].unicode()))
            return false;
    return true;
}
