// Times one month of class records read through the class-record module (stored records,
// planned ones generated from the timetables and merged, their link titles) against the floor
// of that work: the very statements the module runs for it, prepared once beforehand and
// stepped bare, every column of every row read into a plain struct. On a generated school:
// 50 teachers, 500 students, 120 weekly timetables and a year of stored attendance. The
// statements are those the module ran on a traced read before the runs (their parameters
// written in), so the yardstick follows the module's reads as they change. Medians of the runs.
// Usage: bench_classrecords [runs=5]
#include "BenchSchool.h"
#include "CXDBSession.h"
#include "XWorkState.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One column of a row as the program's own read would take it: a number or the text's bytes.
struct XBareValue
{
    int type = SQLITE_NULL;
    sqlite3_int64 integer = 0;
    double real = 0;
    std::string text;
};

struct XBareRow
{
    std::vector<XBareValue> values;
};

// Collects the statements run on the traced connections, with their parameters written in.
int Traced(unsigned type, void* context, void* p, void* x)
{
    if (type != SQLITE_TRACE_STMT)
        return 0;
    const auto* text = static_cast<const char*>(x);
    auto* stmt = static_cast<sqlite3_stmt*>(p);
    // (a trigger's statements are named by a comment; the module's reads change nothing)
    if (text && text[0] == '-' && text[1] == '-')
        return 0;
    if (!sqlite3_stmt_readonly(stmt))
        return 0;
    if (char* expanded = sqlite3_expanded_sql(stmt)) {
        static_cast<std::vector<std::string>*>(context)->emplace_back(expanded);
        sqlite3_free(expanded);
    }
    return 0;
}

// The connections this thread keeps for its reads: those the module's read works on.
std::vector<sqlite3*> KeptConnections()
{
    std::vector<sqlite3*> handles;
    for (const XKeptConnection& kept : CurrentWorkState().connections)
        if (kept.conn && kept.conn->Handle())
            handles.push_back(kept.conn->Handle());
    return handles;
}

// Steps the prepared statement to its end, every row into rows; the rows' count, -1 on failure.
long StepInto(sqlite3_stmt* st, std::vector<XBareRow>& rows)
{
    long count = 0;
    const int columns = sqlite3_column_count(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        XBareRow& row = rows.emplace_back();
        row.values.resize(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            XBareValue& v = row.values[static_cast<std::size_t>(c)];
            v.type = sqlite3_column_type(st, c);
            switch (v.type) {
            case SQLITE_INTEGER:
                v.integer = sqlite3_column_int64(st, c);
                break;
            case SQLITE_FLOAT:
                v.real = sqlite3_column_double(st, c);
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, c));
                v.text.assign(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
                break;
            }
            default:
                break;
            }
        }
        ++count;
    }
    sqlite3_reset(st);
    return rc == SQLITE_DONE ? count : -1;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    XBenchSchoolSetUp setUp;
    if (!setUp.Open() || !setUp.RegisterModules())
        return 1;
    CModuleEduRcd& classes = setUp.classes;
    const CXMap query = BenchMonthQuery();

    // a first read opens the connections and warms them; the second one is traced
    {
        CXArray items(nullptr, true);
        if (!classes.QueryItems(items, query, true, false))
            return 1;
    }
    std::vector<std::string> texts;
    const std::vector<sqlite3*> traced = KeptConnections();
    for (sqlite3* db : traced)
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, Traced, &texts);
    {
        CXArray items(nullptr, true);
        const bool ok = classes.QueryItems(items, query, true, false);
        for (sqlite3* db : traced)
            sqlite3_trace_v2(db, 0, nullptr, nullptr);
        if (!ok || texts.empty()) {
            std::fprintf(stderr, "the module's read ran no statement on its connections\n");
            return 1;
        }
    }
    std::vector<sqlite3_stmt*> statements;
    sqlite3* const db = setUp.session.Handle();
    for (const std::string& text : texts) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, text.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s\n%s\n", text.c_str(), sqlite3_errmsg(db));
            return 1;
        }
        statements.push_back(st);
    }

    std::vector<double> module, bare;
    long count = 0, rows = 0;
    for (int run = 0; run < runs; ++run) {
        auto t0 = std::chrono::steady_clock::now();
        CXArray items(nullptr, true);
        if (!classes.QueryItems(items, query, true, false))
            return 1;
        module.push_back(Seconds(t0));
        count = items.GetSize();

        t0 = std::chrono::steady_clock::now();
        std::vector<XBareRow> read;
        rows = 0;
        for (sqlite3_stmt* st : statements) {
            const long n = StepInto(st, read);
            if (n < 0) {
                std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
                return 1;
            }
            rows += n;
        }
        bare.push_back(Seconds(t0));
    }
    for (sqlite3_stmt* st : statements)
        sqlite3_finalize(st);
    const double m = Median(module), b = Median(bare);
    std::printf("May 2026: %ld class records through the module, median %.4f s over %d runs\n", count, m, runs);
    std::printf("the module's statements: %zu, prepared once\n", statements.size());
    std::printf("bare reads: %ld rows, median %.4f s; ratio %.2f\n", rows, b, m / b);
    return 0;
}
