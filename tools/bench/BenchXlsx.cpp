// The list export against libxlsxwriter writing the same cells bare.
// Usage: bench_xlsx [rows=100000] [runs=5]            runs each in fresh processes, medians
//        bench_xlsx list|bare|held <rows> <file>         one run: seconds and memory
// "list" fills a record list (CXListCtrl, offscreen) and times OpenInExcel only; "bare"
// writes the same texts, numbers and formats straight through libxlsxwriter in
// constant-memory mode, making each row's values as it writes them; "held" is the bare
// writer over the same rows held first in plain structs, as a bare program that shows the
// list before exporting it would hold them. Each run reports its time, its process's peak
// resident size, the growth of that size during the write alone, and its resident size
// before the rows were made (the process itself: a window and Qt for the list).
#include "CHead.h"
#include "CXItem.h"
#include "CXListCtrl.h"
#include "XUi.h"

#include <xlsxwriter.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

// A record type with five member heads whose texts and formats RunBare reproduces cell by cell: a
// name, a two-state flag, a fee, a date and a count. m_strName and m_dtDate are not declared here,
// so they come from CXItemT.
class CBenchLesson : public CXItemT<MDU_STUDENT>
{
public:
    static CHeads* StaticHeads()
    {
        return BuildHeadsOnce<CBenchLesson>([](CHeads& h) {
            const QString none;
            h.m_strItemType = QStringLiteral("课程");
            h.AddMemberHead({}, QStringLiteral("名称"), XSW, XOFFSET(CBenchLesson, m_strName), none, none, 0, 584, 10,
                            none);
            // The choice text "停用|启用" is mirrored in RunBare, which writes 启用 for a state of 1 and
            // 停用 for 0.
            h.AddMemberHead({}, QStringLiteral("状态"), XIN, XOFFSET(CBenchLesson, m_nState),
                            QStringLiteral("停用|启用"), none, 0, 584, 0, none);
            // "%1.2f" with the ¥ prefix set below is matched in the bare writer by the number
            // format "¥0.00", so both books show a fee of 365.5 as ¥365.50.
            CHead* fee = h.AddMemberHead({}, QStringLiteral("实收"), XNU, XOFFSET(CBenchLesson, m_fFee),
                                         QStringLiteral("%1.2f"), none, 0, 584, 8, none);
            fee->m_strPrefix = QStringLiteral("¥");
            h.AddMemberHead({}, QStringLiteral("日期"), XDT, XOFFSET(CBenchLesson, m_dtDate),
                            QStringLiteral("%Y-%m-%d"), none, 0, 584, 10, none);
            h.AddMemberHead({}, QStringLiteral("课时"), XIN, XOFFSET(CBenchLesson, m_nCount), QStringLiteral("%d"),
                            none, 0, 584, 4, none);
        });
    }
    CHeads* GetHeads() const override { return StaticHeads(); }
    CXItem* CreateNew() const override { return new CBenchLesson; }
    int m_nState = 0;
    double m_fFee = 0;
    int m_nCount = 0;
};

// Both writers use this, so row 7 is named "学员7" in the list export and in the bare books alike.
QString Name(int i) { return QStringLiteral("学员%1").arg(i); }

// This is the highest resident size of the process so far, reported by getrusage in kilobytes on
// Linux. It never falls, which is why each mode runs in a process of its own: one mode's peak
// would otherwise hide the next one's.
long PeakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Resident size now: the second field of /proc/self/statm counts resident pages, multiplied by 4
// to give kilobytes for 4 KB pages. The result is 0 if the file can't be read or has fewer than
// two fields.
long CurrentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * 4 : 0;
}

// Fills rows CBenchLesson items, shows them in an offscreen CXListCtrl and times only OpenInExcel.
// It prints the seconds, the peak KB, the peak's growth over the resident size just before the
// export, and the resident size before any item existed.
int RunList(int argc, char** argv, int rows)
{
    // The variables are set before QApplication is built, because the platform plugin is chosen at
    // construction. The home variable points at a temporary directory that is removed when RunList
    // returns.
    QTemporaryDir home;
    qputenv("LORVAN_HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long empty = CurrentKb();
    CXArrayT<CBenchLesson> items;
    items.Reserve(rows);
    // The values for row i, e.g. i = 731: state 1, fee 365.5, date day 46001 (46000 + 731 % 365)
    // and count 11. MakeRow gives the same values.
    for (int i = 0; i < rows; ++i) {
        auto* l = new CBenchLesson;
        l->m_strName = Name(i);
        l->m_nState = i % 2;
        l->m_fFee = i * 0.5;
        l->m_dtDate = XDateTime(46000.0 + i % 365);
        l->m_nCount = i % 30;
        items.Add(l);
    }
    CXListCtrl list;
    list.resize(800, 600);
    list.m_bGroupable = 0;
    list.SetItems(&items, CBenchLesson::StaticHeads(), 0, 0);
    XUiTestHooks ui; // the written book is not opened
    // Measured after the list holds all its rows, so the growth figure counts the export alone.
    const long before = CurrentKb();
    const auto t0 = std::chrono::steady_clock::now();
    QString path;
    list.OpenInExcel(path);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // An empty path means OpenInExcel wrote no book. The run then exits 1, which makes RunChild
    // report a failure.
    if (path.isEmpty())
        return 1;
    std::printf("%.4f %ld %ld %ld\n", s, PeakKb(), PeakKb() - before, empty);
    return 0;
}

// One row's values as a bare program would keep them.
struct BareRow
{
    std::string name;
    int state;
    double fee;
    double date;
    int count;
};

// The same values as RunList's loop, with the date kept as a raw day number that the date format
// turns into yyyy-mm-dd.
BareRow MakeRow(int i) { return BareRow{Name(i).toStdString(), i % 2, i * 0.5, 46000.0 + i % 365, i % 30}; }

// With held, all rows are made into kept before the clock starts. Otherwise each row is made
// inside the write loop, so only one exists at a time.
int RunBare(int rows, const char* file, bool held)
{
    const long empty = CurrentKb();
    std::vector<BareRow> kept;
    if (held) {
        kept.reserve(static_cast<std::size_t>(rows));
        for (int i = 0; i < rows; ++i)
            kept.push_back(MakeRow(i));
    }
    const long before = CurrentKb();
    const auto t0 = std::chrono::steady_clock::now();
    lxw_workbook_options options{};
    // In constant-memory mode libxlsxwriter flushes a row once a later row is started, so cells
    // must be written strictly in row order, as the loop below does.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(file, &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "课程");
    worksheet_gridlines(sheet, LXW_HIDE_ALL_GRIDLINES);
    // Freezes the caption row above the data.
    worksheet_freeze_panes(sheet, 1, 0);
    lxw_format* header = workbook_add_format(book);
    format_set_pattern(header, LXW_PATTERN_SOLID);
    format_set_bg_color(header, 0xF0F0F0);
    // Two banded fills (p: white for even data rows, light grey for odd) times four cell kinds (k:
    // text, state text, money, date). The count column reuses kind 0.
    lxw_format* fills[2][4];
    const char* numFormats[4] = {nullptr, nullptr, "¥0.00", "yyyy-mm-dd"};
    for (int p = 0; p < 2; ++p)
        for (int k = 0; k < 4; ++k) {
            lxw_format* f = workbook_add_format(book);
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, p ? 0xF9F9F9 : 0xFFFFFF);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
            if (numFormats[k])
                format_set_num_format(f, numFormats[k]);
            fills[p][k] = f;
        }
    for (int c = 0; c < 5; ++c)
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), 12, nullptr);
    const char* captions[5] = {"名称", "状态", "实收", "日期", "课时"};
    worksheet_set_row(sheet, 0, 18, nullptr);
    for (int c = 0; c < 5; ++c)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), captions[c], header);
    // Data starts at sheet row 1, below the captions. Row i takes its band from i % 2, so i = 0 is
    // white and i = 1 grey.
    for (int i = 0; i < rows; ++i) {
        const auto r = static_cast<lxw_row_t>(i + 1);
        lxw_format** f = fills[i % 2];
        // For held runs the row is copied out of kept; for bare runs it is made here and dropped
        // after the row is written.
        const BareRow row = held ? kept[static_cast<std::size_t>(i)] : MakeRow(i);
        worksheet_set_row(sheet, r, 18, nullptr);
        worksheet_write_string(sheet, r, 0, row.name.c_str(), f[0]);
        worksheet_write_string(sheet, r, 1, row.state ? "启用" : "停用", f[1]);
        worksheet_write_number(sheet, r, 2, row.fee, f[2]);
        worksheet_write_number(sheet, r, 3, row.date, f[3]);
        worksheet_write_number(sheet, r, 4, row.count, f[0]);
    }
    // Closing writes out the rest of the book, so the timed span includes it.
    if (workbook_close(book) != LXW_NO_ERROR)
        return 1;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%.4f %ld %ld %ld\n", s, PeakKb(), PeakKb() - before, empty);
    return 0;
}

struct Result
{
    double seconds = 0;
    long peakKb = 0;
    long growthKb = 0;
    long emptyKb = 0;
};

// Runs this program again in one mode with the row count and file, putting self and file in single
// quotes for the shell, and reads the four numbers the child prints. It returns true only if all
// four were read and the child exited with 0.
bool RunChild(const char* self, const char* mode, int rows, const std::string& file, Result& out)
{
    const std::string n = std::to_string(rows);
    const std::string cmd = std::string("'") + self + "' " + mode + " " + n + " '" + file + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return false;
    const int got = std::fscanf(p, "%lf %ld %ld %ld", &out.seconds, &out.peakKb, &out.growthKb, &out.emptyKb);
    return pclose(p) == 0 && got == 4;
}

} // namespace

// With exactly three arguments, a single run happens in this process. Anything else makes this the
// parent: e.g. bench_xlsx 20000 3 runs list, bare and held three times each, one child after
// another.
int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "list")
        return RunList(argc, argv, std::atoi(argv[2]));
    if (argc == 4 && (std::string(argv[1]) == "bare" || std::string(argv[1]) == "held"))
        return RunBare(std::atoi(argv[2]), argv[3], std::string(argv[1]) == "held");
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    QTemporaryDir dir;
    const std::string file = (dir.path() + QStringLiteral("/bare.xlsx")).toStdString();
    std::vector<Result> list, bare, held;
    for (int i = 0; i < runs; ++i) {
        Result l, b, h;
        if (!RunChild(argv[0], "list", rows, file, l) || !RunChild(argv[0], "bare", rows, file, b) ||
            !RunChild(argv[0], "held", rows, file, h)) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        list.push_back(l);
        bare.push_back(b);
        held.push_back(h);
    }
    // Takes the median of one field by sorting a copy and picking the middle element. With an even
    // count it is the upper of the two middle values, e.g. index 2 of 4.
    auto median = [](std::vector<Result> v, auto field) {
        std::sort(v.begin(), v.end(), [&](const Result& a, const Result& b) { return a.*field < b.*field; });
        return v[v.size() / 2].*field;
    };
    const double ls = median(list, &Result::seconds), bs = median(bare, &Result::seconds);
    const long lp = median(list, &Result::peakKb), bp = median(bare, &Result::peakKb),
               hp = median(held, &Result::peakKb);
    const long lg = median(list, &Result::growthKb), bg = median(bare, &Result::growthKb);
    std::printf("%d rows, %d runs, medians (KB: peak resident; the write's own growth; the process before any row)\n",
                rows, runs);
    std::printf("list export (OpenInExcel, constant memory): %.3f s, peak %ld, export %ld, empty %ld\n", ls, lp, lg,
                median(list, &Result::emptyKb));
    std::printf("bare libxlsxwriter (constant memory):       %.3f s, peak %ld, write %ld, empty %ld\n", bs, bp, bg,
                median(bare, &Result::emptyKb));
    std::printf("bare, rows held in plain structs first:     %.3f s, peak %ld, write %ld, empty %ld\n",
                median(held, &Result::seconds), hp, median(held, &Result::growthKb), median(held, &Result::emptyKb));
    // A ratio above 1 means the list export took longer, or peaked higher, than the bare writer.
    std::printf("time ratio list / bare: %.2f; peak list / bare: %.2f, list / held: %.2f; the write's own growth "
                "list / bare: %ld / %ld KB\n",
                ls / bs, static_cast<double>(lp) / bp, static_cast<double>(lp) / hp, lg, bg);
    return 0;
}
