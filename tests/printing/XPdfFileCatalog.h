#pragma once

#include "XPrinterCatalog.h"

#include <QtCore/QFile>
#include <QtCore/QMap>

#include <utility>

// Printers that write each job's PDF into a folder, for tests: by default one physical
// printer "Office Laser" (colour and duplex, largest paper 216 x 356 mm) and one virtual
// "PDF Writer".
class XPdfFileCatalog : public XPrinterCatalog
{
public:
    explicit XPdfFileCatalog(const QString& folder) : m_folder(folder)
    {
        m_entries = {{QStringLiteral("Office Laser"), 2, {}, true}, {QStringLiteral("PDF Writer"), 0, {}, false}};
        m_caps.insert(QStringLiteral("Office Laser"), {2160, 3560, true, true});
        m_caps.insert(QStringLiteral("PDF Writer"), {});
        m_previous = SetPrinterCatalog(this);
    }
    ~XPdfFileCatalog() override { SetPrinterCatalog(m_previous); }

    QList<XPrinterEntry> List() override { return m_entries; }
    bool Capabilities(const QString& printer, XPrinterCaps& caps) override
    {
        if (!m_caps.contains(printer))
            return false;
        caps = m_caps.value(printer);
        return true;
    }
    XJobState Submit(const QString& printer, const QString& pdf, const XPrintSettings& settings, QString& error,
                     XJobFollow follow) override
    {
        if (m_fail) {
            error = QStringLiteral("打印机脱机");
            return XJobState::Failed;
        }
        const QString target = QStringLiteral("%1/%2-%3.pdf").arg(m_folder, printer).arg(jobs.size() + 1);
        if (!QFile::copy(pdf, target)) {
            error = QStringLiteral("copy failed");
            return XJobState::Failed;
        }
        jobs.append({target, settings});
        if (m_waits.isEmpty())
            return XJobState::Printed;
        error = m_waits;
        waiting.append(std::move(follow));
        return XJobState::Waits;
    }
    // Ends the jobs that wait, as the printer would: printed, or failed with why.
    void Finish(bool printed, const QString& why = QString())
    {
        for (const XJobFollow& follow : std::exchange(waiting, {}))
            if (follow)
                follow(printed ? XJobState::Printed : XJobState::Failed, why);
    }

    struct Job
    {
        QString pdf;
        XPrintSettings settings;
    };
    QList<Job> jobs;
    bool m_fail = false;
    QString m_waits;           // what a taken job waits for in the queue (a paused printer)
    QList<XJobFollow> waiting; // the followers of the jobs that wait
    QList<XPrinterEntry> m_entries;
    QMap<QString, XPrinterCaps> m_caps;

private:
    QString m_folder;
    XPrinterCatalog* m_previous;
};
