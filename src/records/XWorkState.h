#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>

class XDBConnection;

// A connection kept for the sessions of one thread or turn, and lent to one of them at a time.
struct XKeptConnection
{
    std::shared_ptr<XDBConnection> conn;
    std::weak_ptr<XDBConnection> lent;
    QString path;
    int generation = 0;
};

// What database work keeps warm from one task to the next: the connections lent to its
// sessions (each with its page cache and its statements prepared) and the statement texts it
// has made. Every thread has its own. A thread that runs a task in one of a few turns shared
// by many threads (the web service's page turns) works with the turn's for the task instead, so
// that they are warm whichever thread runs the turn's next task, and a crowd of connection
// threads does not open a connection each.
struct XWorkState
{
    // Sessions open at once on one thread (a list reading its timetables and link titles while
    // its own statements run); beyond them a session gets a private connection.
    static constexpr int kKeptConnections = 4;
    XKeptConnection connections[kKeptConnections];
    QHash<QString, QString> preparedTexts;
    qsizetype preparedChars = 0;
};

// The state the current thread works with: the one it borrows, or its own.
XWorkState& CurrentWorkState();

// While it lives, the current thread works with the state given instead of its own. The
// state is the borrower's alone meanwhile: its owner lends it to one thread at a time.
class XBorrowWorkState
{
public:
    explicit XBorrowWorkState(XWorkState& state);
    ~XBorrowWorkState();
    XBorrowWorkState(const XBorrowWorkState&) = delete;
    XBorrowWorkState& operator=(const XBorrowWorkState&) = delete;

private:
    XWorkState* m_previous;
};
