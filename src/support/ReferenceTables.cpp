/*
 * Reads two CSV tables embedded as resources: paper sizes and area names. Each table is loaded and
 * parsed on first use under std::call_once and kept in function statics. Later calls, from any
 * thread, reuse the parsed data. GetAreaName joins the names of up to three levels of a code into
 * one '>'-separated path.
 */
#include "ReferenceTables.h"

#include "CodePages.h"
#include "ResourceIds.h"
#include "Resources.h"
#include "TextUtils.h"

#include <QtCore/QHash>

#include <mutex>

namespace {

// Table lines end in CR LF or a lone LF.
QStringList SplitLines(const QString& text)
{
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

} // namespace

// Lines starting with ';' are comments. Only lines that SplitStrings reports as three fields are
// used: width, height, then the name.
QList<XPaperSize> ParsePaperSizes(const QString& text)
{
    QList<XPaperSize> papers;
    QStringList fields;
    QList<int> numbers;
    for (const QString& line : SplitLines(text)) {
        if (line.startsWith(u';') || SplitStrings(line, fields) != 3)
            continue;
        SplitInts(line, numbers);
        XPaperSize paper;
        paper.width = numbers[0];
        paper.height = numbers[1];
        // The id packs height into the high 16 bits and width into the low ones: width 210 and
        // height 297 give 297 << 16 | 210 = 19464402.
        paper.id = paper.height << 16 | paper.width;
        paper.name = fields[2];
        papers.append(paper);
    }
    return papers;
}

const QList<XPaperSize>& GetPaperSizes()
{
    static QList<XPaperSize> papers;
    static std::once_flag once;
    // std::call_once makes concurrent first callers wait until the list is filled; it is never
    // rebuilt.
    std::call_once(once, [] { papers = ParsePaperSizes(LoadResourceText(IDR_CSV_PAPERS, RT_CSV, CP_UTF8)); });
    return papers;
}

QString GetAreaName(const QString& code)
{
    static QHash<QString, QString> areas;
    static std::once_flag once;
    std::call_once(once, [] {
        for (const QString& line : SplitLines(LoadResourceText(IDR_CSV_AREAS, RT_CSV, CP_UTF8))) {
            const qsizetype comma = line.indexOf(u',');
            // Each line splits at its first comma into code and name. Lines without a comma are
            // skipped, and a repeated code keeps the last name.
            if (comma >= 0)
                areas.insert(line.left(comma), line.mid(comma + 1));
        }
    });

    // For "110105" the lookups are "110000", "110100", then "110105", joined by '>'. Each level is
    // tried only when the level above was found, and an empty result means the first level is
    // missing.
    if (code.size() < 2)
        return QString();
    QString path = areas.value(code.left(2) + QLatin1String("0000"));
    if (path.isEmpty())
        return QString();
    if (code.size() >= 4) {
        const QString city = areas.value(code.left(4) + QLatin1String("00"));
        if (!city.isEmpty()) {
            path += u'>' + city;
            if (code.size() >= 6) {
                const QString county = areas.value(code.left(6));
                if (!county.isEmpty())
                    path += u'>' + county;
            }
        }
    }
    return path;
}
