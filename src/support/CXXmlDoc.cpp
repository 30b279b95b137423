/*
 * Keeps an XML text together with a table of element records, each holding its offsets into the
 * text and its tree links. Parse fills the table through the tokenizer; the Find/Into/OutOf calls
 * move three cursors (parent, main element, child) over the records; edits splice the text and
 * then shift the offsets of the records behind the edit instead of parsing again. Record 0 stands
 * for the whole document, and every element lies below it. Parse, file and conversion events go
 * into a result log written as small XML elements. The encoding helpers convert between UTF-8,
 * UTF-16, UTF-32 and other code pages so that WriteTextFile can store a text in its declared
 * encoding.
 */
#include "CXXmlDoc.h"

#include "CodePages.h"
#include "XString.h"
#include "XmlTables.h"
#include "XmlTokenizer.h"

#include <QtCore/QFile>
#include <QtCore/QHash>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Code pages handled here besides CP_UTF8: UnitSize gives them 2- and 4-byte units, and
// ConvertEncoding converts them itself instead of passing them to DecodeCodePage or
// EncodeCodePage.
constexpr int CP_UTF16 = 1200;
constexpr int CP_UTF32 = 65005;
// The line break written after each inserted element and each inserted document.
const QString CRLF = QStringLiteral("\r\n");

using xml::IsWhite;
using xml::Token;
using xml::Tokenizer;

// Lower-cases ASCII letters only: names in documents are ASCII, and a locale must not matter.
QString LowerAscii(QStringView text)
{
    // Every index of the uninitialized string is written below. Only A–Z move, by 32: "ÄB" becomes
    // "Äb".
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        out[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
    }
    return out;
}

// Entity names resolved by UnescapeXmlText: first case-sensitively in exact, then lower-cased in
// folded, so "&AMP;" still resolves when the table only has "amp".
struct EntityMaps
{
    QHash<QString, int> exact;
    QHash<QString, int> folded; // of two names that differ in case, the lower code point
};

// Built once, on the first call, from the static entity table.
const EntityMaps& Entities()
{
    static const EntityMaps maps = [] {
        EntityMaps m;
        for (int i = 0; i < g_xmlEntityCount; ++i) {
            const QString name = QString::fromLatin1(g_xmlEntities[i].name);
            const int code = g_xmlEntities[i].code;
            m.exact.insert(name, code);
            const QString lower = LowerAscii(name);
            auto it = m.folded.find(lower);
            if (it == m.folded.end())
                m.folded.insert(lower, code);
            else
                *it = std::min(*it, code);
        }
        return m;
    }();
    return maps;
}

// Maps encoding names to code pages. Keys are stored exactly as the table spells them, and
// GetEncodingCodePage looks them up with a lower-cased name.
const QHash<QString, int>& EncodingNames()
{
    static const QHash<QString, int> names = [] {
        QHash<QString, int> m;
        for (int i = 0; i < g_xmlEncodingCount; ++i)
            m.insert(QString::fromLatin1(g_xmlEncodings[i].name), g_xmlEncodings[i].code);
        return m;
    }();
    return names;
}

// The value of a numeric reference's digits; digits end at the first other character, and
// none gives 0.
int ParseDigits(QStringView digits, int base)
{
    // Kept in long long and checked after each digit: once the value passes 0x10FFFF the result is
    // -1 before it can grow further. Example: "1f600" in base 16 gives 128512 (0x1F600).
    long long value = 0;
    for (QChar ch : digits) {
        // Only ASCII digits count, so digits of other scripts end the number. In base 16 only the
        // lower-case letters a–f are read: UnescapeXmlText passes lower-cased text.
        const int d = ch.unicode() < 128 ? QChar(ch).digitValue() : -1;
        int v = d;
        if (base == 16 && d < 0) {
            const char16_t c = ch.unicode();
            v = c >= u'a' && c <= u'f' ? c - u'a' + 10 : -1;
        }
        // Letters fail base 10 and anything past f fails base 16: "12a" in base 10 gives 12.
        if (v < 0 || v >= base)
            break;
        value = value * base + v;
        if (value > 0x10FFFF)
            return -1;
    }
    return static_cast<int>(value);
}

// Expects 0 to 0x10FFFF. Above 0xFFFF a surrogate pair is written: 0x1F600 less 0x10000 is 0xF600,
// so the units are 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
void AppendCodePoint(QString& out, int cp)
{
    if (cp < 0x10000) {
        out += QChar(static_cast<char16_t>(cp));
    } else {
        out += QChar(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
        out += QChar(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
}

// Result of scanning a start tag (or a processing instruction) for one attribute.
struct AttrScan
{
    bool found = false;
    // An offset into the scanned text, not into the tag.
    int valueStart = 0; // with its quotes, if it has any
    int valueLen = 0;
    // Where a new attribute would be written: just after the last token read, so a new "
    // name=\"v\"" follows it.
    int insertAt = 0;      // after the tag name or the last attribute
    bool dangling = false; // the tag ends in a "=" without a value
};

// Reads the attribute tokens of a tag from `from` (just after "<" or "<?") to `end`.
// With `names`, the hash of every attribute name read is added to it.
AttrScan ScanAttributes(QStringView s, int from, int end, QStringView name, bool noCase = false, bool pi = false,
                        std::vector<size_t>* names = nullptr)
{
    // Example for y in <a x=1 y="2">: "a" is the tag name, "x" leaves matched at 0, so its value
    // "1" is skipped; "y" sets matched to 1, "=" to 2, and the quoted token "\"2\"" is returned
    // with its quotes (length 3).
    AttrScan r;
    r.insertAt = from;
    int i = from;
    bool first = true;
    bool afterEq = false;
    int eqAt = 0;
    // Another name, or a value after a name that did not match, resets this, so only a "="
    // directly after the requested name leads to its value.
    int matched = 0; // 1: the requested name was read, 2: and then "="
    while (true) {
        while (i < end && IsWhite(s[i].unicode()))
            ++i;
        if (i >= end)
            break;
        const char16_t c = s[i].unicode();
        int tokEnd = 0;
        bool value = false;
        // as in the parser, a quote opens a value only after "="
        if (afterEq && (c == u'"' || c == u'\'')) {
            tokEnd = i + 1;
            while (tokEnd < end && s[tokEnd] != c)
                ++tokEnd;
            // An unclosed quote runs to end, and the value then takes the rest of the tag.
            tokEnd = std::min(tokEnd + 1, end);
            value = true;
        } else if (afterEq) {
            tokEnd = i;
            // An unquoted value ends at white space or ">", as the parser reads it; AttributesEnd
            // keeps the "/" of "/>" out of the range.
            while (tokEnd < end && !IsWhite(s[tokEnd].unicode()) && s[tokEnd] != u'>')
                ++tokEnd;
            value = true;
        } else if (c == u'/' || c == u'>' || c == u'?') {
            // Outside a value these end the attribute list: the "/>" of an empty tag, the ">" or
            // the "?>" of a processing instruction.
            break;
        } else if (c == u'=' && !first) {
            afterEq = true;
            if (matched == 1)
                matched = 2;
            eqAt = i;
            // Until a value follows, a new attribute would go right after the "=".
            r.insertAt = ++i;
            continue;
        } else {
            // the tag name ends where the parser ends it, so an edit cannot rename the tag
            tokEnd = i;
            while (tokEnd < end) {
                const char16_t t = s[tokEnd].unicode();
                // Names of attributes and of a processing instruction's target also stop at "="
                // and "?"; an element's tag name does not.
                if (IsWhite(t) || t == u'/' || t == u'>' || ((!first || pi) && (t == u'=' || t == u'?')))
                    break;
                ++tokEnd;
            }
            const QStringView tok = s.mid(i, tokEnd - i);
            if (first) {
                first = false;
            } else {
                // Only attribute names are compared and hashed, never the tag name.
                matched = (noCase ? EqualsNoCase(tok, name) : tok == name) ? 1 : 0;
                if (names)
                    names->push_back(qHash(tok));
            }
        }
        if (value) {
            if (matched == 2) {
                r.found = true;
                r.valueStart = i;
                r.valueLen = tokEnd - i;
                return r;
            }
            matched = 0;
        }
        // A token that was not a "=" ends the wait for a value: "x y=1" gives x no value.
        afterEq = false;
        i = tokEnd;
        r.insertAt = i;
    }
    // A new attribute right after a "=" without a value would become that value.
    if (afterEq) {
        r.insertAt = eqAt;
        r.dangling = true;
    }
    return r;
}

// Strips an opening quote, and a closing one only when it is the same character; an unquoted value
// is kept as is. The entities are then resolved: 'a&amp;b' gives a&b.
QString AttrValue(QStringView s, const AttrScan& a)
{
    QStringView v = s.mid(a.valueStart, a.valueLen);
    if (!v.isEmpty() && (v[0] == u'"' || v[0] == u'\'')) {
        v = v.mid(1);
        if (!v.isEmpty() && v.back() == s[a.valueStart])
            v.chop(1);
    }
    return CXXmlDoc::UnescapeXmlText(v.toString());
}

// A name an element or attribute can carry without changing how the text parses.
bool IsSafeName(QStringView name, bool element)
{
    // An empty name never passes. An element name also needs a valid first character; an attribute
    // name is only checked for the characters below.
    if (name.isEmpty())
        return false;
    if (element && !xml::IsNameStart(name[0].unicode()))
        return false;
    for (QChar ch : name) {
        const char16_t c = ch.unicode();
        if (IsWhite(c) || c == u'<' || c == u'>' || c == u'/' || c == u'=' || c == u'"' || c == u'\'' || c == u'?' ||
            c == u'&')
            return false;
    }
    return true;
}

// The leading name of a find argument, or false when the argument has a form the finds do
// not accept. Only the leading name takes part in matching.
bool ParseFindName(const QString& arg, QStringView& lead)
{
    // An empty argument is accepted with an empty lead, which FirstMatching takes as "any
    // element".
    lead = QStringView();
    if (arg.isEmpty())
        return true;
    const QStringView s(arg);
    const qsizetype n = s.size();
    // Accepted forms: name, name[3], name[@a], name[a='v'], name[a=v], name/child and a final
    // name/@a. Example: "item[@id='3']/sub" gives the lead "item"; the rest is only checked for
    // form.
    auto isStop = [](QChar c) { return c == u' ' || c == u'/' || c == u'=' || c == u'[' || c == u']'; };
    auto isNameChar = [&](QChar c) { return !isStop(c) && c != u'@' && c != u'\'' && c != u'"'; };
    auto readName = [&](qsizetype& i) {
        const qsizetype b = i;
        while (i < n && isNameChar(s[i]))
            ++i;
        return i > b;
    };
    qsizetype i = 0;
    if (!readName(i))
        return false;
    lead = s.left(i);
    while (i < n) {
        if (s[i] == u'[') {
            ++i;
            if (i < n && s[i].isDigit()) {
                while (i < n && s[i].isDigit())
                    ++i;
            } else {
                if (i < n && s[i] == u'@')
                    ++i;
                if (!readName(i))
                    return false;
                if (i < n && s[i] == u'=') {
                    ++i;
                    if (i < n && (s[i] == u'\'' || s[i] == u'"')) {
                        const QChar q = s[i];
                        // A quoted value must close, and a "]" must then follow the closing quote.
                        const qsizetype close = s.indexOf(q, i + 1);
                        if (close < 0)
                            return false;
                        i = close + 1;
                    } else {
                        // An unquoted value runs up to the "]".
                        while (i < n && s[i] != u']')
                            ++i;
                    }
                }
            }
            if (i >= n || s[i] != u']')
                return false;
            ++i;
        } else if (s[i] == u'/') {
            ++i;
            if (i < n && s[i] == u'@') {
                ++i;
                // "/@attr" ends the argument: nothing may follow it.
                return readName(i) && i == n;
            }
            if (!readName(i))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// Bytes per unit of a code page; the counts of ConvertEncoding are in these units.
int UnitSize(int codePage) { return codePage == CP_UTF16 ? 2 : codePage == CP_UTF32 ? 4 : 1; }

// UTF-8 is decoded here and any other code page by DecodeCodePage. Each failed sequence gives one
// U+FFFD; DecodeUtf8Char has then consumed at least the lead byte, so the loop always moves on.
QString DecodeToUtf16(const char* bytes, int count, int codePage)
{
    if (codePage != CP_UTF8)
        return DecodeCodePage(bytes, count, codePage);
    QString out;
    // UTF-8 never gives more UTF-16 units than it has bytes.
    out.reserve(count);
    const char* p = bytes;
    const char* end = bytes + count;
    while (p < end) {
        const int cp = CXXmlDoc::DecodeUtf8Char(p, end);
        if (cp < 0)
            out += QChar(QChar::ReplacementCharacter);
        else
            AppendCodePoint(out, cp);
    }
    return out;
}

// Only UTF-8 is written here; other code pages go to EncodeCodePage, which reports losses through
// lost. A valid surrogate pair becomes one code point and a lone surrogate becomes U+FFFD.
QByteArray EncodeFromUtf16(const char16_t* units, int count, int codePage, bool* lost)
{
    if (codePage != CP_UTF8)
        return EncodeCodePage(units, count, codePage, lost);
    QByteArray out;
    // A single unit gives at most 3 bytes, and a pair of units gives 4, so 3 bytes per unit are
    // enough.
    out.reserve(count * 3);
    char buf[4];
    for (int i = 0; i < count; ++i) {
        int cp = units[i];
        if (QChar::isHighSurrogate(units[i]) && i + 1 < count && QChar::isLowSurrogate(units[i + 1])) {
            cp = static_cast<int>(QChar::surrogateToUcs4(units[i], units[i + 1]));
            ++i;
        } else if (QChar::isSurrogate(units[i])) {
            cp = QChar::ReplacementCharacter;
        }
        int n = 0;
        CXXmlDoc::EncodeUtf8Char(cp, buf, n);
        out.append(buf, n);
    }
    return out;
}

// The text up to the first CR or LF, so a multi-line error message fits in one log attribute.
QString FirstLine(const QString& text)
{
    qsizetype cut = 0;
    while (cut < text.size() && text[cut] != u'\r' && text[cut] != u'\n')
        ++cut;
    return text.left(cut);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Element table

void CXXmlDoc::ElemTable::Resize(int size)
{
    // A size of zero or less frees every page.
    if (size <= 0) {
        m_pages.clear();
        m_caps.clear();
        m_nSize = 0;
        return;
    }
    const size_t oldPages = m_pages.size();
    // growing adds at most one page at a time
    size = static_cast<int>(std::min<long long>(size, static_cast<long long>(oldPages + 1) * PAGE_SIZE));
    // Pages needed for size records, rounded up.
    const size_t newPages = (static_cast<size_t>(size) + PAGE_SIZE - 1) >> PAGE_BITS;
    m_pages.resize(newPages);
    m_caps.resize(newPages, 0);
    for (size_t p = 0; p < newPages; ++p) {
        // Only the last page may be partly used: size = PAGE_SIZE + 10 gives two pages, the second
        // sized 10.
        const int want = p == newPages - 1 ? size - static_cast<int>(p) * PAGE_SIZE : PAGE_SIZE;
        // A page never shrinks. A page that is too small is replaced by a larger one with its old
        // records copied over, so record indexes stay the same.
        if (m_caps[p] >= want)
            continue;
        auto page = std::make_unique<ElemRecord[]>(static_cast<size_t>(want));
        if (m_caps[p] > 0)
            std::copy(m_pages[p].get(), m_pages[p].get() + m_caps[p], page.get());
        m_pages[p] = std::move(page);
        m_caps[p] = want;
    }
    m_nSize = size;
}

// ---------------------------------------------------------------------------------------
// Construction and parsing

CXXmlDoc::CXXmlDoc() { Parse(); }

CXXmlDoc::CXXmlDoc(const QString& text) : m_strDoc(text) { Parse(); }

CXXmlDoc::~CXXmlDoc() = default;

bool CXXmlDoc::SetDocText(const QString& text)
{
    // A null text also frees the record table; an empty text that is not null keeps it for reuse.
    m_strDoc = text;
    m_strResult.clear();
    if (text.isNull())
        m_table.Resize(0);
    return Parse();
}

void CXXmlDoc::ReserveElems(int size) { m_table.Resize(size); }

int CXXmlDoc::NewElem()
{
    // Grows by half of the current size, and always by at least the one record needed.
    if (m_iFreeElem >= m_table.Size())
        ReserveElems(std::max(m_table.Size() + m_table.Size() / 2, m_iFreeElem + 1));
    // Each new record starts from default values and has no links.
    const int i = m_iFreeElem++;
    m_table[i] = ElemRecord();
    return i;
}

bool CXXmlDoc::Parse()
{
    // Clears the cursors, the attribute cache and the released list. Index 0 is the document
    // record, so the first element gets 1.
    m_iAttrElem = 0;
    m_nParentPos = m_nMainPos = m_nChildPos = 0;
    m_nNodeType = 0;
    m_iReleased = 0;
    m_iFreeElem = 1;
    // An estimate of one record per 64 characters, plus 8.
    ReserveElems(static_cast<int>(m_strDoc.size() / 64) + 8);
    m_table[0] = ElemRecord();
    // Empty text leaves only the document record and writes no log entry.
    if (m_strDoc.isEmpty())
        return false;

    ParseInto(m_strDoc, 0, 0);

    ElemRecord& doc = m_table[0];
    doc.nLength = static_cast<int>(m_strDoc.size());
    if (!doc.iFirstChild)
        AddResult(QStringLiteral("no_root_element"));
    else if (m_table[doc.iFirstChild].iNext)
        AddResult(QStringLiteral("root_has_sibling"));
    const ElemRecord& root = m_table[0];
    // Well-formed means no error was flagged on the document and there is exactly one root
    // element.
    return !(root.nFlags & ELEM_NOT_WELLFORMED) && root.iFirstChild && !m_table[root.iFirstChild].iNext;
}

// Parses text into new records below iRoot; offsets count from the start of text.
int CXXmlDoc::ParseInto(QStringView text, int iRoot, int baseLevel)
{
    // stack holds the open elements with their names, and cur is the element that new tags are
    // linked under.
    TagStack stack;
    int cur = iRoot;
    Tokenizer tok(text);
    int created = 0;
    bool unended = false;

    // Closes every element open above depth d as unended. The entries are logged innermost
    // first, the records are closed outermost first: each close then moves only its own
    // children, and the levels are set once at the end, so deep nesting stays linear.
    auto closeAbove = [&](int d, int offset2) {
        const int top = stack.Depth() - 1;
        if (top <= d)
            return;
        for (int k = top; k > d; --k)
            AddResult(QStringLiteral("unended_start_tag"), 0, stack.At(k).name.toString(),
                      m_table[stack.At(k).iElem].nStart, offset2);
        for (int k = d + 1; k <= top; ++k)
            CloseUnended(iRoot, stack.At(k).iElem);
        for (int k = top; k > d; --k)
            stack.Pop();
        unended = true;
    };

    for (;;) {
        const Token t = tok.Next();
        switch (t.kind) {
        case Token::StartTag:
        case Token::EmptyTag: {
            const int e = NewElem();
            ++created;
            ElemRecord& r = m_table[e];
            r.nStart = t.start;
            r.nStartTagLen = t.length;
            // The depth below iRoot, counted from baseLevel.
            r.nLevel = baseLevel + stack.Depth();
            LinkLastChild(cur, e);
            if (t.kind == Token::EmptyTag) {
                // An empty element is complete with its tag and is never pushed.
                m_table[e].nLength = t.length;
            } else {
                stack.Push(e, text.mid(t.nameStart, t.nameLen));
                cur = e;
            }
            break;
        }
        case Token::EndTag: {
            const QStringView name = text.mid(t.nameStart, t.nameLen);
            // The end tag closes the open element the stack finds for its name; every element
            // opened above that one becomes unended.
            const int d = stack.Find(name);
            if (d < 0) {
                // An end tag with no open element of its name is skipped and only flagged and
                // logged.
                m_table[iRoot].nFlags |= ELEM_NOT_WELLFORMED;
                m_table[cur].nFlags |= ELEM_HAS_ERROR;
                AddResult(QStringLiteral("lone_end_tag"), 0, name.toString(), t.start);
                break;
            }
            closeAbove(d, t.start + 1);
            const int e = stack.At(d).iElem;
            ElemRecord& r = m_table[e];
            // Example: "<a>x</a>" at 0 has its end tag at 4 with length 4, so a gets length 8.
            r.nLength = t.start + t.length - r.nStart;
            r.nEndTagLen = t.length;
            stack.Pop();
            cur = r.iParent;
            break;
        }
        case Token::Error:
            // A tokenizer error marks the whole parse as not well-formed and the element being
            // read as holding an error, and it is logged with its offset.
            m_table[iRoot].nFlags |= ELEM_NOT_WELLFORMED;
            m_table[cur].nFlags |= ELEM_HAS_ERROR;
            if (t.errorType)
                AddResult(QLatin1String(t.error), LOG_TYPE, QLatin1String(t.errorType), t.start);
            else
                AddResult(QLatin1String(t.error), 0, QString(), t.start);
            break;
        case Token::End:
            // At the end every element still open becomes unended. Levels are set again only when
            // CloseUnended moved children up a level.
            closeAbove(-1, static_cast<int>(text.size()));
            if (unended)
                SetLevels(iRoot, baseLevel);
            return created;
        default:
            break;
        }
    }
}

// A start tag that never met its end tag: it ends with its start tag, and what was parsed
// as its content follows it as siblings. Levels are left to the caller.
void CXXmlDoc::CloseUnended(int iRoot, int iElem)
{
    // Example: "<a><b/><c/>" with no "</a>": a becomes just "<a>" (length 3), and b and c follow
    // it as siblings under a's parent.
    ElemRecord& r = m_table[iElem];
    r.nFlags |= ELEM_UNENDED;
    r.nEndTagLen = 0;
    r.nLength = r.nStartTagLen;
    const int parent = r.iParent;
    if (const int first = r.iFirstChild) {
        // Sibling lists end with iNext 0, and the first child's iPrev points to the last child, so
        // the last child is found without a walk.
        const int last = m_table[first].iPrev;
        for (int c = first; c; c = m_table[c].iNext)
            m_table[c].iParent = parent;
        // The former first child now follows iElem, so it no longer heads a list.
        m_table[first].nFlags &= ~ELEM_FIRST_CHILD;
        m_table[first].iPrev = iElem;
        const int oldNext = r.iNext;
        r.iNext = first;
        // The moved children sit between iElem and its old next sibling.
        m_table[last].iNext = oldNext;
        if (oldNext)
            m_table[oldNext].iPrev = last;
        else
            m_table[m_table[parent].iFirstChild].iPrev = last;
        r.iFirstChild = 0;
    }
    // The error was inside content that now belongs to the parent, so the error flag moves there.
    if (r.nFlags & ELEM_HAS_ERROR) {
        r.nFlags &= ~ELEM_HAS_ERROR;
        m_table[parent].nFlags |= ELEM_HAS_ERROR;
    }
    m_table[iRoot].nFlags |= ELEM_NOT_WELLFORMED;
}

// Sets the level of every element below iRoot from its depth.
void CXXmlDoc::SetLevels(int iRoot, int baseLevel)
{
    // A depth-first walk without recursion: down into the first child, else to the next sibling,
    // else back up until a parent has one.
    int i = m_table[iRoot].iFirstChild;
    int level = baseLevel;
    while (i) {
        m_table[i].nLevel = level;
        if (m_table[i].iFirstChild) {
            i = m_table[i].iFirstChild;
            ++level;
            continue;
        }
        // Climbing back to iRoot ends the walk.
        while (!m_table[i].iNext) {
            i = m_table[i].iParent;
            --level;
            if (i == iRoot)
                return;
        }
        i = m_table[i].iNext;
    }
}

void CXXmlDoc::LinkLastChild(int iParent, int iElem)
{
    // Appending costs the same for any number of children, since the first child's iPrev gives the
    // last.
    ElemRecord& r = m_table[iElem];
    r.iParent = iParent;
    r.iNext = 0;
    ElemRecord& p = m_table[iParent];
    if (!p.iFirstChild) {
        p.iFirstChild = iElem;
        // Only the first child has ELEM_FIRST_CHILD set, and its iPrev points to itself while it
        // is alone.
        r.nFlags |= ELEM_FIRST_CHILD;
        r.iPrev = iElem;
    } else {
        const int first = p.iFirstChild;
        const int last = m_table[first].iPrev;
        m_table[last].iNext = iElem;
        r.iPrev = last;
        m_table[first].iPrev = iElem;
    }
}

void CXXmlDoc::LinkAfter(int iParent, int iAfter, int iElem)
{
    if (!iAfter) {
        // only ever called so for a parent without children
        LinkLastChild(iParent, iElem);
        return;
    }
    ElemRecord& r = m_table[iElem];
    r.iParent = iParent;
    // A record linked after another is never first, so a flag left over from a former place is
    // cleared.
    r.nFlags &= ~ELEM_FIRST_CHILD;
    r.iPrev = iAfter;
    r.iNext = m_table[iAfter].iNext;
    m_table[iAfter].iNext = iElem;
    if (r.iNext)
        m_table[r.iNext].iPrev = iElem;
    else
        m_table[m_table[iParent].iFirstChild].iPrev = iElem;
}

// Adds delta to one field of every record of a subtree, walking without recursion:
// documents may nest deeper than the stack allows.
void CXXmlDoc::AddToSubtree(int iRoot, int ElemRecord::*field, int delta)
{
    // The walk starts at iRoot and ends there, so iRoot's own siblings are left alone.
    int i = iRoot;
    for (;;) {
        m_table[i].*field += delta;
        if (m_table[i].iFirstChild) {
            i = m_table[i].iFirstChild;
            continue;
        }
        while (i != iRoot && !m_table[i].iNext)
            i = m_table[i].iParent;
        if (i == iRoot)
            break;
        i = m_table[i].iNext;
    }
}

// After a splice of delta characters ending at element iElem: everything behind it moves,
// everything around it grows.
void CXXmlDoc::ShiftFollowing(int iElem, int delta)
{
    // Example: with delta 5 at e inside p, e's later siblings and their subtrees start 5 later, p
    // grows by 5, then p's later siblings move, and so on up to record 0, which grows by 5 as
    // well. iElem's own length is left to the caller.
    int i = iElem;
    while (i) {
        for (int s = m_table[i].iNext; s; s = m_table[s].iNext)
            AddToSubtree(s, &ElemRecord::nStart, delta);
        i = m_table[i].iParent;
        m_table[i].nLength += delta;
    }
}

void CXXmlDoc::Splice(int pos, int removed, const QString& insert)
{
    // Any change to the text drops the SetAttribute shortcut.
    m_iAttrElem = 0; // the text changes: SetAttribute reads the tag again
    const qsizetype newLen = m_strDoc.size() - removed + insert.size();
    // Extra room makes a series of edits grow the buffer only now and then.
    if (newLen > m_strDoc.capacity())
        m_strDoc.reserve(newLen + newLen / 2 + 128);
    m_strDoc.replace(pos, removed, insert);
}

// ---------------------------------------------------------------------------------------
// Result log

void CXXmlDoc::AddResult(const QString& event, int flags, const QString& text, int number, int number2)
{
    // Once the log is longer than 999 characters nothing more is added; the last entry may still
    // carry it past that length.
    if (m_strResult.size() > 999)
        return;
    // Example: ("lone_end_tag", 0, "b", 12) gives <lone_end_tag tagname="b" offset="12"/>.
    QString e = u'<' + event;
    if (!text.isEmpty()) {
        // The flags decide the attribute names: type, encoding or msg for the text, else tagname;
        // n or length for the number, else offset.
        const char* attr = (flags & LOG_TYPE)       ? "type"
                           : (flags & LOG_ENCODING) ? "encoding"
                           : (flags & LOG_MSG)      ? "msg"
                                                    : "tagname";
        e += u' ' + QLatin1String(attr) + QStringLiteral("=\"") + EscapeXmlText(text, true) + u'"';
    }
    // -1 leaves a number out.
    if (number != -1) {
        const char* attr = (flags & LOG_NUMBER) ? "n" : (flags & LOG_LENGTH) ? "length" : "offset";
        e += u' ' + QLatin1String(attr) + QStringLiteral("=\"") + QString::number(number) + u'"';
    }
    if (number2 != -1)
        e += QStringLiteral(" offset2=\"") + QString::number(number2) + u'"';
    m_strResult += e + QStringLiteral("/>");
}

// ---------------------------------------------------------------------------------------
// Navigation

bool CXXmlDoc::IsElement(int pos) const
{
    // Also false while the main cursor is on no element, and for records released by
    // InsertDocument.
    return pos > 0 && pos < m_iFreeElem && m_nNodeType == 1 && !(m_table[pos].nFlags & ELEM_RELEASED);
}

QString CXXmlDoc::GetTagName(int pos) const
{
    if (pos <= 0 || pos >= m_iFreeElem)
        return QString();
    // The name is read from the text at the record's start every time, so it stays right after
    // edits.
    const Token t = Tokenizer::TagNameAt(m_strDoc, m_table[pos].nStart);
    return m_strDoc.mid(t.nameStart, t.nameLen);
}

// The first of element i and its following siblings whose tag name is lead (any when empty).
int CXXmlDoc::FirstMatching(int i, QStringView lead) const
{
    // An empty lead matches at once, so the first element given is returned.
    for (; i && !lead.isEmpty(); i = m_table[i].iNext) {
        const Token t = Tokenizer::TagNameAt(m_strDoc, m_table[i].nStart);
        if (QStringView(m_strDoc).mid(t.nameStart, t.nameLen) == lead)
            break;
    }
    return i;
}

bool CXXmlDoc::FindElement(const QString& name)
{
    QStringView lead;
    if (!ParseFindName(name, lead))
        return false;
    // Moves on from the current main element, or starts at the first child of the parent; at the
    // top the parent is record 0, so the search starts at the root element.
    const int i = FirstMatching(m_nMainPos ? m_table[m_nMainPos].iNext : m_table[m_nParentPos].iFirstChild, lead);
    if (!i)
        return false;
    m_nMainPos = i;
    m_nParentPos = m_table[i].iParent;
    m_nChildPos = 0;
    m_nNodeType = 1;
    return true;
}

bool CXXmlDoc::FindChildElement(const QString& name)
{
    // Without a main element, the first element at the current level becomes the main element.
    if (!m_nMainPos && !FindElement())
        return false;
    QStringView lead;
    if (!ParseFindName(name, lead))
        return false;
    // Moves on from the current child, or starts at the main element's first child.
    const int i = FirstMatching(m_nChildPos ? m_table[m_nChildPos].iNext : m_table[m_nMainPos].iFirstChild, lead);
    if (!i)
        return false;
    m_nChildPos = i;
    return true;
}

bool CXXmlDoc::IntoElement()
{
    if (!m_nMainPos || m_nNodeType != 1)
        return false;
    // The child becomes the main element. Without one, the main cursor is 0 and the node type 0,
    // so a following FindElement starts at the first child.
    m_nParentPos = m_nMainPos;
    m_nMainPos = m_nChildPos;
    m_nChildPos = 0;
    m_nNodeType = m_nMainPos ? 1 : 0;
    return true;
}

bool CXXmlDoc::OutOfElement()
{
    if (!m_nParentPos)
        return false;
    // The former main element becomes the child, so a later FindChildElement goes on after it.
    m_nChildPos = m_nMainPos;
    m_nMainPos = m_nParentPos;
    m_nParentPos = m_table[m_nMainPos].iParent;
    m_nNodeType = 1;
    return true;
}

// ---------------------------------------------------------------------------------------
// Attributes and text

// Where the attributes of a start tag end: before its ">", or before the "/>" of an empty
// element even after an unquoted value, so an edit never moves the tag's end.
int CXXmlDoc::AttributesEnd(const ElemRecord& r)
{
    // An element with no end tag that is not unended was written as "<a .../>".
    const bool empty = !r.nEndTagLen && !(r.nFlags & ELEM_UNENDED);
    // Example: "<a x=1/>" has a start tag of length 8, and the range ends at offset 6, the "/", so
    // the unquoted value is "1" and not "1/".
    return r.nStart + r.nStartTagLen - (empty ? 2 : 1);
}

QString CXXmlDoc::GetAttribute(int pos, const QString& name) const
{
    if (!IsElement(pos))
        return QString();
    const ElemRecord& r = m_table[pos];
    // The scan starts right after "<", so its first token is the tag name.
    const AttrScan a = ScanAttributes(m_strDoc, r.nStart + 1, AttributesEnd(r), name);
    return a.found ? AttrValue(m_strDoc, a) : QString();
}

bool CXXmlDoc::SetAttribute(int pos, QStringView name, QStringView value, int /*flags*/)
{
    if (!IsElement(pos) || !IsSafeName(name, false))
        return false;
    const ElemRecord r = m_table[pos];
    // A page writes tens of thousands of attributes, one after another on the element it
    // has just added: while nothing else changes the text, a name the element does not
    // hold yet (by its hash) is appended where the last one ended, without reading the tag
    // again. Anything else reads the tag.
    const size_t hash = qHash(name);
    // The shortcut holds only while pos is the element last written by SetAttribute and nothing
    // else changed the text since; any Splice or InsertAttribute clears m_iAttrElem.
    const bool append =
        pos == m_iAttrElem && std::find(m_attrNames.begin(), m_attrNames.end(), hash) == m_attrNames.end();
    AttrScan a;
    if (append) {
        // m_nAttrInsert counts from the element's start, so it still holds when the element itself
        // has moved.
        a.insertAt = r.nStart + m_nAttrInsert;
    } else {
        m_attrNames.clear();
        // A full scan rebuilds the list of names the tag holds.
        a = ScanAttributes(m_strDoc, r.nStart + 1, AttributesEnd(r), name, false, false, &m_attrNames);
    }
    int delta = 0;
    // An existing value is replaced in double quotes, whatever quotes it had.
    if (a.found) {
        QString text;
        text.reserve(value.size() + 8);
        text += u'"';
        AppendEscapedXml(text, value, true);
        text += u'"';
        Splice(a.valueStart, a.valueLen, text);
        delta = static_cast<int>(text.size()) - a.valueLen;
    } else {
        // Example: y=2 in <a x="1"> writes " y=\"2\"" after the old value, so delta is 6 and the
        // start tag goes from 8 to 14 characters.
        delta = InsertAttribute(a.insertAt, name, value);
        // the names and the end of the attributes are known when the whole tag was read
        // (a scan stops at the name it finds) and no "=" dangles at its end
        if (append || !a.dangling) {
            m_iAttrElem = pos;
            m_nAttrInsert = a.insertAt + delta - r.nStart;
            m_attrNames.push_back(hash);
        }
    }
    // The start tag, and with it the element, grows by delta; its children and all that follows
    // move by delta.
    m_table[pos].nStartTagLen += delta;
    m_table[pos].nLength += delta;
    for (int c = m_table[pos].iFirstChild; c; c = m_table[c].iNext)
        AddToSubtree(c, &ElemRecord::nStart, delta);
    ShiftFollowing(pos, delta);
    return true;
}

bool CXXmlDoc::SetAttribute(int pos, QStringView name, int value, int flags)
{
    char16_t digits[12];
    int n = 0;
    // Unsigned negation keeps the most negative int in range: its magnitude 2147483648 fits.
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        // Digits go in from the right; 12 places hold 10 digits and a sign. Example: -305 gives
        // "-305".
        digits[sizeof digits / sizeof *digits - 1 - n++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        digits[sizeof digits / sizeof *digits - 1 - n++] = u'-';
    return SetAttribute(pos, name, QStringView(digits + sizeof digits / sizeof *digits - n, n), flags);
}

// Writes ` name="value"` (the value escaped) into the text at `at`, moving what follows
// once; returns the characters written.
int CXXmlDoc::InsertAttribute(int at, QStringView name, QStringView value)
{
    // Each entity adds its length less one: &amp; 4, &lt; and &gt; 3, &quot; and &apos; 5.
    qsizetype escaped = value.size();
    for (QChar ch : value) {
        switch (ch.unicode()) {
        case u'&':
            escaped += 4;
            break;
        case u'<':
        case u'>':
            escaped += 3;
            break;
        case u'"':
        case u'\'':
            escaped += 5;
            break;
        default:
            break;
        }
    }
    // Example: name "id" with value a"b: escaped is 3 + 5 = 8, and with the space, "=" and two
    // quotes 14 characters are added: ` id="a&quot;b"`.
    const qsizetype added = name.size() + escaped + 4;
    m_iAttrElem = 0; // the text changes: SetAttribute reads the tag again unless told
    const qsizetype oldLen = m_strDoc.size();
    const qsizetype newLen = oldLen + added;
    if (newLen > m_strDoc.capacity())
        m_strDoc.reserve(newLen + newLen / 2 + 128);
    m_strDoc.resize(newLen);
    char16_t* d = reinterpret_cast<char16_t*>(m_strDoc.data());
    // The tail moves once, within the grown buffer, before the new characters are written into the
    // gap.
    std::memmove(d + at + added, d + at, static_cast<size_t>(oldLen - at) * sizeof(char16_t));
    char16_t* out = d + at;
    *out++ = u' ';
    out = std::copy(name.utf16(), name.utf16() + name.size(), out);
    *out++ = u'=';
    *out++ = u'"';
    // With nothing to escape, the value is copied whole.
    if (escaped == value.size()) {
        out = std::copy(value.utf16(), value.utf16() + value.size(), out);
    } else {
        for (QChar ch : value) {
            const char16_t c = ch.unicode();
            const char* entity = c == u'&'    ? "&amp;"
                                 : c == u'<'  ? "&lt;"
                                 : c == u'>'  ? "&gt;"
                                 : c == u'"'  ? "&quot;"
                                 : c == u'\'' ? "&apos;"
                                              : nullptr;
            if (!entity) {
                *out++ = c;
                continue;
            }
            while (*entity)
                *out++ = static_cast<char16_t>(*entity++);
        }
    }
    *out++ = u'"';
    return static_cast<int>(added);
}

QString CXXmlDoc::GetText(int pos) const
{
    if (!IsElement(pos))
        return QString();
    const ElemRecord& r = m_table[pos];
    // Only an element with an end tag and no child elements has text here; empty and unended
    // elements return a null string.
    if (!r.nEndTagLen || r.iFirstChild)
        return QString();
    const int from = r.nStart + r.nStartTagLen;
    const QStringView content = QStringView(m_strDoc).mid(from, r.nLength - r.nStartTagLen - r.nEndTagLen);
    // Without "<" the whole content is plain text and is unescaped at once.
    if (!content.contains(u'<'))
        return UnescapeXmlText(content.data(), static_cast<int>(content.size()));
    QString out;
    Tokenizer tok(content);
    // Text runs are unescaped, CDATA sections are copied raw, and any other token (comments,
    // instructions) is left out.
    for (Token t = tok.Next(); t.kind != Token::End; t = tok.Next()) {
        if (t.kind == Token::Text)
            out += UnescapeXmlText(content.data() + t.start, t.length);
        else if (t.kind == Token::CData && t.length >= 12)
            out += content.mid(t.start + 9, t.length - 12);
    }
    return out;
}

QString CXXmlDoc::EscapeXmlText(const QString& text, bool attribute)
{
    QString out;
    out.reserve(text.size() + 16);
    AppendEscapedXml(out, text, attribute);
    return out;
}

void CXXmlDoc::AppendEscapedXml(QString& out, QStringView text, bool attribute)
{
    // the runs between the characters to escape are copied whole
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        QLatin1String entity;
        switch (u) {
        case u'&':
            entity = QLatin1String("&amp;");
            break;
        case u'<':
            entity = QLatin1String("&lt;");
            break;
        case u'>':
            entity = QLatin1String("&gt;");
            break;
        case u'"':
            // Quotes are escaped only inside attribute values.
            if (attribute)
                entity = QLatin1String("&quot;");
            break;
        case u'\'':
            if (attribute)
                entity = QLatin1String("&apos;");
            break;
        default:
            break;
        }
        if (entity.isEmpty())
            continue;
        // Copies the run before the character, then its entity.
        out += text.mid(run, i - run);
        out += entity;
        run = i + 1;
    }
    out += text.mid(run);
}

QString CXXmlDoc::WrapCdata(const QString& text)
{
    QString inner = text;
    // Each "]]>" is split across two sections: "a]]>b" gives <![CDATA[a]]]]><![CDATA[>b]]>.
    inner.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
    return QLatin1String("<![CDATA[") + inner + QLatin1String("]]>");
}

QString CXXmlDoc::UnescapeXmlText(const QChar* text, int length)
{
    QString out;
    out.reserve(length);
    int i = 0;
    while (i < length) {
        const QChar c = text[i];
        if (c != u'&') {
            out += c;
            ++i;
            continue;
        }
        // up to 9 characters, then ";"
        int semi = -1;
        // Up to 9 characters are looked at for the ";"; a non-ASCII character or a 10th character
        // ends the search, so no reference is found.
        for (int k = 0; k < 10 && i + 1 + k < length; ++k) {
            const char16_t ch = text[i + 1 + k].unicode();
            if (ch == u';') {
                semi = i + 1 + k;
                break;
            }
            if (ch >= 128 || k == 9)
                break;
        }
        int cp = 0;
        // Needs at least one character between "&" and ";": "&;" stays literal.
        if (semi > i + 1) {
            const QStringView raw(text + i + 1, semi - i - 1);
            const QString lower = LowerAscii(raw);
            // The text is lower-cased first, so "&#X41;" reads as hex like "&#x41;" and gives "A";
            // "&#65;" gives "A" as well.
            if (lower.startsWith(QLatin1String("#x")))
                cp = ParseDigits(QStringView(lower).mid(2), 16);
            else if (lower.startsWith(u'#'))
                cp = ParseDigits(QStringView(lower).mid(1), 10);
            else {
                const EntityMaps& maps = Entities();
                // A name is looked up exactly first, then lower-cased; an unknown name gives 0.
                auto it = maps.exact.constFind(raw.toString());
                if (it != maps.exact.constEnd())
                    cp = *it;
                else
                    cp = maps.folded.value(lower, 0);
            }
        }
        // Surrogate code points and values beyond Unicode have no UTF-16 form of their own;
        // they stay literal like an unknown name rather than making lone surrogates.
        if (cp <= 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            // Only the "&" is copied; the scan goes on at the next character, so the rest of the
            // reference stays as text.
            out += c;
            ++i;
            continue;
        }
        AppendCodePoint(out, cp);
        i = semi + 1;
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Adding elements

struct CXXmlDoc::InsertPlan
{
    // Where the new text goes and how many characters it replaces.
    int pos = 0;
    int removed = 0;
    QString prefix;
    QString suffix;
    int iAfter = 0;
    // In both cases the parent's own ">" comes to close the new end tag, because suffix holds
    // "</name" without ">".
    int open = 0; // 1: "<p/>" is opened, 2: "<p>" without end gets one
    bool spaced = false;
    // Used by OpenParent to size the new end tag.
    int parentNameLen = 0;
};

CXXmlDoc::InsertPlan CXXmlDoc::PlanInsert(int iParent, int iAfter, int flags) const
{
    InsertPlan plan;
    const bool lineBreak = !(flags & ADD_NO_LINE_BREAK);
    plan.iAfter = iAfter;
    if (iAfter) {
        // After a sibling: right behind it.
        plan.pos = m_table[iAfter].nStart + m_table[iAfter].nLength;
    } else if (iParent) {
        const ElemRecord& p = m_table[iParent];
        const Token name = Tokenizer::TagNameAt(m_strDoc, p.nStart);
        plan.parentNameLen = name.nameLen;
        const QString endTag = QLatin1String("</") + m_strDoc.mid(name.nameStart, name.nameLen);
        const QString open = lineBreak ? QStringLiteral(">\r\n") : QStringLiteral(">");
        if (p.nFlags & ELEM_UNENDED) {
            plan.open = 2;
            // "<p>" without end: the insert goes before its ">", so the text becomes "<p>" CRLF
            // new CRLF "</p>".
            plan.pos = p.nStart + p.nStartTagLen - 1;
            plan.prefix = open;
            plan.suffix = endTag;
        } else if (!p.nEndTagLen) {
            plan.open = 1;
            // "<p/>": the "/" is replaced, so "<p" + ">" CRLF new CRLF "</p" + ">" results.
            plan.pos = p.nStart + p.nStartTagLen - 2;
            plan.removed = 1;
            // "<p //>" would still end in "/>": a blank keeps the opened tag a start tag
            plan.spaced = m_strDoc[plan.pos - 1] == u'/';
            plan.prefix = plan.spaced ? u' ' + open : open;
            plan.suffix = endTag;
        } else {
            // A parent with an end tag takes the new element before that end tag, after its last
            // child if it has any; "<p></p>" first gets a line break.
            plan.pos = p.nStart + p.nLength - p.nEndTagLen;
            if (p.iFirstChild)
                plan.iAfter = m_table[p.iFirstChild].iPrev;
            else if (lineBreak && p.nLength == p.nStartTagLen + p.nEndTagLen)
                plan.prefix = CRLF;
        }
    } else {
        // At the top level the element goes at the end of the text, after the last top-level
        // element.
        plan.pos = static_cast<int>(m_strDoc.size());
        if (m_table[0].iFirstChild)
            plan.iAfter = m_table[m_table[0].iFirstChild].iPrev;
    }
    if (lineBreak && !plan.open) {
        // Skips white space up to the next tag or the end, so the element goes after it: "<a/>"
        // CRLF "<b/>" after a gives "<a/>" CRLF new CRLF "<b/>".
        int j = plan.pos;
        while (j < m_strDoc.size() && IsWhite(m_strDoc[j].unicode()))
            ++j;
        if (j == m_strDoc.size() || m_strDoc[j] == u'<')
            plan.pos = j;
    }
    return plan;
}

void CXXmlDoc::OpenParent(int iParent, const InsertPlan& plan)
{
    if (!plan.open)
        return;
    ElemRecord& p = m_table[iParent];
    // "<p/>" becomes "<p>", one character shorter. The spaced form "<p //>" becomes "<p / >" and
    // keeps its length.
    if (plan.open == 1 && !plan.spaced)
        p.nStartTagLen -= 1;
    p.nFlags &= ~ELEM_UNENDED;
    // "</" + name + ">".
    p.nEndTagLen = plan.parentNameLen + 3;
}

// Moves what follows an insertion that ends at element iLast (0: the parent had no
// children, so only the parent and what follows it are concerned).
void CXXmlDoc::ShiftAfterInsert(int iParent, int iLast, int delta)
{
    if (iLast) {
        ShiftFollowing(iLast, delta);
        return;
    }
    // With iParent 0 this is the document record, and ShiftFollowing has nothing above it to move.
    m_table[iParent].nLength += delta;
    if (iParent)
        ShiftFollowing(iParent, delta);
}

bool CXXmlDoc::AddElement(const QString& name, const QString& text, int flags)
{
    return InsertElement(name, text, flags);
}

bool CXXmlDoc::InsertElement(const QString& name, const QString& text, int flags)
{
    const bool hasText = !text.isEmpty();
    // A start tag alone cannot hold text.
    if ((flags & ADD_START_TAG_ONLY) && hasText)
        return false;
    const bool asChild = flags & ADD_AS_CHILD;
    if (asChild && !m_nMainPos)
        return false;
    if (!IsSafeName(name, true))
        return false;
    // As a child: under the main element, after the current child. Otherwise: beside the main
    // element, under its parent.
    const int iParent = asChild ? m_nMainPos : m_nParentPos;
    const int iAfter = asChild ? m_nChildPos : m_nMainPos;

    QString elem;
    int startTagLen = 0;
    int endTagLen = 0;
    uint32_t elemFlags = 0;
    if (hasText) {
        // Example: name "b", text "x<y" gives "<b>x&lt;y</b>", start tag 3, end tag 4, length 13.
        elem = u'<' + name + u'>' + ((flags & ADD_CDATA) ? WrapCdata(text) : EscapeXmlText(text)) +
               QLatin1String("</") + name + u'>';
        startTagLen = static_cast<int>(name.size()) + 2;
        endTagLen = static_cast<int>(name.size()) + 3;
    } else {
        if (flags & ADD_START_TAG_ONLY) {
            elem = u'<' + name + u'>';
            // "<name>" without end is recorded as unended, as the parser would record it, so a
            // later child insert adds its end tag.
            elemFlags = ELEM_UNENDED;
        } else {
            elem = u'<' + name + ((flags & ADD_SPACE_BEFORE_SLASH) ? QLatin1String(" />") : QLatin1String("/>"));
        }
        startTagLen = static_cast<int>(elem.size());
    }
    const int elemLen = static_cast<int>(elem.size());

    const InsertPlan plan = PlanInsert(iParent, iAfter, flags);
    const QString insert = plan.prefix + elem + ((flags & ADD_NO_LINE_BREAK) ? QString() : CRLF) + plan.suffix;
    Splice(plan.pos, plan.removed, insert);

    const int e = NewElem();
    ElemRecord& r = m_table[e];
    // Offsets are taken after the splice; the element starts behind the plan's prefix.
    r.nStart = plan.pos + static_cast<int>(plan.prefix.size());
    r.nLength = elemLen;
    r.nStartTagLen = startTagLen;
    r.nEndTagLen = endTagLen;
    r.nLevel = iParent ? m_table[iParent].nLevel + 1 : 0;
    r.nFlags = elemFlags;
    OpenParent(iParent, plan);
    LinkAfter(iParent, plan.iAfter, e);
    // Everything around and behind the new element moves by all that was inserted, less what was
    // removed, prefix and suffix included.
    ShiftFollowing(e, static_cast<int>(insert.size()) - plan.removed);

    if (asChild) {
        // The cursor lands on the new element, so a series of adds writes elements one after
        // another.
        m_nChildPos = e;
    } else {
        m_nMainPos = e;
        m_nChildPos = 0;
    }
    m_nNodeType = 1;
    return true;
}

bool CXXmlDoc::InsertDocument(const QString& text)
{
    const int iParent = m_nParentPos;
    const int iAfter = m_nMainPos;
    const int baseLevel = iParent ? m_table[iParent].nLevel + 1 : 0;

    // A temporary record holds the parsed records. Its flags take the errors of the parse, so
    // record 0 is not marked by them; log entries still go to this document's log.
    const int root = NewElem();
    m_table[root].nLevel = baseLevel;
    ParseInto(text, root, baseLevel);
    const int first = m_table[root].iFirstChild;
    const bool wellFormed = first && !(m_table[root].nFlags & ELEM_NOT_WELLFORMED);

    QString body;
    int spanStart = 0;
    if (wellFormed) {
        const ElemRecord& last = m_table[m_table[first].iPrev];
        spanStart = m_table[first].nStart;
        // Only the span from the first to the last top-level element is inserted, plus a line
        // break; text around it is dropped.
        body = text.mid(spanStart, last.nStart + last.nLength - spanStart) + CRLF;
    } else {
        // Text that is not well-formed is inserted whole, without an added line break.
        body = text;
    }
    const InsertPlan plan = PlanInsert(iParent, iAfter, wellFormed ? 0 : ADD_NO_LINE_BREAK);
    const QString insert = plan.prefix + body + plan.suffix;
    Splice(plan.pos, plan.removed, insert);

    // Parsed offsets count from the start of text. Example: "  <a/>" puts a at 2; inserted at 100
    // with no prefix, it moves by 98 and starts at 100.
    const int move = plan.pos + static_cast<int>(plan.prefix.size()) - spanStart;
    OpenParent(iParent, plan);
    int prev = plan.iAfter;
    for (int c = first; c;) {
        const int next = m_table[c].iNext;
        AddToSubtree(c, &ElemRecord::nStart, move);
        // LinkAfter sets the flag again when it links under a parent without children.
        m_table[c].nFlags &= ~ELEM_FIRST_CHILD;
        LinkAfter(iParent, prev, c);
        prev = c;
        c = next;
    }
    ElemRecord& tmp = m_table[root];
    tmp.iFirstChild = 0;
    // The temporary record is marked released and chained through iNext onto m_iReleased;
    // IsElement refuses released records.
    tmp.nFlags |= ELEM_RELEASED;
    tmp.iNext = m_iReleased;
    m_iReleased = root;

    // Behind the last moved element, or behind the plan's sibling when nothing was parsed,
    // everything moves by the inserted length.
    ShiftAfterInsert(iParent, first ? prev : plan.iAfter, static_cast<int>(insert.size()) - plan.removed);
    m_nMainPos = first;
    m_nChildPos = 0;
    m_nNodeType = first ? 1 : 0;
    return wellFormed;
}

// ---------------------------------------------------------------------------------------
// Encodings

int CXXmlDoc::GetEncodingCodePage(const QString& name)
{
    // An empty name gives 0, an unknown one -1.
    if (name.isEmpty())
        return 0;
    // Any name beginning with "UTF-32" in exactly this case, such as "UTF-32LE", gives the UTF-32
    // code page.
    if (name.startsWith(QLatin1String("UTF-32")))
        return CP_UTF32;
    if (name.size() >= 100)
        return -1;
    return EncodingNames().value(LowerAscii(name), -1);
}

int CXXmlDoc::DecodeUtf8Char(const char*& p, const char* end)
{
    if (p >= end)
        return -1;
    // The lead byte is always consumed, even when the sequence fails.
    const auto lead = static_cast<unsigned char>(*p++);
    if (lead < 0x80)
        return lead;
    int more = 0;
    int cp = 0;
    // The lead byte tells the number of continuation bytes; a stray continuation byte or a lead of
    // 0xF8 or above gives -1.
    if ((lead & 0xE0) == 0xC0) {
        more = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3;
        cp = lead & 0x07;
    } else {
        return -1;
    }
    while (more-- > 0) {
        if (p >= end)
            return -1;
        const auto c = static_cast<unsigned char>(*p);
        // A byte that is not a continuation byte is not consumed, so the next call starts on it.
        if ((c & 0xC0) != 0x80)
            return -1;
        ++p;
        // Example: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (c & 0x3F);
    }
    return cp > 0x10FFFF ? -1 : cp;
}

void CXXmlDoc::EncodeUtf8Char(int cp, char* dest, int& count)
{
    char buf[4];
    int n = 0;
    if (cp < 0x80) {
        buf[n++] = static_cast<char>(cp);
    } else if (cp < 0x800) {
        // Example: 0x20AC is written as E2 82 AC.
        buf[n++] = static_cast<char>(0xC0 | (cp >> 6));
        buf[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        buf[n++] = static_cast<char>(0xE0 | (cp >> 12));
        buf[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        buf[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        buf[n++] = static_cast<char>(0xF0 | ((cp >> 18) & 0x07));
        buf[n++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        buf[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        buf[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    }
    // With dest null only the length is counted. count is both the write offset and the running
    // total, so successive calls append.
    if (dest)
        std::memcpy(dest + count, buf, static_cast<size_t>(n));
    count += n;
}

int CXXmlDoc::ConvertEncoding(const QString& fromName, const QString& toName, const void* source, int sourceUnits,
                              void* dest, int destCapacity, bool* lost)
{
    if (lost)
        *lost = false;
    int from = GetEncodingCodePage(fromName);
    int to = GetEncodingCodePage(toName);
    // An unknown name is taken as code page 0.
    if (from < 0)
        from = 0;
    if (to < 0)
        to = 0;
    // Nothing to convert returns 0, after lost has been cleared.
    if (!source || sourceUnits <= 0)
        return 0;

    QByteArray out; // in units of the target encoding
    const auto* bytes = static_cast<const char*>(source);
    const auto* u16 = static_cast<const char16_t*>(source);
    const auto* u32 = static_cast<const uint32_t*>(source);
    // Counts are in units of the encoding: sourceUnits counts source units, and the result counts
    // target units.
    if (from == to) {
        // The same encoding on both sides is a plain copy.
        out = QByteArray(bytes, static_cast<qsizetype>(sourceUnits) * UnitSize(from));
    } else if (from == CP_UTF32) {
        if (to == CP_UTF8 || to == CP_UTF16) {
            QString text;
            for (int i = 0; i < sourceUnits; ++i) {
                const uint32_t cp = u32[i];
                // A value above 0x10FFFF becomes "?".
                AppendCodePoint(text, cp > 0x10FFFF ? '?' : static_cast<int>(cp));
            }
            out = to == CP_UTF16 ? QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)
                                 : EncodeFromUtf16(reinterpret_cast<const char16_t*>(text.utf16()),
                                                   static_cast<int>(text.size()), CP_UTF8, lost);
        }
    } else if (from == CP_UTF16) {
        if (to == CP_UTF32) {
            for (int i = 0; i < sourceUnits; ++i) {
                uint32_t cp = u16[i];
                if (QChar::isSurrogate(u16[i])) {
                    // A surrogate followed by a non-zero unit is combined with it; otherwise the
                    // surrogate becomes "?".
                    if (i + 1 < sourceUnits && u16[i + 1] != 0) {
                        cp = 0x10000 + ((static_cast<uint32_t>(u16[i]) & 0x3FF) << 10) + (u16[i + 1] & 0x3FF);
                        ++i;
                    } else {
                        cp = '?';
                    }
                }
                out.append(reinterpret_cast<const char*>(&cp), 4);
            }
        } else {
            out = EncodeFromUtf16(u16, sourceUnits, to, lost);
        }
    } else if (to == CP_UTF32) {
        if (from == CP_UTF8) {
            const char* p = bytes;
            const char* end = bytes + sourceUnits;
            while (p < end) {
                int cp = DecodeUtf8Char(p, end);
                // A failed UTF-8 sequence becomes "?".
                if (cp < 0)
                    cp = '?';
                const auto v = static_cast<uint32_t>(cp);
                out.append(reinterpret_cast<const char*>(&v), 4);
            }
        }
    } else {
        // Any other pair goes through a UTF-16 text.
        const QString text = DecodeToUtf16(bytes, sourceUnits, from);
        if (to == CP_UTF16)
            out = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        else
            out = EncodeFromUtf16(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int>(text.size()), to,
                                  lost);
    }

    const int unit = UnitSize(to);
    // Example: 6 bytes of UTF-16 are 3 units.
    const int units = static_cast<int>(out.size() / unit);
    // Without dest only the size is returned, so a caller can size its buffer and call again.
    if (!dest)
        return units;
    // The copy stops at destCapacity; a negative capacity copies nothing.
    const int n = std::min(units, std::max(destCapacity, 0));
    std::memcpy(dest, out.constData(), static_cast<size_t>(n) * static_cast<size_t>(unit));
    return n;
}

QString CXXmlDoc::GetDeclaredEncoding(const QString& text)
{
    const QStringView s(text);
    Tokenizer tok(s);
    Token t = tok.Next();
    // An XML declaration counts only at offset 0.
    if (t.kind == Token::PI && t.start == 0) {
        int e = 2;
        while (e < t.length && !IsWhite(s[e].unicode()) && s[e] != u'?')
            ++e;
        if (EqualsNoCase(s.mid(2, e - 2), u"xml")) {
            // Reads the encoding attribute case-insensitively, up to the "?>".
            const AttrScan a = ScanAttributes(s, 2, t.length - 2, u"encoding", true, true);
            return a.found ? AttrValue(s, a) : QString();
        }
    }
    // An HTML page names its encoding in a meta tag of its head.
    bool inHtml = false;
    // The token read above is checked first. Only start and empty tags matter, and the first of
    // them must be html; an error token ends the search.
    for (; t.kind != Token::End && t.kind != Token::Error; t = tok.Next()) {
        const QStringView name = s.mid(t.nameStart, t.nameLen);
        if (t.kind == Token::StartTag || t.kind == Token::EmptyTag) {
            if (!inHtml) {
                if (!EqualsNoCase(name, u"html"))
                    return QString();
                inHtml = true;
                continue;
            }
            if (!EqualsNoCase(name, u"meta"))
                continue;
            // The attributes end before "/>" or ">".
            const int end = t.start + t.length - (t.kind == Token::EmptyTag ? 2 : 1);
            const AttrScan equiv = ScanAttributes(s, t.start + 1, end, u"http-equiv", true);
            if (!equiv.found || !EqualsNoCase(AttrValue(s, equiv), u"Content-Type"))
                continue;
            const AttrScan content = ScanAttributes(s, t.start + 1, end, u"content", true);
            if (!content.found)
                continue;
            const QString value = AttrValue(s, content);
            // Example: "text/html; charset=UTF-8" splits into text/html, charset, = and UTF-8, and
            // the word after "charset" "=" is returned.
            QStringList words;
            QString word;
            for (QChar ch : value) {
                if (IsWhite(ch.unicode()) || ch == u';' || ch == u'=') {
                    if (!word.isEmpty())
                        words << word;
                    word.clear();
                    if (ch == u'=')
                        words << QStringLiteral("=");
                } else {
                    word += ch;
                }
            }
            if (!word.isEmpty())
                words << word;
            for (qsizetype i = 0; i + 2 < words.size(); ++i)
                if (EqualsNoCase(words[i], u"charset") && words[i + 1] == u"=")
                    return words[i + 2];
        } else if (t.kind == Token::EndTag && inHtml && EqualsNoCase(name, u"head")) {
            return QString();
        }
    }
    return QString();
}

// ---------------------------------------------------------------------------------------
// Files

bool CXXmlDoc::WriteTextFile(const QString& text, const QString& path, QString* result)
{
    // A document used only for its result log.
    CXXmlDoc log;
    auto fileError = [&log](int error) {
        log.AddResult(QStringLiteral("file_error"), LOG_MSG | LOG_NUMBER,
                      FirstLine(QString::fromLocal8Bit(std::strerror(error))), error);
    };
    auto finish = [&](bool ok) {
        if (result)
            *result = log.GetResultLog();
        return ok;
    };

    // The file is opened, and so emptied, before conversion; a failure to open is logged with the
    // system message and errno.
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file) {
        fileError(errno);
        return finish(false);
    }
    QString encoding = GetDeclaredEncoding(text);
    // A text with no declared encoding is written as UTF-8.
    if (encoding.isEmpty())
        encoding = QStringLiteral("UTF-8");
    int codePage = GetEncodingCodePage(encoding);
    if (codePage < 0)
        codePage = 0;

    const QString utf16 = QStringLiteral("UTF-16");
    const int units = static_cast<int>(text.size());
    // A first pass with no buffer gives the size, and the second pass writes into the buffer.
    const int needed = ConvertEncoding(utf16, encoding, text.utf16(), units, nullptr, 0);
    QByteArray data(static_cast<qsizetype>(needed) * UnitSize(codePage), Qt::Uninitialized);
    bool lost = false;
    const int written = ConvertEncoding(utf16, encoding, text.utf16(), units, data.data(), needed, &lost);
    // Keeps only what was written, in bytes of the target code page.
    data.truncate(static_cast<qsizetype>(written) * UnitSize(codePage));
    // Example log: <converted_from encoding="UTF-16" length="5"/><write encoding="UTF-8"
    // length="5"/>.
    log.AddResult(QStringLiteral("converted_from"), LOG_ENCODING | LOG_LENGTH, utf16, units);
    if (lost)
        log.AddResult(QStringLiteral("conversion_loss"));

    bool ok =
        std::fwrite(data.constData(), 1, static_cast<size_t>(data.size()), file) == static_cast<size_t>(data.size());
    // errno is read right after the failing call, before anything else can change it.
    if (!ok)
        fileError(errno);
    log.AddResult(QStringLiteral("write"), LOG_ENCODING | LOG_LENGTH, encoding, static_cast<int>(data.size()));
    // A failing close also counts as a failed write.
    if (std::fclose(file) != 0) {
        fileError(errno);
        ok = false;
    }
    return finish(ok);
}
