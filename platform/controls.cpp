#include "platform/controls.h"
#include "platform/textcodec.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QAccessible>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QApplication>

namespace ql {

namespace {

// Raises a control's Click on a mouse release inside the widget (a plain click).
class ClickFilter : public QObject {
public:
    ClickFilter(QObject* parent, Control* c) : QObject(parent), c_(c) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(e);
            auto* w = static_cast<QWidget*>(o);
            if (me->button() == Qt::LeftButton && w->rect().contains(me->position().toPoint())) {
                // Text boxes keep the release for their own selection; any other control takes
                // it, so the click does not reach the container under it as well.
                const bool textInput = qobject_cast<QLineEdit*>(o)
                    || (o->parent() && qobject_cast<QAbstractScrollArea*>(o->parent()));
                c_->fireClick();
                return !textInput;
            }
        }
        return false;
    }

private:
    Control* c_;
};

// Runs a function each time the widget is shown.
class ShowFilter : public QObject {
public:
    ShowFilter(QObject* parent, std::function<void()> f) : QObject(parent), f_(std::move(f)) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            f_();
        return false;
    }

private:
    std::function<void()> f_;
};

// Calls a function before an object handles any event (or only events of one type).
class BeforeEvents : public QObject {
public:
    BeforeEvents(QObject* parent, std::function<void()> f, QEvent::Type only = QEvent::None)
        : QObject(parent), f_(std::move(f)), only_(only) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (only_ == QEvent::None || e->type() == only_)
            f_();
        return false;
    }

private:
    std::function<void()> f_;
    QEvent::Type only_;
};

class ImageWidget : public QWidget {
public:
    const Image* owner = nullptr;
    const QImage* img = nullptr;  // the whole picture while one is painted
    bool* stretch = nullptr;
    // The scaled picture around the part in view: `cacheRect` of the widget at `cacheFor`.
    QImage cache;
    QSize cacheFor;
    QRect cacheRect;

    void dropCache()
    {
        cache = QImage();
        cacheRect = QRect();
    }
    QImage scaledPart(const QRect& view) const;

protected:
    void paintEvent(QPaintEvent* ev) override
    {
        const ViewPicture& v = owner->view();
        if (v.shown.isNull())
            return;
        QPainter p(this);
        const QRect area = ev->rect() & rect();
        if (area.isEmpty())
            return;
        // What was decoded for the view is drawn as it is when it covers what is asked;
        // anything beyond it needs the whole picture.
        if (*stretch && v.part.isEmpty() && v.shown.size() == size()) {
            p.drawImage(area.topLeft(), v.shown, area);
            return;
        }
        if (!*stretch && v.part.contains(area & QRect(QPoint(0, 0), v.whole))) {
            const QRect r = area & QRect(QPoint(0, 0), v.whole);
            if (!r.isEmpty())
                p.drawImage(r.topLeft(), v.shown, r.translated(-v.part.topLeft()));
            return;
        }
        try {
            img = &owner->picture();
        } catch (const PlatformError&) {
            return;
        }
        if (*stretch) {
            // Only the part in view (and a margin for scrolling) is scaled, at the element's
            // scale: a picture zoomed far costs the memory of a few screens, not of its zoomed
            // size. It is kept until the view leaves it or the size changes.
            if (cache.isNull() || cacheFor != size() || !cacheRect.contains(area)) {
                QRect view = visibleRegion().boundingRect() | area;
                view = view.adjusted(-view.width() / 4, -view.height() / 4, view.width() / 4, view.height() / 4) & rect();
                cache = scaledPart(view);
                cacheFor = size();
                cacheRect = view;
            }
            p.drawImage(area.topLeft(), cache, area.translated(-cacheRect.topLeft()));
        } else {
            const QRect r = area & QRect(QPoint(0, 0), img->size());
            if (!r.isEmpty())
                p.drawImage(r.topLeft(), *img, r);
        }
    }
};

// The part `view` of the picture scaled to the whole widget, as scaling the whole picture would
// give it: the source pixels under the part (and two more each side, which smoothing reads) are
// scaled by the widget's scale and the part cut out of them.
QImage ImageWidget::scaledPart(const QRect& view) const
{
    const double sx = double(img->width()) / width(), sy = double(img->height()) / height();
    const QRect source = QRect(QPoint(int(std::floor(view.left() * sx)) - 2, int(std::floor(view.top() * sy)) - 2),
                               QPoint(int(std::ceil((view.right() + 1) * sx)) + 1, int(std::ceil((view.bottom() + 1) * sy)) + 1))
                             & img->rect();
    QImage part(view.size(), QImage::Format_ARGB32_Premultiplied);
    if (part.isNull() || source.isEmpty())
        return part;
    part.fill(Qt::transparent);
    // A view of the picture's own pixels where its format allows, not a copy.
    const bool direct = img->depth() == 32;
    const QImage from = direct ? QImage(img->constScanLine(source.top()) + source.left() * 4, source.width(), source.height(),
                                        img->bytesPerLine(), img->format())
                               : img->copy(source);
    const QSize to(std::max(1, int(std::lround(source.width() / sx))), std::max(1, int(std::lround(source.height() / sy))));
    const QImage scaled = from.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&part);
    painter.drawImage(QPointF(std::round(source.left() / sx) - view.left(), std::round(source.top() / sy) - view.top()), scaled);
    return part;
}

class PictureWidget : public QWidget {
public:
    const QImage* img = nullptr;

protected:
    void paintEvent(QPaintEvent* ev) override
    {
        if (!img || img->isNull())
            return;
        QPainter p(this);
        const QRect r = ev->rect() & QRect(QPoint(0, 0), img->size());
        if (!r.isEmpty())
            p.drawImage(r.topLeft(), *img, r);
    }
};

class LineWidget : public QWidget {
public:
    QPoint a, b;
    QColor colour;
    int penWidth = 1;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(colour, penWidth));
        p.drawLine(a, b);
    }
};

} // namespace

// ---------------------------------------------------------------- Control

Control::Control(QWidget* w) : w_(w)
{
    w->setProperty("ql_control", QVariant::fromValue<void*>(this));
}

Control::~Control()
{
    delete w_.data();
}

void Control::place(QWidget* parent, double left, double top, double width, double height)
{
    w_->setParent(parent);
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    applyGeometry();
    w_->show();
}

void Control::applyGeometry()
{
    if (!w_)
        return;
    w_->setGeometry(toPx(left_), toPx(top_), std::max(0, toPx(width_)), std::max(0, toPx(height_)));
    geometryChanged();
}

void Control::setLeft(double v) { left_ = v; applyGeometry(); }
void Control::setTop(double v) { top_ = v; applyGeometry(); }
void Control::setWidth(double v) { width_ = v; applyGeometry(); }
void Control::setHeight(double v) { height_ = v; applyGeometry(); }
void Control::move(double l, double t, double w, double h)
{
    left_ = l;
    top_ = t;
    width_ = w;
    height_ = h;
    applyGeometry();
}

bool Control::visible() const { return !w_->isHidden(); }
void Control::setVisible(bool v) { w_->setVisible(v); }
bool Control::enabled() const { return !w_->testAttribute(Qt::WA_ForceDisabled); }
void Control::setEnabled(bool v) { w_->setEnabled(v); }
QString Control::toolTip() const { return w_->toolTip(); }
void Control::setToolTip(const QString& t) { w_->setToolTip(t); }

void Control::setBackColor(quint32 c)
{
    QPalette pal = w_->palette();
    const QColor col = oldColor(c);
    pal.setColor(QPalette::Window, col);
    pal.setColor(QPalette::Base, col);
    pal.setColor(QPalette::Button, col);
    w_->setPalette(pal);
    w_->setAutoFillBackground(true);
}

void Control::setForeColor(quint32 c)
{
    QPalette pal = w_->palette();
    const QColor col = oldColor(c);
    pal.setColor(QPalette::WindowText, col);
    pal.setColor(QPalette::Text, col);
    pal.setColor(QPalette::ButtonText, col);
    w_->setPalette(pal);
}

void Control::setFont(const QString& family, double points, bool bold) { w_->setFont(oldFont(family, points, bold)); }

void Control::setMousePointer(int pointer)
{
    switch (pointer) {
    case 11: w_->setCursor(Qt::WaitCursor); break;
    case 12: w_->setCursor(Qt::ForbiddenCursor); break;
    default: w_->unsetCursor(); break;
    }
}

void Control::setFocus() { w_->setFocus(Qt::OtherFocusReason); }
bool Control::hasFocus() const
{
    // The window may not be active (tests, a hidden form): ask the window's own focus widget.
    QWidget* win = w_->window();
    return win && win->focusWidget() == w_.data();
}
void Control::raiseToTop() { w_->raise(); }

// ---------------------------------------------------------------- CommandButton

CommandButton::CommandButton() : Control(new QPushButton)
{
    auto* b = button();
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(b, &QPushButton::clicked, b, [this] { fireClick(); });
}

QPushButton* CommandButton::button() const { return static_cast<QPushButton*>(w_.data()); }
QString CommandButton::caption() const { return caption_; }
void CommandButton::setCaption(const QString& c)
{
    caption_ = c;
    if (!stacked_) {
        button()->setText(c);
        return;
    }
    // "&FERMER" shows F, E, R, M, E, R one under the other, the access key kept.
    QString shown;
    for (int i = 0; i < c.size(); ++i) {
        if (c.at(i) == QLatin1Char('&') && i + 1 < c.size()) {
            shown += c.at(i);
            continue;
        }
        shown += c.at(i);
        if (i + 1 < c.size())
            shown += QLatin1Char('\n');
    }
    button()->setText(shown);
}
void CommandButton::setStacked(bool s)
{
    stacked_ = s;
    setCaption(caption_);
}
void CommandButton::setPicture(const QPixmap& p)
{
    button()->setIcon(QIcon(p));
    button()->setIconSize(p.size() / std::max<qreal>(1.0, p.devicePixelRatio()));
}
void CommandButton::setDefault(bool d)
{
    default_ = d;
    button()->setDefault(d);
}
void CommandButton::setCancel(bool c) { cancel_ = c; }
void CommandButton::click()
{
    if (w_->isEnabled() && !w_->isHidden())
        fireClick();
}

// ---------------------------------------------------------------- Label

Label::Label() : Control(new QLabel)
{
    label()->setTextFormat(Qt::PlainText);
    label()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label()->setWordWrap(true);
    w_->installEventFilter(new ClickFilter(w_, this));
    w_->installEventFilter(new ShowFilter(w_, [this] {
        if (fitPending_)
            fitText();
    }));
}

QLabel* Label::label() const { return static_cast<QLabel*>(w_.data()); }
void Label::setCaption(const QString& c)
{
    caption_ = c;
    QString shown = c;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    label()->setText(shown);
    if (!autoSize_)
        return;
    // Measuring loads the font; a label of a window not yet on screen (the dialog is created
    // hidden at start-up) is measured when it is first shown.
    if (w_->isVisible())
        fitText();
    else
        fitPending_ = true;
}
void Label::fitText()
{
    fitPending_ = false;
    const QSize s = label()->sizeHint();
    width_ = toTwips(s.width());
    height_ = toTwips(s.height());
    applyGeometry();
}
void Label::setAlignment(Qt::Alignment a) { label()->setAlignment(a); }
void Label::setBorder(bool single) { label()->setFrameStyle(single ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame); }
void Label::setWordWrap(bool w) { label()->setWordWrap(w); }
void Label::setAutoSize(bool a)
{
    autoSize_ = a;
    if (a)
        label()->setWordWrap(false);
}

// ---------------------------------------------------------------- TextBox


TextBox::TextBox(bool multiLine)
    : Control(multiLine ? static_cast<QWidget*>(new QPlainTextEdit) : static_cast<QWidget*>(new QLineEdit)), multi_(multiLine)
{
    if (multi_) {
        auto* e = edit();
        e->setLineWrapMode(QPlainTextEdit::NoWrap);
        e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        e->viewport()->installEventFilter(new ClickFilter(w_, this));
        QObject::connect(e, &QPlainTextEdit::textChanged, e, [this] {
            if (!setting_ && onChange)
                onChange();
        });
    } else {
        auto* l = static_cast<QLineEdit*>(w_.data());
        // Installed last, so it runs first: the text is in place before anything else sees
        // the event.
        l->installEventFilter(new ClickFilter(w_, this));
        editorFilter_ = new BeforeEvents(w_, [this] { showPending(); });
        l->installEventFilter(editorFilter_);
        QObject::connect(l, &QLineEdit::textChanged, l, [this] {
            if (!setting_ && onChange)
                onChange();
        });
    }
}

TextBox::~TextBox()
{
    delete editorFilter_;
    delete windowFilter_;
}

QLineEdit* TextBox::line() const
{
    if (multi_)
        return nullptr;
    showPending();
    return static_cast<QLineEdit*>(w_.data());
}

void TextBox::showPending() const
{
    if (!hasPending_ || !w_)
        return;
    auto* self = const_cast<TextBox*>(this);
    auto* l = static_cast<QLineEdit*>(w_.data());
    hasPending_ = false;
    self->setting_ = true;
    l->setText(pending_);
    l->setCursorPosition(0);
    self->setting_ = false;
    pending_.clear();
}

QPlainTextEdit* TextBox::edit() const { return multi_ ? static_cast<QPlainTextEdit*>(w_.data()) : nullptr; }

QString TextBox::text() const
{
    if (!multi_)
        return hasPending_ ? pending_ : static_cast<QLineEdit*>(w_.data())->text();
    if (!edit()->document()->isModified())
        return original_;
    // The raw text keeps every character as typed (no-break spaces, line separators); only the
    // line ends, which the view turned into paragraph breaks, come from the text as it was set.
    return restoreLineEnds(original_, edit()->document()->toRawText());
}

void TextBox::setText(const QString& t)
{
    setting_ = true;
    if (multi_) {
        original_ = t;
        // setPlainText takes CR LF and a lone CR as line breaks itself.
        edit()->setPlainText(t);
        edit()->document()->setModified(false);
    } else {
        pending_ = t;
        hasPending_ = true;
        // A window paints its widgets after its update request: the text is laid out there,
        // never in the middle of a paint; the box asks for that paint as the editor would.
        // Assistive tools read the editor itself: they get the text at once.
        QWidget* w = w_->window();
        if (w != watched_) {
            // A window whose updates are held (a search) takes update requests without painting.
            delete windowFilter_;
            windowFilter_ = new BeforeEvents(w_, [this, w] {
                if (w->updatesEnabled())
                    showPending();
            }, QEvent::UpdateRequest);
            w->installEventFilter(windowFilter_);
            watched_ = w;
        }
        if (QAccessible::isActive())
            showPending();
        else
            w_->update();
    }
    setting_ = false;
    if (onChange)
        onChange();
}

bool TextBox::modified() const { return multi_ && edit()->document()->isModified(); }

// ---------------------------------------------------------------- CheckBox

CheckBox::CheckBox() : Control(new QCheckBox)
{
    auto* cb = static_cast<QCheckBox*>(w_.data());
    QObject::connect(cb, &QCheckBox::clicked, cb, [this, cb] {
        // Qt already toggled the box; keep our value in step and raise Click.
        value_ = cb->isChecked() ? 1 : 0;
        fireClick();
    });
}

void CheckBox::setValue(int v)
{
    if (v < 0 || v > 2)
        raise(ErrInvalidProperty);
    if (v == value_)
        return;
    value_ = v;
    auto* cb = static_cast<QCheckBox*>(w_.data());
    const QSignalBlocker block(cb);
    cb->setTristate(v == 2);
    cb->setCheckState(v == 0 ? Qt::Unchecked : v == 1 ? Qt::Checked : Qt::PartiallyChecked);
    fireClick();
}

QString CheckBox::caption() const { return static_cast<QCheckBox*>(w_.data())->text(); }
void CheckBox::setCaption(const QString& c) { static_cast<QCheckBox*>(w_.data())->setText(c); }
void CheckBox::userClick()
{
    if (w_->isEnabled())
        setValue(value_ == 1 ? 0 : 1);
}

// ---------------------------------------------------------------- OptionButton

OptionButton::OptionButton() : Control(new QRadioButton)
{
    auto* rb = static_cast<QRadioButton*>(w_.data());
    rb->setAutoExclusive(false);  // exclusion is ours: code may leave a group with none selected
    QObject::connect(rb, &QRadioButton::clicked, rb, [this] {
        // Qt toggled the button; a click on the selected one leaves it selected and still
        // raises Click, a click on another selects it.
        if (value_) {
            setChecked(true);
            fireClick();
        } else {
            setValue(true);
        }
    });
}

void OptionButton::setChecked(bool v)
{
    auto* rb = static_cast<QRadioButton*>(w_.data());
    const QSignalBlocker block(rb);
    rb->setChecked(v);
}

void OptionButton::setValue(bool v)
{
    if (v == value_) {
        setChecked(v);
        return;
    }
    value_ = v;
    setChecked(v);
    if (!v)
        return;
    if (QWidget* parent = w_->parentWidget()) {
        for (QObject* o : parent->children()) {
            auto* sib = qobject_cast<QRadioButton*>(o);
            if (!sib || sib == w_.data())
                continue;
            auto* ctl = static_cast<OptionButton*>(sib->property("ql_control").value<void*>());
            if (ctl && ctl->value_) {
                ctl->value_ = false;
                ctl->setChecked(false);
            }
        }
    }
    fireClick();
}

QString OptionButton::caption() const { return static_cast<QRadioButton*>(w_.data())->text(); }
void OptionButton::setCaption(const QString& c) { static_cast<QRadioButton*>(w_.data())->setText(c); }
void OptionButton::userClick()
{
    if (!w_->isEnabled())
        return;
    if (value_)
        fireClick();
    else
        setValue(true);
}

// ---------------------------------------------------------------- Frame, Line

Frame::Frame(bool withCaption)
    : Control(withCaption ? static_cast<QWidget*>(new QGroupBox) : static_cast<QWidget*>(new QWidget)), withCaption_(withCaption)
{
}

void Frame::setCaption(const QString& c)
{
    caption_ = c;
    if (withCaption_)
        static_cast<QGroupBox*>(w_.data())->setTitle(c);
}

Line::Line() : Control(new LineWidget)
{
    w_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Line::setEnds(QWidget* parent, double x1, double y1, double x2, double y2, quint32 colour, int widthPx)
{
    auto* lw = static_cast<LineWidget*>(w_.data());
    const double l = std::min(x1, x2), t = std::min(y1, y2);
    place(parent, l, t, std::abs(x2 - x1) + toTwips(widthPx), std::abs(y2 - y1) + toTwips(widthPx));
    lw->a = QPoint(toPx(x1 - l), toPx(y1 - t));
    lw->b = QPoint(toPx(x2 - l), toPx(y2 - t));
    lw->colour = oldColor(colour);
    lw->penWidth = widthPx;
}

// ---------------------------------------------------------------- Image, PictureBox

Image::Image() : Control(new ImageWidget)
{
    auto* iw = static_cast<ImageWidget*>(w_.data());
    iw->owner = this;
    iw->stretch = &stretch_;
    w_->installEventFilter(new ClickFilter(w_, this));
}

const QImage& Image::picture() const
{
    if (view_.isWhole())
        return view_.shown;
    if (whole_.isNull())
        whole_ = Pictures::decode(view_.source);
    return whole_;
}

void Image::setPicture(const QImage& img)
{
    ViewPicture v;
    v.shown = img;
    v.whole = img.size();
    v.part = img.rect();
    setView(std::move(v));
}

void Image::setView(ViewPicture view)
{
    view_ = std::move(view);
    whole_ = QImage();
    auto* iw = static_cast<ImageWidget*>(w_.data());
    iw->dropCache();
    if (!stretch_ && !view_.shown.isNull()) {
        width_ = toTwips(view_.whole.width());
        height_ = toTwips(view_.whole.height());
        applyGeometry();
    }
    w_->update();
}

void Image::setStretch(bool s)
{
    stretch_ = s;
    static_cast<ImageWidget*>(w_.data())->dropCache();
    w_->update();
}

PictureBox::PictureBox() : Control(new PictureWidget)
{
    static_cast<PictureWidget*>(w_.data())->img = &picture_;
    w_->installEventFilter(new ClickFilter(w_, this));
}

void PictureBox::setPicture(const QImage& img)
{
    picture_ = img;
    if (autoSize_ && !img.isNull()) {
        width_ = toTwips(img.width());
        height_ = toTwips(img.height());
        applyGeometry();
    }
    w_->update();
}

// ---------------------------------------------------------------- ScrollBar

namespace {
// Turns a wheel over a widget into steps of the bars it scrolls.
class WheelToBars : public QObject {
public:
    WheelToBars(QObject* parent, ScrollBar* vertical, ScrollBar* horizontal)
        : QObject(parent), vertical_(vertical), horizontal_(horizontal) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::Wheel)
            return false;
        auto* we = static_cast<QWheelEvent*>(e);
        QPoint delta = we->angleDelta();
        if (we->modifiers() & Qt::ShiftModifier)
            delta = QPoint(delta.y(), 0);
        return turn(vertical_, delta.y()) | turn(horizontal_, delta.x());
    }

private:
    static bool turn(ScrollBar* bar, int eighths)
    {
        if (!bar || eighths == 0 || !bar->widget()->isVisible())
            return false;
        const double notches = eighths / 120.0;
        const long long by = std::llround(notches * QApplication::wheelScrollLines() * bar->smallChange());
        const long long lo = std::min(bar->min(), bar->max()), hi = std::max(bar->min(), bar->max());
        bar->setValue(std::clamp<long long>(bar->value() - by, lo, hi));
        return true;
    }
    ScrollBar* vertical_;
    ScrollBar* horizontal_;
};
} // namespace

int ScrollBar::checked(long long v) const
{
    if (v < -limit_ - 1 || v > limit_)
        raise(ErrOverflow);
    return int(v);
}

void ScrollBar::scrollWithWheel(QWidget* source, ScrollBar* vertical, ScrollBar* horizontal)
{
    source->installEventFilter(new WheelToBars(source, vertical, horizontal));
}

ScrollBar::ScrollBar(Qt::Orientation o) : Control(new QScrollBar(o))
{
    auto* sb = bar();
    sync();
    QObject::connect(sb, &QScrollBar::valueChanged, sb, [this](int v) {
        if (syncing_ || v == value_)
            return;
        value_ = v;
        if (onChange)
            onChange();
    });
}

QScrollBar* ScrollBar::bar() const { return static_cast<QScrollBar*>(w_.data()); }

void ScrollBar::sync()
{
    syncing_ = true;
    auto* sb = bar();
    sb->setRange(std::min(min_, max_), std::max(min_, max_));
    sb->setSingleStep(small_);
    sb->setPageStep(large_);
    sb->setValue(value_);
    syncing_ = false;
}

void ScrollBar::setMin(long long v)
{
    min_ = checked(v);
    sync();
}

void ScrollBar::setMax(long long v)
{
    const int m = checked(v);
    max_ = m;
    const bool moved = value_ > max_ && min_ <= max_;
    if (moved)
        value_ = max_;
    sync();
    if (moved && onChange)
        onChange();
}

void ScrollBar::setValue(long long v)
{
    const int n = checked(v);
    if (n < std::min(min_, max_) || n > std::max(min_, max_))
        raise(ErrInvalidProperty);
    if (n == value_)
        return;
    value_ = n;
    sync();
    if (onChange)
        onChange();
}

void ScrollBar::setSmallChange(long long v)
{
    const int n = checked(v);
    if (n < 1)
        raise(ErrInvalidProperty);
    small_ = n;
    sync();
}

void ScrollBar::setLargeChange(long long v)
{
    const int n = checked(v);
    if (n < 1)
        raise(ErrInvalidProperty);
    large_ = n;
    sync();
}

// ---------------------------------------------------------------- Timer

Timer::Timer() : t_(std::make_unique<QTimer>())
{
    QObject::connect(t_.get(), &QTimer::timeout, t_.get(), [this] { fire(); });
}

Timer::~Timer() = default;

void Timer::setInterval(int ms)
{
    if (ms < 0)
        raise(ErrInvalidProperty);
    if (ms == interval_ && (ms == 0 || t_->isActive()))
        return;
    interval_ = ms;
    if (ms == 0)
        t_->stop();
    else
        t_->start(ms);
}

bool Timer::running() const { return t_->isActive(); }

} // namespace ql
