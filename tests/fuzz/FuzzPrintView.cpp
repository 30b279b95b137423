// libFuzzer target for the print renderer: any bytes as a print template, rendered with a
// receipt's keywords and the built-in logos in every view mode, then painted. Templates
// come from users, imports and phone uploads, and a web connection thread renders them, so
// nothing the reader accepts may crash, hang or leave a rendering without a page.
#include "BinaryColumns.h"
#include "CDBSetup.h"
#include "CXPrintView.h"
#include "ResourceIds.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cstdint>
#include <cstdlib>

namespace {

CDBSetup* g_setup = nullptr;

XPrintKeywords ReceiptKeywords(int lines)
{
    XPrintKeywords k;
    k.insert(QStringLiteral("[编号]"), QStringLiteral("T2026-0042"));
    k.insert(QStringLiteral("[学员]"), QStringLiteral("王小明 [编号]"));
    k.insert(QStringLiteral("[金额]"), QStringLiteral("¥1,280.00"));
    k.insert(QStringLiteral("[备注]"), QStringLiteral("{\\b}[PAGENUM]"));
    k.insert(QStringLiteral("[ID]"), QString::number(lines));
    for (int i = 1; i <= lines; ++i) {
        k.insert(QStringLiteral("[content.%1]").arg(i), QStringLiteral("钢琴课 %1").arg(i));
        k.insert(QStringLiteral("[num.%1]").arg(i), QString::number(i));
    }
    return k;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    // the preferences' built-in logos, so that logo markers become pictures
    static CDBSetup setup;
    LoadFromDB(setup.m_imgStdLogo, IDR_PNG_STDLOGO);
    LoadFromDB(setup.m_imgBigLogo, IDR_PNG_BIGLOGO);
    g_setup = &setup;
    SetCurrentSetup(g_setup);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // the first byte picks the view mode, the marks and how many lines the record has
    const int mode = data[0] & 3;
    const int mark = (data[0] >> 2) & 1;
    const int lines = (data[0] >> 3) & 7;
    CXPrintView view;
    view.m_templ.m_strName = QStringLiteral("fuzz");
    view.m_templ.m_templ = QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    view.m_templ.m_nPagingIndex = 1 + (data[0] >> 6);
    view.m_keywords = ReceiptKeywords(lines);
    if (!view.BuildRtf(mode, mark))
        return 0;
    if (view.GetPageCount() < 1)
        std::abort(); // a template that read must give at least one page
    for (int page = 0; page < view.GetPageCount(); ++page)
        view.PageText(page);
    // painting lays the page out at the sheet's width; the first page stands for the others
    QImage sheet(105, 148, QImage::Format_RGB32);
    QPainter painter(&sheet);
    view.PaintPage(painter, 0, QRectF(0, 0, sheet.width(), sheet.height()));
    return 0;
}
