/*
 * Builds the print tests' fixture by registering the template module and marking the template
 * table's columns writable, then makes unsaved template records from the built-in RTF resources.
 * It also reads a PDF's text with the external pdftotext tool, and maps CJK radical code points to
 * the ideographs drawn with the same glyph in one CJK font.
 */
#include "PrintTestSupport.h"

#include "CXDBSession.h"
#include "OpenDatabase.h"

#include <QtCore/QHash>
#include <QtGui/QFont>
#include <QtGui/QRawFont>

void PrintSchoolTest::SetUp()
{
    SchoolTest::SetUp();
    m_modules.Register({MDU_TEMPL});
    m_templModule = static_cast<CModuleTempl*>(FindModule(MDU_TEMPL));
    CXDBSession session;
    session.Connect();
    // An ASSERT failing here ends SetUp and fails the test.
    ASSERT_TRUE(MarkWritableColumns(session, *CDBTempl::StaticHeads()));
}

void PrintSchoolTest::TearDown()
{
    m_modules.Unregister();
    m_templModule = nullptr;
    SchoolTest::TearDown();
}

std::unique_ptr<CDBTempl> PrintSchoolTest::BuiltIn(int resourceId, int mduId)
{
    auto templ = std::make_unique<CDBTempl>();
    templ->m_strName = LoadCommandText(resourceId);
    templ->m_nTemplMduID = mduId;
    // An empty resource is reported with its id, but the record is still returned.
    templ->m_templ = LoadResourceBytes(resourceId, RT_RTF);
    EXPECT_FALSE(templ->m_templ.isEmpty()) << resourceId;
    return templ;
}

QString PdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // False when pdftotext cannot start or runs past 30 s; the empty result lets tests skip.
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString FoldRadicals(const QString& text)
{
    // the radical code points some fonts share glyphs with, to the ideographs of those glyphs
    static const QHash<QChar, QChar> fold = [] {
        QHash<QChar, QChar> map;
        const QRawFont font = QRawFont::fromFont(QFont(QStringLiteral("Noto Sans CJK SC")));
        QHash<quint32, QChar> ideographs;
        for (char16_t cp = 0x4E00; cp <= 0x9FFF; ++cp) {
            const QList<quint32> g = font.glyphIndexesForString(QString(QChar(cp)));
            // Glyph 0 (no glyph) is skipped, and the first, lowest ideograph keeps a glyph that
            // several share.
            if (!g.isEmpty() && g[0] && !ideographs.contains(g[0]))
                ideographs.insert(g[0], QChar(cp));
        }
        for (char16_t cp = 0x2E80; cp <= 0x2FDF; ++cp) {
            const QList<quint32> g = font.glyphIndexesForString(QString(QChar(cp)));
            // A radical is mapped only when its glyph is one an ideograph uses.
            if (!g.isEmpty() && ideographs.contains(g[0]))
                map.insert(QChar(cp), ideographs.value(g[0]));
        }
        return map;
    }();
    QString out = text;
    for (QChar& c : out)
        c = fold.value(c, c);
    return out;
}
