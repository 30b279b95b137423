// The end a signal asks for, while the office has a form open.
#include "SignalEnd.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <cstdlib>
#include <unistd.h>

namespace {

// A form with changes asks before it closes; ended by the signal, its question says "stay".
class XAsksBeforeClosing : public QDialog
{
protected:
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

// A signal while such a form is open ends the form's loop and the program's, and a question
// the end's own work asks afterwards does not wait for an answer. (In a child process: the end
// is for good.)
TEST(SignalEnd, EndsEveryLoopWhileAFormThatAsksBeforeClosingIsOpen)
{
    EXPECT_EXIT(
        {
            alarm(120); // a program that goes on after the signal fails here instead of hanging
            bool formEnded = false;
            bool questionEnded = false;
            QTimer::singleShot(0, [&] {
                XAsksBeforeClosing form;
                QTimer::singleShot(0, [] { EndAtSignal(); });
                form.exec();
                formEnded = true;
                QDialog question;
                question.exec();
                questionEnded = true;
            });
            const int rc = QApplication::exec();
            std::_Exit(rc == 0 && formEnded && questionEnded && EndingAtSignal() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
