// The list page written straight from its document against the program's own list sheet run
// over the same document: the two must agree byte for byte, whatever the texts hold.
#include "CXXmlDoc.h"
#include "RecordConsts.h"
#include "TransformXsl.h"
#include "WebListPage.h"
#include "WebResources.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Attribute values go through the escaper with its second argument set to true, while leaf texts
// in Elem use its default, so both escaping forms are exercised.
QString Esc(const QString& text) { return CXXmlDoc::EscapeXmlText(text, true); }

// An element with attributes (name, value pairs) and, for a leaf, a text.
QString Elem(const QString& tag, const QList<QPair<QString, QString>>& attrs, const QString& inner = QString(),
             bool leafText = false)
{
    QString out = u'<' + tag;
    for (const auto& [n, v] : attrs)
        out += u' ' + n + QStringLiteral("=\"") + Esc(v) + u'"';
    // An empty inner always gives a self-closing element. With v empty, for example, the third
    // query's leaf text is empty, so it is written as <query name="全部"/> rather than with an empty
    // body.
    if (inner.isEmpty())
        return out + QStringLiteral("/>\r\n");
    // For a leaf, the inner text is escaped here. Otherwise inner is child markup that Elem
    // already built, and it is placed unescaped after a line break. Every element ends with CRLF,
    // so nested bodies carry their own breaks.
    return out + u'>' + (leafText ? CXXmlDoc::EscapeXmlText(inner) : QStringLiteral("\r\n") + inner) +
           QStringLiteral("</") + tag + QStringLiteral(">\r\n");
}

// The shapes below initialise these fields by position, so reordering them silently changes every
// case in the test.
struct XShape
{
    // This label is streamed into the failure messages to tell the shapes apart.
    const char* what;
    QString errid = QStringLiteral("100");
    int pageIndex = 0;
    int pageCount = 1;
    bool rows = true;
    bool canAdd = false;
    bool title = true;   // an item type (else the school's name heads the bar)
    bool periods = true; // neighbouring periods
    bool user = true;    // somebody logged in
    bool dateSet = true; // the date condition carries its value
};

// A list page in the shape the query route writes, with v in every text the sheet reads.
QString Page(const QString& v, const XShape& s)
{
    // When title is false, itemtype is empty, and the comment on title says the school's name then
    // heads the bar.
    const QString type = s.title ? QStringLiteral("课堂记录") + v : QString();
    QString body;
    body += Elem(QStringLiteral("app"), {{"LtdName", QStringLiteral("学校") + v}, {"AppName", v}});
    // There are two users and only the second has curr="1", so output must follow the curr flag
    // and not document order.
    if (s.user) {
        body +=
            Elem(QStringLiteral("session"), {{"id", "abc"}},
                 Elem(QStringLiteral("user"), {{"id", "2"}, {"name", QStringLiteral("别人") + v}, {"curr", "0"}}) +
                     Elem(QStringLiteral("user"), {{"id", "1"}, {"name", QStringLiteral("教师") + v}, {"curr", "1"}}));
    }
    // The query list holds three entries: the current one built from v, a fixed one with an empty
    // memo, and one whose leaf text is v alone, which self-closes when v is empty.
    body +=
        Elem(QStringLiteral("querys"), {},
             Elem(QStringLiteral("query"), {{"name", v}, {"memo", v}, {"curr", "1"}}, QStringLiteral("<r>") + v, true) +
                 Elem(QStringLiteral("query"), {{"name", QStringLiteral("本周")}, {"memo", QString()}, {"curr", "0"}},
                      QStringLiteral("<r><x id=\"1047\">2026-06-15</x></r>"), true) +
                 Elem(QStringLiteral("query"), {{"name", QStringLiteral("全部")}}, v, true));
    // Condition types are written as the numbers of the QUERY_ constants that both writers read.
    const auto type_ = [](int t) { return QString::number(t); };
    QString options;
    options += Elem(QStringLiteral("option"), {{"checked", "1"}, {"val", v}}, QStringLiteral("一") + v, true);
    options += Elem(QStringLiteral("option"), {{"checked", "0"}, {"val", "1"}}, QStringLiteral("二"), true);
    // The conditions cover each QUERY_ type used here. Among the edge cases are an option
    // condition with set="0" whose options carry checked flags, a date condition whose set flag
    // follows dateSet, an item condition with no items, and one that is read-only.
    body += Elem(
        QStringLiteral("QueryConditions"), {},
        Elem(QStringLiteral("condition"),
             {{"type", type_(QUERY_FIND)}, {"id", "33208"}, {"name", v}, {"readonly", "0"}, {"set", "1"}, {"val", v}}) +
            Elem(QStringLiteral("condition"), {{"type", type_(QUERY_DATE)},
                                               {"id", "1047"},
                                               {"name", QStringLiteral("日期≥")},
                                               {"readonly", "0"},
                                               {"set", s.dateSet ? "1" : "0"},
                                               {"val", v}}) +
            Elem(QStringLiteral("condition"), {{"type", type_(QUERY_MONTH)},
                                               {"id", "1048"},
                                               {"name", QStringLiteral("月份")},
                                               {"readonly", "0"},
                                               {"set", "1"},
                                               {"val", QStringLiteral("2026-03")}}) +
            Elem(QStringLiteral("condition"),
                 {{"type", type_(QUERY_OPTION)}, {"id", "1242"}, {"name", v}, {"readonly", "0"}, {"set", "0"}},
                 options) +
            Elem(QStringLiteral("condition"),
                 {{"type", type_(QUERY_ITEM)}, {"id", "321"}, {"name", QStringLiteral("学员")}, {"readonly", "0"}},
                 Elem(QStringLiteral("item"), {{"itemid", v}}, QStringLiteral("学员") + v, true)) +
            Elem(QStringLiteral("condition"),
                 {{"type", type_(QUERY_ITEM)}, {"id", "322"}, {"name", QStringLiteral("教师")}, {"readonly", "0"}}) +
            Elem(QStringLiteral("condition"),
                 {{"type", type_(QUERY_HIDE)}, {"id", "9"}, {"name", QStringLiteral("隐藏")}, {"readonly", "0"}}) +
            Elem(QStringLiteral("condition"),
                 {{"type", type_(QUERY_ITEM)}, {"id", "333"}, {"name", QStringLiteral("只读")}, {"readonly", "1"}}));
    if (s.rows) {
        // the columns beneath a row's title: shown, and each way of being passed over
        const auto col = [&v](const char* brief, const char* title, const char* type, const QString& shown,
                              const std::optional<QString>& gray) {
            QList<QPair<QString, QString>> attrs = {{"type", type},
                                                    {"name", QStringLiteral("列") + v},
                                                    {"coltitle", title},
                                                    {"colbrief", brief},
                                                    {"dispval", shown}};
            // An empty QString still appends gray="", while std::nullopt leaves the attribute out,
            // so both cases reach the writers.
            if (gray)
                attrs.append({"gray", *gray});
            return Elem(QStringLiteral("col"), attrs);
        };
        // One column per case: a plain one holding v, a gray value differing from the shown one,
        // colbrief 0, coltitle 1, type 6, an empty dispval, a gray equal to the shown value, and
        // no gray attribute at all.
        const QString cols = col("1", "0", "1", v + QStringLiteral("值"), QString()) +
                             col("1", "0", "2", QStringLiteral("正常"), QStringLiteral("待定")) +
                             col("0", "0", "1", QStringLiteral("不显示"), QString()) +
                             col("1", "1", "1", QStringLiteral("标题"), QString()) +
                             col("1", "0", "6", QStringLiteral("图片"), QString()) +
                             col("1", "0", "1", QString(), QString()) +
                             col("1", "0", "1", QStringLiteral("灰"), QStringLiteral("灰")) +
                             col("1", "0", "1", QStringLiteral("无灰"), std::nullopt);
        body += Elem(QStringLiteral("item"),
                     {{"id", "47"},
                      {"mduid", "334"},
                      {"name", v},
                      {"query", QStringLiteral("<r><x id=\"1\">") + v},
                      {"alert", v}},
                     cols);
        // The second row has an empty alert and a single column, so the writers meet a row without
        // the first row's extras.
        body += Elem(QStringLiteral("item"),
                     {{"id", "48"},
                      {"mduid", "334"},
                      {"name", QStringLiteral("第二")},
                      {"query", QStringLiteral("<r/>")},
                      {"alert", QString()}},
                     col("1", "0", "1", QStringLiteral("一"), QString()));
    }
    // querynext keeps the fixed text "%&#+" whatever v holds. With periods false, both
    // neighbouring queries are empty. itemcount stays 2 even when no rows are written.
    const QList<QPair<QString, QString>> root = {
        {"errid", s.errid},
        {"errmsg", QStringLiteral("出错") + v},
        {"mduid", "334"},
        {"itemtype", type},
        {"itemunit", v},
        {"canadd", s.canAdd ? "1" : "0"},
        {"query", QStringLiteral("<r><x id=\"1047\">") + v + QStringLiteral("</x></r>")},
        {"queryprev", s.periods ? QStringLiteral("<r>前") + v : QString()},
        {"querynext", s.periods ? QStringLiteral("<r>后 %&#+") : QString()},
        {"queryname", v},
        {"queryinfo", QStringLiteral("自定义查询 ") + v},
        {"queryprevinfo", v},
        {"querynextinfo", QStringLiteral("下") + v},
        {"itemcount", "2"},
        {"pageindex", QString::number(s.pageIndex)},
        {"pagecount", QString::number(s.pageCount)},
        {"perpage", "30"},
    };
    return Elem(QStringLiteral("r"), root, body);
}

// What the sheet makes of the page, given as the route gives it.
QByteArray BySheet(const QString& docText)
{
    // The declaration and stylesheet instruction are prepended so the sheet sees the page as the
    // route sends it.
    QString page = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                  "<?xml-stylesheet type=\"text/xsl\" href=\"items.xsl\"?>\r\n") +
                   docText;
    // QString::replace makes one left-to-right pass, so a run of three breaks leaves two, not one.
    page.replace(QStringLiteral("\r\n\r\n"), QStringLiteral("\r\n"));
    // The text is trimmed before UTF-8 encoding. The sheet is run with an empty update parameter
    // from the sheets WebSheets returns. An empty result is what the tests below treat as the
    // sheet failing.
    return TransformNamedSheetUtf8(page.trimmed().toUtf8(), QStringLiteral("items.xsl"), {{"update", QString()}},
                                   WebSheets());
}

// Where two pages first differ, with a little of each around it.
std::string FirstDifference(const QByteArray& a, const QByteArray& b)
{
    qsizetype i = 0;
    // The loop stops at the first unequal byte or at the end of the shorter array. If one page is
    // a prefix of the other, i is the shorter length.
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    // Equal pages give an empty string, which is what the callers test for.
    if (i == a.size() && i == b.size())
        return std::string();
    // The excerpt starts up to 60 bytes before the difference and spans 140 bytes. For i=100 it
    // shows bytes 40 to 179 of each page. mid clips at the end.
    const qsizetype from = std::max<qsizetype>(0, i - 60);
    return "at byte " + std::to_string(i) + "\n  written: " + a.mid(from, 140).toStdString() +
           "\n  sheet:   " + b.mid(from, 140).toStdString();
}

TEST(WebListPage, WritesWhatTheSheetWritesWhateverTheTextsHold)
{
    // The values probe escaping and whitespace: quotes of both kinds, "&{" with and without a
    // closing brace, each line-break form, characters outside the BMP, surrounding spaces, text
    // that looks like entities, and "]]>".
    const QString values[] = {
        QString(),
        QStringLiteral("钢琴 一对一"),
        QStringLiteral("A&B <c> \"双\" '单'"),
        QStringLiteral("只有\"双引号\""),
        QStringLiteral("it's"),
        QStringLiteral("&{脚本} 与 &{未完"),
        QStringLiteral("x&{y"),
        QStringLiteral("一\r\n二\r\n\r\n三\r四\n五\t六"),
        QStringLiteral("%&#+ é ü 😀 (~*!') @/:=?;,"),
        QStringLiteral("  前后空格  "),
        QStringLiteral("&amp; &lt; &#38; ]]>"),
    };
    // Fields are given by position in XShape's order. The last page is index 2 of 3 with canAdd
    // set, and the final shape turns every flag off.
    const XShape shapes[] = {
        {"a first page with everything"},
        {"an error", QStringLiteral("200")},
        {"a middle page", QStringLiteral("100"), 1, 3},
        {"the last page", QStringLiteral("100"), 2, 3, true, true},
        {"no rows, no title, nobody", QStringLiteral("100"), 0, 1, false, false, false, false, false, false},
    };
    int compared = 0;
    for (const QString& v : values) {
        for (const XShape& shape : shapes) {
            const QString text = Page(v, shape);
            // Both sides work from the same parsed document, so any normalisation the parse
            // applies reaches the sheet and the writer alike.
            CXXmlDoc doc(text);
            const QByteArray expected = BySheet(doc.GetDocText());
            // ASSERT ends the test at once, since an empty sheet result leaves nothing to compare
            // against.
            ASSERT_FALSE(expected.isEmpty()) << shape.what << ": " << qPrintable(v);
            const QByteArray written = RenderBuiltInListPage(doc);
            const std::string difference = FirstDifference(written, expected);
            EXPECT_TRUE(difference.empty()) << shape.what << ": " << qPrintable(v) << "\n" << difference;
            ++compared;
        }
    }
    // 11 values times 5 shapes gives 55, which confirms both loops ran through every pair.
    EXPECT_EQ(compared, 55);
}

// A character the XML parser refuses makes the sheet fail (the route then answers with the
// document): the writer must not make a page of it either. Half a surrogate pair reaches the
// parser as a replacement character; the writer may leave such a page to the sheet.
TEST(WebListPage, LeavesToTheSheetWhatTheParserRefuses)
{
    // These are characters XML 1.0 does not allow: the controls \x01 and \x1f, U+FFFE and U+FFFF.
    // The lone surrogates are expected to be accepted, per the comment above.
    const struct
    {
        QString value;
        bool refused;
    } cases[] = {
        {QStringLiteral("a\x01"
                        "b"),
         true},
        {QStringLiteral("a\x1f"), true},
        {QString(QChar(0xFFFE)), true},
        {QString(QChar(0xFFFF)), true},
        {QString(QChar(0xD800)) + u'x', false},
        {QString(QChar(0xDC00)), false},
    };
    for (const auto& c : cases) {
        // A shape named only by its label keeps every other default, which matches the first shape
        // of the main test.
        CXXmlDoc doc(Page(c.value, {"refused"}));
        const QByteArray expected = BySheet(doc.GetDocText());
        const QByteArray written = RenderBuiltInListPage(doc);
        // The sheet's output is empty exactly for the refused characters. The size of the value is
        // printed because the value itself may not print.
        EXPECT_EQ(expected.isEmpty(), c.refused) << c.value.size();
        if (c.refused) {
            EXPECT_TRUE(written.isEmpty()) << c.value.size();
        } else if (!written.isEmpty()) {
            EXPECT_EQ(FirstDifference(written, expected), std::string());
        }
    }
}

} // namespace
