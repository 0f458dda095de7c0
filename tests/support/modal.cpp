/*
 * Drives modal windows from inside their own loops. A 10 ms timer polls in whatever event loop is
 * running, so a step created before a modal showing fires within that showing's loop. Each
 * ModalStep holds a readiness probe, an action run once, and a give-up action run at the deadline.
 * The Form constructors wrap a finder, so a form made anew at each showing is looked up at every
 * poll.
 */
#include "support/modal.h"

#include "about/aide.h"
#include "app/Program.h"

#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QTest>
#include <QWindow>

namespace qltest {

bool exposed(const QWidget* w)
{
    return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

ModalStep::ModalStep(std::function<QWidget*()> ready, std::function<void(QWidget*)> act, int timeoutMs)
    : ready_(std::move(ready)), act_(std::move(act)), timer_(new QTimer),
      deadline_(QDateTime::currentMSecsSinceEpoch() + timeoutMs)
{
    giveUp_ = [] {
        if (QWidget* m = QApplication::activeModalWidget())
            m->close();
    };
    timer_->setInterval(10);
    // The timer itself is the context object, so the connection ends with the timer.
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] { poll(); });
    timer_->start();
}

ModalStep::ModalStep(std::function<ql::Form*()> find, std::function<void(ql::Form&)> act, int timeoutMs)
    : ModalStep(
          [find]() -> QWidget* {
              ql::Form* f = find();
              // Ready only while the form runs its modal loop and its widget is exposed, so the
              // input act sends reaches a live window.
              return f && f->inModalLoop() && exposed(f->widget()) ? f->widget() : nullptr;
          },
          [find, act](QWidget*) { act(*find()); }, timeoutMs)
{
    // Replaces the base give-up: hiding the found form ends its loop.
    giveUp_ = [find] {
        if (ql::Form* f = find())
            f->hide();
    };
}

ModalStep::ModalStep(ql::Form& form, std::function<void(ql::Form&)> act, int timeoutMs)
    : ModalStep([&form]() -> ql::Form* { return &form; }, std::move(act), timeoutMs)
{
}

ModalStep::~ModalStep()
{
    delete timer_;
}

void ModalStep::poll()
{
    if (QWidget* w = ready_()) {
        // Stopped before act, because act may run nested event loops in which this timer would
        // otherwise fire again and run act twice.
        timer_->stop();
        ran_ = true;
        act_(w);
        return;
    }
    if (QDateTime::currentMSecsSinceEpoch() > deadline_) {
        timer_->stop();
        timedOut_ = true;
        giveUp_();
    }
}

std::function<QWidget*()> messageBoxUp()
{
    return []() -> QWidget* {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return box && exposed(box) ? box : nullptr;
    };
}

std::function<ql::Form*()> aboutBoxOf(ql::Program& program)
{
    return [&program]() -> ql::Form* { return program.about(); };
}

bool waitForState(const QWidget* w, Qt::WindowStates states, int timeoutMs)
{
    auto reached = [&] {
        const Qt::WindowStates s = w->windowState() & ~Qt::WindowActive;
        // The active flag is ignored. Qt::WindowNoState requires no state at all; any other
        // request needs all its bits set.
        return states == Qt::WindowNoState ? s == Qt::WindowNoState : (s & states) == states;
    };
    const bool ok = QTest::qWaitFor(reached, timeoutMs);
    // Waits 200 ms even after a timeout so the configure events arrive, then checks the state once
    // more.
    QTest::qWait(200);
    return ok && reached();
}

} // namespace qltest
