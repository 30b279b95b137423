/*
 * Builds and runs a modal list for choosing a print keyword for a template's module. The
 * constructor defines five computed columns over CHead rows and fills m_rows through BuildRows.
 * The rows are the printable heads of a sample item of the module, followed by a fixed set of
 * print and organisation keywords, and each row is given the text the sample item prints for it.
 * OnInitDialog shows the rows in the list, and OnOK turns the single selected row's name into the
 * bracketed keyword in m_strKeyword.
 */
#include "CDlgSelKeyword.h"

#include "CModule.h"
#include "CXListCtrl.h"
#include "CommandIds.h"
#include "DialogIds.h"
#include "DialogIds_Printing.h"
#include "PickerFind.h"
#include "XChooserLayout.h"
#include "XWinStyles.h"
#include "XUi.h"

#include <memory>

namespace {

const XDlgTemplate& SelKeywordTemplate()
{
    using K = XCtrlKind;
    static const XDlgTemplate t{IDD_SEL_KEYWORD,
                                QStringLiteral("选择关键词"),
                                WS_MAXIMIZEBOX,
                                {{IDC_RECORD_LIST, K::Custom, QString(), 0, 0, 0},
                                 {IDOK, K::Button, QStringLiteral("确定"), 0, -1},
                                 {IDCANCEL, K::Button, QStringLiteral("取消"), 0, -1}},
                                QSize(860, 520)};
    return t;
}

// One keyword that no module defines; its four wide strings are turned into QStrings with
// QString::fromUtf16.
struct XFixedKeyword
{
    const char16_t* group;
    const char16_t* caption;
    const char16_t* format; // how the page numbers print
    const char16_t* help;
};

// These rows are appended after the module's own keywords, in this order.
const XFixedKeyword kFixed[] = {
    {u"打印", u"PAGEBREAK", u"", u"打印内容将在该位置分页"},
    {u"打印", u"PAGENUM", u"%d 页", u"打印内容的当前页码"},
    {u"打印", u"PAGECOUNT", u"%d 页", u"打印内容的总页数"},
    {u"打印", u"打印人", u"", u"执行打印操作时的用户"},
    {u"打印", u"打印日期", u"", u"执行打印操作时的日期"},
    {u"打印", u"打印时间", u"", u"执行打印操作时的时间"},
    {u"本机构", u"机构名称", u"", u"可在 “首选项” 中修改。"},
    {u"本机构", u"机构简称", u"", u"可在 “首选项” 中修改。"},
    {u"本机构", u"机构地址", u"", u"可在 “首选项” 中修改。"},
    {u"本机构", u"机构联系方式", u"", u"可在 “首选项” 中修改。"},
    {u"本机构", u"LOGO100", u"",
     u"本机构小 LOGO，其中 100 为显示像素高度，请修改为合适的数值。可在 “首选项” 中更换该图片。"},
    {u"本机构", u"BIGLOGO100", u"",
     u"本机构大 LOGO，其中 100 为显示像素高度，请修改为合适的数值。可在 “首选项” 中更换该图片。"},
};

// Every row the list holds is a CHead made by BuildRows, which is what lets the static cast hold.
const CHead& Row(const CXItem& item) { return static_cast<const CHead&>(item); }

} // namespace

CDlgSelKeyword::CDlgSelKeyword(int mduId, QWidget* parent)
    : CXDialogEx(false, &SelKeywordTemplate(), parent), m_nMduID(mduId)
{
    const QString none;
    // The columns are: the keyword in brackets as a template writes it, the sample or "..." when
    // it has none, the unit, the memo, and a group column flagged LIST_GROUP_BRIEF.
    m_heads.AddComputedHead(
        {}, QStringLiteral("关键词"), XSW,
        [](const CXItem& r, int) -> XFieldValue { return u'[' + Row(r).m_strName + u']'; }, none, none, 0, COL_ALL, 15,
        none);
    m_heads.AddComputedHead(
        {}, QStringLiteral("示例"), XSW,
        [](const CXItem& r, int) -> XFieldValue {
            return Row(r).m_strSample.isEmpty() ? QStringLiteral("...") : Row(r).m_strSample;
        },
        none, none, 0, COL_ALL, 40, none);
    m_heads.AddComputedHead(
        {}, QStringLiteral("单位"), XSW, [](const CXItem& r, int) -> XFieldValue { return Row(r).m_strUnit; }, none,
        none, 0, COL_ALL, 6, none);
    m_heads.AddComputedHead(
        {}, QStringLiteral("说明"), XSW, [](const CXItem& r, int) -> XFieldValue { return Row(r).m_strMemo; }, none,
        none, 0, COL_ALL, -1, none);
    m_heads.AddComputedHead(
        {}, QStringLiteral("分组"), XSW, [](const CXItem& r, int) -> XFieldValue { return Row(r).m_strGroup; }, none,
        none, LIST_GROUP_BRIEF, 0, 0, none);
    BuildRows(mduId, m_rows);
}

void CDlgSelKeyword::BuildRows(int mduId, CHeads& rows)
{
    rows.RemoveAll();
    CModule* module = FindModule(mduId);
    // Without a module, or when the module makes no item, only the fixed keywords are listed and
    // no row gets a sample.
    std::unique_ptr<CXItem> sample(module ? module->CreateItem() : nullptr);
    if (sample) {
        if (const CHeads* heads = sample->GetHeads())
            for (const CXItem* item : *heads)
                if (const auto* head = static_cast<const CHead*>(item); head->m_nColPrint) {
                    auto* row = new CHead;
                    head->CopyTo(row);
                    if (row->m_strGroup.isEmpty())
                        row->m_strGroup = heads->m_strItemType;
                    rows.Add(row);
                }
    }
    for (const XFixedKeyword& k : kFixed) {
        auto* row = new CHead;
        row->m_strGroup = QString::fromUtf16(k.group);
        row->m_strName = QString::fromUtf16(k.caption);
        row->m_strFormat = QString::fromUtf16(k.format);
        row->m_strMemo = QString::fromUtf16(k.help);
        rows.Add(row);
    }
    // the samples: what a sample record of the module prints for each keyword
    XPrintKeywords keywords;
    // The keys are the bracketed names, so each row looks up "[" + name + "]". Rows with no
    // printed value show "..." in the sample column.
    if (sample)
        sample->FillPrintKeywords(keywords, 1, AppServices().User());
    for (CXItem* item : rows) {
        auto* row = static_cast<CHead*>(item);
        row->m_strSample = keywords.value(u'[' + row->m_strName + u']');
    }
}

bool CDlgSelKeyword::OnInitDialog()
{
    CXDialogEx::OnInitDialog();
    setWindowIcon(AppServices().CommandIcon(ID_TEMPL_INSERT_KEYWORD, 0, false));
    m_list = PlaceList(*this, IDC_RECORD_LIST);
    StretchListRow(*this, 0);
    m_list->SetItems(&m_rows, &m_heads, 2, 0);
    return true;
}

void CDlgSelKeyword::OnOK()
{
    // Exactly one selected row is required; otherwise a balloon asks for one and the dialog stays
    // open.
    if (!m_list || m_list->GetSelectedCount() != 1) {
        XUi::ShowBalloon(m_list, m_list ? m_list->rect() : QRect(), QString(), QStringLiteral("请选择一个关键词！"), 2);
        return;
    }
    // The result is the row's name in brackets, the same form the sample lookup uses.
    m_strKeyword = u'[' + Row(*m_list->GetItemData(m_list->GetFirstSelected())).m_strName + u']';
    CXDialogEx::OnOK();
}
