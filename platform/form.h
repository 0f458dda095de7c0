#pragma once
// A window with the old semantics: load, activate and unload events, modal showing that returns
// when the window is hidden or unloaded, window state 0 normal / 1 minimised / 2 maximised, and
// a caption. The program object tracks which of its windows is active: a window's Activate runs
// when it is first shown and each time a window that covered it is hidden or unloaded.
// The window state is the window manager's: it follows every change made from outside (the task
// bar, a shortcut). Every window keeps its described place when it fits on the screen's
// available area and is moved inside it otherwise.
#include "platform/controls.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

class QEventLoop;

namespace ql {

class Form;
class CommandButton;

// What every program object gives its windows: activation tracking and the modal loop.
class WindowManager {
public:
    virtual ~WindowManager() = default;

    void shown(Form& f);       // a window became visible (activation on first show)
    void closed(Form& f);      // hidden or unloaded: the window below takes the activation back
    Form* active() const { return active_; }
    // While the program is torn down no window takes the activation back.
    bool quiet = false;

private:
    QList<Form*> stack_;
    Form* active_ = nullptr;
};

class Form {
public:
    Form(WindowManager& wm);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    QWidget* widget() const { return w_; }
    operator QWidget*() const { return w_; }

    // Client size and place, in twips.
    void setClientSize(double width, double height);
    double width() const { return width_; }
    double height() const { return height_; }
    void setPosition(double left, double top);
    void centre();
    double left() const;
    double top() const;

    QString caption() const { return caption_; }
    void setCaption(const QString& c);
    void setBackground(const QImage& picture);
    void setIcon(const QIcon& icon);
    // Borderless fixed panel (true) or a fixed dialog frame (false).
    void setBorderless(bool b);
    void setShowInTaskbar(bool s);

    // The window manager's state: 0 normal, 1 minimised, 2 maximised (a borderless window: full
    // screen, above any panel).
    int windowState() const;
    void setWindowState(int s);

    bool visible() const { return visible_; }
    void show();
    // Modal for real, its modality set before it shows; returns when the window is hidden or
    // unloaded. A window already running its modal loop is only brought to the front.
    void showModal();
    bool inModalLoop() const { return loop_ != nullptr; }
    void hide();
    // Hides and discards what the window showed; Form_Unload runs.
    void unload();
    bool loaded() const { return loaded_; }
    // Runs Form_Load once (creation).
    void load();

    CommandButton* defaultButton = nullptr;
    CommandButton* cancelButton = nullptr;

    // The window's own events.
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_Unload() {}
    virtual void Form_Click() {}

    // Enter / Escape pressed in the window.
    void pressDefault();
    void pressCancel();

protected:
    WindowManager& wm_;

private:
    friend class WindowManager;
    friend class FormWidget;
    void applyFlags();
    void stateChanged();
    void placeOnScreen(std::optional<QPoint> wanted = std::nullopt);
    QWidget* w_;
    QString caption_;
    double width_ = 0, height_ = 0;
    double left_ = -1, top_ = -1;
    bool visible_ = false;
    bool shownBefore_ = false;
    bool loaded_ = false;
    bool borderless_ = false;
    bool inTaskbar_ = true;
    Qt::WindowStates seenState_;  // as last reported, to tell a change made from outside
    QEventLoop* loop_ = nullptr;
    QImage background_;
};

} // namespace ql
