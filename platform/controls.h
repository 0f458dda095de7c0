#pragma once
// The controls every window is written against. Each is a small class over one Qt widget that
// keeps the old properties (in twips) and raises the old events synchronously, inside the
// assignment that causes them, exactly as a user's action does.
#include "platform/errors.h"
#include "platform/pictures.h"
#include "platform/twips.h"
#include "platform/textcodec.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QPushButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QCheckBox;
class QRadioButton;
class QScrollBar;
class QTimer;

namespace ql {

using Handler = std::function<void()>;

class Control {
public:
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    QWidget* widget() const { return w_.data(); }

    // Places the control in `parent` (a form's or a container's widget), in twips.
    void place(QWidget* parent, double left, double top, double width, double height);
    void place(Control& parent, double left, double top, double width, double height) { place(parent.widget(), left, top, width, height); }

    double left() const { return left_; }
    double top() const { return top_; }
    double width() const { return width_; }
    double height() const { return height_; }
    void setLeft(double v);
    void setTop(double v);
    virtual void setWidth(double v);
    virtual void setHeight(double v);
    void move(double left, double top, double width, double height);

    // The control's own Visible property (not whether its window is on screen).
    bool visible() const;
    void setVisible(bool v);
    bool enabled() const;
    void setEnabled(bool v);
    QString toolTip() const;
    void setToolTip(const QString& t);
    void setBackColor(quint32 oldColour);
    void setForeColor(quint32 oldColour);
    void setFont(const QString& family, double points, bool bold = false);
    void setMousePointer(int pointer);  // 0 default, 11 hourglass, 12 no drop
    void setFocus();
    bool hasFocus() const;
    void raiseToTop();

    Handler onClick;
    void fireClick() { if (onClick) onClick(); }

protected:
    explicit Control(QWidget* w);
    void applyGeometry();
    virtual void geometryChanged() {}

    QPointer<QWidget> w_;
    double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

class CommandButton : public Control {
public:
    CommandButton();
    QString caption() const;
    void setCaption(const QString& c);
    void setPicture(const QPixmap& p);
    void setDefault(bool d);   // Enter presses it
    void setCancel(bool c);    // Escape presses it
    // A tall narrow button shows its caption one letter per line.
    void setStacked(bool s);
    bool isDefault() const { return default_; }
    bool isCancel() const { return cancel_; }
    // A user's click: only an enabled, visible button reacts.
    void click();
    QPushButton* button() const;

private:
    bool default_ = false;
    bool cancel_ = false;
    bool stacked_ = false;
    QString caption_;
};

class Label : public Control {
public:
    Label();
    QString caption() const { return caption_; }
    void setCaption(const QString& c);
    void setAlignment(Qt::Alignment a);
    void setBorder(bool single);
    void setWordWrap(bool w);
    void setAutoSize(bool a);  // the label takes its text's size
    QLabel* label() const;

private:
    void fitText();
    QString caption_;
    bool autoSize_ = false;
    bool fitPending_ = false;
};

// A text box. Multi-line boxes keep the text exactly as set (line ends and all) until the user
// edits it, so an unchanged text is written back byte for byte. A single-line box holds a text
// assigned by the program and hands it to its editor, which lays it out, only before the editor
// is next painted or used: a status line rewritten for every folder of a search is laid out once
// a paint, and reads as set at every point.
class TextBox : public Control {
public:
    explicit TextBox(bool multiLine = false);
    // The filters that hand the editor its text go first: the editor still gets events (its
    // focus taken away) while it is destroyed, after this box is gone.
    ~TextBox() override;
    QString text() const;
    void setText(const QString& t);
    bool multiLine() const { return multi_; }
    // Whether the user changed the text since it was last set.
    bool modified() const;
    Handler onChange;
    QLineEdit* line() const;
    QPlainTextEdit* edit() const;

    // How the shown text was decoded; the save writes it back the same way.
    using Encoding = TextEncoding;
    Encoding encoding = Encoding::Utf8;

private:
    void showPending() const;
    bool multi_;
    QString original_;
    bool setting_ = false;
    mutable QString pending_;
    mutable bool hasPending_ = false;
    QObject* watched_ = nullptr;  // the window whose update request shows the pending text
    QPointer<QObject> editorFilter_;
    QPointer<QObject> windowFilter_;
};

class CheckBox : public Control {
public:
    CheckBox();
    int value() const { return value_; }
    // A different value raises Click; the same value raises nothing.
    void setValue(int v);
    QString caption() const;
    void setCaption(const QString& c);
    void userClick();  // as a mouse click: toggles and raises Click

private:
    int value_ = 0;
};

// Option buttons exclude each other within their own container only. Setting one true when it
// was false unselects its siblings and raises Click; setting false raises nothing.
class OptionButton : public Control {
public:
    OptionButton();
    bool value() const { return value_; }
    void setValue(bool v);
    QString caption() const;
    void setCaption(const QString& c);
    void userClick();

private:
    void setChecked(bool v);
    bool value_ = false;
};

class Frame : public Control {
public:
    explicit Frame(bool withCaption = true);
    QString caption() const { return caption_; }
    void setCaption(const QString& c);

private:
    QString caption_;
    bool withCaption_;
};

class Line : public Control {
public:
    Line();
    // Ends in twips within the parent; the control covers the segment's bounding box.
    void setEnds(QWidget* parent, double x1, double y1, double x2, double y2, quint32 colour, int widthPx = 1);
};

// Image control: with stretch off a loaded picture gives it the picture's own size; with
// stretch on it keeps its size and the picture is drawn scaled to it.
class Image : public Control {
public:
    Image();
    // The whole picture. After setView with only a view's share decoded, the first ask decodes
    // the whole from the bytes the view kept (platform errors as a load's).
    const QImage& picture() const;
    bool hasPicture() const { return !view_.shown.isNull(); }
    void setPicture(const QImage& img);
    // A picture of which only what the element shows may have been decoded: with stretch off
    // the element takes the whole picture's size all the same.
    void setView(ViewPicture view);
    void clearPicture() { setPicture(QImage()); }
    bool stretch() const { return stretch_; }
    void setStretch(bool s);
    // What the element draws (see ViewPicture).
    const ViewPicture& view() const { return view_; }

private:
    ViewPicture view_;
    mutable QImage whole_;
    bool stretch_ = false;
};

// Picture box: a container with a background colour, an optional picture drawn at its own size
// at the top left, and a Click.
class PictureBox : public Control {
public:
    PictureBox();
    void setPicture(const QImage& img);
    const QImage& picture() const { return picture_; }
    void setAutoSize(bool a) { autoSize_ = a; }

private:
    QImage picture_;
    bool autoSize_ = false;
};

class ScrollBar : public Control {
public:
    explicit ScrollBar(Qt::Orientation o);
    int min() const { return min_; }
    int max() const { return max_; }
    int value() const { return value_; }
    int smallChange() const { return small_; }
    int largeChange() const { return large_; }
    // The largest value a bar takes: 16 bits, as the windows were designed with, unless a bar
    // is given the whole range of a whole number.
    static constexpr long long kRange16 = 32767;
    static constexpr long long kRangeWhole = 2147483647;
    void setRangeLimit(long long limit) { limit_ = limit; }
    // A wheel turned over `source` scrolls the bars given, when they are shown: the vertical one
    // by the wheel's turn, the horizontal one by a sideways turn or a turn with Shift held; each
    // notch moves the system's number of lines of small steps.
    static void scrollWithWheel(QWidget* source, ScrollBar* vertical, ScrollBar* horizontal);
    // Values outside -(limit + 1)..limit fail with 6; a change step below 1 fails with 380.
    void setMin(long long v);
    void setMax(long long v);       // below the value: the value follows and Change is raised
    void setValue(long long v);     // outside min..max: 380; a different value raises Change
    void setSmallChange(long long v);
    void setLargeChange(long long v);
    Handler onChange;
    QScrollBar* bar() const;

private:
    void sync();
    int checked(long long v) const;
    long long limit_ = kRange16;
    int min_ = 0, max_ = 32767, value_ = 0, small_ = 1, large_ = 1;
    bool syncing_ = false;
};

class Timer {
public:
    Timer();
    ~Timer();
    int interval() const { return interval_; }
    // 0 stops it; any other value (re)starts it at that period.
    void setInterval(int ms);
    Handler onTimer;
    // Tests: one tick now.
    void fire() { if (onTimer) onTimer(); }
    bool running() const;

private:
    std::unique_ptr<QTimer> t_;
    int interval_ = 0;
};

} // namespace ql
