#pragma once

#include <QtCore/QByteArray>

class CXXmlDoc;

// The HTML page the program's own list sheet (items.xsl with share.xsl, as built in) makes of
// a list page's document, written straight from the document: byte for byte what the sheet's
// transformation gives, without printing the document, parsing it back and running the sheet
// over it (most of what a phone's list page costs besides reading its records).
//
// Empty when the document holds something whose reading only the XML parser can be trusted
// with (a character it refuses, an entity the program does not write, mixed content where a
// text is read): the caller then lets the sheet make the page, or fail, as it always did.
QByteArray RenderBuiltInListPage(const CXXmlDoc& doc);
