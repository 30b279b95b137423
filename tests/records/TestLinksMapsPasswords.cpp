/*
 * Checks the small value types that records use for links, key-to-text maps and passwords. CXBase
 * reads and writes an href with a module id, a record id and an escaped title. CXMap keeps integer
 * keys to texts and round-trips them through a compact XML form, which is compared with a
 * reference reader built on CXXmlDoc. Id lists and item arrays are then drawn from map entries.
 * The last test registers a module with a default password and walks a CTestCourse account through
 * storing, refusing and dropping digests.
 */
#include "CMD5.h"
#include "CXMap.h"
#include "CXXmlDoc.h"
#include "TextUtils.h"
#include "QueryKeys.h"
#include "TestRecordClasses.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(CXBase, LinksReadBack)
{
    CXBase b;
    // SetLink takes the module id and record id from the href and the title from the anchor text.
    // Text after the closing tag is ignored.
    b.SetLink(QString::fromUtf8("<a href=\"xl:328:15\">钢琴</a> trailing text"));
    EXPECT_EQ(b.m_nMduID, 328);
    EXPECT_EQ(b.m_nID, 15);
    EXPECT_EQ(b.m_strName, QString::fromUtf8("钢琴"));

    // an escaped title comes back as written
    CXBase tricky;
    tricky.m_nMduID = 321;
    tricky.m_nID = 4;
    tricky.m_strName = QStringLiteral("A&B <初级>");
    CXBase back;
    // GetLink escapes & and < in the title, so reading the link back restores the title exactly.
    back.SetLink(tricky.GetLink());
    EXPECT_EQ(back.m_strName, tricky.m_strName);
    EXPECT_EQ(back.m_nID, 4);

    // A different scheme, too few or too many numbers, plain text and an empty text are all
    // rejected, and each leaves the fields as they were.
    for (const char* other :
         {"<a href=\"xc:32775\">新建</a>", "<a href=\"xl:328\">x</a>", "<a href=\"xl:1:2:3\">x</a>", "no link", ""}) {
        CXBase unchanged;
        unchanged.m_nMduID = 9;
        unchanged.m_nID = 8;
        unchanged.SetLink(QString::fromUtf8(other));
        EXPECT_EQ(unchanged.m_nMduID, 9) << other;
        EXPECT_EQ(unchanged.m_nID, 8) << other;
    }
    CXBase upper;
    // The scheme letters are matched without regard to case.
    upper.SetLink(QStringLiteral("<a href=\"XL:321:7\">Li</a>"));
    EXPECT_EQ(upper.m_nID, 7);
}

TEST(CXMap, XmlTextForm)
{
    // Any element under the root that has an id is read, whatever its name. Id 0 is dropped, so of
    // three entries only keys 3 and 5 remain.
    const CXMap read(QStringLiteral("<r><x id=\"3\">abc</x><x id=\"0\">zz</x><y id=\"5\">q</y></r>"));
    EXPECT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetText(3), "abc");
    EXPECT_EQ(read.GetText(5), "q");
    // A repeated id keeps the last text. A document that is not well-formed, or an empty text,
    // gives an empty map.
    EXPECT_EQ(CXMap(QStringLiteral("<r><x id=\"2\">a</x><x id=\"2\">b</x></r>")).GetText(2), "b");
    EXPECT_TRUE(CXMap(QStringLiteral("<r><x id=\"1\">a</r>")).IsEmpty()); // not well-formed
    EXPECT_TRUE(CXMap(QString()).IsEmpty());

    // An empty map writes no text at all, not an empty root.
    EXPECT_EQ(CXMap().ToXml(), "");
    CXMap one;
    one.SetText(1, QStringLiteral("a"));
    EXPECT_EQ(one.ToXml(), "<r><x id=\"1\">a</x></r>");
    CXMap tricky;
    // Line breaks are dropped and & and < are escaped, so "line\r\nbreak & <tag>" reads back as
    // "linebreak & <tag>". Keys are written in ascending order, 3 before 20.
    tricky.SetText(20, QStringLiteral("line\r\nbreak & <tag>"));
    tricky.SetText(3, QString::fromUtf8("<a href=\"xl:321:5\">张三</a>"));
    const QString xml = tricky.ToXml();
    EXPECT_FALSE(xml.contains(u'\n'));
    EXPECT_TRUE(xml.startsWith("<r><x id=\"3\">")); // keys in order
    const CXMap again(xml);
    EXPECT_EQ(again.GetText(20), "linebreak & <tag>");
    EXPECT_EQ(again.GetText(3), tricky.GetText(3));
    // Built from the UTF-8 bytes of its own output, a map writes the same text again.
    EXPECT_EQ(CXMap(xml.toUtf8()).ToXml(), xml);

    // one key goes, the others stay; a key that is not there changes nothing
    CXMap three = again;
    three.SetText(7, QStringLiteral("x"));
    three.Remove(20);
    three.Remove(99);
    EXPECT_FALSE(three.Has(20));
    EXPECT_EQ(three.GetCount(), 2);
    EXPECT_EQ(three.GetText(7), "x");
    // A map built separately with the same keys and texts compares equal and writes the same XML.
    CXMap same;
    same.SetText(3, tricky.GetText(3));
    same.SetText(7, QStringLiteral("x"));
    EXPECT_TRUE(three.IsEqual(same));
    EXPECT_EQ(three.ToXml(), same.ToXml());
    three.Remove(3);
    three.Remove(7);
    EXPECT_TRUE(three.IsEmpty());
    EXPECT_EQ(three.ToXml(), "");
}

// Maps in the form the program writes are read without a document; every text, written or
// not, reads as the document reads it.
TEST(CXMap, TheWrittenFormReadsAsTheDocumentReadsIt)
{
    // The reference parses with CXXmlDoc and keeps, for each child of the root, the leading
    // integer of id when it is 1 or more. A later duplicate overwrites an earlier one. A text that
    // fails to parse or has no root gives an empty map.
    const auto asDocument = [](const QString& xml) {
        std::map<int, QString> map;
        CXXmlDoc doc;
        if (!doc.SetDocText(xml) || !doc.FindElement())
            return map;
        while (doc.FindChildElement()) {
            const int id = ReadLeadingInt(doc.GetAttribute(doc.m_nChildPos, QStringLiteral("id")));
            if (id >= 1)
                map[id] = doc.GetText(doc.m_nChildPos);
        }
        return map;
    };
    // The cases cover an empty root, entities, malformed and truncated text, single quotes, extra
    // attributes, self-closed elements, out-of-range and negative ids, CDATA, a declaration,
    // trailing text and a root with another name.
    const char* const cases[] = {
        "<r></r>",
        "<r><x id=\"1047\">2026-03-02</x><x id=\"1048\">2026-05-10</x></r>",
        "<r><x id=\"3\">張三 > 李四</x><x id=\"0\">zero</x><x id=\"007\">lead</x><x id=\"2\"></x></r>",
        "<r><x id=\"2\">a</x><x id=\"2\">b</x></r>",
        "<r><x id=\"5\">a &amp; b &lt;c&gt; &#x5F20;</x></r>",
        "<r><x id=\"5\">a & b</x></r>",
        "<r><x id=\"1\">a</r>",
        "<r><x id=\"1\">a</x>",
        "<r> <x id=\"1\">a</x> </r>",
        "<r><x id='1'>a</x></r>",
        "<r><x id=\"1\" n=\"2\">a</x><y id=\"4\">b</y></r>",
        "<r><x id=\"1\"/><x id=\"2\">b</x></r>",
        "<r><x id=\"9999999999\">big</x><x id=\"-4\">minus</x><x id=\"\">none</x></r>",
        "<r><x id=\"1\"><![CDATA[<b>]]></x></r>",
        "<?xml version=\"1.0\"?><r><x id=\"1\">a</x></r>",
        "<r><x id=\"1\">a</x></r>trailing",
        "<R><x id=\"1\">a</x></R>",
    };
    for (const char* text : cases) {
        const QString xml = QString::fromUtf8(text);
        const CXMap map(xml);
        // The CXMap is copied through its iterators into a std::map, so both readings compare as
        // whole key-to-text maps.
        const std::map<int, QString> read(map.begin(), map.end());
        EXPECT_EQ(read, asDocument(xml)) << text;
    }
}

TEST(CXMap, IdListsAndItems)
{
    CXMap map;
    // When the entry holds links, the id list comes from the ids inside them; when it already is a
    // comma list, the text itself is used. Both give "5,9".
    map.SetText(QKEY_EDIT_LINKS, QString::fromUtf8("<a href=\"xl:321:5\">张三</a> <a href=\"xl:321:9\">李四</a>"));
    map.SetText(321, QStringLiteral("5,9"));
    EXPECT_EQ(map.GetIdList(QKEY_EDIT_LINKS), "5,9");
    EXPECT_EQ(map.GetIdList(321), "5,9");

    CTestCharge parent;
    parent.m_nID = 77;
    // Items read into an array made with a parent get the parent's id, 77, and point back at that
    // array.
    CXArray refs(&parent, true);
    EXPECT_EQ(map.GetItems(QKEY_EDIT_LINKS, &refs), 2);
    ASSERT_EQ(refs.GetSize(), 2);
    EXPECT_EQ(refs[1]->m_nMduID, 321);
    EXPECT_EQ(refs[1]->m_nID, 9);
    EXPECT_EQ(refs[1]->m_strName, QString::fromUtf8("李四"));
    EXPECT_EQ(refs[1]->m_nParentID, 77);
    EXPECT_EQ(refs[1]->m_pArray, &refs);

    CXArray plain;
    // A bare id list has no titles, so its items are named "...". With a null array only the count
    // is returned, and an absent key counts 0.
    EXPECT_EQ(map.GetItems(321, &plain), 2);
    EXPECT_EQ(plain[0]->m_nMduID, 321);
    EXPECT_EQ(plain[0]->m_nID, 5);
    EXPECT_EQ(plain[0]->m_strName, "...");
    EXPECT_EQ(map.GetItems(321, nullptr), 2);
    EXPECT_EQ(map.GetItems(999, nullptr), 0);
}

// A module whose accounts have a default password, as teachers and students do.
class CTestAccountModule : public CTestModuleCourse
{
public:
    QString GetDefaultPassword() const override { return password; }
    // Assigning this field during the test changes the default that the test's user follows.
    QString password = QStringLiteral("123456");
};

TEST(CXItem, PasswordsAgainstTheModuleDefault)
{
    CTestAccountModule module;
    // The course user's default password comes from this registered module.
    RegisterModule(&module);
    CTestCourse user;
    const QString defaultDigest = Md5HexW(QStringLiteral("123456"));
    EXPECT_EQ(user.GetDefaultPassword(), "123456");

    // An upper-case digest is accepted. Because it equals the default digest, GetPassword(false)
    // returns the default digest while GetPassword(true) returns an empty text.
    EXPECT_TRUE(user.SetPassword(defaultDigest.toUpper()));
    EXPECT_EQ(user.StoredPassword(), ""); // the default is never stored
    EXPECT_EQ(user.GetPassword(false), defaultDigest);
    EXPECT_EQ(user.GetPassword(true), "");

    const QString own = Md5HexW(QStringLiteral("secret"));
    // Any other digest is stored, in the same form Md5HexW returns.
    EXPECT_TRUE(user.SetPassword(own.toUpper()));
    EXPECT_EQ(user.StoredPassword(), own);
    EXPECT_EQ(user.GetPassword(true), own);

    // not a digest: refused, the stored password stays
    EXPECT_FALSE(user.SetPassword(QStringLiteral("x' OR '1'='1")));
    // A digest cut to 31 characters is refused too.
    EXPECT_FALSE(user.SetPassword(own.left(31)));
    EXPECT_EQ(user.StoredPassword(), own);
    // An empty text is accepted and clears the stored password.
    EXPECT_TRUE(user.SetPassword(QString()));
    EXPECT_EQ(user.StoredPassword(), "");

    // a user who never set one follows the default as it changes
    module.password = QStringLiteral("654321");
    EXPECT_EQ(user.GetPassword(false), Md5HexW(QStringLiteral("654321")));
    // a stored digest that became the default is dropped
    user.StoredPassword() = Md5HexW(QStringLiteral("654321"));
    // Reading with true notices the match and clears the stored field as it goes.
    EXPECT_EQ(user.GetPassword(true), "");
    EXPECT_EQ(user.StoredPassword(), "");
}

} // namespace
