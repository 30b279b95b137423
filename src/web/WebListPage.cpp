#include "WebListPage.h"

#include "CXXmlDoc.h"
#include "RecordConsts.h"

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <cstring>
#include <optional>
#include <vector>

// The page must come out as the sheet's transformation writes it, so every reading and
// writing rule below is the XML parser's or the HTML serializer's, not a choice of ours:
// - the page's text goes to the parser with every "\r\n\r\n" made "\r\n" (WriteXmlPage);
// - the parser makes "\r\n" and a lone "\r" a "\n", then every tab and line break written
//   as itself in an attribute a space;
// - the serializer escapes "&", "<" and ">" in texts and attributes, except that "&{"
//   starts an old HTML script entity copied as it is up to the next "}" (in attributes
//   only); a value holding a double quote is put in single quotes unless it holds a single
//   quote too; "checked" is written bare; empty elements get no end tag;
// - href, src and action (and name on a link) are URI-escaped after that: everything but
//   letters, digits, "-_.!~*'()" and "@/:=?;#%&,+<>" becomes "%XX", leading blanks dropped.
// Whatever falls outside what is handled here makes the function give up (an empty result),
// and the page is made by the sheet itself.

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// A character the XML parser refuses (the transformation then fails and the caller answers
// with the document itself): control characters other than tab and line breaks, the two
// non-characters of the basic plane, and surrogates that are not a pair.
bool HasRefusedCharacter(QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20) {
            if (c != u'\t' && c != u'\n' && c != u'\r')
                return true;
        } else if (c >= 0xD800) {
            if (c >= 0xFFFE)
                return true;
            if (c < 0xDC00) {
                if (i + 1 >= n || text[i + 1].unicode() < 0xDC00 || text[i + 1].unicode() > 0xDFFF)
                    return true;
                ++i;
            } else if (c < 0xE000) {
                return true;
            }
        }
    }
    return false;
}

// The raw text of an attribute value or of an element's content as the parser reads it.
// False for an entity the program never writes (only the parser knows what it makes of it).
bool ReadXmlText(QStringView raw, bool attribute, QString& out)
{
    out.clear();
    out.reserve(raw.size());
    const qsizetype n = raw.size();
    qsizetype run = 0; // the characters since the last one read differently are copied whole
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = raw[i].unicode();
        if (c != u'\r' && c != u'\n' && c != u'\t' && c != u'&' && c != u'<')
            continue;
        out.append(raw.mid(run, i - run));
        if (c == u'<')
            return false;
        if (c == u'\r') {
            // "\r\n\r\n" was made "\r\n" before parsing; either way one line end
            if (raw.mid(i, 4) == u"\r\n\r\n")
                i += 2;
            if (i + 1 < n && raw[i + 1] == u'\n')
                ++i;
            out += attribute ? u' ' : u'\n';
        } else if (c != u'&') {
            out += attribute ? u' ' : QChar(c);
        } else {
            const qsizetype semi = raw.indexOf(u';', i + 1);
            if (semi < 0 || semi - i > 10)
                return false;
            const QStringView name = raw.mid(i + 1, semi - i - 1);
            if (name == u"amp")
                out += u'&';
            else if (name == u"lt")
                out += u'<';
            else if (name == u"gt")
                out += u'>';
            else if (name == u"quot")
                out += u'"';
            else if (name == u"apos")
                out += u'\'';
            else
                return false;
            i = semi;
        }
        run = i + 1;
    }
    out.append(raw.mid(run));
    return true;
}

// One element's attributes, read once: names as views of the document's text, values as
// the parser gives them.
struct XAttrs
{
    std::vector<std::pair<QStringView, QString>> list;

    const QString* Find(QStringView name) const
    {
        for (const auto& [n, v] : list)
            if (n == name)
                return &v;
        return nullptr;
    }
    // The value, or empty for none (what the sheet's value-of makes of a missing attribute).
    QString Value(QStringView name) const
    {
        const QString* v = Find(name);
        return v ? *v : QString();
    }
    // A comparison of the sheet: an attribute that is missing compares neither equal nor
    // unequal to anything.
    bool Is(QStringView name, QStringView value) const
    {
        const QString* v = Find(name);
        return v && *v == value;
    }
    bool IsNot(QStringView name, QStringView value) const
    {
        const QString* v = Find(name);
        return v && *v != value;
    }
};

// Writes the page. Any reading it cannot vouch for clears m_ok.
class XListPageWriter
{
public:
    explicit XListPageWriter(const CXXmlDoc& doc) : m_doc(doc), m_text(doc.GetDocText()) {}

    QByteArray Write();

private:
    // --- reading the document ---
    QStringView TagName(int i) const;
    int FirstChild(int i, QStringView name) const;
    std::vector<int> Children(int i, QStringView name) const;
    XAttrs Attributes(int i);
    QString Content(int i);

    // --- writing HTML ---
    void Raw(const char* text) { m_out.append(text, static_cast<qsizetype>(std::strlen(text))); }
    void Raw(const QByteArray& text) { m_out.append(text); }
    void Text(const QString& text);
    void Attr(const char* name, const QString& value);
    void UriAttr(const char* name, const QString& value);

    QString Title(const XAttrs& r) const;
    void ListUrl(QString& out, const QString& query, const QString& page) const;
    void Body(int root, const XAttrs& r);
    void Schemes(int querys);
    void Conditions(int conditions);
    void Condition(int condition, const XAttrs& c);
    void Row(int item);

    const CXXmlDoc& m_doc;
    const QString& m_text;
    QByteArray m_out;
    QString m_mduid; // the root's, for the list's own addresses
    bool m_ok = true;
};

QStringView XListPageWriter::TagName(int i) const
{
    const auto& e = m_doc.Elem(i);
    const QStringView tag = QStringView(m_text).mid(e.nStart + 1, e.nStartTagLen - 1);
    qsizetype len = 0;
    while (len < tag.size() && !IsBlank(tag[len].unicode()) && tag[len] != u'/' && tag[len] != u'>')
        ++len;
    return tag.left(len);
}

int XListPageWriter::FirstChild(int i, QStringView name) const
{
    for (int c = m_doc.Elem(i).iFirstChild; c; c = m_doc.Elem(c).iNext)
        if (TagName(c) == name)
            return c;
    return 0;
}

std::vector<int> XListPageWriter::Children(int i, QStringView name) const
{
    std::vector<int> found;
    for (int c = m_doc.Elem(i).iFirstChild; c; c = m_doc.Elem(c).iNext)
        if (TagName(c) == name)
            found.push_back(c);
    return found;
}

XAttrs XListPageWriter::Attributes(int i)
{
    XAttrs attrs;
    const auto& e = m_doc.Elem(i);
    const QStringView tag = QStringView(m_text).mid(e.nStart, e.nStartTagLen);
    qsizetype p = 1 + TagName(i).size();
    const qsizetype end = tag.size();
    while (p < end) {
        while (p < end && IsBlank(tag[p].unicode()))
            ++p;
        if (p >= end || tag[p] == u'>' || tag[p] == u'/')
            break;
        const qsizetype nameStart = p;
        while (p < end && tag[p] != u'=' && !IsBlank(tag[p].unicode()) && tag[p] != u'>' && tag[p] != u'/')
            ++p;
        const QStringView name = tag.mid(nameStart, p - nameStart);
        while (p < end && IsBlank(tag[p].unicode()))
            ++p;
        if (p >= end || tag[p] != u'=') {
            m_ok = false;
            break;
        }
        ++p;
        while (p < end && IsBlank(tag[p].unicode()))
            ++p;
        if (p >= end || (tag[p] != u'"' && tag[p] != u'\'')) {
            m_ok = false;
            break;
        }
        const QChar quote = tag[p++];
        const qsizetype close = tag.indexOf(quote, p);
        if (close < 0) {
            m_ok = false;
            break;
        }
        QString value;
        if (!ReadXmlText(tag.mid(p, close - p), true, value))
            m_ok = false;
        attrs.list.emplace_back(name, std::move(value));
        p = close + 1;
    }
    return attrs;
}

QString XListPageWriter::Content(int i)
{
    const auto& e = m_doc.Elem(i);
    QString text;
    if (!e.nEndTagLen)
        return text;
    const QStringView content =
        QStringView(m_text).mid(e.nStart + e.nStartTagLen, e.nLength - e.nStartTagLen - e.nEndTagLen);
    // a child or a CDATA section: the parser's reading of it is not repeated here
    if (e.iFirstChild || !ReadXmlText(content, false, text))
        m_ok = false;
    return text;
}

// A text node: "&", "<" and ">" escaped, everything else as it is.
void XListPageWriter::Text(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    qsizetype run = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const char* entity = c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : nullptr;
        if (!entity)
            continue;
        m_out.append(utf8.constData() + run, i - run);
        Raw(entity);
        run = i + 1;
    }
    m_out.append(utf8.constData() + run, utf8.size() - run);
}

// An attribute value as the serializer encodes it before quoting.
QByteArray EncodeAttributeValue(const QByteArray& value)
{
    QByteArray out;
    out.reserve(value.size() + 16);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '&') {
            const qsizetype close = value.indexOf('}', i);
            if (i + 1 < value.size() && value[i + 1] == '{' && close > i) {
                out.append(value.constData() + i, close - i + 1);
                i = close;
            } else {
                out.append("&amp;");
            }
        } else if (c == '<') {
            out.append("&lt;");
        } else if (c == '>') {
            out.append("&gt;");
        } else {
            out.append(c);
        }
    }
    return out;
}

void AppendQuoted(QByteArray& out, const QByteArray& value)
{
    if (!value.contains('"')) {
        out.append('"').append(value).append('"');
    } else if (!value.contains('\'')) {
        out.append('\'').append(value).append('\'');
    } else {
        QByteArray escaped = value;
        escaped.replace("\"", "&quot;");
        out.append('"').append(escaped).append('"');
    }
}

void XListPageWriter::Attr(const char* name, const QString& value)
{
    m_out.append(' ').append(name);
    // the one boolean attribute the sheet writes
    if (std::strcmp(name, "checked") == 0)
        return;
    m_out.append('=');
    AppendQuoted(m_out, EncodeAttributeValue(value.toUtf8()));
}

void XListPageWriter::UriAttr(const char* name, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    qsizetype lead = 0;
    while (lead < utf8.size() && IsBlank(static_cast<unsigned char>(utf8[lead])))
        ++lead;
    const QByteArray encoded = EncodeAttributeValue(utf8.mid(lead));
    // (not Qt's percent encoding: it always encodes "%", which the serializer keeps)
    static constexpr char kKept[] = "-_.!~*'()@/:=?;#%&,+<>";
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray escaped;
    escaped.reserve(encoded.size() + 32);
    for (const char c : encoded) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
            (u != 0 && std::strchr(kKept, c))) {
            escaped.append(c);
        } else {
            escaped.append('%').append(kHex[u >> 4]).append(kHex[u & 15]);
        }
    }
    m_out.append(' ').append(name).append('=');
    AppendQuoted(m_out, escaped);
}

// A query map as the value of a link's parameter: the characters that would end or change
// the value encoded, the rest left to the browser.
void AppendParam(QString& out, const QString& text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'%':
            out += QLatin1String("%25");
            break;
        case u'&':
            out += QLatin1String("%26");
            break;
        case u'#':
            out += QLatin1String("%23");
            break;
        case u'+':
            out += QLatin1String("%2B");
            break;
        default:
            out += c;
            break;
        }
    }
}

QString XListPageWriter::Title(const XAttrs& r) const
{
    QString title = r.Value(u"itemtype");
    if (r.IsNot(u"queryname", u""))
        title += QLatin1String(" - ") + r.Value(u"queryname");
    return title;
}

void XListPageWriter::ListUrl(QString& out, const QString& query, const QString& page) const
{
    out +=
        QLatin1String("query?mduid=") + m_mduid + QLatin1String("&xsl=items&page=") + page + QLatin1String("&query=");
    AppendParam(out, query);
}

// A whole number the sheet computes with; the document always carries them as plain digits.
std::optional<int> Number(const QString* text)
{
    bool ok = false;
    const int n = text ? text->toInt(&ok) : 0;
    return ok ? std::optional<int>(n) : std::nullopt;
}

QByteArray XListPageWriter::Write()
{
    if (HasRefusedCharacter(m_text))
        return QByteArray();
    const int root = FirstChild(0, u"r");
    if (!root)
        return QByteArray();
    const XAttrs r = Attributes(root);
    const int rootApp = FirstChild(root, u"app");
    m_mduid = r.Value(u"mduid");
    m_out.reserve(24 * 1024);

    Raw("<!DOCTYPE html>\n<html lang=\"zh-CN\"><head>"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
        "<meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>");
    const QString title = Title(r);
    Text(title);
    Raw("</title><link rel=\"stylesheet\" href=\"style.css\"><script src=\"global.js\"></script></head><body>"
        "<header class=\"topbar\"><a class=\"home\" href=\"./\">");
    if (!title.isEmpty())
        Text(title);
    else if (rootApp)
        Text(Attributes(rootApp).Value(u"LtdName"));
    Raw("</a>");
    std::optional<XAttrs> user;
    for (const int session : Children(root, u"session")) {
        for (const int u : Children(session, u"user")) {
            XAttrs a = Attributes(u);
            if (a.Is(u"curr", u"1")) {
                user = std::move(a);
                break;
            }
        }
        if (user)
            break;
    }
    if (user) {
        Raw("<span class=\"user\">");
        Text(user->Value(u"name"));
        Raw("</span><button type=\"button\" class=\"button small\" data-post=\"logout\" "
            "data-next=\"./\">退出</button>");
    }
    Raw("</header><div id=\"page\">");
    Body(root, r);
    Raw("</div></body></html>\n");
    return m_ok ? m_out : QByteArray();
}

void XListPageWriter::Body(int root, const XAttrs& r)
{
    if (r.IsNot(u"errid", u"100")) {
        Raw("<p class=\"error\">");
        Text(r.Value(u"errmsg"));
        Raw("</p>");
        return;
    }
    Raw("<h1>");
    Text(r.Value(u"itemtype"));
    Raw("</h1><p class=\"hint\">");
    Text(r.Value(u"queryinfo") + QStringLiteral("：共 ") + r.Value(u"itemcount") + u' ' + r.Value(u"itemunit"));
    Raw("</p>");
    const bool prev = r.IsNot(u"queryprev", u"");
    const bool next = r.IsNot(u"querynext", u"");
    if (prev || next) {
        Raw("<div class=\"pager\">");
        QString url;
        if (prev) {
            Raw("<a class=\"button secondary\"");
            Attr("title", r.Value(u"queryprevinfo"));
            ListUrl(url, r.Value(u"queryprev"), QStringLiteral("0"));
            UriAttr("href", url);
            Raw(">‹ 上一期</a>");
        }
        Raw("<span class=\"at\">");
        Text(r.Value(u"queryname"));
        Raw("</span>");
        if (next) {
            Raw("<a class=\"button secondary\"");
            Attr("title", r.Value(u"querynextinfo"));
            url.clear();
            ListUrl(url, r.Value(u"querynext"), QStringLiteral("0"));
            UriAttr("href", url);
            Raw(">下一期 ›</a>");
        }
        Raw("</div>");
    }
    for (const int querys : Children(root, u"querys"))
        Schemes(querys);
    for (const int conditions : Children(root, u"QueryConditions"))
        Conditions(conditions);
    const std::vector<int> items = Children(root, u"item");
    if (!items.empty()) {
        Raw("<ul class=\"list\">");
        for (const int item : items)
            Row(item);
        Raw("</ul>");
    } else {
        Raw("<p class=\"hint\">没有符合条件的");
        Text(r.Value(u"itemtype"));
        Raw("。</p>");
    }
    const std::optional<int> pageCount = Number(r.Find(u"pagecount"));
    const std::optional<int> pageIndex = Number(r.Find(u"pageindex"));
    if (!pageCount || !pageIndex) {
        m_ok = false;
        return;
    }
    if (*pageCount > 1) {
        Raw("<div class=\"pager\">");
        QString url;
        if (*pageIndex > 0) {
            Raw("<a class=\"button secondary\"");
            ListUrl(url, r.Value(u"query"), QString::number(*pageIndex - 1));
            UriAttr("href", url);
            Raw(">上一页</a>");
        }
        Raw("<span class=\"at\">");
        Text(QStringLiteral("第 %1 / %2 页").arg(*pageIndex + 1).arg(*pageCount));
        Raw("</span>");
        if (*pageIndex + 1 < *pageCount) {
            Raw("<a class=\"button secondary\"");
            url.clear();
            ListUrl(url, r.Value(u"query"), QString::number(*pageIndex + 1));
            UriAttr("href", url);
            Raw(">下一页</a>");
        }
        Raw("</div>");
    }
    if (r.Is(u"canadd", u"1")) {
        Raw("<p><a class=\"button block\"");
        UriAttr("href", QStringLiteral("addnew?mduid=") + m_mduid + QStringLiteral("&xsl=editnew"));
        Raw(">新建");
        Text(r.Value(u"itemtype"));
        Raw("</a></p>");
    }
}

void XListPageWriter::Schemes(int querys)
{
    const std::vector<int> schemes = Children(querys, u"query");
    if (schemes.empty())
        return;
    Raw("<div style=\"display: flex; flex-wrap: wrap; gap: 6px; margin-bottom: 12px\">");
    QString url;
    for (const int q : schemes) {
        const XAttrs a = Attributes(q);
        Raw("<a");
        Attr("title", a.Value(u"memo"));
        Attr("class",
             a.IsNot(u"curr", u"1") ? QStringLiteral("button small secondary") : QStringLiteral("button small"));
        url.clear();
        ListUrl(url, Content(q), QStringLiteral("0"));
        UriAttr("href", url);
        Raw(">");
        Text(a.Value(u"name"));
        Raw("</a>");
    }
    Raw("</div>");
}

// The script that turns the conditions form's fields into the query map it sends.
constexpr char kConditionsScript[] = R"JS(<script>
        function itemsQuery(form) {
          var esc = function (t) {
            return String(t).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
          };
          var values = {};
          var fields = form.querySelectorAll('[data-key]');
          for (var i = 0; i < fields.length; i++) {
            var f = fields[i], key = f.getAttribute('data-key');
            if ((f.type === 'checkbox' && !f.checked) || (f.type !== 'checkbox' && f.value === '')) continue;
            values[key] = values[key] === undefined ? f.value : values[key] + ',' + f.value;
          }
          var xml = '';
          for (var k in values) xml += '<x id="' + k + '">' + esc(values[k]) + '</x>';
          form.elements['query'].value = xml === '' ? '' : '<r>' + xml + '</r>';
          return true;
        }
      </script>)JS";

void XListPageWriter::Conditions(int conditions)
{
    const QString hidden = QString::number(QUERY_HIDE);
    std::vector<std::pair<int, XAttrs>> shown;
    for (const int c : Children(conditions, u"condition")) {
        XAttrs a = Attributes(c);
        if (a.Is(u"readonly", u"0") && a.IsNot(u"type", hidden))
            shown.emplace_back(c, std::move(a));
    }
    if (shown.empty())
        return;
    Raw("<details><summary>查询条件</summary>"
        "<form class=\"form\" method=\"get\" action=\"query\" onsubmit=\"return itemsQuery(this)\">"
        "<input type=\"hidden\" name=\"mduid\"");
    Attr("value", m_mduid);
    Raw("><input type=\"hidden\" name=\"xsl\" value=\"items\"><input type=\"hidden\" name=\"query\" value=\"\">");
    for (const auto& [c, a] : shown)
        Condition(c, a);
    Raw("<button class=\"button\" type=\"submit\">查询</button></form></details>");
    Raw(kConditionsScript);
}

void XListPageWriter::Condition(int condition, const XAttrs& c)
{
    Raw("<div class=\"item\"><label>");
    Text(c.Value(u"name"));
    Raw("</label>");
    const auto is = [&c](int type) { return c.Is(u"type", QString::number(type)); };
    if (is(QUERY_FIND)) {
        Raw("<input type=\"search\"");
        Attr("data-key", c.Value(u"id"));
        Attr("value", c.Value(u"val"));
        Raw(" maxlength=\"100\">");
    } else if (is(QUERY_DATE) || is(QUERY_MONTH)) {
        Raw(is(QUERY_DATE) ? "<input type=\"date\"" : "<input type=\"month\"");
        Attr("data-key", c.Value(u"id"));
        if (c.Is(u"set", u"1"))
            Attr("value", c.Value(u"val"));
        Raw(">");
    } else if (is(QUERY_OPTION)) {
        for (const int option : Children(condition, u"option")) {
            const XAttrs o = Attributes(option);
            Raw("<label><input type=\"checkbox\"");
            Attr("data-key", c.Value(u"id"));
            Attr("value", o.Value(u"val"));
            if (o.Is(u"checked", u"1"))
                Attr("checked", QString());
            Raw(">");
            Text(Content(option));
            Raw("</label>");
        }
    } else if (is(QUERY_ITEM)) {
        const std::vector<int> items = Children(condition, u"item");
        for (const int item : items) {
            const XAttrs o = Attributes(item);
            Raw("<label><input type=\"checkbox\"");
            Attr("data-key", c.Value(u"id"));
            Attr("value", o.Value(u"itemid"));
            Attr("checked", QString());
            Raw(">");
            Text(Content(item));
            Raw("</label>");
        }
        if (items.empty())
            Raw("<span class=\"hint\">全部</span>");
    }
    Raw("</div>");
}

void XListPageWriter::Row(int item)
{
    const XAttrs a = Attributes(item);
    Raw("<li class=\"item\"><a");
    QString url = QStringLiteral("query?mduid=") + a.Value(u"mduid") + QStringLiteral("&one=1&xsl=detail&query=");
    AppendParam(url, a.Value(u"query"));
    UriAttr("href", url);
    Raw("><span>");
    Text(a.Value(u"name"));
    for (const int col : Children(item, u"col")) {
        const XAttrs c = Attributes(col);
        const QString* shown = c.Find(u"dispval");
        const QString* gray = c.Find(u"gray");
        if (!c.Is(u"colbrief", u"1") || !c.IsNot(u"coltitle", u"1") || !c.IsNot(u"type", u"6") || !shown ||
            shown->isEmpty() || !gray || *shown == *gray)
            continue;
        Raw("<small>");
        Text(c.Value(u"name") + QStringLiteral("：") + *shown);
        Raw("</small>");
    }
    if (a.IsNot(u"alert", u"")) {
        Raw("<small class=\"error\">");
        Text(a.Value(u"alert"));
        Raw("</small>");
    }
    Raw("</span></a></li>");
}

} // namespace

QByteArray RenderBuiltInListPage(const CXXmlDoc& doc) { return XListPageWriter(doc).Write(); }
