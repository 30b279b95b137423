// Times the main frame's first show (construction with its ribbon and navigation pane,
// the login layout, the first paint) without and with the flat style, each run in a fresh
// process, and prints the medians. With --shots DIR it instead saves pictures of the ribbon's
// tabs, the minimised ribbon, the toolbar dialog and the navigation pane.
// Usage: QT_QPA_PLATFORM=offscreen bench_frameshow [runs=7] [--shots DIR [--dpi N]]
#include "CDlgRibbonQAT.h"
#include "CLorvanApp.h"
#include "CMainFrame.h"
#include "CXDBSession.h"
#include "CXNavbar.h"
#include "CXRibbonBar.h"
#include "CommandIcons.h"
#include "CommandIds.h"
#include "OpenDatabase.h"
#include "ProgramModules.h"
#include "ProgramSeams.h"
#include "XCommandActions.h"
#include "XDrawing.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Takes its own copy, sorts it and picks the element at size/2, the upper middle for an even
// count: {0.3, 0.1, 0.4, 0.2} sorts to 0.3 at index 2. An empty vector gives 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Five rounds of processEvents, so events posted while earlier ones were handled, such as layout
// and paint, are done before timing stops or a picture is taken.
void Pump()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Renders the widget into a picture saved under dir, in the format taken from the name's
// extension, and prints the path written.
void Save(QWidget* w, const QString& dir, const char* name)
{
    w->grab().save(dir + QLatin1Char('/') + QLatin1String(name));
    std::printf("%s/%s\n", qPrintable(dir), name);
}

// One program start up to the shown frame: the database, the application object with its
// icons, the administrator logged in.
struct XProgram
{
    // LORVAN_HOME is set to this directory before the database is created, so every run starts on
    // a file of its own. Declared first, home is destroyed last, after the application object.
    QTemporaryDir home;
    CLorvanApp app;
    XProgramModules modules;
    // Holds only whether the database was created; the later Connect and MarkWritableColumns
    // results are not checked.
    bool ok = false;
    XProgram()
    {
        qputenv("LORVAN_HOME", home.path().toLocal8Bit());
        InstallProgramSeams(app);
        LoadCommandIcons(app);
        modules.Create();
        ok = CreateDatabase(GetConnectionString());
        CXDBSession s;
        s.Connect();
        MarkWritableColumns(s);
        // The logged-in user takes the administrator's module id and name, with RightRole 2.
        app.m_user.m_nMduID = app.m_admin.m_nMduID;
        app.m_user.m_strName = app.m_admin.m_strName;
        app.m_user.RightRole() = 2;
    }
    ~XProgram() { RemoveProgramSeams(); }
};

// Prints the seconds from just before the frame is built to after its forced repaint, so
// XProgram's setup falls outside the span. The parent reads the last line of this output.
int Child(bool styled)
{
    XProgram program;
    if (!program.ok)
        return 1;
    const auto t0 = std::chrono::steady_clock::now();
    {
        CMainFrame frame;
        // The seams point at the frame while it lives and are reset before its scope closes, so
        // none refers to it after it is destroyed.
        InstallFrameSeams(&frame, &frame, nullptr, {});
        if (styled)
            frame.OnApplicationLook(ID_APPLOOK_WINDOWS_10);
        frame.RibbonBar()->RestoreLayout(program.app.m_user.m_strName);
        frame.Navbar()->RestoreLayout(program.app.m_user.m_strName);
        frame.resize(1280, 720);
        frame.show();
        Pump();
        // repaint paints at once rather than posting a request, so the first paint falls inside
        // the timed span.
        frame.repaint();
        std::printf("%.6f\n", Seconds(t0));
        InstallFrameSeams(nullptr, nullptr, nullptr, {});
    }
    return 0;
}

int Shots(const QString& dir, int dpi)
{
    // The DPI override comes before the program and frame are built. The frame's size scales with
    // it: 144 DPI gives 1920 by 1080.
    if (dpi)
        SetScreenDpiOverride(dpi, dpi);
    XProgram program;
    if (!program.ok)
        return 1;
    CMainFrame frame;
    InstallFrameSeams(&frame, &frame, nullptr, {});
    frame.m_pApp = &program.app;
    frame.OnApplicationLook(ID_APPLOOK_WINDOWS_10);
    frame.RibbonBar()->RestoreLayout(program.app.m_user.m_strName);
    frame.Navbar()->RestoreLayout(program.app.m_user.m_strName);
    frame.resize(1280 * (dpi ? dpi : 96) / 96, 720 * (dpi ? dpi : 96) / 96);
    frame.show();
    CLorvanApp::OpenModule(MDU_COURSE);
    Pump();
    CXRibbonBar* ribbon = frame.RibbonBar();
    // The actions are updated and events pumped after each tab switch, so each picture shows that
    // tab as laid out.
    for (int i = 0; i < ribbon->CategoryCount(); ++i) {
        ribbon->SetActiveCategory(i);
        frame.Actions()->Update();
        Pump();
        Save(ribbon, dir, i == 0 ? "ribbon_0.png" : "ribbon_1.png");
    }
    Save(&frame, dir, "frame.png");
    Save(frame.Navbar(), dir, "navbar.png");
    ribbon->SetMinimized(true);
    Pump();
    Save(&frame, dir, "frame_minimized.png");
    ribbon->SetMinimized(false);
    ribbon->SetQatOnBottom(true);
    Pump();
    Save(ribbon, dir, "ribbon_qat_below.png");
    ribbon->SetQatOnBottom(false);
    CDlgRibbonQAT dlg(*ribbon, &frame);
    dlg.Create();
    dlg.Categories()->setCurrentIndex(2);
    dlg.show();
    Pump();
    Save(&dlg, dir, "qat_dialog.png");
    dlg.hide();
    // The menu is shown and saved only when the ribbon returns one.
    if (QMenu* menu = ribbon->DropDownMenu(0)) {
        frame.Actions()->Update();
        menu->popup(QPoint(0, 0));
        Pump();
        Save(menu, dir, "application_menu.png");
        menu->hide();
    }
    // The frame's application pointer and the seams are cleared before the frame and program go
    // out of scope.
    frame.m_pApp = nullptr;
    InstallFrameSeams(nullptr, nullptr, nullptr, {});
    return 0;
}

} // namespace

// With --child the process times one show, and with --shots it saves pictures; otherwise it is the
// parent that starts the children and reports.
int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.value(1) == QLatin1String("--child"))
        return Child(args.value(2) == QLatin1String("styled"));
    if (args.value(1) == QLatin1String("--shots")) {
        const int dpiAt = args.indexOf(QStringLiteral("--dpi"));
        return Shots(args.value(2), dpiAt > 0 ? args.value(dpiAt + 1).toInt() : 0);
    }
    // A count that does not parse reads as 0 and becomes 1.
    const int runs = std::max(1, args.value(1, QStringLiteral("7")).toInt());
    // Index 0 holds the plain runs, index 1 the styled ones.
    std::vector<double> times[2];
    for (int i = 0; i < runs; ++i)
        for (int styled : {0, 1}) { // alternated, so a busy moment weighs on both alike
            QProcess child;
            child.start(QApplication::applicationFilePath(),
                        {QStringLiteral("--child"), styled ? QStringLiteral("styled") : QStringLiteral("plain")});
            // No timeout: the parent waits however long the child takes.
            child.waitForFinished(-1);
            // An unparsable line gives 0, which the check below treats as a failure, as it does a
            // nonzero exit code.
            const double t =
                QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(u'\n').last().toDouble();
            if (child.exitCode() != 0 || t <= 0) {
                std::fprintf(stderr, "child failed: %s\n", child.readAllStandardError().constData());
                return 1;
            }
            times[styled].push_back(t);
        }
    std::printf("first show of the frame, median of %d fresh processes:\n", runs);
    std::printf("  without the style: %.3f s\n", Median(times[0]));
    std::printf("  with the style:    %.3f s\n", Median(times[1]));
    // A zero plain median prints 0 rather than dividing by it.
    std::printf("  ratio: %.2f\n", Median(times[0]) > 0 ? Median(times[1]) / Median(times[0]) : 0.0);
    return 0;
}
