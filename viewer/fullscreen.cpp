// The full-screen view: a black surface the size of the screen over the maximised window, the
// picture centred on it at its own size, scroll bars for a picture larger than the screen, and
// the zoom buttons. A click on the surface, the picture or the bare window leaves it.
#include "viewer/Form1.h"
#include "app/texts.h"

#include "dialog/Form2.h"
#include "platform/services.h"

#include <cmath>

namespace ql {

namespace {

// Whole-number value of a property that holds at most a 16-bit number; larger ones fail with 6
// in the scroll bar itself, so only the conversion's own range is guarded here.
long long wholeNumber(double v)
{
    if (!std::isfinite(v) || std::fabs(v) > 1e15)
        raise(ErrOverflow);
    return (long long)v;
}

// The surface is black; the bars and buttons on it keep the system's own colours so that
// they stand out over any picture.
void dressSurfaceControls(Form1& f)
{
    for (CommandButton* b : {&f.zomplus, &f.zommoins}) {
        b->setBackColor(0x8000000F);  // button face
        b->setForeColor(0x80000012);  // button text
    }
    for (ScrollBar* b : {&f.VScroll1, &f.HScroll1}) {
        b->setBackColor(0x80000000);  // scroll bar
        b->setForeColor(0x80000012);
    }
}

// The surface is shown with its zoom buttons: they belong to it and go with it.
void showSurface(Form1& f)
{
    dressSurfaceControls(f);
    f.picfondz.setVisible(true);
    f.zomplus.setVisible(true);
    f.zommoins.setVisible(true);
}

// Each click reloads the picture and scales the element's present size, so the zoom accumulates.
void zoom(Form1& f, double factor)
{
    f.dialog().makeCurrent();
    f.picture2.clearPicture();
    endOnError([&] {
        f.sys.setMousePointer(11);
        const QString name = f.currentSelection();
        if (name.isEmpty())
            return;
        f.picture2.setStretch(true);
        f.picture2.setPicture(f.loadSelectedPicture());
        f.picture2.setWidth(f.picture2.width() * factor);
        f.picture2.setHeight(f.picture2.height() * factor);
        f.positionobjet();
    });
    f.sys.setMousePointer(0);
}

} // namespace

void Form1::positionobjet()
{
    picfondz.setWidth(sys.screenWidth());
    picfondz.setHeight(sys.screenHeight());
    picfondz.setTop((sys.screenHeight() - picfondz.height()) / 2);
    picfondz.setLeft((sys.screenWidth() - picfondz.width()) / 2);
    VScroll1.setLeft(sys.screenWidth() - VScroll1.width());
    HScroll1.setTop(sys.screenHeight() - HScroll1.height());
    VScroll1.setHeight(picfondz.height() - 3 * HScroll1.height());
    HScroll1.setWidth(picfondz.width() - 3 * VScroll1.width());
    picture2.setTop((sys.screenHeight() - picture2.height()) / 2);
    picture2.setLeft((sys.screenWidth() - picture2.width()) / 2);
    zomplus.setLeft(sys.screenWidth() - zomplus.width());
    zomplus.setTop(sys.screenHeight() - (zomplus.height() + HScroll1.height()));
    zommoins.setLeft(sys.screenWidth() - (zommoins.width() + VScroll1.width()));
    zommoins.setTop(sys.screenHeight() - zommoins.height());
}

void Form1::pleinecran()
{
    dialog().makeCurrent();
    VScroll1.setVisible(false);
    HScroll1.setVisible(false);
    try {
        sys.setMousePointer(11);
        if (currentSelection().isEmpty())
            raise(ErrFileNotFound);
        picfondtest();
        positionobjet();
        if (picture2.height() > picfondz.height() || picture2.width() > picfondz.width()) {
            défileimage();
            return;
        }
        showSurface(*this);
        setWindowState(2);
    } catch (const PlatformError&) {
        Txtedit.setText(QString());
        sys.msgBox(QStringLiteral(" Erreur / Pas de fichier sélectionné "), 0);
        activer();
        sys.setMousePointer(0);
    }
}

void Form1::picfondtest()
{
    dialog().makeCurrent();
    VScroll1.setVisible(false);
    HScroll1.setVisible(false);
    endOnError([&] {
        sys.setMousePointer(11);
        const QString name = currentSelection();
        if (name.isEmpty())
            return;
        positionobjet();
        // Stretching off: the element takes the picture's own size.
        picture2.setPicture(loadSelectedView({}).shown);
    });
    sys.setMousePointer(0);
}

void Form1::défileimage()
{
    dialog().makeCurrent();
    picture2.clearPicture();
    endOnError([&] {
        sys.setMousePointer(11);
        const QString name = currentSelection();
        if (name.isEmpty())
            return;
        showSurface(*this);
        setWindowState(2);
        picfondz.setHeight(sys.screenHeight());
        picfondz.setWidth(sys.screenWidth());
        VScroll1.setVisible(true);
        HScroll1.setVisible(true);
        positionobjet();
        picture2.setPicture(loadSelectedView({}).shown);
        // The surface has no border: its inner size is its size.
        const long long dV = wholeNumber(roundHalfEven(picfondz.height() - picture2.height()));
        VScroll1.setMax(std::llabs(dV));
        VScroll1.setLargeChange(VScroll1.max() / 20);
        const long long dH = wholeNumber(roundHalfEven(picfondz.width() - picture2.width()));
        HScroll1.setMax(std::llabs(dH));
        HScroll1.setLargeChange(HScroll1.max() / 20);
        VScroll1.setValue(wholeNumber(roundHalfEven(VScroll1.max() / 2.0)));
        HScroll1.setValue(wholeNumber(roundHalfEven(HScroll1.max() / 2.0)));
    });
    sys.setMousePointer(0);
}

void Form1::zomplus_Click()
{
    // A dialog folder that can no longer be made current leaves the view as it is.
    endOnError([&] { zoom(*this, 1.1); });
}

void Form1::zommoins_Click()
{
    endOnError([&] { zoom(*this, 0.9); });
}

void Form1::VScroll1_Change()
{
    picture2.setTop(-VScroll1.value());
}

void Form1::HScroll1_Change()
{
    picture2.setLeft(-HScroll1.value());
}

void Form1::Commande4_Click()
{
    Command6_Click();
    VScroll1.setVisible(false);
    HScroll1.setVisible(false);
    picture2.setStretch(false);
    // A dialog folder that can no longer be made current leaves the view as it is.
    endOnError([&] { pleinecran(); });
}

void Form1::fermepleinecran()
{
    setWindowState(0);
    picfondz.setVisible(false);
    focus();
    Commande1.setEnabled(false);
    dialog().cmdSearch.setEnabled(true);
    diapl.setValue(0);
    promo();
    activer();
}

void Form1::picfondz_Click()
{
    fermepleinecran();
}

void Form1::Picture2_Click()
{
    fermepleinecran();
}

void Form1::Form_Click()
{
    fermepleinecran();
}

} // namespace ql
