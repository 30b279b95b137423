/*
 * Tests text against a mobile-number pattern compiled once as a static.
 */
#include "CDBPersonAccountT.h"

#include <QtCore/QRegularExpression>

bool IsMobileNumber(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^1([3-9])([0-9]{9})$"));
    return pattern.match(text).hasMatch();
}
