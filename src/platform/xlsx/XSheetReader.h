#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringView>

// One cell as read. Numbers (dates too, as serial days counted from 1899-12-30 whatever the
// book's date system) also carry a text form, "%.15g", so a reader that takes texts first
// sees what the number was.
struct XCell
{
    enum Kind : unsigned char { Empty, Text, Number, Bool, Error };
    Kind kind = Empty;
    bool date = false; // a number formatted as a date or time
    double number = 0;
    QString text;
    // A number formatted as a percentage: it holds the fraction (0.95 shows "95%").
    // Both readers tell it from the cell's number format.
    bool percent = false;
    // The cell holds a formula (the value is its last result, as the book stored it), and
    // whether every cell it refers to lies in the rows above it, over two rows or more: the
    // shape of a column's total (=SUM(F2:F9)), not of a value filled down (=A2&"二").
    bool formula = false;
    bool sumsAbove = false;
    // A formula that can only give a text (a concatenation, a quoted text, a text function)
    // whose stored result is a number: a book saved without recalculating keeps 0 there, and
    // the text the formula stands for is nowhere in the book.
    bool textLost = false;
};

// The number of a cell (none: false): numbers, dates and booleans, and texts that read as a
// number.
bool CellNumber(const XCell* cell, double* value);

// The cells of one sheet, kept sparse: a sheet that claims a huge size costs only the cells
// it really holds.
class XSheet
{
public:
    QString m_strName;

    int LastRow() const { return m_nLastRow; }       // -1 when there is no cell
    int LastColumn() const { return m_nLastColumn; } // -1 when there is no cell
    int CellCount() const { return static_cast<int>(m_cells.size()); }
    const XCell* At(int row, int column) const;
    // The cell's text form ("" for none).
    QString Text(int row, int column) const;
    // Numbers, dates and booleans, and texts that read as a number.
    bool Number(int row, int column, double* value) const;
    void Set(int row, int column, XCell cell);
    void Clear();

private:
    QHash<qint64, XCell> m_cells;
    int m_nLastRow = -1;
    int m_nLastColumn = -1;
};

// What a hostile file may cost before reading stops.
// The defaults cover the largest book a school exports with room to spare: the export writes
// 27 to 41 unpacked bytes a cell, so a year of class records of a large school, some 40,000
// rows of 25 columns, is a million cells and about 40 MB, and at most two elements a cell
// and two a shared string, some four million. They keep a crafted book (a zip bomb) to a few
// seconds and well under 200 MB: reading stops as soon as one is passed, the sizes and the
// elements while the parts are unpacked, before they are parsed. The parser keeps some 40
// bytes for each element, so without the cap on elements 64 MB of tiny ones would cost ten
// times their bytes; with it a book within the limits costs at most about half a GB while it
// is read, not far above that largest export (some 300 MB).
struct XReadLimits
{
    qint64 maxFileBytes = qint64(256) << 20;
    qint64 maxPartBytes = qint64(512) << 20; // any one part once unpacked
    qint64 maxBookBytes = qint64(64) << 20;  // all parts read, together, once unpacked
    // text without markup in a part: a cell holds at most 32,767 characters, which even as
    // character references ("&#x10FFFF;") stay below this
    qint64 maxTextRun = qint64(512) << 10;
    int maxCells = 1'500'000; // cells with a value, and shared strings
    // start tags of all parts read, together: two for each of as many cells and strings, and
    // room for rows and rich-text runs
    qint64 maxElements = 8'000'000;
};

// Reads the named sheet (the first one when the name is empty) of an .xlsx book. False with
// the reason in *error, and the sheet empty, when the book cannot be read as a whole: a
// missing part, broken XML, a part too large, a cell outside the sheet.
bool ReadXlsxData(const QByteArray& data, XSheet& sheet, QString* error, const QString& sheetName = QString(),
                  const XReadLimits& limits = XReadLimits());
bool ReadXlsxFile(const QString& path, XSheet& sheet, QString* error, const QString& sheetName = QString(),
                  const XReadLimits& limits = XReadLimits());
// An .xls book (the older binary format).
bool ReadXlsFile(const QString& path, XSheet& sheet, QString* error, const QString& sheetName = QString(),
                 const XReadLimits& limits = XReadLimits());
// By the file's extension, in any case: ".xls" the older format, anything else .xlsx.
bool ReadSpreadsheet(const QString& path, XSheet& sheet, QString* error, const QString& sheetName = QString());

// "A1" references, rows and columns from 0; false for anything outside the format's
// 1,048,576 rows and 16,384 columns.
bool ParseCellRef(QStringView ref, int* row, int* column);
QString CellRef(int row, int column);
// Whether a number format (its id, and its code when the book defines one) shows a date or
// a time: the built-in date and time formats (with those of the Chinese, Japanese and Korean
// editions, 27 to 36 and 50 to 58), or a code with day, month, year or hour parts outside
// quotes and brackets.
bool IsDateNumberFormat(int id, const QString& code);
// Serial days of the 1904 date system are this many days behind those of the 1900 system.
constexpr double kSerialDays1904 = 1462;
// Whether the rows a formula refers to, its own row given, make it a total of the rows above:
// all above it, spanning two rows or more. Rows from 0.
bool RowsAbove(int row, int firstRef, int lastRef);
// The same for an .xlsx formula's text: its A1 references ("F2:F9", "$F$2"), sheets named or
// not.
bool FormulaSumsAbove(int row, const QString& formula);
// Whether a function gives a text whatever its arguments (LEFT, CONCATENATE, TEXT, ...): by
// its number in the .xls format's function table, or by its name in an .xlsx formula.
bool IsTextFunction(int biffIndex);
bool IsTextFunction(QStringView name);
// Whether an .xlsx formula's text gives a text by its form: its last operation a
// concatenation ("&"), a quoted text, or a text function around the whole formula.
bool FormulaGivesText(const QString& formula);
// The text form of a number: "%.15g".
QString NumberText(double value);
// What a number format code shows a number as, its quoted texts, escaped characters and
// bracketed parts ("[Red]", "[$-zh-CN]") set aside: a date or time, a percentage (the
// number times 100), or neither.
struct XNumberFormatKind
{
    bool date = false;
    bool percent = false;
};
XNumberFormatKind NumberFormatKind(int builtinId, const QString& code);
// The serial day of a date-time text "YYYY-MM-DD[ hh:mm[:ss]]" (also with "T"); false when
// it is none.
bool DateTextToSerial(const QString& text, double* serial);
