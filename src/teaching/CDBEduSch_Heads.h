#pragma once

// What the timetable's field tables share (CDBEduSch.cpp and its lines' part file): the long
// date format.
#include <QtCore/QString>

namespace EduSchHeads {
inline const QString kLongDate = QStringLiteral("%Y年%#m月%#d日");
} // namespace EduSchHeads
