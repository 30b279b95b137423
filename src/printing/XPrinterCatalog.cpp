/*
 * Holds the installed printer catalog and turns what a catalog lists into the program's printer
 * records and state texts. PrinterCatalog asks g_catalog for the installed catalog and passes a
 * static empty one as the fallback; that empty one lists nothing, knows no capabilities and fails
 * every submit with a message. GetPrinterList reads List from whichever catalog answers, adds the
 * PDF file printer last unless only physical printers are wanted, and builds one CXItem per entry.
 * PrinterStateTexts folds reason words and queue flags into texts without duplicates, ordered by a
 * fixed table; IsPhysicalDeviceUri judges an address by its scheme.
 */
#include "XPrinterCatalog.h"

#include "CXArray.h"
#include "CXItem.h"
#include "XService.h"

namespace {

class XNoPrinters : public XPrinterCatalog
{
public:
    QList<XPrinterEntry> List() override { return {}; }
    bool Capabilities(const QString&, XPrinterCaps&) override { return false; }
    XJobState Submit(const QString&, const QString&, const XPrintSettings&, QString& error, XJobFollow) override
    {
        error = QStringLiteral("没有可用的打印机");
        return XJobState::Failed;
    }
};

XService<XPrinterCatalog> g_catalog;

} // namespace

XPrinterCatalog& PrinterCatalog()
{
    // Static, so the fallback reference PrinterCatalog hands out stays valid for the whole run.
    static XNoPrinters none;
    return g_catalog.GetOr(none);
}

XPrinterCatalog* SetPrinterCatalog(XPrinterCatalog* catalog) { return g_catalog.Install(catalog); }

QString PdfFilePrinterName() { return QStringLiteral("PDF 文件"); }

bool IsPdfFilePrinter(const QString& name) { return name.compare(PdfFilePrinterName(), Qt::CaseInsensitive) == 0; }

void GetPrinterList(CXArray& printers, bool bPhysicalOnly)
{
    printers.RemoveAll(nullptr);
    QList<XPrinterEntry> entries = PrinterCatalog().List();
    // The file entry keeps physical false by default, so with bPhysicalOnly it would be skipped at
    // the filter below anyway.
    if (!bPhysicalOnly) {
        XPrinterEntry file;
        file.name = PdfFilePrinterName();
        entries.append(file);
    }
    for (const XPrinterEntry& entry : entries) {
        if (bPhysicalOnly && !entry.physical)
            continue;
        auto* item = new CXItem;
        item->m_strName = entry.name;
        // The sub id carries the number of queued jobs.
        item->m_nSubID = entry.jobs;
        for (const QString& state : entry.states)
            item->AddStatusText(ST_GRAY, nullptr, state);
        // An entry with no state texts counts as ready.
        if (entry.states.isEmpty())
            item->AddStatusText(ST_GOOD, nullptr, QStringLiteral("就绪"));
        printers.Add(item);
    }
}

QStringList PrinterStateTexts(const XPrinterState& printer)
{
    // reason words (without the -report/-warning/-error suffix) to texts
    static const std::pair<const char*, const char16_t*> kReasons[] = {
        {"door-open", u"机盖打开"},
        {"cover-open", u"机盖打开"},
        {"toner-empty", u"缺墨"},
        {"marker-supply-empty", u"缺墨"},
        {"offline", u"脱机"},
        {"output-area-full", u"联机超限"},
        {"media-jam", u"卡纸"},
        {"media-empty", u"缺纸"},
        {"media-needed", u"缺纸"},
        {"paused", u"暂停"},
        {"toner-low", u"墨不足"},
        {"marker-supply-low", u"墨不足"},
        // the device connection cannot reach the printer: switched off, unplugged, its
        // address gone; the queue is "processing" meanwhile, but nothing is printed
        {"connecting-to-device", u"脱机"},
        {"timed-out", u"脱机"},
        {"shutdown", u"脱机"},
    };
    // the texts in the order of the printer state table
    static const char16_t* const kOrder[] = {u"忙碌",     u"机盖打开", u"错误",      u"缺墨", u"不可用",
                                             u"脱机",     u"联机超限", u"卡纸",      u"缺纸", u"暂停",
                                             u"正在打印", u"墨不足",   u"需人工干预"};
    QStringList found;
    const auto add = [&found](const QString& text) {
        // Each text is added once: door-open and cover-open both yield the same text, and only one
        // copy is kept.
        if (!found.contains(text))
            found << text;
    };
    // Taken by copy so chopping the suffix leaves the printer's list untouched;
    // "media-empty-error" becomes "media-empty" and matches its row.
    for (QString reason : printer.reasons) {
        for (const char* suffix : {"-report", "-warning", "-error"})
            if (reason.endsWith(QLatin1String(suffix)))
                reason.chop(static_cast<int>(qstrlen(suffix)));
        for (const auto& [word, text] : kReasons)
            if (reason == QLatin1String(word))
                add(QString::fromUtf16(text));
    }
    // a job the driver failed on stays in the queue, stopped, and the queue looks idle
    if (printer.stoppedJobs > 0)
        add(QStringLiteral("错误"));
    if (!printer.accepting)
        add(QStringLiteral("不可用"));
    // A stopped queue is shown as paused whatever its reasons say.
    if (printer.state == 5) {
        add(QStringLiteral("暂停"));
    } else if (printer.state == 4) {
        // A processing queue is offline when unreachable; otherwise it reads as printing, unless a
        // reason such as connecting-to-device already gave the offline text.
        if (printer.unreachable)
            add(QStringLiteral("脱机"));
        else if (!found.contains(QStringLiteral("脱机")))
            add(QStringLiteral("正在打印"));
    }
    // The result follows kOrder, not the order found: reasons paused and media-empty come out as
    // 缺纸 then 暂停.
    QStringList texts;
    for (const char16_t* text : kOrder)
        if (found.contains(QString::fromUtf16(text)))
            texts << QString::fromUtf16(text);
    return texts;
}

bool IsPhysicalDeviceUri(const QString& uri)
{
    // a connection that writes files is no device; any other connection, including one added
    // to the system later, reaches a printer
    static const char* const kFileWriters[] = {"file", "cups-pdf", "cups-brf", "pdf"};
    const QString scheme = uri.section(u':', 0, 0).toLower();
    if (scheme.isEmpty())
        return false;
    if (scheme == QLatin1String("beh")) {
        // beh:/<delete>/<attempts>/<delay>/<address>: what counts is the address it wraps
        QString rest = uri.section(u':', 1);
        while (rest.startsWith(u'/'))
            rest.remove(0, 1);
        return IsPhysicalDeviceUri(rest.section(u'/', 3));
    }
    for (const char* s : kFileWriters)
        if (scheme == QLatin1String(s))
            return false;
    return true;
}
