#pragma once

#include "CXMap.h"

#include <QtCore/QString>

namespace xInternet {

// The record query a web page posts back (the XML text form of CXMap, as a page's "query"
// attribute carries it), read strictly: the ID-list keys (1, 2 and the module ids, whose
// values the reading puts into "IN (...)" lists) must hold item links or comma-separated
// integers and are kept as plain integer lists; the date keys must hold dates; every other
// key is dropped, so nothing a browser sends reaches the SQL as text. False when the text
// does not parse, a kept key holds anything else, or nothing is left.
bool ParseWebRecordQuery(const QString& xml, CXMap& query);

// Whether the text is a map as a page writes it: well-formed, every entry keyed by a whole
// number. The map's own reading is lenient (it keeps what it can, and a text it cannot read
// is an empty map, which lists every record), which no route that reads a browser's map
// may be.
bool IsWellFormedMap(const QString& xml);

// The one record ID a record query names with key 1 ("5" or a link to record 5); 0 when it
// names none or several.
int SingleRecordId(const CXMap& query);

} // namespace xInternet
