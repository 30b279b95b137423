/*
 * A word-wrapping label that, when its text starts with a tag such as "[i]" or "[W]", paints the
 * matching command icon in a 16-pixel square at the top left and draws Body() wrapped beside it;
 * untagged text is painted by QLabel as usual. sizeHint and heightForWidth keep the same 22-pixel
 * gutter, so a layout gets the height the painted text needs.
 */
#include "XIconStatic.h"

#include "ResourceIds.h"
#include "XAppServices.h"

#include <QtGui/QPainter>

XIconStatic::XIconStatic(QWidget* parent) : QLabel(parent)
{
    setWordWrap(true);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without height-for-width a layout never asks heightForWidth, and wrapped text would be
    // clipped to one line's height.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

int XIconStatic::IconIdOf(const QString& text)
{
    // Only the first three characters are lowercased and compared, so case does not matter; 0
    // means no tag.
    const QString p = text.left(3).toLower();
    if (p == QLatin1String("[i]"))
        return IDI_INFORMATION;
    if (p == QLatin1String("[t]"))
        return IDI_TIP;
    if (p == QLatin1String("[w]"))
        return IDI_WARNING;
    if (p == QLatin1String("[e]"))
        return IDI_ERROR;
    if (p == QLatin1String("[h]"))
        return IDI_HELP;
    return 0;
}

int XIconStatic::heightForWidth(int w) const
{
    // Width 100 gives 78 pixels for text; the floor of 10 keeps the rectangle positive for tiny
    // widths, and the tall rectangle avoids cutting the measured text off.
    const QRect r = fontMetrics().boundingRect(QRect(0, 0, std::max(w - 22, 10), 10000), Qt::TextWordWrap, Body());
    return std::max(r.height(), 16);
}

QSize XIconStatic::sizeHint() const
{
    // Text wider than 360 pixels wraps: an advance of 500 asks for 382 pixels.
    const int w = 22 + std::min(fontMetrics().horizontalAdvance(Body()), 360);
    return QSize(w, heightForWidth(w));
}

void XIconStatic::paintEvent(QPaintEvent* event)
{
    const int id = IconIdOf(text());
    if (!id) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    const QIcon icon = AppServices().CommandIcon(id, 0, false);
    if (!icon.isNull())
        icon.paint(&p, QRect(0, 0, 16, 16));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect().adjusted(22, 0, 0, 0), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, Body());
}
