#include "platform/form.h"

#include "platform/taskbar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace ql {

class FormWidget : public QWidget {
public:
    explicit FormWidget(Form* f) : form(f) {}
    Form* form;
    const QImage* background = nullptr;

protected:
    void paintEvent(QPaintEvent* ev) override
    {
        if (!background || background->isNull())
            return;
        QPainter p(this);
        p.drawImage(ev->rect().topLeft(), *background, ev->rect());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            form->Form_Click();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            form->pressDefault();
            return;
        }
        if (e->key() == Qt::Key_Escape) {
            form->pressCancel();
            return;
        }
        QWidget::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override
    {
        // Closing by the window manager (the close button, a session end) unloads the window.
        e->ignore();
        form->unload();
    }
    void changeEvent(QEvent* e) override
    {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::WindowStateChange)
            form->stateChanged();
    }
    void showEvent(QShowEvent* e) override
    {
        // Before the window is mapped: the window manager reads the task bar hint as it takes it.
        form->stateChanged();
        QWidget::showEvent(e);
    }
};

namespace {

// Room for a window manager's frame around a decorated window before the frame is known.
const QMargins kFrameAllowance(8, 32, 8, 8);

QRect availableArea(const QWidget* w)
{
    const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 640, 480);
}

QRect screenArea(const QWidget* w)
{
    const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 640, 480);
}

} // namespace

// ---------------------------------------------------------------- WindowManager

void WindowManager::shown(Form& f)
{
    stack_.removeAll(&f);
    stack_.append(&f);
    if (active_ != &f) {
        active_ = &f;
        f.Form_Activate();
    }
}

void WindowManager::closed(Form& f)
{
    const bool wasActive = active_ == &f;
    stack_.removeAll(&f);
    if (quiet) {
        if (wasActive)
            active_ = nullptr;
        return;
    }
    if (!wasActive)
        return;
    active_ = nullptr;
    for (int i = stack_.size() - 1; i >= 0; --i) {
        if (stack_[i]->visible()) {
            active_ = stack_[i];
            active_->Form_Activate();
            return;
        }
    }
}

// ---------------------------------------------------------------- Form

Form::Form(WindowManager& wm) : wm_(wm), w_(new FormWidget(this))
{
    w_->setAttribute(Qt::WA_DeleteOnClose, false);
    static_cast<FormWidget*>(w_)->background = &background_;
}

Form::~Form()
{
    if (loop_)
        loop_->exit();
    wm_.closed(*this);
    delete w_;
}

void Form::setClientSize(double width, double height)
{
    width_ = width;
    height_ = height;
    if (windowState() == 0) {
        w_->setFixedSize(toPx(width), toPx(height));
        placeOnScreen();
    }
}

void Form::setPosition(double left, double top)
{
    left_ = left;
    top_ = top;
    if (windowState() == 0)
        placeOnScreen();
}

void Form::centre()
{
    const QRect g = screenArea(w_);
    setPosition(toTwips(g.x() + (g.width() - toPx(width_)) / 2), toTwips(g.y() + (g.height() - toPx(height_)) / 2));
}

// The wanted place (by default the described one) when the whole window, frame included, fits
// on the available area (the screen less the panels); otherwise the nearest place inside it, its
// top left corner first.
void Form::placeOnScreen(std::optional<QPoint> wanted)
{
    if (left_ < 0)
        return;
    QMargins frame;
    if (!borderless_) {
        const QRect fg = w_->frameGeometry(), g = w_->geometry();
        frame = QMargins(g.left() - fg.left(), g.top() - fg.top(), fg.right() - g.right(), fg.bottom() - g.bottom());
        if (frame.isNull())
            frame = kFrameAllowance;
    }
    const QRect area = availableArea(w_);
    const QSize outer = w_->size().grownBy(frame);
    QPoint at = wanted.value_or(QPoint(toPx(left_), toPx(top_)));  // the frame's top left corner
    at.setX(qMax(area.left(), qMin(at.x(), area.right() + 1 - outer.width())));
    at.setY(qMax(area.top(), qMin(at.y(), area.bottom() + 1 - outer.height())));
    w_->move(at);
}

double Form::left() const { return toTwips(w_->x()); }
double Form::top() const { return toTwips(w_->y()); }

void Form::setCaption(const QString& c)
{
    caption_ = c;
    w_->setWindowTitle(c.isEmpty() ? QStringLiteral(" ") : c);
}

void Form::setBackground(const QImage& picture)
{
    background_ = picture;
    w_->update();
}

void Form::setIcon(const QIcon& icon) { w_->setWindowIcon(icon); }

void Form::setBorderless(bool b)
{
    borderless_ = b;
    applyFlags();
}

void Form::setShowInTaskbar(bool s)
{
    inTaskbar_ = s;
    applyFlags();
}

void Form::applyFlags()
{
    Qt::WindowFlags f = Qt::Window;
    if (borderless_)
        f |= Qt::FramelessWindowHint;
    else
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (f == w_->windowFlags())
        return;
    const bool wasShown = visible_ && !w_->isHidden();
    w_->setWindowFlags(f);
    if (wasShown)
        w_->show();
    stateChanged();
}

int Form::windowState() const
{
    const Qt::WindowStates s = w_->windowState();
    if (s & Qt::WindowMinimized)
        return 1;
    if (s & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return 2;
    return 0;
}

// The window manager changed the state (or confirmed ours). A window kept out of the task bar
// has an entry there while it is minimised, so it stays reachable.
void Form::stateChanged()
{
    if (w_->isVisible())
        setInTaskbar(w_, inTaskbar_ || w_->isMinimized());
    // Full screen (or maximised) taken away from outside, as a window manager's own restore
    // does: the window comes back to its fixed size and place, as in state 0, rather than stay
    // screen-sized over the panel.
    constexpr Qt::WindowStates large = Qt::WindowFullScreen | Qt::WindowMaximized;
    const Qt::WindowStates now = w_->windowState();
    const Qt::WindowStates before = seenState_;
    seenState_ = now;
    if ((before & large) && !(before & Qt::WindowMinimized) && !(now & (large | Qt::WindowMinimized))) {
        // After the event: Qt then puts back the geometry it kept from before full screen.
        QTimer::singleShot(0, w_, [this, large] {
            if (w_->windowState() & (large | Qt::WindowMinimized))
                return;
            w_->setFixedSize(toPx(width_), toPx(height_));
            placeOnScreen();
        });
    }
}

void Form::setWindowState(int s)
{
    if (s < 0 || s > 2)
        raise(ErrInvalidProperty);
    if (s == windowState())
        return;
    switch (s) {
    case 0:
        // Back to the fixed size and place.
        w_->setWindowState(Qt::WindowNoState);
        w_->setFixedSize(toPx(width_), toPx(height_));
        placeOnScreen();
        break;
    case 1:
        // The task bar entry comes first, so the minimised window is never out of reach.
        if (visible_)
            setInTaskbar(w_, true);
        w_->setWindowState((w_->windowState() & ~Qt::WindowActive) | Qt::WindowMinimized);
        break;
    case 2:
        // The window manager sizes the window: the fixed size is lifted until state 0.
        w_->setMinimumSize(0, 0);
        w_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if (borderless_)
            w_->setGeometry(screenArea(w_));  // what the window manager will confirm
        w_->setWindowState(borderless_ ? Qt::WindowFullScreen : Qt::WindowMaximized);
        if (visible_) {
            w_->show();
            w_->raise();
            w_->activateWindow();
        }
        break;
    }
}

void Form::load()
{
    if (loaded_)
        return;
    loaded_ = true;
    Form_Load();
}

void Form::show()
{
    load();
    visible_ = true;
    // Shown again, a window stays where the user left it, as long as that is on the screen.
    if (windowState() == 0)
        placeOnScreen(shownBefore_ ? std::optional<QPoint>(w_->pos()) : std::nullopt);
    shownBefore_ = true;
    w_->show();
    w_->raise();
    w_->activateWindow();
    wm_.shown(*this);
}

void Form::showModal()
{
    if (loop_) {
        w_->raise();
        w_->activateWindow();
        return;
    }
    // Qt takes the modality of a window only as it is shown.
    if (w_->windowModality() != Qt::ApplicationModal) {
        if (!w_->isHidden())
            w_->hide();
        w_->setWindowModality(Qt::ApplicationModal);
    }
    // The window manager keeps it above the window it covers (a minimised one would hide it).
    QWindow* over = nullptr;
    if (Form* below = wm_.active(); below && below != this && below->visible() && !below->w_->isMinimized())
        over = below->w_->windowHandle();
    w_->winId();
    w_->windowHandle()->setTransientParent(over);
    show();
    if (!visible_)
        return;
    QEventLoop loop;
    loop_ = &loop;
    // The window may be destroyed while its loop runs (the program ends): nothing of it is
    // touched afterwards.
    QPointer<QWidget> guard(w_);
    loop.exec(QEventLoop::DialogExec);
    if (guard)
        loop_ = nullptr;
}

void Form::hide()
{
    if (!visible_)
        return;
    visible_ = false;
    w_->hide();
    w_->setWindowModality(Qt::NonModal);
    if (loop_)
        loop_->exit();
    wm_.closed(*this);
}

void Form::unload()
{
    hide();
    if (loaded_) {
        loaded_ = false;
        Form_Unload();
    }
}

void Form::pressDefault()
{
    if (defaultButton)
        defaultButton->click();
}

void Form::pressCancel()
{
    if (cancelButton)
        cancelButton->click();
}

} // namespace ql
