#pragma once
// Driving the real modal loops: a step runs once its window is shown, exposed by the window
// system and running its modal loop, from inside that loop, as a user's action would.
#include "platform/form.h"

#include <QPointer>
#include <QTimer>
#include <functional>

class QMessageBox;

namespace ql {
class Program;
}

namespace qltest {

class ModalStep {
public:
    // `ready` answers the window once it is up and running its loop (nullptr before); `act`
    // runs once, inside that loop. A window that never comes up within `timeoutMs` is closed
    // when it exists, so a failing test ends instead of hanging, and timedOut() says so.
    ModalStep(std::function<QWidget*()> ready, std::function<void(QWidget*)> act, int timeoutMs = 10000);
    // A form shown modally; `find` names it when it exists (the about box is made at each showing).
    ModalStep(std::function<ql::Form*()> find, std::function<void(ql::Form&)> act, int timeoutMs = 10000);
    ModalStep(ql::Form& form, std::function<void(ql::Form&)> act, int timeoutMs = 10000);
    ~ModalStep();
    ModalStep(const ModalStep&) = delete;
    ModalStep& operator=(const ModalStep&) = delete;

    bool ran() const { return ran_; }
    bool timedOut() const { return timedOut_; }

private:
    void poll();
    std::function<QWidget*()> ready_;
    std::function<void(QWidget*)> act_;
    std::function<void()> giveUp_;
    QPointer<QTimer> timer_;
    qint64 deadline_;
    bool ran_ = false;
    bool timedOut_ = false;
};

// The program's own message box while it waits for its answer.
std::function<QWidget*()> messageBoxUp();

// The about box of the program while it exists (it is made at each showing).
std::function<ql::Form*()> aboutBoxOf(ql::Program& program);

// True once the window is shown and exposed by the window system.
bool exposed(const QWidget* w);

// Waits until the widget's window state (as the window system reports it) has `states` set, or
// has none for Qt::WindowNoState, and lets the configure events that follow it arrive.
bool waitForState(const QWidget* w, Qt::WindowStates states, int timeoutMs = 5000);

} // namespace qltest
