#include "platform/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

namespace ql {

namespace {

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
};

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
    if (state_ == 0)
        w_->setFixedSize(toPx(width), toPx(height));
}

void Form::setPosition(double left, double top)
{
    left_ = left;
    top_ = top;
    if (state_ == 0)
        w_->move(toPx(left), toPx(top));
}

void Form::centre()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    const QRect g = s ? s->geometry() : QRect(0, 0, 640, 480);
    setPosition(toTwips(g.x() + (g.width() - toPx(width_)) / 2), toTwips(g.y() + (g.height() - toPx(height_)) / 2));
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
    // A window kept out of the task bar gets one while it is minimised, so it stays reachable.
    if (!inTaskbar_ && state_ != 1)
        f |= Qt::Tool;
    const bool wasShown = visible_ && !w_->isHidden();
    w_->setWindowFlags(f);
    if (wasShown)
        w_->show();
}

void Form::setWindowState(int s)
{
    if (s < 0 || s > 2)
        raise(ErrInvalidProperty);
    if (s == state_)
        return;
    const int old = state_;
    state_ = s;
    if (!inTaskbar_ && (old == 1 || s == 1))
        applyFlags();
    switch (s) {
    case 0:
        w_->setFixedSize(toPx(width_), toPx(height_));
        if (left_ >= 0)
            w_->move(toPx(left_), toPx(top_));
        if (visible_)
            w_->showNormal();
        break;
    case 1:
        if (visible_)
            w_->showMinimized();
        break;
    case 2: {
        // The borderless panel covers the whole screen.
        const QScreen* scr = QGuiApplication::primaryScreen();
        const QRect g = scr ? scr->geometry() : QRect(0, 0, 640, 480);
        w_->setFixedSize(g.size());
        w_->move(g.topLeft());
        if (visible_) {
            w_->showNormal();
            w_->raise();
        }
        break;
    }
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
    if (state_ == 1)
        w_->showMinimized();
    else
        w_->show();
    w_->raise();
    w_->activateWindow();
    wm_.shown(*this);
}

void Form::showModal()
{
    show();
    if (wm_.modalDriver)
        wm_.modalDriver(*this);
    if (!visible_)
        return;
    QEventLoop loop;
    loop_ = &loop;
    w_->setWindowModality(Qt::ApplicationModal);
    loop.exec(QEventLoop::DialogExec);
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
