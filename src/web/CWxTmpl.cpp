/*
 * Loads each module's message templates from XML and turns a template's lines into message text.
 * LoadWxTemplates clears every module's list, then reads second-level elements as templates of the
 * module named by "mduid" and third-level elements as their lines. Each line either holds fixed
 * content or stands for the caller's own text. FormatText joins the lines as plain text or HTML,
 * filling in keywords. The template id has its own lock, so it can be set while other threads read
 * it.
 */
#include "CWxTmpl.h"

#include "CModule.h"
#include "Resources.h"

#include <QtCore/QXmlStreamReader>

// Gathers the line pointers into a vector so the loops below can use range-for; the pointers still
// point into m_items.
std::vector<const CWxTmpl::CItem*> CWxTmpl::Lines() const
{
    std::vector<const CItem*> lines;
    for (int i = 0; i < m_items.GetSize(); ++i)
        lines.push_back(m_items.GetAt(i));
    return lines;
}

// Only the first line marked user-defined counts; with none, the result is empty.
QString CWxTmpl::GetUserDefTitle() const
{
    for (const CItem* line : Lines())
        if (line->m_bUserDef)
            return line->m_strName;
    return QString();
}

QString CWxTmpl::GetUserDefContent() const
{
    for (const CItem* line : Lines())
        if (line->m_bUserDef)
            return line->m_strMemo;
    return QString();
}

bool CWxTmpl::HasUserDef() const
{
    for (const CItem* line : Lines())
        if (line->m_bUserDef)
            return true;
    return false;
}

namespace {

// Replaces every occurrence of each key in the map's iteration order, so text put in by one key
// can be replaced again by a later key.
QString FillKeywords(QString text, const XPrintKeywords& keywords)
{
    for (auto it = keywords.cbegin(); it != keywords.cend(); ++it)
        text.replace(it.key(), it.value());
    return text;
}

} // namespace

QString CWxTmpl::LineText(const CItem& line, const QString& userText, const XPrintKeywords& keywords)
{
    // A user-defined line takes the caller's text in place of its stored content; keywords are
    // filled in either way, inside userText as well.
    return FillKeywords(line.m_bUserDef ? userText : line.m_strMemo, keywords);
}

QString CWxTmpl::FormatText(const QString& userText, const XPrintKeywords& keywords, bool bHtml) const
{
    QString out;
    for (const CItem* line : Lines()) {
        const QString raw = line->m_bUserDef ? userText : line->m_strMemo;
        // A line with no text is skipped along with its title; for a user-defined line this
        // happens when userText is empty.
        if (raw.isEmpty())
            continue;
        // The title is joined as "title：text" before keywords are filled in, so keywords in the
        // title are replaced too.
        QString text =
            FillKeywords(line->m_strName.isEmpty() ? raw : line->m_strName + QStringLiteral("：") + raw, keywords);
        if (bHtml) {
            // Escaping comes before the breaks are inserted, so the <br/> tags stay markup while
            // the text's own markup shows literally.
            text = text.toHtmlEscaped();
            // CRLF is replaced first so that it gives one break and leaves no stray CR; for
            // example "a\r\nb" becomes "a<br/>b".
            text.replace(QStringLiteral("\r\n"), QStringLiteral("<br/>")).replace(u'\n', QStringLiteral("<br/>"));
            out += text + QStringLiteral("<br/>");
        } else {
            out += text + QStringLiteral("\r\n");
        }
    }
    return out;
}

QString CWxTmpl::GetTmplId() const
{
    // Returns a copy taken under m_idLock, which also guards SetTmplId.
    std::lock_guard lock(m_idLock);
    return m_strTmplId;
}

void CWxTmpl::SetTmplId(const QString& id)
{
    std::lock_guard lock(m_idLock);
    m_strTmplId = id;
}

namespace {

int ModuleIdOf(const QString& text)
{
    const int id = ModuleIdOfSymbol(text);
    // A symbol that ModuleIdOfSymbol knows wins; otherwise the text is read as a number, and text
    // that is neither gives 0.
    return id ? id : text.toInt();
}

} // namespace

void LoadWxTemplates(const QByteArray& xml)
{
    // Every module's templates are dropped first, so a reload replaces them instead of adding to
    // them.
    for (CModule* module : GetModules())
        module->m_wxTmpls.RemoveAll();
    QXmlStreamReader reader(xml);
    CWxTmpl* current = nullptr;
    // The root is depth 1, templates are depth 2 and their lines are depth 3; deeper elements are
    // ignored.
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            // Leaving a template element, which brings depth back to 1, ends it, so later lines
            // attach only to the next template.
            if (--depth == 1)
                current = nullptr;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const QXmlStreamAttributes attrs = reader.attributes();
        if (depth == 2) {
            CModule* module = FindModule(ModuleIdOf(attrs.value(QLatin1String("mduid")).toString()));
            // current is already null from the previous template's end, so the lines of a template
            // with an unknown module are skipped too.
            if (!module)
                continue;
            module->m_nCaps |= RIGHT_MSG;
            module->m_nOperRights |= RIGHT_MSG;
            current = new CWxTmpl;
            current->m_nMduID = module->GetMduID();
            current->m_strName = attrs.value(QLatin1String("title")).toString();
            current->m_strShortId = attrs.value(QLatin1String("id")).toString();
            module->m_wxTmpls.AddAdopted(current);
        } else if (depth == 3 && current) {
            CWxTmpl::CItem* line = current->m_items.CreateTyped();
            line->m_strName = attrs.value(QLatin1String("title")).toString();
            line->m_strKey = attrs.value(QLatin1String("key")).toString();
            // Only the exact value "1" marks a line as standing for the caller's text.
            line->m_bUserDef = attrs.value(QLatin1String("userdef")) == QLatin1String("1") ? 1 : 0;
            line->m_strMemo = attrs.value(QLatin1String("content")).toString();
            current->m_items.Add(line);
        }
    }
}

void LoadWxTemplates() { LoadWxTemplates(LoadResourceFile(QStringLiteral(":/www/458-tmplmsg.xml"))); }

// Returns the module's first template whose short id matches, ignoring case; null when the module
// or the id is unknown.
CWxTmpl* FindWxTmpl(int mduId, const QString& shortId)
{
    CModule* module = FindModule(mduId);
    if (!module)
        return nullptr;
    for (CXItem* item : module->m_wxTmpls) {
        auto* tmpl = static_cast<CWxTmpl*>(item);
        if (tmpl->m_strShortId.compare(shortId, Qt::CaseInsensitive) == 0)
            return tmpl;
    }
    return nullptr;
}
