/*
 * Builds, stores and reads the XML version document. The built-in document comes from a resource
 * and is stamped with the program's own version and build date; it can be written beside the
 * executable. At run time SetLatestVersionXml can replace it with another document. That text and
 * its parsed version are kept in two globals under AppServices().Mutex(). Readers fall back to the
 * built-in document while none is set, and the change hook runs after each set.
 */
#include "VersionDocument.h"

#include "CXXmlDoc.h"
#include "FormatString.h"
#include "ProgramPaths.h"
#include "ResourceIds.h"
#include "Resources.h"
#include "Version.h"
#include "XAppServices.h"

#include <QtCore/QDate>

#include <mutex>

namespace {

QString g_latestXml; // guarded by AppServices().Mutex()
// the version g_latestXml names, read once when it is set: every page's head asks for it
std::uint32_t g_latestXmlVersion = 0; // guarded by AppServices().Mutex()

// Positions the document on the root's child of that name; false when it has none.
bool FindTopChild(CXXmlDoc& doc, const QString& xml, const QString& name)
{
    return doc.SetDocText(xml) && doc.FindElement() && doc.IntoElement() && doc.FindElement(name);
}

} // namespace

QString BuiltInVersionXml()
{
    const QString text = QString::fromUtf8(LoadResourceBytes(IDR_HTML_VERSION, RT_HTML));
    CXXmlDoc doc;
    if (!FindTopChild(doc, text, QStringLiteral("files")))
        return QString();
    const QDate built = QDate::fromString(GetBuildDate(), Qt::ISODate);
    // Both attributes go on the "files" element that FindTopChild positioned on; the date is
    // written as year年month月day日.
    doc.SetAttribute(doc.m_nMainPos, QStringLiteral("lastversion"), FormatVersion(GetOwnFileVersion()));
    doc.SetAttribute(doc.m_nMainPos, QStringLiteral("date"),
                     FormatString(u"%d年%d月%d日", built.year(), built.month(), built.day()));
    return doc.GetDocText();
}

bool WriteVersionDocument()
{
    const QString xml = BuiltInVersionXml();
    // The file is the program's full path plus ".xml". Returns false without writing when the
    // resource has no "files" element.
    return !xml.isEmpty() && CXXmlDoc::WriteTextFile(xml, GetExePath(QChar(0), QStringLiteral(".xml")));
}

std::uint32_t ReadDocumentVersion(const QString& xml)
{
    CXXmlDoc doc;
    // Empty text and a document without "files" both give version 0.
    if (xml.isEmpty() || !FindTopChild(doc, xml, QStringLiteral("files")))
        return 0;
    return ParseVersion(doc.GetAttribute(doc.m_nMainPos, QStringLiteral("lastversion")));
}

// Each "log" element gives a header line with its version and date, followed by its "list"
// children numbered from 1. Entries are separated by a blank line, with CR LF line ends.
QString FormatReleaseNotes(const QString& xml)
{
    CXXmlDoc doc;
    if (!FindTopChild(doc, xml, QStringLiteral("logs")))
        return QString();
    QStringList entries;
    // Steps into "logs" so that the loop walks its "log" children.
    doc.IntoElement();
    while (doc.FindElement(QStringLiteral("log"))) {
        QString entry =
            FormatString(u"版本：%s 更新日期：%s", doc.GetAttribute(doc.m_nMainPos, QStringLiteral("version")),
                         doc.GetAttribute(doc.m_nMainPos, QStringLiteral("date")));
        int number = 0;
        // The numbering restarts at 1 for each log entry.
        while (doc.FindChildElement(QStringLiteral("list")))
            entry += FormatString(u"\r\n%d. %s", ++number, doc.GetText(doc.m_nChildPos));
        entries.append(entry);
    }
    return entries.join(QStringLiteral("\r\n\r\n"));
}

QString GetLatestVersionXml()
{
    {
        std::lock_guard lock(AppServices().Mutex());
        // The text is copied while the lock is held. The built-in document is rebuilt outside the
        // lock on every call while none is set.
        if (!g_latestXml.isEmpty())
            return g_latestXml;
    }
    return BuiltInVersionXml();
}

std::uint32_t GetLatestVersion()
{
    bool set = false;
    std::uint32_t version = 0;
    {
        std::lock_guard lock(AppServices().Mutex());
        set = !g_latestXml.isEmpty();
        version = g_latestXmlVersion;
    }
    if (!set) {
        // Read only once: the built-in document comes from resources and the program's own
        // version.
        static const std::uint32_t builtIn = ReadDocumentVersion(BuiltInVersionXml());
        version = builtIn;
    }
    // Never reports less than the running program's own version.
    return std::max(version, GetOwnFileVersion());
}

void SetLatestVersionXml(const QString& xml)
{
    // Parsed before locking, so the lock is held only for the two assignments. An empty text
    // clears the stored document, and readers fall back to the built-in one.
    const std::uint32_t version = ReadDocumentVersion(xml);
    {
        std::lock_guard lock(AppServices().Mutex());
        g_latestXml = xml;
        g_latestXmlVersion = version;
    }
    // Runs after the lock is released, so handlers may call the getters above without blocking on
    // the non-recursive std::mutex.
    LatestVersionChangedHook()();
}

XHook<void()>& LatestVersionChangedHook()
{
    static XHook<void()> hook;
    return hook;
}
