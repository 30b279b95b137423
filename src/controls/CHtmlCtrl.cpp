#include "CHtmlCtrl.h"

#include "CModule.h"
#include "CXImage.h"
#include "CommandIds.h"
#include "ResourceIds.h"
#include "TextUtils.h"
#include "XAppServices.h"
#include "XCmdTarget.h"
#include "XDrawing.h"
#include "XMainWindow.h"
#include "XUi.h"

#include <QtCore/QPointer>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTextDocument>
#include <QtGui/QTextFrame>
#include <QtGui/QTextTable>
#include <QtWidgets/QScrollBar>

namespace {

// Placeholders of the record sheets and the icons that replace them, in replacement order.
struct XPlaceholder
{
    const char* text;
    int iconId;
};
constexpr XPlaceholder kPlaceholders[] = {
    {"img?id=modify", ID_EDIT_MODIFY}, {"img?id=tip", IDI_TIP},      {"img?id=up", ID_ARROW_UP},
    {"img?id=dn", ID_ARROW_DN},        {"img?id=warn", IDI_WARNING}, {"img?id=relate", ID_SUBMENU_RELATE},
};

} // namespace

CHtmlCtrl::CHtmlCtrl(QWidget* parent) : QTextBrowser(parent)
{
    // Every link goes through the navigation hook; the browser itself follows none.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &CHtmlCtrl::OnAnchorClicked);
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(2, 2, 2, 2);
}

bool CHtmlCtrl::event(QEvent* e)
{
    if (e->type() != QEvent::Paint)
        return QTextBrowser::event(e);
    QPainter p(this);
    DrawComboFrame(&p, rect(), false, this);
    return true;
}

QString CHtmlCtrl::ReplaceIconPlaceholders(QString html)
{
    for (const XPlaceholder& p : kPlaceholders) {
        const QString placeholder = QString::fromLatin1(p.text);
        if (!html.contains(placeholder))
            continue;
        CXImage image;
        image.FromIcon(AppServices().CommandIcon(p.iconId, 0, false));
        html.replace(placeholder, image.GetDataUri());
    }
    return html;
}

void CHtmlCtrl::SetHTML(const QString& html)
{
    m_html = ReplaceIconPlaceholders(html);
    ShowFitted(false);
}

// A table of labels and values (its label column sized in per cent) keeps both: a block of
// labels without their values says nothing. When even that is too wide, the page scrolls.
static bool HoldsLabelsAndValues(const QTextTable& table)
{
    const QList<QTextLength> widths = table.format().columnWidthConstraints();
    return table.columns() == 2 && !widths.isEmpty() && widths[0].type() == QTextLength::PercentageLength;
}

bool CHtmlCtrl::GiveUpColumns(QTextDocument& doc)
{
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    if (doc.textWidth() <= 0)
        return false;
    QList<QPointer<QTextFrame>> frames{doc.rootFrame()};
    for (qsizetype i = 0; i < frames.size(); ++i)
        for (QTextFrame* child : frames[i]->childFrames())
            frames << child;
    // The page is as wide as its widest table: that table, less what the page is too wide
    // by, is where every table has to end.
    const auto widest = [&] {
        qreal right = 0;
        for (const QPointer<QTextFrame>& frame : frames)
            if (qobject_cast<QTextTable*>(frame.data()))
                right = std::max(right, layout->frameBoundingRect(frame).right());
        return right;
    };
    bool gaveUp = false;
    // inner tables first: an outer table is as wide as what its cells hold (and the inner
    // tables of a column it gives up go with it)
    for (auto it = frames.crbegin(); it != frames.crend(); ++it) {
        auto* table = qobject_cast<QTextTable*>(it->data());
        while (table && table->columns() > 1 && !HoldsLabelsAndValues(*table)) {
            const qreal over = layout->documentSize().width() - doc.textWidth();
            if (over <= 0.5 || layout->frameBoundingRect(table).right() <= widest() - over + 0.5)
                break;
            table->removeColumns(table->columns() - 1, 1);
            gaveUp = true;
        }
    }
    return gaveUp;
}

void CHtmlCtrl::ShowFitted(bool keepPlace)
{
    const int place = verticalScrollBar()->value();
    m_fitting = true;
    setHtml(m_html);
    m_fittedWidth = viewport()->width();
    // fitted to the view as it is now (the page would follow it only later)
    document()->setTextWidth(m_fittedWidth);
    m_gaveUp = GiveUpColumns(*document());
    m_fittedRevision = document()->revision();
    m_fitting = false;
    if (keepPlace)
        verticalScrollBar()->setValue(place);
}

void CHtmlCtrl::resizeEvent(QResizeEvent* e)
{
    QTextBrowser::resizeEvent(e);
    // a wider view takes back the columns given up, a narrower one may have to give up more
    if (m_fitting || m_html.isEmpty() || viewport()->width() == m_fittedWidth ||
        document()->revision() != m_fittedRevision)
        return;
    if (m_gaveUp || document()->documentLayout()->documentSize().width() > viewport()->width())
        ShowFitted(true);
    else
        m_fittedWidth = viewport()->width();
}

void CHtmlCtrl::OnBeforeNavigate2(const QString& url, bool& cancel)
{
    cancel = false;
    if (url.startsWith(QLatin1String("xc:"), Qt::CaseInsensitive)) {
        cancel = true;
        const QString rest = url.mid(3);
        int id = 0;
        if (rest.compare(QLatin1String("query"), Qt::CaseInsensitive) == 0)
            id = ID_QUERY_USER;
        else if (rest.compare(QLatin1String("modify"), Qt::CaseInsensitive) == 0)
            id = ID_EDIT_MODIFY;
        else
            id = ReadLeadingInt(rest);
        if (id != 0)
            XPostCommand(XGetMainWindow(), id);
        return;
    }
    if (url.startsWith(QLatin1String("xl:"), Qt::CaseInsensitive)) {
        cancel = true;
        QList<int> parts;
        if (SplitInts(url.mid(3), parts, QStringLiteral(":")) == 2 && parts[0] != 0 && parts[1] != 0 &&
            FindModule(parts[0]))
            XPostMessage(XGetMainWindow(), WM_XSHOWITEM, parts[0], parts[1]);
    }
}

void CHtmlCtrl::OnAnchorClicked(const QUrl& url)
{
    // The raw text: QUrl would normalise "xl:321:5" into a scheme and a path.
    const QString text = url.toString();
    bool cancel = false;
    OnBeforeNavigate2(text, cancel);
    if (cancel)
        return;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        XUi::ShellOpen(text);
    else if (url.isRelative() && url.path().isEmpty() && url.hasFragment())
        scrollToAnchor(url.fragment());
    else
        setSource(url);
}

QVariant CHtmlCtrl::loadResource(int type, const QUrl& name)
{
    const QString text = name.toString(QUrl::FullyEncoded);
    if (!text.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return QTextBrowser::loadResource(type, name);
    // "data:<mime>[;base64],<payload>"
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0)
        return QVariant();
    const QString header = text.mid(5, comma - 5);
    const QByteArray payload = text.mid(comma + 1).toLatin1();
    const QByteArray bytes = header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)
                                 ? QByteArray::fromBase64(QByteArray::fromPercentEncoding(payload))
                                 : QByteArray::fromPercentEncoding(payload);
    if (type == QTextDocument::ImageResource)
        return QImage::fromData(bytes);
    return bytes;
}
