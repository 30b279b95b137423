/*
 * Reads RTF bytes into a QTextDocument in two passes. Parse walks the bytes once with a stack of
 * group states (character, paragraph, double-byte and destination state) that is copied on each
 * "{" and popped on "}", decodes text through the current font's code page, and collects runs,
 * paragraphs, table rows and pictures into a flat list of items. Build then clears the document,
 * registers the pictures as image resources and writes the items through one cursor, turning
 * consecutive rows into tables whose column grid is the union of the rows' cell edges. ReadRtf
 * calls Build only when Parse found the "{\rtf" header.
 */
#include "RtfReader.h"

#include "CodePages.h"
#include "RtfFormat.h"

#include <QtCore/QHash>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextTable>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace {

// Bounds that keep hostile input cheap: deeper groups are skipped, wider rows cut, and a
// table whose column grid would grow beyond the limit starts a new table.
constexpr int kMaxDepth = 200;
// Cells beyond this count are dropped twice over: their \cellx definitions in TableWord and their
// contents in EndCell.
constexpr int kMaxCellsPerRow = 64;
// Build starts a new table when a row's edges would push the distinct edges of the rows gathered
// so far past this count plus one.
constexpr int kMaxGridColumns = 256;
constexpr int kMaxTwips = 31680; // 22 inches
// Caps on the font and colour tables; a font number already defined can still be redefined at the
// cap.
constexpr int kMaxFonts = 4096;
constexpr int kMaxColors = 4096;
// FinishPicture clamps a picture's width and height to 1 through this many pixels.
constexpr int kMaxPictPixels = 4000;

// Where the current group's bytes and words go: Body text, font table names, colour table entries,
// picture data, the inside of an object or shape, a shape property's name, or nowhere (Skip drops
// everything except the byte count of \bin).
enum class Dest { Body, FontTable, ColorTable, Pict, Object, ShapeName, Skip };

// The script the writer says the following text is in (\loch, \hich, \dbch, \rtlch). The
// associated properties (\af, \afs, \ab, \ai) given while it is double-byte are the format
// of East Asian text: a word processor that keeps Chinese text apart writes the size and
// weight of a Chinese run only that way.
enum class Script { Latin, Double, Other };

// Kept per group and reset by \plain; RunState applies a field only while the script is Double and
// the field was given (halfPoints only when positive).
struct DoubleByteState
{
    int font = -1; // -1: not given, each of them
    int halfPoints = -1;
    int bold = -1;
    int italic = -1;
};

using CharState = RtfCharState;

// A stop's position in twips with the alignment of the \tqr, \tqc or \tqdec word that came before
// it.
struct TabStop
{
    int twips;
    QTextOption::TabType type;
};

// Copied into each new group and reset by \pard; measurements are in twips. inTable sends ended
// paragraphs into the current cell instead of the body.
struct ParaState
{
    int align = 0; // 0 left, 1 centre, 2 right, 3 justified
    int left = 0;
    int right = 0;
    int first = 0;
    int before = 0;
    int after = 0;
    int lineSpacing = 0;
    bool lineMultiple = false;
    std::vector<TabStop> tabs;
    QTextOption::TabType nextTabType = QTextOption::LeftTab;
    bool inTable = false;
    bool breakBefore = false;
};

struct GroupState
{
    CharState chr;
    ParaState para;
    DoubleByteState dbch;
    Script script = Script::Latin;
    Dest dest = Dest::Body;
    int uc = 1;
    // Set by \sv when the last shape property name read was "pib"; a picture ending in such a
    // group goes to the shape's pictures.
    bool pib = false; // the value of a shape's picture property
    bool star = false; // "\*" seen: the group is skipped unless its word is known
};

// Text with one character state; FlushText appends new text to the last run when the states
// compare equal. An image run holds one object replacement character and an image format and never
// takes more text.
struct Run
{
    QString text;
    QTextCharFormat format;
    CharState state;
    bool image = false;
};

// The block format is computed when the paragraph ends, so the paragraph words in force at its end
// mark decide it.
struct Para
{
    QTextBlockFormat format;
    std::vector<Run> runs;
};

// set records that a border word named this side; an unset side of a cell falls back to the row's
// border in BuildTable.
struct Border
{
    QTextFrameFormat::BorderStyle style = QTextFrameFormat::BorderStyle_None;
    int width = -1; // twips; -1 not given
    QColor color;
    bool set = false;
};

// Built from the words before \cellx, which pushes it into the row definition and starts a fresh
// one; right is the cell's right edge in twips.
struct CellDef
{
    int right = 0;
    Border borders[4]; // top, left, bottom, right
    QColor shading;
    int vertical = 0; // 0 top, 1 centre, 2 bottom
    int hmerge = 0;   // 1 first, 2 merged into the one before
    int vmerge = 0;   // 1 first, 2 merged into the one above
    // the cell's left padding (\clpadt: the word for the left side is the one named top, as
    // writers have always written it) and its unit (\clpadft; 3 twips, else not given)
    int padLeft = 0;
    int padLeftUnit = 0;
};

// Reset by \trowd and copied into a Row by FinishRow, so the definition in force when the row's
// content ends is the one used.
struct RowDef
{
    Border borders[6]; // \trbrdrt l b r h v: for the cells that have none of their own
    int left = 0;
    int gap = 108;
    bool gapGiven = false;
    // the row's cell padding (\trpaddt, \trpaddl, \trpaddb) and their units (\trpaddft ...;
    // 3 twips, else not given): a writer that gives these gives no \trgaph
    int pad[3] = {0, 0, 0};
    int padUnit[3] = {0, 0, 0};
    int align = 0;
    int height = 0;
    std::vector<CellDef> cells;
};

// Cell k's paragraphs pair with def.cells[k]; the two counts can differ and BuildTable fills the
// gaps.
struct Row
{
    RowDef def;
    std::vector<std::vector<Para>> cells;
};

// Either one paragraph or a table; FinishRow appends to the last item when it is a table, so rows
// with no paragraph between them form one item.
struct Item
{
    bool table = false;
    Para para;
    std::vector<Row> rows;
};

struct Font
{
    // Codepage 0 means the document's code page is used for this font's text.
    QString name;
    int codePage = 0;
};

struct Picture
{
    // The name doubles as the resource URL that the image format refers to.
    QString name;
    QImage image;
};

// Maps a \fcharset number to a code page; any number not listed, including -1 when an entry gave
// none, yields the document's page.
int CodePageOfCharset(int charset, int documentPage)
{
    switch (charset) {
    case 0:
        return 1252;
    case 2:
        return 1252;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437;
    default:
        return documentPage;
    }
}

// A code page iconv cannot convert would lose the text: such a page is not taken.
bool KnownCodePage(int codePage)
{
    // The cache is per thread and holds at most 64 answers; pages beyond that are tested again on
    // each call.
    thread_local std::map<int, bool> known;
    const auto it = known.find(codePage);
    if (it != known.end())
        return it->second;
    // A page counts as usable when a lone "A" converts back to "A"; zero and negative pages never
    // do.
    const bool ok = codePage > 0 && ToWide(QByteArrayLiteral("A"), codePage) == QLatin1String("A");
    if (known.size() < 64)
        known[codePage] = ok;
    return ok;
}

// Keeps signed twips within plus or minus kMaxTwips; for example \li99999 becomes 31680.
int ClampTwips(int v) { return std::clamp(v, -kMaxTwips, kMaxTwips); }

// Divides by the kTwipsPerPixel constant that RtfFormat supplies.
double Px(int twips) { return twips / kTwipsPerPixel; }

// Holds both the parse state and the collected items; m_data is a reference, so the byte array
// must outlive the parser, as it does in ReadRtf.
class Parser
{
public:
    explicit Parser(const QByteArray& rtf) : m_data(rtf) {}

    qsizetype Parse();
    void Build(QTextDocument& doc);

private:
    // The innermost open group; callers check for an empty stack first.
    GroupState& St() { return m_stack.back(); }
    bool Dropped();
    void OpenGroup();
    void CloseGroup();
    void Word(const QByteArray& word, bool hasParam, int param);
    void Symbol(char c);
    void Byte(char c);
    void HexByte(char c);
    void AppendChar(QChar c);
    void FlushBytes();
    void FlushText();
    CharState RunState() const;
    bool AssocWord(const QByteArray& w, bool hasParam, int param);
    int CurrentCodePage();
    QTextCharFormat CharFormat(const CharState& s) const;
    QTextBlockFormat BlockFormat(const ParaState& p, bool breakBefore) const;
    QColor Color(int index) const;
    void EndParagraph();
    void EndCell();
    void EndRow();
    void FinishRow();
    void FinishPicture();
    void CommitFont();
    bool BodyWord(const QByteArray& w, bool hasParam, int param);
    bool TableWord(const QByteArray& w, bool hasParam, int param);
    bool CharWord(const QByteArray& w, bool hasParam, int param);
    bool ParaWord(const QByteArray& w, bool hasParam, int param);
    void BuildTable(QTextCursor& cursor, const std::vector<Row>& rows);
    void InsertParas(QTextCursor& cursor, const std::vector<Para>& paras, bool blockFree, bool inCell = false);

    const QByteArray& m_data;
    qsizetype m_pos = 0;
    std::vector<GroupState> m_stack;
    // Groups opened past kMaxDepth are counted here and never pushed; their content is read in the
    // state of the deepest kept group, and their closes only count down.
    int m_overflow = 0;
    int m_ucSkip = 0;

    // The document's code page, changed only by \ansicpg, \mac, \pc or \pca naming a page
    // KnownCodePage accepts.
    int m_docCodePage = 936;
    int m_defaultFont = 0;
    std::map<int, Font> m_fonts;
    // The font table entry being read: number, charset and \cpg; -1 and 0 mean not given.
    int m_fontNumber = -1;
    int m_fontCharset = -1;
    int m_fontCodePage = 0;
    std::vector<QColor> m_colors;
    // The colour entry being read; a component of -1 was not given, and an entry with all three
    // missing becomes an invalid colour.
    int m_red = -1, m_green = -1, m_blue = -1;

    // Bytes not yet decoded; FlushBytes decodes them together so a character written as two \'hh
    // escapes stays one character.
    QByteArray m_bytes;
    // Decoded text not yet in a run, or the font name being collected in the font table.
    QString m_text;

    // The runs of the paragraph being read.
    std::vector<Run> m_runs;
    // Paragraphs of the cell being read, moved into m_cells by \cell.
    std::vector<Para> m_cellParas;
    // The finished cells of the row being read, moved into a Row by FinishRow.
    std::vector<std::vector<Para>> m_cells;
    RowDef m_row;
    CellDef m_cell;
    // The border that \brdrw, \brdrcf and the style words change; null when no cell or row border
    // was named last.
    Border* m_border = nullptr;
    // Set by \page; the next paragraph gets a page break before it, and EndParagraph clears it.
    bool m_nextBreak = false;
    std::vector<Item> m_items;

    // The picture being read: its kind word, hex and \bin data, \picw/\pich, goal sizes in twips
    // and scale percentages; reset at \pict and after FinishPicture.
    struct
    {
        QByteArray kind;
        QByteArray hex;
        QByteArray binary;
        int w = 0, h = 0, goalW = 0, goalH = 0, scaleX = 100, scaleY = 100;
    } m_pict;
    std::vector<Picture> m_pictures;

    // A picture anchored to a paragraph or a character is a shape whose picture property
    // holds it; it is shown in the text where it is anchored unless the shape brings a
    // result of its own (\shprslt) for readers without shapes.
    size_t m_shapeDepth = 0; // the depth of the open \shp group; 0 none
    // The name of the shape property being read, at most 64 bytes.
    QByteArray m_shapeName;
    // Pictures of the open shape, added to the runs when the shape's group closes and dropped by
    // \shprslt.
    std::vector<Run> m_shapePictures;
};

qsizetype Parser::Parse()
{
    qsizetype start = 0;
    // Leading whitespace before the header is allowed.
    while (start < m_data.size() && std::isspace(static_cast<unsigned char>(m_data[start])))
        ++start;
    // Without the "{\rtf" header nothing is parsed and 0 is returned, which tells ReadRtf to leave
    // the document alone.
    if (!m_data.mid(start, 5).startsWith("{\\rtf"))
        return 0;
    m_pos = start;
    const qsizetype n = m_data.size();
    bool closed = false;
    // The loop stops when the outermost group closes; bytes after it are never read, and the
    // returned position is just past that "}".
    while (m_pos < n && !closed) {
        const char c = m_data[m_pos];
        if (c == '{') {
            ++m_pos;
            OpenGroup();
        } else if (c == '}') {
            ++m_pos;
            CloseGroup();
            closed = m_stack.empty();
        } else if (c == '\\') {
            ++m_pos;
            // A backslash as the last byte ends parsing.
            if (m_pos >= n)
                break;
            const char d = m_data[m_pos];
            if (std::isalpha(static_cast<unsigned char>(d))) {
                const qsizetype wordStart = m_pos;
                while (m_pos < n && std::isalpha(static_cast<unsigned char>(m_data[m_pos])))
                    ++m_pos;
                // A word longer than 32 letters is cut to its first 32, which then match no known
                // word.
                const QByteArray word = m_data.mid(wordStart, std::min<qsizetype>(m_pos - wordStart, 32));
                bool hasParam = false;
                bool negative = false;
                long long value = 0;
                // A minus sign is taken only when a digit follows; otherwise it stays in the data
                // and is read as text.
                if (m_pos + 1 < n && m_data[m_pos] == '-' &&
                    std::isdigit(static_cast<unsigned char>(m_data[m_pos + 1]))) {
                    negative = true;
                    ++m_pos;
                }
                while (m_pos < n && std::isdigit(static_cast<unsigned char>(m_data[m_pos]))) {
                    hasParam = true;
                    // The value stops growing at 2^32, so a long digit string such as 99999999999
                    // cannot overflow; the clamp below then makes it INT_MAX.
                    value = std::min<long long>(value * 10 + (m_data[m_pos] - '0'), 1LL << 32);
                    ++m_pos;
                }
                // One space after a word is its delimiter; any further space is text.
                if (m_pos < n && m_data[m_pos] == ' ')
                    ++m_pos;
                value = std::clamp<long long>(negative ? -value : value, INT_MIN, INT_MAX);
                Word(word, hasParam, static_cast<int>(value));
            } else if (d == '\'') {
                ++m_pos;
                const QByteArray hex = m_data.mid(m_pos, 2);
                bool ok = false;
                // \' needs two hex digits; otherwise the quote is consumed and the characters
                // after it are read as plain bytes.
                const int v = hex.size() == 2 ? hex.toInt(&ok, 16) : 0;
                if (ok) {
                    m_pos += 2;
                    HexByte(static_cast<char>(v));
                }
            } else {
                ++m_pos;
                Symbol(d);
            }
        } else {
            ++m_pos;
            // Bare carriage returns and line feeds carry no text; only the escaped form ends a
            // paragraph, in Symbol.
            if (c != '\r' && c != '\n')
                Byte(c);
        }
    }
    // an unclosed document ends where the text ends
    while (!m_stack.empty())
        CloseGroup();
    return m_pos;
}

void Parser::OpenGroup()
{
    // Pending text is flushed first so it keeps the format it was read in, not the new group's.
    FlushText();
    m_ucSkip = 0;
    // Past the depth cap the group is only counted, so its words change the deepest kept group's
    // state.
    if (m_stack.size() >= kMaxDepth) {
        ++m_overflow;
        return;
    }
    // The first group starts from defaults; every later one copies its parent.
    if (m_stack.empty())
        m_stack.emplace_back();
    else
        m_stack.push_back(St());
    // A \* pending in the parent must not make the new group skip.
    St().star = false;
}

void Parser::CloseGroup()
{
    m_ucSkip = 0;
    // An overflow group was never pushed, so closing it pops nothing.
    if (m_overflow > 0) {
        --m_overflow;
        return;
    }
    if (m_stack.empty())
        return;
    // Text is flushed in the closing group's own state before that state is thrown away.
    FlushText();
    const Dest closing = St().dest;
    // The last font entry may end without ";", so a named pending entry is committed; the text is
    // cleared so a font name never reaches the body.
    if (closing == Dest::FontTable) {
        if (m_fontNumber >= 0 && !m_text.isEmpty())
            CommitFont();
        m_text.clear();
    }
    // Closing the outermost group finishes the document: an open cell and row are ended before the
    // final paragraph.
    if (m_stack.size() == 1) {
        // the end of the document: the last paragraph has no mark of its own
        if (St().para.inTable && !m_runs.empty())
            EndCell();
        if (!m_cells.empty())
            FinishRow();
        // a last paragraph that ended with its own \par leaves nothing after it: word
        // processors end every paragraph so, and an empty one more would grow the page
        if (m_runs.empty() && !m_items.empty() && !m_nextBreak) {
            m_stack.pop_back();
            return;
        }
        Item item;
        item.para.format = BlockFormat(St().para, St().para.breakBefore || m_nextBreak);
        item.para.runs = std::move(m_runs);
        m_runs.clear();
        m_items.push_back(std::move(item));
        m_stack.pop_back();
        return;
    }
    // m_shapeDepth is the stack size while the \shp group was open, so it is compared before the
    // pop.
    const bool shapeEnds = m_stack.size() == m_shapeDepth;
    m_stack.pop_back();
    // After the pop, so FinishPicture reads the format and pib flag of the enclosing group; nested
    // Pict groups finish only once, at the outermost.
    if (closing == Dest::Pict && St().dest != Dest::Pict)
        FinishPicture();
    if (shapeEnds) {
        m_shapeDepth = 0;
        // A closing shape puts its remaining pictures into the text where the shape stood.
        for (Run& run : m_shapePictures)
            m_runs.push_back(std::move(run));
        m_shapePictures.clear();
    }
}

int Parser::CurrentCodePage()
{
    // In the font table, the entry's \cpg, else its charset's page, else the document page decodes
    // the font's name.
    if (St().dest == Dest::FontTable) {
        const int page = m_fontCodePage > 0 ? m_fontCodePage : CodePageOfCharset(m_fontCharset, m_docCodePage);
        return KnownCodePage(page) ? page : m_docCodePage;
    }
    // A group with no \f uses the \deff font; a font with code page 0 or not in the table uses the
    // document page.
    const int f = St().chr.font >= 0 ? St().chr.font : m_defaultFont;
    const auto it = m_fonts.find(f);
    return it != m_fonts.end() && it->second.codePage > 0 ? it->second.codePage : m_docCodePage;
}

void Parser::FlushBytes()
{
    if (m_bytes.isEmpty())
        return;
    // All pending bytes decode in one call with the current page.
    m_text += ToWide(m_bytes, CurrentCodePage());
    m_bytes.clear();
}

void Parser::FlushText()
{
    if (m_stack.empty())
        return;
    FlushBytes();
    if (m_text.isEmpty() || St().dest != Dest::Body)
        return; // a font name goes on collecting up to its ";"

    const CharState state = RunState();
    // Text joins the last run only when that run is text with an equal state; an image run always
    // ends the merge.
    if (!m_runs.empty() && !m_runs.back().image && m_runs.back().state == state) {
        m_runs.back().text += m_text;
    } else {
        Run run;
        run.text = m_text;
        run.state = state;
        run.format = CharFormat(state);
        m_runs.push_back(std::move(run));
    }
    m_text.clear();
}

// The format of text read now: a double-byte run takes the associated properties it was given
// over the plain ones. A font number the font table does not name is no font (a word
// processor writes its default East Asian font that way) and leaves the plain one.
CharState Parser::RunState() const
{
    const GroupState& st = m_stack.back();
    CharState s = st.chr;
    if (st.script != Script::Double)
        return s;
    // An \af number absent from the font table is ignored, keeping the plain font.
    if (st.dbch.font >= 0 && m_fonts.count(st.dbch.font))
        s.font = st.dbch.font;
    if (st.dbch.halfPoints > 0)
        s.halfPoints = st.dbch.halfPoints;
    if (st.dbch.bold >= 0)
        s.bold = st.dbch.bold != 0;
    if (st.dbch.italic >= 0)
        s.italic = st.dbch.italic != 0;
    return s;
}

// Outside the document, or a character of the fallback text after \uN.
bool Parser::Dropped()
{
    if (m_stack.empty())
        return true;
    if (m_ucSkip > 0) {
        --m_ucSkip;
        return true;
    }
    return false;
}

void Parser::AppendChar(QChar c)
{
    if (Dropped())
        return;
    const Dest d = St().dest;
    // Only the body and the font table take characters; other destinations drop them.
    if (d != Dest::Body && d != Dest::FontTable)
        return;
    // Pending bytes are decoded first so they stay before this character.
    FlushBytes();
    m_text += c;
}

void Parser::Byte(char c)
{
    if (Dropped())
        return;
    switch (St().dest) {
    case Dest::Body:
        // NUL bytes are never stored.
        if (c != '\0')
            m_bytes += c;
        break;
    case Dest::FontTable:
        // ";" ends a font entry; the bytes before it are its name.
        if (c == ';') {
            FlushBytes();
            CommitFont();
        } else if (c != '\0') {
            m_bytes += c;
        }
        break;
    case Dest::ColorTable:
        // ";" ends a colour entry; an entry with no components (usually the first) is stored as an
        // invalid colour, which Color treats as automatic.
        if (c == ';') {
            if (m_colors.size() < kMaxColors)
                m_colors.push_back(m_red < 0 && m_green < 0 && m_blue < 0
                                       ? QColor()
                                       : QColor(std::max(m_red, 0), std::max(m_green, 0), std::max(m_blue, 0)));
            m_red = m_green = m_blue = -1;
        }
        break;
    case Dest::Pict:
        // Only hex digits are kept, so line breaks and spaces inside the hex data are ignored.
        if (std::isxdigit(static_cast<unsigned char>(c)))
            m_pict.hex += c;
        break;
    case Dest::ShapeName:
        if (m_shapeName.size() < 64)
            m_shapeName += c;
        break;
    case Dest::Object:
    case Dest::Skip:
        break;
    }
}

void Parser::HexByte(char c)
{
    if (Dropped())
        return;
    const Dest d = St().dest;
    // A byte given as \'hh is text only; in the font table it does not end an entry even when it
    // is ";".
    if ((d == Dest::Body || d == Dest::FontTable) && c != '\0')
        m_bytes += c;
}

void Parser::CommitFont()
{
    FlushBytes();
    QString name = m_text.trimmed();
    m_text.clear();
    // Above the cap only an existing number may be overwritten; a new one is dropped.
    if (m_fontNumber >= 0 && (m_fonts.size() < kMaxFonts || m_fonts.count(m_fontNumber))) {
        Font& f = m_fonts[m_fontNumber];
        f.name = name;
        const int page = m_fontCodePage > 0 ? m_fontCodePage : CodePageOfCharset(m_fontCharset, m_docCodePage);
        // A page iconv cannot convert becomes 0, so text in this font uses the document page.
        f.codePage = KnownCodePage(page) ? page : 0;
    }
    // Reset so the next entry starts with no number, charset or code page.
    m_fontNumber = -1;
    m_fontCharset = -1;
    m_fontCodePage = 0;
}

void Parser::Symbol(char c)
{
    if (m_stack.empty())
        return;
    if (c == '*') {
        // \* only marks the group; the next word decides whether the group is skipped.
        St().star = true;
        return;
    }
    if (c == '\\' || c == '{' || c == '}') {
        // Escaped braces and backslashes are literal bytes and go through Byte, so they obey the
        // destination and the fallback count.
        Byte(c);
        return;
    }
    if (m_ucSkip > 0) {
        --m_ucSkip;
        return;
    }
    switch (c) {
    case '~':
        AppendChar(QChar(0x00A0));
        break;
    case '-':
        AppendChar(QChar(0x00AD));
        break;
    case '_':
        AppendChar(QChar(0x2011));
        break;
    // A backslash before a line break ends a paragraph, as \par does.
    case '\r':
    case '\n':
        if (St().dest == Dest::Body)
            EndParagraph();
        break;
    default:
        break;
    }
}

void Parser::Word(const QByteArray& w, bool hasParam, int param)
{
    if (m_stack.empty())
        return;
    GroupState& st = St();
    // \bin is handled before the Skip and fallback checks so its raw bytes are always stepped
    // over; a negative count becomes 0 and the count cannot pass the end of the data.
    if (w == "bin") {
        // raw bytes follow: picture data or something to step over
        FlushText();
        const qsizetype count = std::min<qsizetype>(std::max(param, 0), m_data.size() - m_pos);
        if (st.dest == Dest::Pict)
            m_pict.binary += m_data.mid(m_pos, count);
        m_pos += count;
        return;
    }
    // A skipped group ignores every other word, including its nested groups' words, since they
    // copy the Skip destination.
    if (st.dest == Dest::Skip)
        return;
    if (w == "u") {
        FlushBytes();
        const int skip = st.uc;
        m_ucSkip = 0;
        if (param != 0 || hasParam)
            AppendChar(QChar(static_cast<char16_t>(param & 0xFFFF)));
        m_ucSkip = skip;
        return;
    }
    // A control word counts as one fallback character.
    if (m_ucSkip > 0) {
        --m_ucSkip;
        return;
    }
    // Text read so far is flushed before the word can change the format.
    FlushText();

    // \* applies to this word alone.
    const bool star = st.star;
    st.star = false;
    // destinations
    if (w == "fonttbl") {
        st.dest = Dest::FontTable;
        return;
    }
    if (w == "colortbl") {
        st.dest = Dest::ColorTable;
        m_colors.clear();
        m_red = m_green = m_blue = -1;
        return;
    }
    if (w == "pict") {
        // A picture is read only in the body or in a shape value whose property is "pib"; anywhere
        // else its group is skipped.
        if (st.dest != Dest::Body && !(st.dest == Dest::Object && st.pib)) {
            st.dest = Dest::Skip;
            return;
        }
        st.dest = Dest::Pict;
        m_pict = {};
        return;
    }
    // These groups stay in the current destination, so their contents are read as they stand.
    if (w == "shppict" || w == "fldrslt" || w == "pntext" || w == "listtext")
        return; // their content is shown as it stands
    if (w == "object" || w == "shp") {
        if (st.dest == Dest::Body) {
            st.dest = Dest::Object;
            // Only the outermost shape records its depth; a nested shape's pictures join the outer
            // one's.
            if (w == "shp" && m_shapeDepth == 0) {
                m_shapeDepth = m_stack.size();
                m_shapePictures.clear();
            }
        }
        return;
    }
    // \result and \shprslt hand an object's fallback content back to the body; \shprslt also drops
    // the shape's pictures so they do not show twice.
    if (w == "result" || w == "shprslt") {
        if (st.dest == Dest::Object)
            st.dest = Dest::Body;
        if (w == "shprslt")
            m_shapePictures.clear(); // the result shows the shape
        return;
    }
    // Inside a shape, \sn starts collecting a property name and \sv marks whether its value is the
    // picture.
    if (st.dest == Dest::Object && m_shapeDepth > 0) {
        if (w == "shpinst" || w == "sp")
            return;
        if (w == "sn") {
            st.dest = Dest::ShapeName;
            m_shapeName.clear();
            return;
        }
        if (w == "sv") {
            st.pib = m_shapeName.trimmed() == "pib";
            return;
        }
    }
    static const std::set<QByteArray> skipped = {"stylesheet",
                                                 "info",
                                                 "header",
                                                 "headerl",
                                                 "headerr",
                                                 "headerf",
                                                 "footer",
                                                 "footerl",
                                                 "footerr",
                                                 "footerf",
                                                 "footnote",
                                                 "fldinst",
                                                 "nonshppict",
                                                 "xe",
                                                 "tc",
                                                 "nonesttables",
                                                 "listtable",
                                                 "listoverridetable",
                                                 "rsidtbl",
                                                 "generator",
                                                 "falt",
                                                 "panose",
                                                 "annotation",
                                                 "atnid",
                                                 "atnauthor",
                                                 "template",
                                                 "revtbl",
                                                 "filetbl",
                                                 "pgdsctbl",
                                                 "themedata",
                                                 "colorschememapping",
                                                 "latentstyles",
                                                 "datastore",
                                                 "xmlnstbl",
                                                 "mmathPr",
                                                 "bkmkstart",
                                                 "bkmkend",
                                                 "fontemb",
                                                 "fontfile",
                                                 "keywords",
                                                 "comment",
                                                 "title",
                                                 "subject",
                                                 "author",
                                                 "operator",
                                                 "objdata",
                                                 "blipuid"};
    // Any starred word that was not handled above, and each listed destination, skips the whole
    // group.
    if (star || skipped.count(w)) {
        st.dest = Dest::Skip;
        return;
    }

    switch (st.dest) {
    case Dest::FontTable:
        // \f starts a new entry, first committing the previous one if it had a name but no ";".
        if (w == "f") {
            if (m_fontNumber >= 0 && !m_text.isEmpty())
                CommitFont();
            m_fontNumber = std::max(param, 0);
            m_fontCharset = -1;
            m_fontCodePage = 0;
        } else if (w == "fcharset") {
            m_fontCharset = param;
        } else if (w == "cpg") {
            // A \cpg iconv cannot convert is ignored, leaving the charset to decide.
            m_fontCodePage = KnownCodePage(param) ? param : 0;
        }
        return;
    case Dest::ColorTable:
        // Components are clamped to 0 through 255.
        if (w == "red")
            m_red = std::clamp(param, 0, 255);
        else if (w == "green")
            m_green = std::clamp(param, 0, 255);
        else if (w == "blue")
            m_blue = std::clamp(param, 0, 255);
        return;
    case Dest::Pict:
        // Only PNG and JPEG kinds are decoded later; the others give a placeholder of the
        // picture's size.
        if (w == "pngblip" || w == "jpegblip" || w == "wmetafile" || w == "emfblip" || w == "dibitmap" ||
            w == "wbitmap" || w == "macpict" || w == "pmmetafile")
            m_pict.kind = w;
        else if (w == "picw")
            m_pict.w = param;
        else if (w == "pich")
            m_pict.h = param;
        else if (w == "picwgoal")
            m_pict.goalW = param;
        else if (w == "pichgoal")
            m_pict.goalH = param;
        else if (w == "picscalex")
            m_pict.scaleX = param;
        else if (w == "picscaley")
            m_pict.scaleY = param;
        return;
    default:
        break;
    }

    // Document words are taken in any destination other than the three handled above.
    if (w == "ansicpg") {
        if (KnownCodePage(param))
            m_docCodePage = param;
    } else if (w == "mac" || w == "pc" || w == "pca") {
        const int page = w == "mac" ? 10000 : w == "pc" ? 437 : 850;
        if (KnownCodePage(page))
            m_docCodePage = page;
    } else if (w == "deff") {
        m_defaultFont = std::max(param, 0);
    } else if (w == "uc") {
        st.uc = std::clamp(param, 0, 16);
    } else if (CharWord(w, hasParam, param) || AssocWord(w, hasParam, param) || ParaWord(w, hasParam, param) ||
               TableWord(w, hasParam, param)) {
    } else if (st.dest == Dest::Body) {
        // Body words such as \par are acted on only in the body.
        BodyWord(w, hasParam, param);
    }
}

bool Parser::CharWord(const QByteArray& w, bool hasParam, int param)
{
    CharState& c = St().chr;
    // A toggle with no parameter or a non-zero one turns on; \b0 turns off.
    const bool on = !hasParam || param != 0;
    // \plain also clears the double-byte properties and returns to the Latin script.
    if (w == "plain") {
        c = CharState{};
        St().dbch = DoubleByteState{};
        St().script = Script::Latin;
    }
    else if (w == "f")
        c.font = std::max(param, 0);
    else if (w == "fs")
        c.halfPoints = hasParam ? std::clamp(param, 1, 3276) : 24;
    else if (w == "b")
        c.bold = on;
    else if (w == "i")
        c.italic = on;
    else if (w == "ul" || w == "ulw" || w == "uld" || w == "uldb" || w == "uldash" || w == "ulth" || w == "ulwave")
        c.underline = on;
    else if (w == "ulnone")
        c.underline = false;
    else if (w == "strike" || w == "striked")
        c.strike = on;
    else if (w == "cf")
        c.fore = std::max(param, 0);
    else if (w == "cb" || w == "highlight" || w == "chcbpat")
        c.back = std::max(param, 0);
    else if (w == "super")
        c.vertical = on ? 1 : 0;
    else if (w == "sub")
        c.vertical = on ? 2 : 0;
    else if (w == "nosupersub")
        c.vertical = 0;
    else
        return false;
    return true;
}

bool Parser::AssocWord(const QByteArray& w, bool hasParam, int param)
{
    GroupState& st = St();
    if (w == "loch" || w == "ltrch") {
        st.script = Script::Latin;
    } else if (w == "dbch") {
        st.script = Script::Double;
    } else if (w == "hich" || w == "rtlch") {
        // high-ANSI and right-to-left text take their associated fonts from words we do not
        // keep; the plain format stands for them
        st.script = Script::Other;
    } else if (w == "af" || w == "afs" || w == "ab" || w == "ai") {
        // Associated properties outside double-byte text are taken but ignored.
        if (st.script != Script::Double)
            return true;
        const bool on = !hasParam || param != 0;
        if (w == "af")
            st.dbch.font = std::max(param, 0);
        else if (w == "afs")
            st.dbch.halfPoints = hasParam ? std::clamp(param, 1, 3276) : 24;
        else if (w == "ab")
            st.dbch.bold = on;
        else
            st.dbch.italic = on;
    } else {
        return false;
    }
    return true;
}

bool Parser::ParaWord(const QByteArray& w, bool hasParam, int param)
{
    ParaState& p = St().para;
    if (w == "pard") {
        p = ParaState{};
    } else if (w == "ql") {
        p.align = 0;
    } else if (w == "qc") {
        p.align = 1;
    } else if (w == "qr") {
        p.align = 2;
    } else if (w == "qj") {
        p.align = 3;
    } else if (w == "li" || w == "lin") {
        p.left = ClampTwips(param);
    } else if (w == "ri" || w == "rin") {
        p.right = ClampTwips(param);
    } else if (w == "fi") {
        p.first = ClampTwips(param);
    } else if (w == "sb") {
        p.before = std::clamp(param, 0, kMaxTwips);
    } else if (w == "sa") {
        p.after = std::clamp(param, 0, kMaxTwips);
    } else if (w == "sl") {
        p.lineSpacing = ClampTwips(param);
    } else if (w == "slmult") {
        // \slmult with no parameter, or a non-zero one, makes \sl a multiple of single spacing.
        p.lineMultiple = !hasParam || param != 0;
    } else if (w == "tqr") {
        p.nextTabType = QTextOption::RightTab;
    } else if (w == "tqc") {
        p.nextTabType = QTextOption::CenterTab;
    } else if (w == "tqdec") {
        p.nextTabType = QTextOption::DelimiterTab;
    } else if (w == "tx" || w == "tb") {
        // At most 64 stops are kept; each stop consumes the pending tab type, so the next one is
        // left aligned unless given again.
        if (p.tabs.size() < 64)
            p.tabs.push_back({std::clamp(param, 0, kMaxTwips), p.nextTabType});
        p.nextTabType = QTextOption::LeftTab;
    } else if (w == "intbl") {
        p.inTable = true;
    } else if (w == "itap") {
        // \itap0 takes the paragraph out of the table; any nesting level above 0 puts it in.
        p.inTable = param > 0;
    } else if (w == "pagebb") {
        p.breakBefore = !hasParam || param != 0;
    } else {
        return false;
    }
    return true;
}

bool Parser::TableWord(const QByteArray& w, bool /*hasParam*/, int param)
{
    static const QByteArray sides[4] = {"clbrdrt", "clbrdrl", "clbrdrb", "clbrdrr"};
    if (w == "trowd") {
        m_row = RowDef{};
        m_cell = CellDef{};
        m_border = nullptr;
    } else if (w == "trgaph") {
        m_row.gap = std::clamp(param, 0, kMaxTwips);
        m_row.gapGiven = true;
    } else if (w == "trpaddt" || w == "trpaddl" || w == "trpaddb") {
        // Index 0 is top, 1 left and 2 bottom, matching padUnit below.
        m_row.pad[w == "trpaddt" ? 0 : w == "trpaddl" ? 1 : 2] = std::clamp(param, 0, kMaxTwips);
    } else if (w == "trpaddft" || w == "trpaddfl" || w == "trpaddfb") {
        m_row.padUnit[w == "trpaddft" ? 0 : w == "trpaddfl" ? 1 : 2] = param;
    } else if (w == "clpadt") {
        m_cell.padLeft = std::clamp(param, 0, kMaxTwips);
    } else if (w == "clpadft") {
        m_cell.padLeftUnit = param;
    } else if (w == "trleft") {
        m_row.left = ClampTwips(param);
    } else if (w == "trql") {
        m_row.align = 0;
    } else if (w == "trqc") {
        m_row.align = 1;
    } else if (w == "trqr") {
        m_row.align = 2;
    } else if (w == "trrh") {
        m_row.height = ClampTwips(param);
    } else if (w == "cellx") {
        m_cell.right = ClampTwips(param);
        // \cellx stores the cell as defined so far and starts a fresh definition with no selected
        // border.
        if (m_row.cells.size() < kMaxCellsPerRow)
            m_row.cells.push_back(m_cell);
        m_cell = CellDef{};
        m_border = nullptr;
    } else if (w.startsWith("clbrdr")) {
        // A \clbrdr word for none of the four sides leaves no border selected, so the \brdr words
        // after it change nothing.
        m_border = nullptr;
        for (int i = 0; i < 4; ++i)
            if (w == sides[i])
                m_border = &m_cell.borders[i];
        if (m_border)
            m_border->set = true;
    } else if (w == "trbrdrt" || w == "trbrdrl" || w == "trbrdrb" || w == "trbrdrr" || w == "trbrdrh" ||
               w == "trbrdrv") {
        static const char order[] = "tlbrhv";
        // The last letter picks the slot: \trbrdrh ends in "h", index 4 in "tlbrhv".
        m_border = &m_row.borders[std::strchr(order, w.back()) - order];
        m_border->set = true;
    } else if (w.startsWith("trbrdr") || w == "brdrt" || w == "brdrl" || w == "brdrb" || w == "brdrr" || w == "box" ||
               w.startsWith("chbrdr")) {
        // borders of paragraphs and characters are not kept
        m_border = nullptr;
    } else if (w.startsWith("brdr")) {
        // Border attributes with no selected border are taken but ignored.
        if (!m_border)
            return true;
        if (w == "brdrw")
            m_border->width = std::clamp(param, 0, 1000);
        else if (w == "brdrcf")
            m_border->color = Color(param);
        else if (w == "brdrnone" || w == "brdrnil" || w == "brdrtbl")
            m_border->style = QTextFrameFormat::BorderStyle_None;
        else if (w == "brdrdb")
            m_border->style = QTextFrameFormat::BorderStyle_Double;
        else if (w == "brdrdot")
            m_border->style = QTextFrameFormat::BorderStyle_Dotted;
        else if (w == "brdrdash" || w == "brdrdashsm")
            m_border->style = QTextFrameFormat::BorderStyle_Dashed;
        else
            m_border->style = QTextFrameFormat::BorderStyle_Solid; // \brdrs, \brdrth and the fancy kinds
    } else if (w == "clcbpat") {
        m_cell.shading = Color(param);
    } else if (w == "clvertalt") {
        m_cell.vertical = 0;
    } else if (w == "clvertalc") {
        m_cell.vertical = 1;
    } else if (w == "clvertalb") {
        m_cell.vertical = 2;
    } else if (w == "clmgf") {
        m_cell.hmerge = 1;
    } else if (w == "clmrg") {
        m_cell.hmerge = 2;
    } else if (w == "clvmgf") {
        m_cell.vmerge = 1;
    } else if (w == "clvmrg") {
        m_cell.vmerge = 2;
    } else {
        return false;
    }
    return true;
}

bool Parser::BodyWord(const QByteArray& w, bool /*hasParam*/, int /*param*/)
{
    static const QHash<QByteArray, char16_t> chars = {
        {"tab", u'\t'},        {"line", 0x2028},    {"emdash", 0x2014},  {"endash", 0x2013},
        {"bullet", 0x2022},    {"lquote", 0x2018},  {"rquote", 0x2019},  {"ldblquote", 0x201C},
        {"rdblquote", 0x201D}, {"emspace", 0x2003}, {"enspace", 0x2002}, {"qmspace", 0x2005},
        {"zwj", 0x200D},       {"zwnj", 0x200C},    {"ltrmark", 0x200E}, {"rtlmark", 0x200F}};
    // Special characters go through AppendChar like any text, so they obey the fallback count.
    const auto it = chars.find(w);
    if (it != chars.end()) {
        AppendChar(QChar(*it));
    } else if (w == "par" || w == "sect" || w == "nestcell" || w == "nestrow") {
        // nested tables are flattened: their cells become paragraphs of the outer cell
        EndParagraph();
    } else if (w == "page") {
        EndParagraph();
        // The page mark ends the current paragraph, and the break goes before the next one.
        m_nextBreak = true;
    } else if (w == "cell") {
        EndCell();
    } else if (w == "row") {
        EndRow();
    } else {
        return false;
    }
    return true;
}

QColor Parser::Color(int index) const
{
    // Index 0, negative indexes and indexes past the table give an invalid colour, which callers
    // treat as not set.
    if (index <= 0 || index >= static_cast<int>(m_colors.size()))
        return QColor();
    return m_colors[index];
}

QTextCharFormat Parser::CharFormat(const CharState& s) const
{
    QTextCharFormat f;
    // A state with no font uses \deff; a font with no name leaves the family unset.
    const auto font = m_fonts.find(s.font >= 0 ? s.font : m_defaultFont);
    if (font != m_fonts.end() && !font->second.name.isEmpty())
        f.setFontFamilies({font->second.name});
    // The size is half the half-points: \fs24 gives 12 points.
    f.setFontPointSize(s.halfPoints / 2.0);
    if (s.bold)
        f.setFontWeight(QFont::Bold);
    if (s.italic)
        f.setFontItalic(true);
    if (s.underline)
        f.setFontUnderline(true);
    if (s.strike)
        f.setFontStrikeOut(true);
    const QColor fore = Color(s.fore);
    if (fore.isValid())
        f.setForeground(fore);
    const QColor back = Color(s.back);
    if (back.isValid())
        f.setBackground(back);
    if (s.vertical == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (s.vertical == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    return f;
}

QTextBlockFormat Parser::BlockFormat(const ParaState& p, bool breakBefore) const
{
    QTextBlockFormat f;
    static const Qt::Alignment aligns[4] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
    // align is always 0 through 3, as ParaWord sets only those.
    f.setAlignment(aligns[p.align]);
    if (p.left)
        f.setLeftMargin(Px(p.left));
    if (p.right)
        f.setRightMargin(Px(p.right));
    if (p.first)
        f.setTextIndent(Px(p.first));
    if (p.before)
        f.setTopMargin(Px(p.before));
    if (p.after)
        f.setBottomMargin(Px(p.after));
    if (p.lineSpacing != 0) {
        // A multiple is the magnitude over 240 as a percentage: \sl360\slmult1 gives 150%.
        if (p.lineMultiple)
            f.setLineHeight(std::abs(p.lineSpacing) * 100.0 / 240, QTextBlockFormat::ProportionalHeight);
        else if (p.lineSpacing > 0)
            f.setLineHeight(Px(p.lineSpacing), QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(Px(-p.lineSpacing), QTextBlockFormat::FixedHeight);
    }
    if (!p.tabs.empty()) {
        QList<QTextOption::Tab> tabs;
        for (const TabStop& t : p.tabs)
            tabs.append(QTextOption::Tab(Px(t.twips), t.type));
        f.setTabPositions(tabs);
    }
    if (breakBefore)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    return f;
}

void Parser::EndParagraph()
{
    FlushText();
    Para para;
    para.format = BlockFormat(St().para, St().para.breakBefore || m_nextBreak);
    // A pending page break applies to this paragraph only.
    m_nextBreak = false;
    para.runs = std::move(m_runs);
    m_runs.clear();
    // A paragraph inside a table belongs to the cell being read.
    if (St().para.inTable) {
        m_cellParas.push_back(std::move(para));
        return;
    }
    // A plain paragraph after table content ends the row: leftover cell paragraphs become its last
    // cell before the row is finished.
    if (!m_cells.empty() || !m_cellParas.empty()) {
        if (!m_cellParas.empty()) {
            m_cells.push_back(std::move(m_cellParas));
            m_cellParas.clear();
        }
        FinishRow();
    }
    Item item;
    item.para = std::move(para);
    m_items.push_back(std::move(item));
}

void Parser::EndCell()
{
    FlushText();
    Para para;
    // A cell's paragraph never takes a page break.
    para.format = BlockFormat(St().para, false);
    para.runs = std::move(m_runs);
    m_runs.clear();
    m_cellParas.push_back(std::move(para));
    // Cells past kMaxCellsPerRow are dropped with their contents.
    if (m_cells.size() < kMaxCellsPerRow)
        m_cells.push_back(std::move(m_cellParas));
    m_cellParas.clear();
}

void Parser::EndRow()
{
    FlushText();
    // Text or paragraphs after the last \cell form one more cell.
    if (!m_runs.empty() || !m_cellParas.empty())
        EndCell();
    FinishRow();
}

void Parser::FinishRow()
{
    // A row with no cells adds nothing.
    if (m_cells.empty())
        return;
    Row row;
    // The definition in force now is copied, not one seen when the row began.
    row.def = m_row;
    row.cells = std::move(m_cells);
    m_cells.clear();
    if (m_items.empty() || !m_items.back().table) {
        Item item;
        item.table = true;
        m_items.push_back(std::move(item));
    }
    m_items.back().rows.push_back(std::move(row));
}

void Parser::FinishPicture()
{
    // Data from \bin is preferred over hex.
    QByteArray data = m_pict.binary.isEmpty() ? QByteArray::fromHex(m_pict.hex) : m_pict.binary;
    QImage image;
    const bool decodable = m_pict.kind == "pngblip" || m_pict.kind == "jpegblip";
    if (decodable)
        image.loadFromData(data, m_pict.kind == "pngblip" ? "PNG" : "JPEG");
    double w = 0, h = 0;
    // The size comes first from the goal size in twips, then from the decoded image, then from
    // \picw and \pich.
    if (m_pict.goalW > 0 && m_pict.goalH > 0) {
        w = Px(m_pict.goalW);
        h = Px(m_pict.goalH);
    } else if (!image.isNull()) {
        w = image.width();
        h = image.height();
    } else if (m_pict.w > 0 && m_pict.h > 0) {
        // metafile extents are in hundredths of a millimetre
        const bool metafile = !decodable && m_pict.kind != "dibitmap" && m_pict.kind != "wbitmap";
        // Metafile extents convert at 96 pixels to 2540 units: a \picw of 2540 gives 96 pixels;
        // bitmaps' extents are pixels already.
        w = metafile ? m_pict.w * 96.0 / 2540 : m_pict.w;
        h = metafile ? m_pict.h * 96.0 / 2540 : m_pict.h;
    }
    // Scales are percentages: \picscalex50 halves the width; zero or negative leaves it.
    if (m_pict.scaleX > 0)
        w = w * m_pict.scaleX / 100;
    if (m_pict.scaleY > 0)
        h = h * m_pict.scaleY / 100;
    w = std::clamp(w, 1.0, double(kMaxPictPixels));
    h = std::clamp(h, 1.0, double(kMaxPictPixels));

    QTextImageFormat format;
    // The picture takes the format of the text around it.
    format.merge(CharFormat(RunState()));
    if (image.isNull()) {
        // a picture we cannot decode keeps its place as a box of its size
        image = QImage(std::max(1, qRound(w)), std::max(1, qRound(h)), QImage::Format_RGB32);
        image.fill(QColor(240, 240, 240));
        QPainter painter(&image);
        painter.setPen(QColor(160, 160, 160));
        painter.drawRect(0, 0, image.width() - 1, image.height() - 1);
    } else {
        // A decoded picture also keeps its original bytes and kind as properties of the format.
        format.setProperty(RtfProperty::PictData, data);
        format.setProperty(RtfProperty::PictKind, QString::fromLatin1(m_pict.kind == "pngblip" ? "png" : "jpeg"));
    }
    // Names number the pictures from 1 in order; the same names are registered as document
    // resources in Build.
    const QString name = QStringLiteral("rtfpict:%1").arg(m_pictures.size() + 1);
    m_pictures.push_back({name, image});
    format.setName(name);
    format.setWidth(w);
    format.setHeight(h);

    Run run;
    run.text = QString(QChar::ObjectReplacementCharacter);
    run.format = format;
    run.image = true;
    // A picture inside a shape's picture property waits in m_shapePictures until the shape closes.
    if (St().pib)
        m_shapePictures.push_back(std::move(run));
    else
        m_runs.push_back(std::move(run));
    m_pict = {};
}

void Parser::InsertParas(QTextCursor& cursor, const std::vector<Para>& paras, bool blockFree, bool inCell)
{
    for (const Para& para : paras) {
        // The first run's format becomes the block's character format, or a default one when the
        // paragraph is empty.
        const QTextCharFormat first = para.runs.empty() ? QTextCharFormat() : para.runs.front().format;
        // blockFree means the cursor sits in an empty block that can be reused, such as the
        // document's first block or a cell's first block, instead of inserting another.
        if (blockFree) {
            cursor.setBlockFormat(para.format);
            // the char format of a cell's first block is the cell's own format
            if (!inCell)
                cursor.setBlockCharFormat(first);
        } else {
            cursor.insertBlock(para.format, first);
        }
        blockFree = false;
        for (const Run& run : para.runs) {
            if (run.image)
                cursor.insertImage(run.format.toImageFormat());
            else
                cursor.insertText(run.text, run.format);
        }
    }
}

void Parser::BuildTable(QTextCursor& cursor, const std::vector<Row>& rows)
{
    // Each RTF row has its own cell edges; the table's grid is the union of them, and every
    // RTF cell spans the grid columns between its edges.
    struct Region
    {
        int row, col, rowSpan, colSpan;
        const CellDef* def;
        const std::vector<Para>* paras;
        int height;
    };
    std::set<int> edges;
    std::vector<std::vector<std::pair<int, int>>> spans(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        int prev = row.def.left;
        edges.insert(prev);
        const size_t count = std::max(row.cells.size(), row.def.cells.size());
        for (size_t k = 0; k < count; ++k) {
            // A cell with content but no definition gets an edge 1440 twips past the previous one.
            int right = k < row.def.cells.size() ? row.def.cells[k].right : prev + 1440;
            // Edges are forced to increase: \cellx2000 then \cellx1500 gives edges 2000 and 2001.
            right = std::max(right, prev + 1);
            spans[r].push_back({prev, right});
            edges.insert(right);
            prev = right;
        }
    }
    // The grid is the sorted set of all edges; rows with edges 0, 2000, 4000 and 0, 3000, 4000
    // give grid 0, 2000, 3000, 4000 and 3 columns, and the first row's second cell spans columns 1
    // and 2.
    const std::vector<int> grid(edges.begin(), edges.end());
    const int cols = static_cast<int>(grid.size()) - 1;
    const int nrows = static_cast<int>(rows.size());
    // Every edge queried is in the grid, so this is its exact column index.
    auto column = [&](int edge) {
        return static_cast<int>(std::lower_bound(grid.begin(), grid.end(), edge) - grid.begin());
    };

    static const CellDef noDef;
    static const std::vector<Para> noParas;
    std::vector<Region> regions;
    // Only vertical merges started or continued in the row just above can be extended.
    std::vector<int> open(cols, -1); // region index of a vertical merge open at a start column
    for (int r = 0; r < nrows; ++r) {
        const Row& row = rows[r];
        std::vector<int> nextOpen(cols, -1);
        int lastInRow = -1;
        for (size_t k = 0; k < spans[r].size(); ++k) {
            const CellDef& def = k < row.def.cells.size() ? row.def.cells[k] : noDef;
            const std::vector<Para>& paras = k < row.cells.size() ? row.cells[k] : noParas;
            const int c0 = column(spans[r][k].first);
            const int c1 = column(spans[r][k].second);
            // A horizontally merged cell widens the previous region of the same row to its own
            // right edge and adds no content.
            if (def.hmerge == 2 && lastInRow >= 0 && regions[lastInRow].row == r) {
                regions[lastInRow].colSpan = c1 - regions[lastInRow].col;
                continue;
            }
            // A vertically merged cell extends the region above only if that region starts at the
            // same column, ends at the same right edge and reaches this row; otherwise it becomes
            // a region of its own.
            if (def.vmerge == 2 && open[c0] >= 0) {
                Region& above = regions[open[c0]];
                if (above.col + above.colSpan == c1 && above.row + above.rowSpan == r) {
                    ++above.rowSpan;
                    nextOpen[c0] = open[c0];
                    // Clearing lastInRow keeps a following \clmrg cell from widening the region
                    // above.
                    lastInRow = -1;
                    continue;
                }
            }
            // Each region keeps its row's \trrh height for the cell format.
            regions.push_back({r, c0, 1, c1 - c0, &def, &paras, row.def.height});
            lastInRow = static_cast<int>(regions.size()) - 1;
            if (def.vmerge == 1)
                nextOpen[c0] = lastInRow;
        }
        open = std::move(nextOpen);
    }

    QTextTableFormat tf;
    // The table itself has no border; every line comes from the cell formats.
    tf.setBorder(0);
    tf.setBorderCollapse(true);
    tf.setCellSpacing(0);
    // the cells' side padding: the row's gap, or what a writer without gaps gives the first cell
    const RowDef& firstRow = rows.front().def;
    // Side padding comes from the first row: its \trgaph, or without one, the first cell's left
    // padding or the row's left padding when given in twips (unit 3).
    int sidePadding = firstRow.gap;
    if (!firstRow.gapGiven && !firstRow.cells.empty() && firstRow.cells.front().padLeftUnit == 3)
        sidePadding = firstRow.cells.front().padLeft;
    else if (!firstRow.gapGiven && firstRow.padUnit[1] == 3)
        sidePadding = firstRow.pad[1];
    tf.setCellPadding(Px(sidePadding));
    tf.setMargin(0);
    // Only a positive left edge becomes a margin; the raw edge is kept as a property either way.
    if (grid.front() > 0)
        tf.setLeftMargin(Px(grid.front()));
    tf.setProperty(RtfProperty::TableLeft, grid.front());
    static const Qt::Alignment aligns[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    // The first row's alignment holds for the whole table; it is always 0 through 2.
    tf.setAlignment(aligns[rows.front().def.align]);
    QList<QTextLength> widths;
    // Each column is fixed to the pixel width between its two grid edges.
    for (int c = 0; c < cols; ++c)
        widths.append(QTextLength(QTextLength::FixedLength, Px(grid[c + 1] - grid[c])));
    tf.setColumnWidthConstraints(widths);

    QTextTable* table = cursor.insertTable(nrows, cols, tf);
    // Grid cells already taken; a region overlapping any of them is skipped with its content.
    std::vector<char> used(static_cast<size_t>(nrows) * cols, 0);
    for (const Region& g : regions) {
        bool free = true;
        for (int r = g.row; r < g.row + g.rowSpan; ++r)
            for (int c = g.col; c < g.col + g.colSpan; ++c)
                free = free && !used[static_cast<size_t>(r) * cols + c];
        if (!free)
            continue;
        for (int r = g.row; r < g.row + g.rowSpan; ++r)
            for (int c = g.col; c < g.col + g.colSpan; ++c)
                used[static_cast<size_t>(r) * cols + c] = 1;
        QTextTableCell cell = table->cellAt(g.row, g.col);
        QTextTableCellFormat cf;
        const QTextFrameFormat::BorderStyle none = QTextFrameFormat::BorderStyle_None;
        const Border* own = g.def->borders;
        // A cell naming any border of its own takes all four sides from itself; otherwise the
        // row's borders apply.
        const bool hasOwn = std::any_of(own, own + 4, [](const Border& b) { return b.set; });
        const Border* row = rows[g.row].def.borders;
        const auto either = [](const Border& a, const Border& b) -> const Border& { return a.set ? a : b; };
        const bool first = g.col == column(spans[g.row].front().first);
        const bool last = g.col + g.colSpan == column(spans[g.row].back().second);
        // Top prefers the row's top, else its inner horizontal; bottom likewise. An outer left or
        // right side prefers the row's own side, else the inner vertical; an inner side prefers
        // the vertical.
        const Border* sides[4] = {&either(row[0], row[4]), first ? &either(row[1], row[5]) : &either(row[5], row[1]),
                                  &either(row[2], row[4]), last ? &either(row[3], row[5]) : &either(row[5], row[3])};
        for (int side = 0; side < 4; ++side) {
            const Border& b = hasOwn ? own[side] : *sides[side];
            const bool shown = b.set && b.style != none;
            // A shown border with no \brdrw is 15 twips wide.
            const double width = shown ? Px(b.width >= 0 ? b.width : 15) : 0;
            const QTextFrameFormat::BorderStyle style = shown ? b.style : none;
            switch (side) {
            case 0:
                cf.setTopBorder(width);
                cf.setTopBorderStyle(style);
                break;
            case 1:
                cf.setLeftBorder(width);
                cf.setLeftBorderStyle(style);
                break;
            case 2:
                cf.setBottomBorder(width);
                cf.setBottomBorderStyle(style);
                break;
            default:
                cf.setRightBorder(width);
                cf.setRightBorderStyle(style);
                break;
            }
            if (shown && b.color.isValid()) {
                switch (side) {
                case 0:
                    cf.setTopBorderBrush(b.color);
                    break;
                case 1:
                    cf.setLeftBorderBrush(b.color);
                    break;
                case 2:
                    cf.setBottomBorderBrush(b.color);
                    break;
                default:
                    cf.setRightBorderBrush(b.color);
                    break;
                }
            }
        }
        if (g.def->shading.isValid())
            cf.setBackground(g.def->shading);
        if (g.def->vertical == 1)
            cf.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        else if (g.def->vertical == 2)
            cf.setVerticalAlignment(QTextCharFormat::AlignBottom);
        if (g.height != 0)
            cf.setProperty(RtfProperty::RowHeight, g.height);
        // Top and bottom padding come from the row only when it gave no \trgaph and the unit is
        // twips.
        if (const RowDef& def = rows[g.row].def; !def.gapGiven) {
            if (def.padUnit[0] == 3)
                cf.setTopPadding(Px(def.pad[0]));
            if (def.padUnit[2] == 3)
                cf.setBottomPadding(Px(def.pad[2]));
        }
        // the format replaces the cell's span, so it goes first
        cell.setFormat(cf);
        if (g.rowSpan > 1 || g.colSpan > 1)
            table->mergeCells(g.row, g.col, g.rowSpan, g.colSpan);
        // The cell is fetched again because merging changes the table's cells.
        cell = table->cellAt(g.row, g.col);
        QTextCursor cc = cell.firstCursorPosition();
        // The first paragraph reuses the cell's empty first block.
        InsertParas(cc, *g.paras, true, true);
    }
    // Grid cells no region covered are marked as fillers.
    for (int r = 0; r < nrows; ++r)
        for (int c = 0; c < cols; ++c)
            if (!used[static_cast<size_t>(r) * cols + c]) {
                QTextTableCell cell = table->cellAt(r, c);
                QTextTableCellFormat cf = cell.format().toTableCellFormat();
                cf.setProperty(RtfProperty::FillerCell, true);
                cell.setFormat(cf);
            }
    // The cursor moves to the block after the table, which is empty and free for the next item.
    cursor = table->lastCursorPosition();
    cursor.movePosition(QTextCursor::NextBlock);
}

void Parser::Build(QTextDocument& doc)
{
    // loading is not a step the user can undo
    const bool undo = doc.isUndoRedoEnabled();
    // Undo is off during loading and then restored to its earlier setting.
    doc.setUndoRedoEnabled(false);
    doc.clear();
    // Pictures are registered before any text refers to them by name.
    for (const Picture& p : m_pictures)
        doc.addResource(QTextDocument::ImageResource, QUrl(p.name), p.image);
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    bool blockFree = true;
    for (const Item& item : m_items) {
        if (!item.table) {
            // The first paragraph of the document reuses the block that clear leaves.
            InsertParas(cursor, {item.para}, blockFree);
            blockFree = false;
            continue;
        }
        // rows run on in one table while the grid stays within bounds
        std::vector<Row> rows;
        std::set<int> edges;
        auto flush = [&] {
            if (!rows.empty())
                BuildTable(cursor, rows);
            rows.clear();
            edges.clear();
        };
        for (const Row& row : item.rows) {
            // The row's edges are tried on a copy; if they would push the grid past
            // kMaxGridColumns columns, the rows so far become a table and this row starts the next
            // with fresh edges.
            std::set<int> mine = edges;
            mine.insert(row.def.left);
            for (const CellDef& d : row.def.cells)
                mine.insert(d.right);
            if (static_cast<int>(mine.size()) > kMaxGridColumns + 1)
                flush();
            edges.insert(row.def.left);
            for (const CellDef& d : row.def.cells)
                edges.insert(d.right);
            rows.push_back(row);
        }
        flush();
        // After a table the cursor is in a new empty block, so the next paragraph reuses it.
        blockFree = true;
    }
    cursor.endEditBlock();
    doc.setUndoRedoEnabled(undo);
}

} // namespace

qsizetype ReadRtf(const QByteArray& rtf, QTextDocument& doc)
{
    Parser parser(rtf);
    const qsizetype read = parser.Parse();
    // A file without the header leaves the document unchanged, and 0 is returned.
    if (read > 0)
        parser.Build(doc);
    return read;
}
