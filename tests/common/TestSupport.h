#pragma once

#include "XErrorReporter.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <chrono>
#include <functional>
#include <ostream>
#include <vector>

// gtest prints QStrings readably.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toStdString() << '"'; }
QT_END_NAMESPACE

// Collects error reports for the life of the object.
class ErrorCapture
{
public:
    ErrorCapture();
    ~ErrorCapture();
    std::vector<XErrorReport> reports;

private:
    XErrorSink m_previous;
};

// A program folder of its own for one test (LORVAN_HOME), restored afterwards.
class ScopedHome
{
public:
    ScopedHome();
    ~ScopedHome();
    QString Path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

// How long a test waits for what another thread, a socket, a process or a timer brings
// about. Far beyond what that takes even on a machine busy with parallel builds and test
// runs, since a wait ends as soon as its condition holds: only a hang uses it up.
inline constexpr std::chrono::seconds kPatience{60};

// How long a test waits for the office suite to convert a file: until it ends. Its first start
// in a fresh profile builds that profile, which on a machine busy with builds and test runs took
// over two minutes; a hang is still ended by the test runner's limit for the whole executable.
inline constexpr int kUntilOfficeEnds = -1;

// Polls the condition (real time, every few milliseconds) until it holds or the limit has
// passed; whether it held. The condition may process events or refresh a dialog.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = kPatience);

// Sends every byte on the socket (no SIGPIPE when the peer has closed it); false when the
// peer closed or a send failed first.
bool SendAll(int fd, const QByteArray& bytes);
