#include "ModuleExchange.h"

#include "CHead.h"
#include "CModule.h"
#include "CXArray.h"
#include "CXItem.h"
#include "FormatString.h"
#include "ImportCells.h"
#include "LoginGrant.h"
#include "RecordLookups.h"
#include "RecordWriter.h"
#include "ViewDerived.h"
#include "XAppServices.h"
#include "XSheetReader.h"
#include "XWriteScope.h"
#include "XXlsxWriter.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

namespace {

constexpr double kRowHeight = 18;
constexpr int kHeaderFill = 0xF0F0F0;

// A line's own link: the line's ID and title are the linked record's (a timetable's teacher).
bool IsOwnLink(const CHead* head) { return head->m_nType == XLK && head->m_nOffset == 0 && !head->m_pfnGet; }

CXArray* LinesOf(CXItem& item, const CHead* array) { return &item.Member<CXArray>(array->m_nOffset); }
const CXArray* LinesOf(const CXItem& item, const CHead* array) { return &item.Member<CXArray>(array->m_nOffset); }

double ScreenDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->logicalDotsPerInchX() > 0 ? screen->logicalDotsPerInchX() : 96;
}

// Reads a link's text: the first record of the linked module whose title contains it.
void ReadLinkCell(CXBase& link, const QString& text, const CHead* head, XImportMessages& messages)
{
    const int found = FindItemIdByName(link, text);
    if (found == 0)
        messages << FormatString(u"未找到名称包含 “%s” 的%s。", text, head->m_strName);
    else if (found > 1)
        messages << FormatString(u"找到多个名称包含 “%s” 的%s，按第一个导入。", text, head->m_strName);
}

// The line read into a child list whose own link is this column stays only when it names
// the linked record: a timetable's teacher or a package's course is nothing else, and a
// stored line naming record 0 would be a teacher nobody is. A link not found has been
// reported by its cell; a link cell left empty beside filled ones of the line is reported here.
void KeepLinkedLine(CXItem& item, const XExchangeColumn& link, const XImportSheet& sheet, int row,
                    XImportMessages& messages)
{
    CXArray* lines = LinesOf(item, link.array);
    if (lines->IsEmpty() || lines->GetAt(0)->m_nID != 0)
        return;
    const int column = sheet.ColumnOf(link.caption);
    if (column < 0 || sheet.m_sheet.Text(row, column).trimmed().isEmpty())
        messages << FormatString(u"“%s” 为空，未导入%s。", link.caption, link.array->m_strName);
    lines->RemoveAt(0);
}

// How far down a header is looked for: a title, a date and a blank line above it are usual.
constexpr int kHeaderSearchRows = 20;

// An .ods or a text file renamed or picked by mistake: the readers would say only that a
// part is missing. Sniffed from the first bytes, as a file's name may say anything.
bool IsExcelBook(const QString& path, QString* error)
{
    QFile file(path);
    QByteArray head;
    if (file.open(QIODevice::ReadOnly))
        head = file.read(128);
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool zip = head.startsWith("PK\x03\x04");
    const bool ole = head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    const bool openDocument = head.contains("application/vnd.oasis.opendocument");
    if (!file.isOpen() || (suffix != QLatin1String("ods") && suffix != QLatin1String("csv") && !openDocument &&
                           (zip || ole || head.isEmpty())))
        return true; // the reader says what is wrong with it
    if (error)
        *error = QStringLiteral("只能导入 Excel 工作簿（.xlsx 或 .xls 格式），请在表格软件中将该文件另存为 .xlsx "
                                "或 .xls 格式后再导入");
    return false;
}

QString CaptionList(const std::vector<XExchangeColumn>& columns, std::size_t most)
{
    QStringList quoted;
    for (const XExchangeColumn& c : columns)
        if (quoted.size() < static_cast<qsizetype>(most))
            quoted << u'“' + c.caption + u'”';
    return quoted.join(u'、') + (columns.size() > most ? QStringLiteral(" 等") : QString());
}

} // namespace

bool NamesRecord(const XExchangeColumn& column)
{
    if (column.array)
        return IsOwnLink(column.head);
    const int type = column.head->m_nType;
    // a name checked for duplicates (a person's, a course's), or a title's text or link
    return (type == XSW && column.head->m_nUnique) || (column.head->m_nColTitle && (type == XSW || type == XLK));
}

int FindHeaderRow(const XSheet& sheet, const std::vector<XExchangeColumn>& columns)
{
    QSet<QString> captions;
    for (const XExchangeColumn& c : columns)
        captions.insert(c.caption.toLower());
    int best = -1, bestCount = 0;
    for (int r = 0; r <= std::min(sheet.LastRow(), kHeaderSearchRows - 1); ++r) {
        QSet<QString> matched;
        for (int c = 0; c <= sheet.LastColumn(); ++c) {
            const QString text = sheet.Text(r, c).trimmed().toLower();
            if (captions.contains(text))
                matched.insert(text);
        }
        if (matched.size() > bestCount) {
            best = r;
            bestCount = static_cast<int>(matched.size());
        }
    }
    return best;
}

QString SumRowReason(const XImportSheet& sheet, int row)
{
    // "合计", "合 计", "总计：", "小计(元)"; not a name that merely begins so ("总计算机班")
    static const QRegularExpression label(QStringLiteral("^(合计|总计|小计)($|[:：(（\\d])"));
    const XSheet& s = sheet.m_sheet;
    for (int c = 0; c <= s.LastColumn(); ++c) {
        const XCell* cell = s.At(row, c);
        if (!cell || cell->kind != XCell::Text)
            continue;
        QString compact = cell->text;
        compact.removeIf([](QChar ch) { return ch.isSpace(); });
        if (label.match(compact).hasMatch())
            return FormatString(u"“%s” 行是统计行，不是记录，不导入。", cell->text.trimmed());
    }
    for (int c = 0; c <= s.LastColumn(); ++c) {
        const XCell* cell = s.At(row, c);
        if (cell && cell->formula && cell->sumsAbove && cell->kind == XCell::Number) {
            const QString header = s.Text(sheet.m_nHeaderRow, c).trimmed();
            return FormatString(u"“%s” 的值 %s 是对上方各行的统计公式，本行是统计行，不导入。",
                                header.isEmpty() ? CellRef(row, c) : header, cell->text);
        }
    }
    return QString();
}

bool IsExchangedField(const CHead* head)
{
    if (!head || head->m_nAccess != 1)
        return false;
    // a child list has no column of its own: its lines are stored through their own table
    return head->m_nType == XAR ? head->m_nOffset != 0 : head->m_bWritable != 0;
}

std::vector<XExchangeColumn> ExchangeColumns(const CXItem& sample)
{
    std::vector<XExchangeColumn> columns;
    const CHeads* heads = sample.GetHeads();
    if (!heads)
        return columns;
    for (const CXItem* h : *heads) {
        const auto* head = static_cast<const CHead*>(h);
        if (!IsExchangedField(head))
            continue;
        if (head->m_nType != XAR) {
            columns.push_back({head, nullptr, head->m_strName});
            continue;
        }
        if (!head->m_nOffset)
            continue;
        const CHeads* lineHeads = LinesOf(sample, head)->GetHeads();
        if (!lineHeads)
            continue;
        for (const CXItem* l : *lineHeads) {
            const auto* line = static_cast<const CHead*>(l);
            if (IsExchangedField(line) && line->m_nType != XAR)
                columns.push_back({line, head, head->m_strName + u'>' + line->m_strName});
        }
    }
    return columns;
}

void WriteExcelCell(XXlsxWriter& book, int row, int column, const CXItem* item, const CHead* head)
{
    XCellStyle style{-1, -1, head->GetAlign(), true, QString()};
    const int type = head->m_nType;
    const bool number = (type == XIN && !head->IsOptionList()) || type == XNU || type == XDT;
    if (number)
        style.numFormat = head->GetExcelFormat();
    if (!item) {
        book.WriteBlank(row, column, style);
        return;
    }
    if (number) {
        const XFieldValue value = FieldValue(*item, head);
        if (type == XDT) {
            const auto* date = std::get_if<XDateTime>(&value);
            if (!date || !date->IsValid() || date->Day() == 0) {
                book.WriteBlank(row, column, style);
                return;
            }
        }
        book.WriteNumber(row, column, FieldNumber(value), style);
        return;
    }
    if (type == XIN || type == XLK || type == XTS || type == XSW) {
        // Not the display text: it shows an empty field as the field's empty text ("未登记"),
        // which an import would take for the value.
        const QString text = item->FormatText(head, false, false, false);
        if (!text.isEmpty()) {
            book.WriteText(row, column, text, style);
            return;
        }
    }
    book.WriteBlank(row, column, style);
}

XImportSheet::XImportSheet(const XSheet& sheet, int headerRow) : m_sheet(sheet), m_nHeaderRow(headerRow)
{
    for (int c = sheet.LastColumn(); c >= 0; --c) { // backwards: the first of equal headers wins
        const QString text = sheet.Text(headerRow, c).trimmed();
        if (!text.isEmpty())
            m_columns.insert(text.toLower(), c);
    }
}

void ReadExcelCell(const XImportSheet& sheet, int row, CXItem& item, const CHead* head, const QString& header,
                   XImportMessages& messages)
{
    const int column = sheet.ColumnOf(header);
    // Offset 0 is the record's own base: only a line's own link lives there (the line is the link).
    if (column < 0 || (!head->m_nOffset && !IsOwnLink(head)))
        return;
    const QString text = sheet.m_sheet.Text(row, column).trimmed();
    if (text.isEmpty())
        return;
    // a formula that failed in the office suite ("#DIV/0!") holds no value to take: the field
    // stays empty, and the preview says why
    const XCell* cell = sheet.m_sheet.At(row, column);
    if (cell && cell->kind == XCell::Error) {
        // money nobody could compute is not replaced by a price nobody typed: the record stops
        const QString said = FormatString(u"“%s” 的值 “%s” 是公式的错误结果，未导入。", header, text);
        if (head->m_nType == XNU)
            messages.stops << said;
        else
            messages << said;
        return;
    }
    // a text formula whose book kept a number for it (saved without recalculating): the text
    // it stands for is not in the book, and the number is nobody's value
    if (cell && cell->textLost) {
        messages.stops << FormatString(
            u"“%s” 的公式应得出文字，工作簿中保存的却是数字 %s（保存前未重新计算），不能导入，"
            u"请在表格软件中重新计算后再保存。",
            header, text);
        return;
    }
    switch (head->m_nType) {
    case XIN:
        if (head->IsOptionList())
            ReadOptionCell(item, head, header, text, messages);
        else
            ReadIntegerCell(item, head, header, cell, text, messages);
        break;
    case XNU:
        ReadMoneyCell(item, head, header, cell, text, messages);
        break;
    case XDT:
        ReadDateCell(item, head, header, cell, text, messages);
        break;
    case XLK:
        ReadLinkCell(item.Member<CXBase>(head->m_nOffset), text, head, messages);
        break;
    case XTS: {
        CXTimeSpan span;
        if (span.Parse(text))
            item.Member<int>(head->m_nOffset) = span.Value();
        else
            messages << FormatString(u"“%s” 的格式应为 “00:00～00:00”。", header);
        break;
    }
    case XSW:
        item.Member<QString>(head->m_nOffset) = text;
        break;
    default:
        break;
    }
}

bool ExportItems(const CModule& module, const std::vector<const CXItem*>& items, const QString& path, QString* error)
{
    std::unique_ptr<CXItem> fresh;
    const CXItem* sample = items.empty() ? nullptr : items.front();
    if (!sample) {
        fresh.reset(module.CreateItem());
        sample = fresh.get();
    }
    const std::vector<XExchangeColumn> columns = ExchangeColumns(*sample);
    // The comments on child-list headers need the whole sheet in memory; without child lists
    // the rows go out one by one in constant memory.
    const bool comments = std::any_of(columns.begin(), columns.end(), [](const auto& c) { return c.array; });
    XXlsxWriter book(path, !comments, QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(), 9);
    book.AddSheet(module.GetName());
    book.HideGridlines();
    book.FreezeRows(1);
    const double dpi = ScreenDpi();
    for (std::size_t c = 0; c < columns.size(); ++c)
        book.SetColumnWidth(static_cast<int>(c), columns[c].head->GetColumnWidth() * 96.0 / dpi / 7.4);
    book.SetRowHeight(0, kRowHeight);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const int col = static_cast<int>(c);
        book.WriteText(0, col, columns[c].caption, XCellStyle{kHeaderFill, -1, columns[c].head->GetAlign(), true, {}});
        if (columns[c].array)
            book.WriteComment(0, col, columns[c].array->m_strMemo, 129, 75);
    }
    int row = 1;
    for (const CXItem* item : items) {
        book.SetRowHeight(row, kRowHeight);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const CXItem* source = item;
            if (columns[c].array) {
                const CXArray* lines = LinesOf(*item, columns[c].array);
                source = lines->IsEmpty() ? nullptr : lines->GetAt(0);
            }
            WriteExcelCell(book, row, static_cast<int>(c), source, columns[c].head);
        }
        ++row;
    }
    if (book.Close())
        return true;
    if (error)
        *error = book.ErrorText();
    return false;
}

bool ReadImportFile(const CModule& module, const QString& path, CXArray& items,
                    std::map<const CXItem*, XImportMessages>& warnings, QString* error)
{
    if (!IsExcelBook(path, error))
        return false;
    XSheet sheet;
    if (!ReadSpreadsheet(path, sheet, error))
        return false;
    const CXItem* user = AppServices().User();
    const std::unique_ptr<CXItem> sample(module.CreateItem());
    const std::vector<XExchangeColumn> columns = ExchangeColumns(*sample);
    if (sheet.LastRow() < 0)
        return true; // an empty book: nothing to import, as the caller says
    std::vector<XExchangeColumn> naming;
    std::copy_if(columns.begin(), columns.end(), std::back_inserter(naming), NamesRecord);
    const int headerRow = FindHeaderRow(sheet, columns);
    const XImportSheet import(sheet, std::max(headerRow, 0));
    const bool named = std::any_of(naming.begin(), naming.end(),
                                   [&](const XExchangeColumn& c) { return import.ColumnOf(c.caption) >= 0; });
    if (headerRow < 0 || (!naming.empty() && !named)) {
        // a notes sheet first, or a list of something else: say what the import looks for
        if (error)
            *error = FormatString(u"在工作表 “%s” 中未找到%s的表头，表头应是一行列名，如 %s", sheet.m_strName,
                                  module.GetName(), CaptionList(naming.empty() ? columns : naming, 6));
        return false;
    }
    const CHeads* heads = sample->GetHeads();
    const QString kind = heads ? heads->m_strItemUnit + heads->m_strItemType : module.GetName();
    // texts first: a line's own unit is known before its count, which is read in that unit
    std::vector<XExchangeColumn> readOrder = columns;
    std::stable_partition(readOrder.begin(), readOrder.end(),
                          [](const XExchangeColumn& column) { return column.head->m_nType == XSW; });
    for (int r = headerRow + 1; r <= sheet.LastRow(); ++r) {
        bool blank = true;
        for (int c = 0; c <= sheet.LastColumn() && blank; ++c)
            blank = sheet.Text(r, c).trimmed().isEmpty();
        if (blank)
            continue;
        CXItem* item = module.CreateItem();
        items.AddAdopted(item);
        item->m_nSubID = r + 1; // the line in the file, shown in the preview
        XImportMessages messages;
        const auto typed = [&](const XExchangeColumn& column) {
            const int c = import.ColumnOf(column.caption);
            return c >= 0 && !sheet.Text(r, c).trimmed().isEmpty();
        };
        for (const XExchangeColumn& column : readOrder) {
            if (!column.array) {
                ReadExcelCell(import, r, *item, column.head, column.caption, messages);
                continue;
            }
            // the child list gets its one line when a cell of it holds something
            if (!typed(column))
                continue;
            CXArray* lines = LinesOf(*item, column.array);
            if (lines->IsEmpty()) {
                CXItem* line = lines->CreateItem();
                if (!line)
                    continue;
                lines->AddAdopted(line);
            }
            ReadExcelCell(import, r, *lines->GetAt(0), column.head, column.caption, messages);
        }
        for (const XExchangeColumn& column : columns)
            if (column.array && IsOwnLink(column.head))
                KeepLinkedLine(*item, column, import, r, messages);
        // money nobody typed, of the record or of the line its other cells made
        for (const XExchangeColumn& column : columns) {
            if (typed(column))
                continue;
            const CXArray* lines = column.array ? LinesOf(*item, column.array) : nullptr;
            if (const CXItem* target = !lines ? item : lines->IsEmpty() ? nullptr : lines->GetAt(0))
                NoteMoneyDefault(*target, column.head, column.caption, messages);
        }
        // a name that is a formula's number: an .xls saved without recalculating keeps 0 as
        // the result of a text formula filled down
        for (const XExchangeColumn& column : naming) {
            const int c = import.ColumnOf(column.caption);
            const XCell* cell = c >= 0 ? sheet.At(r, c) : nullptr;
            if (cell && cell->formula && cell->kind == XCell::Number && !cell->textLost)
                messages << FormatString(u"“%s” 的值 “%s” 是公式算出的数字，不像名称，请在表格软件中核对该公式。",
                                         column.caption, cell->text);
        }
        // a total or a note under the list is no record: only why it stops is said, not what
        // its cells would have been
        if (const QString total = SumRowReason(import, r); !total.isEmpty()) {
            messages = XImportMessages();
            messages.stops << total;
        } else if (!naming.empty() && std::none_of(naming.begin(), naming.end(), typed)) {
            QStringList captions; // those the book has
            for (const XExchangeColumn& c : naming)
                if (import.ColumnOf(c.caption) >= 0)
                    captions << u'“' + c.caption + u'”';
            messages = XImportMessages();
            messages.stops << FormatString(u"未填写%s，不是一%s，不导入。", captions.join(u'、'), kind);
        }
        // a book holds the values alone: what the module's view derives from them comes first
        DeriveViewFields(*item);
        item->Validate(user, true);
        // a person's role, rights and login are an administrator's to give, by a sheet too
        if (user && !MayStoreLogin(*user, nullptr, *item))
            messages.stops << LoginRefusalText(*item, XLoginAct::Change);
        messages.AddTo(*item);
        if (!messages.isEmpty())
            warnings[item] = messages;
    }
    return true;
}

bool SaveImportedItems(const CModule& module, CXArray& items, const CXItem& user, const QString& title)
{
    const CHeads* heads = module.GetHeads();
    const QString unit = heads ? heads->m_strItemUnit : QString();
    const int count = items.GetSize();
    std::unique_ptr<XProgress> progress = AppServices().BeginProgress(title, count);
    XWriteScope scope(nullptr);
    if (!scope.Begin(title))
        return scope.Finish(false);
    int i = 0;
    for (CXItem* item : items) {
        ++i;
        progress->Step(FormatString(u"正在导入第 %d %s%s，共 %d %s ...", i, unit, module.GetName(), count, unit));
        item->m_nSubID = 0; // the preview's line number, not a row of the table
        item->m_nID = 0;
        if (!SaveItem(&scope.Session(), item, nullptr, user))
            return scope.Finish(false);
    }
    return scope.Finish(true);
}
