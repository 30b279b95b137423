#pragma once

#include "CXTimeSpan.h"

// Minutes of the day of a packed time (hours * 100 + minutes), and of a time span's ends; the
// class records and timetables compare and move lesson times with these.
inline int Minutes(int hhmm) { return hhmm / 100 * 60 + hhmm % 100; }
inline int BeginMinutes(const CXTimeSpan& span) { return Minutes(span.Value() / 10000); }
inline int EndMinutes(const CXTimeSpan& span) { return Minutes(span.Value() % 10000); }
// The span from two minutes of the day; an end past midnight wraps.
inline CXTimeSpan MakeSpan(int beginMinutes, int endMinutes)
{
    endMinutes %= 24 * 60;
    return CXTimeSpan(beginMinutes / 60 * 1000000 + beginMinutes % 60 * 10000 + endMinutes / 60 * 100 +
                      endMinutes % 60);
}
// A lesson time whose end is not after its begin (23:30~00:30): lessons do not run past
// midnight, and the desktop's time control cannot make one, so a check refuses it.
inline bool EndsByItsBegin(const CXTimeSpan& span)
{
    const int v = span.Value();
    return v > 0 && v / 10000 != 0 && v % 10000 != 0 && EndMinutes(span) <= BeginMinutes(span);
}
inline const char* EndsByItsBeginText() { return "下课时间须晚于上课时间！"; }
