#pragma once

class CXItem;
class CXXmlDoc;

// CXItem::WriteXml for a page sent to a browser: a record's whole view writes every field,
// and on the web a password hash is the login itself, so the stored hash never goes out;
// the record still tells whether it uses the default password.
void WriteWebItemXml(CXItem& item, CXXmlDoc& doc, int mode, int spec, const CXItem* user);

// A record as a row of the program's own list sheet reads it, for a list made into HTML on
// the server: the "item" element (placed as CXItem::WriteXml places it) with its mduid,
// name, query and alert, and one "col" with its type, name, coltitle, colbrief, dispval and
// gray, each value as CXItem::WriteXml writes it in a list (mode 0), for each list column the
// sheet may show beneath the title (the others it passes over are left out). A row of a list
// carries every field's formats, limits and option lists and every child line besides, ten
// times what the sheet reads.
void WriteWebListRowXml(CXItem& item, CXXmlDoc& doc, int spec, const CXItem* user);
