#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

class CHead;
class CXItem;
struct XCell;

// How an imported cell becomes a field's value when it is not plainly what the field holds:
// an office types lists by hand in a spreadsheet, with money as "¥30.00", percentages as
// "95%" (a cell holding 0.95), options in its own words and days as numbers. Each reader
// stores what the cell surely means, and says in the messages what it took or refused, so
// the preview shows every value nobody typed.

// What reading a record's cells found: warnings, with which the record is still imported,
// and stops, which keep it out of the import.
struct XImportMessages
{
    QStringList warnings;
    QStringList stops;

    XImportMessages& operator<<(const QString& warning)
    {
        warnings << warning;
        return *this;
    }
    bool isEmpty() const { return warnings.isEmpty() && stops.isEmpty(); }
    // After the record's validation messages (which a validation clears).
    void AddTo(CXItem& item) const;
};

// A field whose unit is a percent sign ("%d %", "%1.1f %"): it holds the percentage itself,
// 95 for 95 %.
bool IsPercentField(const CHead* head);

// The number of a money text as an office types it: "¥30.00", "￥30", "30元", "1,200.00",
// also with the field's own prefix and unit ("¥30.00 /次"). False for anything else.
bool ParseMoneyText(const QString& text, const CHead* head, double* value);

// The readers below take the cell (null for none), its text (trimmed, not empty) and the
// column's header text for the messages.

// An option list: the option whose text equals the cell's, ignoring case; any other text
// stores 0, warned with the options and the one stored.
void ReadOptionCell(CXItem& item, const CHead* head, const QString& header, const QString& text,
                    XImportMessages& messages);
// An integer: a number, or one typed with the field's unit ("2次", "30天"; a count with the
// unit its line names, or with a measure word where nothing names one, "2本"; a percentage as
// "95%" or "9折", rounded and warned when it was not whole). Anything else stops the record,
// and so does a count that is not whole: a count or a rate decides lessons or money, and no
// default or rounding stands in for what was typed.
void ReadIntegerCell(CXItem& item, const CHead* head, const QString& header, const XCell* cell, const QString& text,
                     XImportMessages& messages);
// Money: a number or a money text; anything else stops the record rather than leave it
// with a price nobody typed.
void ReadMoneyCell(CXItem& item, const CHead* head, const QString& header, const XCell* cell, const QString& text,
                   XImportMessages& messages);
// A date: a date cell, a date text ("2016-09-01", "2016/9/1", "2016.9.1", "2016年9月1日"), an
// eight-digit number that makes a day (20160901), or a whole number of days in a plain cell
// from 1927 to 2099 (a date that lost its format), taken with a warning; any other number
// (2016 is a year) is no day, and like a text that is no date it stops the record where the
// date decides money or lessons (CHead::m_bDecisive), and elsewhere is warned and leaves the
// field as it was.
void ReadDateCell(CXItem& item, const CHead* head, const QString& header, const XCell* cell, const QString& text,
                  XImportMessages& messages);
// A money field the import left at a default that is not zero (its cell empty or its column
// missing): warned with the amount stored.
void NoteMoneyDefault(const CXItem& item, const CHead* head, const QString& header, XImportMessages& messages);
