// The committed corpus: files written the way our editor and the older one write them, the
// same content saved by LibreOffice Writer, and a table as Word writes it; and the built-in
// print templates as Writer saves them unchanged.
#include "RtfReader.h"
#include "RtfWriter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>

namespace {

// The fixtures every corpus test reads. In LibreOfficeReadsOurTextBack, files[i] and expected[i]
// are built in this order, so kCorpus[i] names the fixture behind each converted file.
const char* const kCorpus[] = {"ours-text.rtf",  "ours-table.rtf",   "ours-pict.rtf", "ours-cp1252.rtf",
                               "word-table.rtf", "lo-text.rtf",      "lo-table.rtf",  "lo-pict.rtf",
                               "lo-cp1252.rtf",  "lo-word-table.rtf"};

// A missing fixture fails the running test, and readAll on the unopened file returns empty bytes.
QByteArray Fixture(const QString& name)
{
    QFile f(QStringLiteral(LORVAN_TEST_DATA "/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// The document's text as lines, without pictures and empty lines (cells and paragraphs
// alike end a line).
QStringList Lines(QString text)
{
    // The byte order mark, the object replacement characters that stand for pictures, and carriage
    // returns are dropped, so lines never differ by those alone.
    text.remove(QChar(0xFEFF)).remove(QChar::ObjectReplacementCharacter).remove(QLatin1Char('\r'));
    // Paragraph and line separators, and the U+FDD0 and U+FDD1 marks that QTextDocument's raw text
    // puts at the start and end of frames and table cells, all become line ends.
    for (const char16_t end : {u'\u2029', u'\u2028', u'\uFDD0', u'\uFDD1'})
        text.replace(QChar(end), QLatin1Char('\n'));
    // SkipEmptyParts drops empty paragraphs and the empty lines left around table and cell
    // boundaries, so two documents compare only by their visible lines.
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList DocumentLines(const QByteArray& rtf)
{
    QTextDocument doc;
    // ReadRtf returns how many bytes it consumed; 0 means nothing was read as RTF.
    EXPECT_GT(ReadRtf(rtf, doc), 0);
    return Lines(doc.toRawText());
}

// Read, write, read and write again: the text must survive the first round, and the second write
// must equal the first byte for byte, so a writer change that is not stable shows here.
TEST(RtfCorpus, WriterReaderWriterIsStable)
{
    for (const char* name : kCorpus) {
        QTextDocument doc;
        ASSERT_GT(ReadRtf(Fixture(name), doc), 0) << name;
        const QByteArray first = WriteRtf(doc);
        QTextDocument again;
        ReadRtf(first, again);
        EXPECT_EQ(again.toRawText(), doc.toRawText()) << name;
        EXPECT_EQ(WriteRtf(again), first) << name;
    }
}

TEST(RtfCorpus, FilesSavedByLibreOfficeReadAsTheirSource)
{
    for (const char* name : {"text.rtf", "table.rtf", "pict.rtf", "cp1252.rtf"})
        EXPECT_EQ(DocumentLines(Fixture(QStringLiteral("lo-") + name)),
                  DocumentLines(Fixture(QStringLiteral("ours-") + name)))
            << name;
    // Word's table as saved by LibreOffice is compared with Word's own file, because no file of
    // ours holds that table.
    EXPECT_EQ(DocumentLines(Fixture("lo-word-table.rtf")), DocumentLines(Fixture("word-table.rtf")));
    // Both sides of the comparisons above could decode a code page wrongly in the same way, so the
    // first line is also pinned to its expected Chinese text.
    EXPECT_EQ(DocumentLines(Fixture("ours-text.rtf")).value(0), "收据 [机构名称]");
}

// Every visible character with the size and weight it prints at, cells included.
QStringList PrintedCharacters(const QByteArray& rtf)
{
    QTextDocument doc;
    EXPECT_GT(ReadRtf(rtf, doc), 0);
    // Each fragment has one character format, so every character in it shares that size and
    // weight. Spaces and pictures are skipped, so whitespace that Writer adds or drops does not
    // count.
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            for (const QChar c : it.fragment().text())
                if (!c.isSpace() && c != QChar::ObjectReplacementCharacter)
                    out << QStringLiteral("%1 %2pt%3")
                               .arg(c)
                               .arg(f.fontPointSize())
                               .arg(f.fontWeight() == QFont::Bold ? QStringLiteral(" bold") : QString());
        }
    return out;
}

TEST(RtfCorpus, BuiltInTemplatesSavedByWriterPrintTheirTextAsDesigned)
{
    const std::pair<const char*, const char*> copies[] = {{"450-general-receipt.rtf", "lo-general-receipt.rtf"},
                                                          {"451-sign-in-sheet.rtf", "lo-sign-in-sheet.rtf"},
                                                          {"452-enrolment-receipt.rtf", "lo-enrolment-receipt.rtf"}};
    for (const auto& [builtIn, saved] : copies) {
        QFile original(QStringLiteral(LORVAN_BUILT_IN_RTF "/") + QLatin1String(builtIn));
        ASSERT_TRUE(original.open(QIODevice::ReadOnly)) << builtIn;
        const QStringList designed = PrintedCharacters(original.readAll());
        // More than 100 characters guards against two empty or failed reads comparing equal.
        ASSERT_GT(designed.size(), 100) << builtIn;
        EXPECT_EQ(PrintedCharacters(Fixture(saved)), designed) << saved;
    }
}

TEST(RtfCorpus, LibreOfficeReadsOurTextBack)
{
    // The test runs only where a LibreOffice executable is on the PATH.
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice not found: install libreoffice-writer-nogui to check our RTF against LibreOffice";
    QTemporaryDir dir;
    QStringList files;
    std::vector<QStringList> expected;
    for (const char* name : kCorpus) {
        QTextDocument doc;
        ReadRtf(Fixture(name), doc);
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(WriteRtf(doc));
        files << path;
        expected.push_back(Lines(doc.toRawText()));
    }
    QProcess lo;
    lo.setProcessChannelMode(QProcess::MergedChannels);
    // The user installation inside the temporary dir keeps the conversion from using or changing
    // the user's own LibreOffice profile. One call converts every file to UTF-8 text in dir/txt.
    lo.start(soffice, QStringList{"--headless",
                                  "-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("profile")).toString(),
                                  "--convert-to", "txt:Text (encoded):UTF8", "--outdir", dir.filePath("txt")} +
                          files);
    // Output is merged into one channel, so when a converted file is missing, the assertion below
    // prints LibreOffice's messages.
    ASSERT_TRUE(lo.waitForFinished(kUntilOfficeEnds)) << "soffice did not finish";
    for (qsizetype i = 0; i < files.size(); ++i) {
        // The converter keeps the base name, so "ours-text.rtf" becomes "txt/ours-text.txt".
        QFile txt(dir.filePath("txt/" + QFileInfo(files[i]).completeBaseName() + ".txt"));
        ASSERT_TRUE(txt.open(QIODevice::ReadOnly)) << kCorpus[i] << lo.readAll().constData();
        QStringList lines = Lines(QString::fromUtf8(txt.readAll()));
        for (QString& l : lines)
            l.remove(QChar(0x2028)); // LibreOffice keeps a line break inside its line
        EXPECT_EQ(lines, expected[static_cast<size_t>(i)]) << kCorpus[i];
    }
}

} // namespace
