// The keywords a print template or a WeChat message is filled from.
#include "CXItem.h"

#include "CHead.h"
#include "CModule.h"
#include "FormatString.h"
#include "OperLog.h"
#include "XAppServices.h"

#include <memory>

namespace {

// Inserts only when the key's current value is empty, so a value the caller has already put in the
// map is kept rather than replaced by the field's text.
void SetIfEmpty(XPrintKeywords& keywords, const QString& key, const QString& value)
{
    if (keywords.value(key).isEmpty())
        keywords.insert(key, value);
}

// The sample number of a pattern: today's date and the counter 1 in each token's width.
QString SampleNumber(const QString& pattern)
{
    // Date tokens are filled first; the loop then replaces each counter token from "[n]" to
    // "[nnnnnnnnn]" with 1 padded to the token's width, so "[nnn]" becomes "001".
    QString number = FillNumberDate(pattern, XDateTime::Now());
    for (int width = 1; width <= 9; ++width)
        number.replace(u'[' + QString(width, u'n') + u']', QStringLiteral("%1").arg(1, width, 10, QLatin1Char('0')));
    return number;
}

} // namespace

void CXItem::FillPrintKeywords(XPrintKeywords& keywords, int kind, const CXItem* user) const
{
    if (const CHeads* heads = GetHeads()) {
        for (int i = 0; i < heads->GetSize(); ++i) {
            const CHead* head = heads->GetAt(i);
            // Non-print fields are skipped, except that kind 2 also takes detail columns.
            if (!head->m_nColPrint && !(kind == 2 && head->m_nColDetail))
                continue;
            if (head->m_nType == XRW) {
                // The base is the name up to its first ".", so a field "Score.x" gives the keys
                // "[Score.1]", "[Score.2]" and so on, one for each print row.
                const QString base = head->m_strName.section(u'.', 0, 0);
                // the getter reads the row from the text after the caption's last "."
                std::unique_ptr<CHead> row(static_cast<CHead*>(head->CreateNew()));
                // The clone takes each row's name so the shared head itself is never renamed; the
                // unique_ptr deletes the clone when the loop ends.
                head->CopyTo(row.get());
                for (int n = 1; n <= GetPrintRowCount(); ++n) {
                    const QString key = FormatString(u"[%s.%d]", base, n);
                    if (!keywords.value(key).isEmpty())
                        continue;
                    row->m_strName = FormatString(u"%s.%d", base, n);
                    QString text = FormatText(row.get(), false, false, true);
                    keywords.insert(key, text.isEmpty() ? GetEmptyText(head) : text);
                }
                continue;
            }
            const QString text = FormatText(head, false, false, true);
            SetIfEmpty(keywords, u'[' + head->m_strName + u']', text.isEmpty() ? GetEmptyText(head) : text);
        }
    }

    // Unlike the field keys, this key and the ones below are always overwritten. Without a user,
    // the printer is the stamp user of the record's creation.
    keywords.insert(QStringLiteral("[打印人]"), user ? user->m_strName : StampUser(Created()));
    const XDateTime now = XDateTime::Now();
    keywords.insert(QStringLiteral("[打印日期]"), now.Format(QStringLiteral("%Y年%#m月%#d日")));
    keywords.insert(QStringLiteral("[打印时间]"), now.Format(QStringLiteral("%#H:%M")));
    {
        XAppServices& app = AppServices();
        // The organisation setup values are read while the app services mutex is held.
        std::lock_guard lock(app.Mutex());
        const std::pair<const char16_t*, const char*> organisation[] = {
            {u"[机构名称]", "RecordName"},     {u"[机构简称]", "GroupName"},    {u"[机构地址]", "LtdLocation"},
            {u"[机构联系方式]", "LtdContact"}, {u"[机构网站标题]", "LtdTitle"},
        };
        for (const auto& [key, setting] : organisation)
            keywords.insert(QString::fromUtf16(key), app.SetupValue(QString::fromLatin1(setting)).toString());
    }
    // Kind 1 fills sample values: a number built from the module's key format, and fixed page
    // numbers "1" of "2".
    if (kind == 1) {
        const CModule* module = m_nMduID ? FindModule(m_nMduID) : nullptr;
        keywords.insert(QStringLiteral("[编号]"), SampleNumber(module ? module->GetKeyFormat() : QString()));
        keywords.insert(QStringLiteral("[PAGENUM]"), QStringLiteral("1"));
        keywords.insert(QStringLiteral("[PAGECOUNT]"), QStringLiteral("2"));
    }
}
