/*
 * Describes one print template record and keeps its settings consistent with the chosen printer
 * and paper. StaticHeads builds the column table once, tying each column to a member through its
 * offset. The overrides for defaults, access, options and ranges pick their column by that offset.
 * Validate reads the printer's capabilities into m_nMaxWidth, m_nMaxLength, m_bSupportColor and
 * m_bSupportDuplex, then fixes the paper size, colour and duplex settings and records statuses
 * before the base validation runs. GetRange and GetAccess read those fields, so they reflect the
 * most recent Validate.
 */
#include "CDBTempl.h"
#include "RecordWriter.h"

#include "CModule.h"
#include "FormatString.h"
#include "ReferenceTables.h"
#include "Resources.h"
#include "RtfReader.h"
#include "TextUtils.h"
#include "XPrinterCatalog.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtGui/QTextDocument>
#include <QtGui/QTextFrame>

#include <algorithm>

// A head's m_nOffset equals this value for its member, and every switch below finds its column by
// comparing against it.
#define TEMPL_OFFSET(member) XOFFSET(CDBTempl, member)

namespace {

// The default module and the module options both use this test, so a default value is always one
// of the listed options.
bool IsPrintingModule(const CModule* module) { return !module->IsHidden() && (module->m_nCaps & RIGHT_PRT); }

// Printer names are compared without regard to case.
bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

// The columns are built once per class; the lambda only fills the table and reads no record state.
CHeads* CDBTempl::StaticHeads()
{
    return BuildHeadsOnce<CDBTempl>([](CHeads& heads) {
        heads.m_strItemType = QStringLiteral("打印模板");
        heads.m_strItemUnit = QStringLiteral("项");
        heads.m_strTable = QStringLiteral("TB_TEMPL");
        const QString none;
        const QString page = QStringLiteral("页面设置");
        const QString print = QStringLiteral("打印设置");
        heads.AddViewColumnHead({}, QStringLiteral("PrimaryKey"), QStringLiteral("ID"), XIN, TEMPL_OFFSET(m_nID), none,
                                none, 0, 0, 0, none);
        heads.AddColumnHead({}, QStringLiteral("名称"), IN_EDIT | IN_WEB_REQUIRED | IN_DUP_REFUSE,
                            QStringLiteral("RecordName"), XSW, TEMPL_OFFSET(m_strName), none, none, LIST_TITLE,
                            COL_SCHEMES, 15, none);
        // GetOptions replaces this column's options with the printing modules, and GetAccess
        // returns 0 for it once the record has an ID.
        heads.AddHead({}, QStringLiteral("适用"), IN_EDIT | IN_WEB, QStringLiteral("MduID"), XIN,
                      TEMPL_OFFSET(m_nTemplMduID), 0, 0, 0, QStringLiteral("|"), none, LIST_GROUP_VIEW, COL_SCHEMES, 8,
                      QStringLiteral("使用该打印模板进行打印的功能模块"));
        heads.AddHead({}, QStringLiteral("启用"), IN_EDIT | IN_WEB, QStringLiteral("IsEnabled"), XIN,
                      TEMPL_OFFSET(m_bEnabled), 1, 0, 0, QStringLiteral("停用|启用"), none, LIST_MARK, COL_SCHEMES, 0,
                      none);
        // The template is held as bytes in m_templ; its size is shown in kilobytes with one
        // decimal.
        heads.AddColumnHead({}, QStringLiteral("模板"), IN_EDIT, QStringLiteral("Templ"), XSA, TEMPL_OFFSET(m_templ),
                            QStringLiteral("%1.1f KB"), none, 0, COL_DETAIL, 0, QStringLiteral("打印模板文件"));
        // GetOptions lists the paper sizes with a nonzero id. Validate derives the paper's width
        // and length from the id and sets it to 0 when the id matches no listed paper.
        heads.AddHead(page, QStringLiteral("纸张规格"), IN_EDIT | IN_WEB, QStringLiteral("PaperID"), XIN,
                      TEMPL_OFFSET(m_nPaperID), kPaperA4, 0, 0, QStringLiteral("|"), QStringLiteral("自定义"), 0,
                      COL_SCHEMES, 15, none);
        // Computed columns have no offset; their text comes from the getter each time they are
        // shown.
        heads.AddComputedHead(page, QStringLiteral("页面尺寸"), XSW, CHeads::Getter(&CDBTempl::GetPageSizeText), none,
                              none, 0, COL_VIEW | COL_DETAIL, 15, none);
        heads.AddHead(page, QStringLiteral("页面宽度"), IN_EDIT | IN_WEB, QStringLiteral("PaperWidth"), XNU,
                      TEMPL_OFFSET(m_fPaperWidth), 0, 0, 0, QStringLiteral("宽 %1.1f mm"), none, 0, 0, 0, none);
        heads.AddHead(page, QStringLiteral("页面高度"), IN_EDIT | IN_WEB, QStringLiteral("PaperLength"), XNU,
                      TEMPL_OFFSET(m_fPaperLength), 0, 0, 0, QStringLiteral("高 %1.1f mm"), none, 0, 0, 0, none);
        heads.AddComputedHead(page, QStringLiteral("页边距"), XSW, CHeads::Getter(&CDBTempl::GetMarginsText), none,
                              none, 0, COL_DETAIL, 15, none);
        // The four margin columns share their flags and a default of 10, so they are built from
        // this table rather than written out one by one.
        const std::pair<const char16_t*, std::pair<const char*, int>> margins[] = {
            {u"页左边距", {"MarginLeft", TEMPL_OFFSET(m_nMarginLeft)}},
            {u"页上边距", {"MarginTop", TEMPL_OFFSET(m_nMarginTop)}},
            {u"页右边距", {"MarginRight", TEMPL_OFFSET(m_nMarginRight)}},
            {u"页下边距", {"MarginBottom", TEMPL_OFFSET(m_nMarginBottom)}},
        };
        // The formats are indexed alongside margins, so both arrays must keep the same length and
        // order.
        const char16_t* marginFormats[] = {u"左 %d mm", u"上 %d mm", u"右 %d mm", u"下 %d mm"};
        for (std::size_t i = 0; i < std::size(margins); ++i)
            heads.AddHead(page, QString::fromUtf16(margins[i].first), IN_EDIT | IN_WEB,
                          QLatin1String(margins[i].second.first), XIN, margins[i].second.second, 10, 0, 0,
                          QString::fromUtf16(marginFormats[i]), none, 0, 0, 0, none);
        heads.AddHead(page, QStringLiteral("页面方向"), IN_EDIT | IN_WEB, QStringLiteral("Orientation"), XIN,
                      TEMPL_OFFSET(m_nOrientation), 0, 0, 0, QStringLiteral("纵向|横向"), none, 0,
                      COL_VIEW | COL_DETAIL, 0, none);
        // The default is 18, within a range of 5 to 99. GetAccess returns -1 for this column while
        // m_nPrintReplace is set.
        heads.AddHead(
            page, QStringLiteral("动态行"), IN_EDIT | IN_WEB, QStringLiteral("PagingIndex"), XIN,
            TEMPL_OFFSET(m_nPagingIndex), 18, 5, 99, QStringLiteral("≤ %d 行/页"), none, 0, COL_VIEW | COL_DETAIL, 2,
            QStringLiteral("打印时关键词 “[ID]” 所在的表格行为动态行，将被复制出多行，行数对应于报名收据的课时"
                           "数或普通收据的收款项数量，超出动态行数自动分页。"));
        // The options are the printers from GetPrinterList, followed by one empty entry.
        heads.AddColumnHead(print, QStringLiteral("打印机"), IN_EDIT | IN_WEB, QStringLiteral("Printer"), XSW,
                            TEMPL_OFFSET(m_strPrinter), QStringLiteral("|"), QStringLiteral("打印时选择"),
                            LIST_GROUP_VIEW | LIST_GROUP_BRIEF, COL_SCHEMES, 30,
                            QStringLiteral("打印时使用的本地打印机"));
        heads.AddHead(print, QStringLiteral("双面打印"), IN_EDIT | IN_WEB, QStringLiteral("PrintDuplex"), XIN,
                      TEMPL_OFFSET(m_nPrintDuplex), 0, 0, 0, QStringLiteral("单面|双面 (长边装订)|双面 (短边装订)"),
                      none, 0, COL_VIEW | COL_DETAIL, 0,
                      QStringLiteral("长边装订指双面打印并装订后左右翻页，短边装订指双面打印并装订后上下翻页。"));
        heads.AddHead(print, QStringLiteral("彩色打印"), IN_EDIT | IN_WEB, QStringLiteral("PrintColor"), XIN,
                      TEMPL_OFFSET(m_nPrintColor), 0, 0, 0, QStringLiteral("单色|彩色"), none, 0, COL_VIEW | COL_DETAIL,
                      0, none);
        heads.AddHead(
            print, QStringLiteral("打印拷贝"), IN_EDIT | IN_WEB, QStringLiteral("PrintCopies"), XIN,
            TEMPL_OFFSET(m_nPrintCopies), 1, 1, 99, QStringLiteral("%d 份"), none, 0, COL_VIEW | COL_DETAIL, 2,
            QStringLiteral("非针式打印机打印但需要多联时可以设置一次打印多份拷贝。例如：可以一次打印两份，一份"
                           "交学员，一份存档。"));
        // These columns are not edited. Validate sets them from the printer, and the defaults
        // given here are the values Validate restores before it reads any printer.
        heads.AddValueHead(print, QStringLiteral("支持彩色"), XIN, TEMPL_OFFSET(m_bSupportColor), 1);
        heads.AddValueHead(print, QStringLiteral("支持双面"), XIN, TEMPL_OFFSET(m_bSupportDuplex), 1);
        heads.AddValueHead(print, QStringLiteral("最大宽度"), XIN, TEMPL_OFFSET(m_nMaxWidth), 65534);
        heads.AddValueHead(print, QStringLiteral("最大高度"), XIN, TEMPL_OFFSET(m_nMaxLength), 65534);
        heads.AddHead(print, QStringLiteral("套打"), IN_EDIT | IN_WEB, QStringLiteral("PrintReplace"), XIN,
                      TEMPL_OFFSET(m_nPrintReplace), 0, 0, 0, QStringLiteral("否|是"), none, 0, COL_SCHEMES, 0,
                      QStringLiteral("打印时只打印模板中被替换的文字，需与定制的打印纸匹配"));
        heads.AddColumnHead({}, QStringLiteral("备注"), IN_EDIT, QStringLiteral("RecordMemo"), XSW,
                            TEMPL_OFFSET(m_strMemo), none, QStringLiteral("空"), 0, COL_SCHEMES, 0, none);
        AddStampHeads(heads, STAMP_CREATED | STAMP_MODIFIED);
        AddRowVersionHead(heads, TEMPL_OFFSET(m_nRowVersion)); // last: the web forms' field positions stay
    });
}

// Applies the base reset, then picks the first printing module and a 210 × 297 mm page, and clears
// the template and the printer.
void CDBTempl::Reset()
{
    CXItem::Reset();
    m_nTemplMduID = FirstPrintingModule();
    m_fPaperWidth = 210.0;
    m_fPaperLength = 297.0;
    m_templ.clear();
    m_strPrinter.clear();
}

// Walks the modules in GetModules order and returns the first printing module's ID, or 0 when no
// module prints.
int CDBTempl::FirstPrintingModule()
{
    for (const CModule* module : GetModules())
        if (IsPrintingModule(module))
            return module->GetMduID();
    return 0;
}

// Only the module column gets its own default, and only when a printing module exists; otherwise
// the base default applies.
int CDBTempl::GetDefault(const CHead* head) const
{
    if (head && head->m_nOffset == TEMPL_OFFSET(m_nTemplMduID)) {
        if (const int first = FirstPrintingModule())
            return first;
    }
    return CXItem::GetDefault(head);
}

// These cases override the base result with 0 or -1. Any other column, or a case whose condition
// does not hold, falls through to CXItem::GetAccess.
int CDBTempl::GetAccess(const CHead* head, const CXItem* user) const
{
    if (head) {
        switch (head->m_nOffset) {
        case TEMPL_OFFSET(m_nTemplMduID):
            // The module is fixed once the record has an ID.
            if (m_nID)
                return 0;
            break;
        case TEMPL_OFFSET(m_nPagingIndex):
            if (m_nPrintReplace)
                return -1;
            break;
        case TEMPL_OFFSET(m_fPaperWidth):
        case TEMPL_OFFSET(m_fPaperLength):
            // A named paper sets the width and length in Validate, so they are not entered by
            // hand.
            if (m_nPaperID)
                return 0;
            break;
        case TEMPL_OFFSET(m_nPrintDuplex):
            // Duplex and colour follow the support flags from the last Validate.
            if (!m_bSupportDuplex)
                return 0;
            break;
        case TEMPL_OFFSET(m_nPrintColor):
            if (!m_bSupportColor)
                return 0;
            break;
        default:
            break;
        }
    }
    return CXItem::GetAccess(head, user);
}

// Three columns get lists built here; the lists are cleared first, so no base options remain.
void CDBTempl::GetOptions(const CHead* head, QStringList& texts, QList<int>& values) const
{
    if (!head)
        return CXItem::GetOptions(head, texts, values);
    switch (head->m_nOffset) {
    case TEMPL_OFFSET(m_nTemplMduID):
        texts.clear();
        values.clear();
        for (const CModule* module : GetModules())
            if (IsPrintingModule(module)) {
                texts << LoadCommandText(module->GetMduID());
                values << module->GetMduID();
            }
        return;
    case TEMPL_OFFSET(m_strPrinter): {
        texts.clear();
        values.clear();
        // Each printer's value is its index in the list, and the trailing empty entry takes the
        // next index. For example, two printers give the values 0 and 1, and the empty entry gets
        // 2.
        CXArray printers(nullptr, true);
        GetPrinterList(printers, true);
        for (int i = 0; i < printers.GetSize(); ++i) {
            texts << printers.GetAt(i)->m_strName;
            values << i;
        }
        texts << GetEmptyText(head);
        values << static_cast<int>(values.size());
        return;
    }
    case TEMPL_OFFSET(m_nPaperID):
        texts.clear();
        values.clear();
        for (const XPaperSize& paper : GetPaperSizes())
            if (paper.id) {
                texts << paper.name;
                values << paper.id;
            }
        return;
    default:
        return CXItem::GetOptions(head, texts, values);
    }
}

// Starts from the base range and then caps only the maximum, for width and length alone.
void CDBTempl::GetRange(const CHead* head, int& min, int& max) const
{
    CXItem::GetRange(head, min, max);
    if (!head)
        return;
    // The maximum is kept in tenths of a millimetre and is divided as an integer. For example,
    // m_nMaxWidth 2159 gives a maximum of 215.
    if (head->m_nOffset == TEMPL_OFFSET(m_fPaperWidth))
        max = m_nMaxWidth / 10;
    else if (head->m_nOffset == TEMPL_OFFSET(m_fPaperLength))
        max = m_nMaxLength / 10;
}

QString CDBTempl::GetDeleteWarning() const
{
    // An enabled template gets its own warning; a disabled one gets the base warning.
    if (m_bEnabled)
        return QStringLiteral("不再使用的打印模板建议停用而不是删除！");
    return CXItem::GetDeleteWarning();
}

QString CDBTempl::GetPageSizeText() const { return FormatString(u"%1.1f×%1.1f mm²", m_fPaperWidth, m_fPaperLength); }

QString CDBTempl::GetMarginsText() const
{
    return FormatString(u"%d×%d×%d×%d mm⁴", m_nMarginLeft, m_nMarginTop, m_nMarginRight, m_nMarginBottom);
}

// Lists the bracketed words in the template that are not print keywords of the target module.
// Known words are the sample item's keywords without their outer brackets, case-folded, each also
// with any trailing "." and digits removed, plus the fixed words below. The result is empty when
// there is no module, no item, or no template.
QStringList CDBTempl::UnknownKeywords(const CXItem* user) const
{
    CModule* module = m_nTemplMduID ? FindModule(m_nTemplMduID) : nullptr;
    const std::unique_ptr<CXItem> sample(module ? module->CreateItem() : nullptr);
    if (!sample || m_templ.isEmpty())
        return {};
    XPrintKeywords keywords;
    sample->FillPrintKeywords(keywords, 1, user);
    // a line's keyword is known by its name before the line number ("[content.[ID]]")
    static const QRegularExpression lineNumber(QStringLiteral("\\.\\d*$"));
    QSet<QString> known;
    for (auto it = keywords.cbegin(); it != keywords.cend(); ++it) {
        // mid drops the first and last characters, so "[Name]" becomes "name".
        const QString word = it.key().mid(1, it.key().size() - 2).toCaseFolded();
        known.insert(word);
        // For example, "content.3" is also stored as "content", and "content." as "content".
        known.insert(QString(word).remove(lineNumber));
    }
    for (const char* fixed : {"id", "pagebreak", "pagenum", "pagecount"})
        known.insert(QString::fromLatin1(fixed));
    // Accepts LOGO or BIGLOGO followed by at least one digit, in any case.
    static const QRegularExpression logo(QStringLiteral("^(BIG)?LOGO\\d+$"), QRegularExpression::CaseInsensitiveOption);

    // the words as printed: Writer splits a keyword into runs of their own
    QTextDocument doc;
    // The RTF is read into a document so that a keyword split across formatting runs is matched as
    // one piece of plain text.
    ReadRtf(m_templ, doc);
    const QString text = doc.toPlainText();
    // full-width brackets are never a keyword's, whatever they hold: "【经手人】", "［经手人］"
    static const QRegularExpression bracketed(
        QStringLiteral("[\\[【［]([^\\[\\]【】［］\\n\\x{2028}\\x{2029}]{1,40})[\\]】］]"));
    QStringList unknown;
    for (auto m = bracketed.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch found = m.next();
        const QString word = found.captured(1).toCaseFolded();
        const QChar open = found.captured(0).front(), close = found.captured(0).back();
        // A mixed pair such as "[x】" counts as full width, so it is always reported.
        const bool fullWidth = open == u'【' || open == u'［' || close == u'】' || close == u'］';
        if (!fullWidth &&
            (known.contains(word) || known.contains(QString(word).remove(lineNumber)) || logo.match(word).hasMatch()))
            continue;
        // Duplicates are dropped by the matched text including its brackets, so "[Name]" and
        // "[name]" are both listed.
        if (!unknown.contains(found.captured(0)))
            unknown << found.captured(0);
    }
    return unknown;
}

// Returns false for an empty template or when ReadRtf gives 0 or less. A template with any child
// frame counts as content even without text; otherwise a single non-space character is enough.
bool CDBTempl::HasContent() const
{
    QTextDocument doc;
    if (m_templ.isEmpty() || ReadRtf(m_templ, doc) <= 0)
        return false;
    if (!doc.rootFrame()->childFrames().isEmpty())
        return true;
    const QString text = doc.toPlainText();
    return std::any_of(text.begin(), text.end(), [](QChar c) { return !c.isSpace(); });
}

// The steps run in a fixed order: capabilities, paper size, statuses, then the base validation.
// The paper clamp needs the maxima that the printer step has just set.
int CDBTempl::Validate(const CXItem* user, bool bCheckDuplicates)
{
    m_status.clear();
    // Resets to no limit and full support first, so a cleared or unknown printer leaves no limit
    // from an earlier check.
    m_nMaxWidth = m_nMaxLength = 65534;
    m_bSupportColor = m_bSupportDuplex = 1;
    if (!m_strPrinter.isEmpty()) {
        XPrinterCaps caps;
        if (PrinterCatalog().Capabilities(m_strPrinter, caps)) {
            // a printer that names no largest paper sets no limit: a limit of 0 would clamp
            // the paper to nothing and every sheet would come out blank
            if (caps.maxWidth > 0 && caps.maxLength > 0) {
                m_nMaxWidth = caps.maxWidth;
                m_nMaxLength = caps.maxLength;
            }
            m_bSupportColor = caps.color;
            m_bSupportDuplex = caps.duplex;
            // The maxima are in tenths of a millimetre and the paper size is in millimetres, hence
            // the division by 10.0.
            if (m_fPaperWidth > m_nMaxWidth / 10.0 || m_fPaperLength > m_nMaxLength / 10.0)
                AddStatusText(
                    ST_WARN, nullptr,
                    FormatString(u"纸张尺寸 %s×%s mm² 超出与打印机所支持的最大纸张尺寸 %s×%s mm²，可能影响打印效果！",
                                 FormatOneDecimal(m_fPaperWidth), FormatOneDecimal(m_fPaperLength),
                                 FormatOneDecimal(m_nMaxWidth / 10.0), FormatOneDecimal(m_nMaxLength / 10.0)));
            if (m_nPrintColor && !m_bSupportColor) {
                m_nPrintColor = 0;
                AddStatusText(ST_WARN, nullptr, QStringLiteral("打印机不支持彩色打印，将切换到单色打印！"));
            }
            if (m_nPrintDuplex && !m_bSupportDuplex) {
                m_nPrintDuplex = 0;
                AddStatusText(ST_WARN, nullptr, QStringLiteral("打印机不支持双面打印，将切换到单面打印！"));
            }
        }
    }
    if (!m_bSupportColor)
        m_nPrintColor = 0;
    if (!m_bSupportDuplex)
        m_nPrintDuplex = 0;

    double wantWidth = m_fPaperWidth;
    double wantLength = m_fPaperLength;
    const XPaperSize* paper = nullptr;
    if (m_nPaperID)
        for (const XPaperSize& p : GetPaperSizes())
            if (p.id == m_nPaperID)
                paper = &p;
    if (paper) {
        // The id holds the width in its low 16 bits and the length in its high bits, both in
        // tenths of a millimetre. For example, low bits 2100 and high bits 2970 give 210.0 ×
        // 297.0.
        wantWidth = (m_nPaperID & 0xFFFF) / 10.0;
        wantLength = (m_nPaperID >> 16) / 10.0;
        // A named paper larger than the printer allows becomes a custom size, but its size is
        // still clamped below.
        if (wantWidth > m_nMaxWidth / 10.0 || wantLength > m_nMaxLength / 10.0)
            m_nPaperID = 0;
    } else {
        // An unknown paper id keeps the entered width and length as a custom size.
        m_nPaperID = 0;
    }
    // For example, a want of 297 with m_nMaxWidth 2159 gives a width of 215.9 mm.
    m_fPaperWidth = std::min(m_nMaxWidth / 10.0, wantWidth);
    m_fPaperLength = std::min(m_nMaxLength / 10.0, wantLength);

    if (m_strName.isEmpty())
        AddStatus(ST_STOP, &m_strName, "请输入名称！");
    // a paper of no size prints blank sheets (a template some earlier check clamped to 0 x 0)
    if (m_fPaperWidth <= 0 || m_fPaperLength <= 0)
        AddStatus(ST_STOP, m_fPaperWidth <= 0 ? &m_fPaperWidth : &m_fPaperLength,
                  "请选择纸张规格或输入页面宽度和高度！");
    // a text emptied in the editor, or a file that is no RTF, would be refused only at print
    if (!HasContent())
        AddStatus(ST_STOP, &m_templ, "打印模板内容无效！");
    else if (const QStringList unknown = UnknownKeywords(user); !unknown.isEmpty())
        AddStatusText(ST_WARN, &m_templ,
                      FormatString(u"打印模板中的 %s 不是本模块的关键词，打印时将原样输出！", unknown.join(u'、')));
    if (!m_bEnabled)
        AddStatus(ST_GRAY, nullptr, "已停用！");
    // A named printer must match an installed printer, ignoring case, or be the PDF file printer;
    // otherwise it gets a warning. An empty printer always gets a warning.
    if (!m_strPrinter.isEmpty()) {
        CXArray printers(nullptr, true);
        GetPrinterList(printers, true);
        bool found = false;
        for (int i = 0; i < printers.GetSize() && !found; ++i)
            found = SameName(printers.GetAt(i)->m_strName, m_strPrinter);
        // the program's own file printer is always there and was chosen on purpose
        if (!found && !IsPdfFilePrinter(m_strPrinter))
            AddStatusText(ST_WARN, &m_strPrinter, FormatString(u"打印机 “%s” 未安装或不是实体打印机！", m_strPrinter));
    } else {
        AddStatus(ST_WARN, &m_strPrinter, "未指定打印机，打印时需要人工选择！");
    }
    // The base validation runs last, after the record's own statuses are added and its fields
    // adjusted.
    return CXItem::Validate(user, bCheckDuplicates);
}
