// The viewer window itself: its controls, where they lie and how they start.
#include "viewer/Form1.h"

#include "dialog/Form2.h"
#include "platform/artwork.h"
#include "app/Program.h"

namespace ql {

namespace {
// Colour values for setForeColor and setBackColor; kYellow is the foreground of the status line
// and the remaining counter.
constexpr quint32 kYellow = 0x0000FFFF;
// Background of the quit button, the status line and the remaining counter.
constexpr quint32 kScrollBarColour = 0x80000000;
// Background of the preview frame and the full-screen surface.
constexpr quint32 kMenuText = 0x80000007;
} // namespace

// app and sys are bound before build runs, since build binds the file list to sys.fs and reads its
// current folder.
Form1::Form1(Program& program) : Form(program), app(program), sys(program.sys)
{
    build();
}

Form1::~Form1() = default;

// Forwards to the program on each call, so the form keeps no pointer to the dialog.
Form2& Form1::dialog() { return app.form2(); }

// Every control gets its parent and its left, top, width and height in the units setClientSize
// uses. The controls that are shown later start hidden, and handlers are attached only at the end,
// after all settings.
void Form1::build()
{
    setBorderless(true);
    setShowInTaskbar(false);
    setClientSize(6795, 6525);
    setCaption(QString());
    setBackground(artworkImage(QStringLiteral("background")));
    setIcon(appIcon());
    QWidget* me = widget();
    // The window is a few pixels wider than its picture: the strip matches the device's grey.
    QPalette pal = me->palette();
    pal.setColor(QPalette::Window, QColor(0xcb, 0xcb, 0xc7));
    me->setPalette(pal);
    // Without auto-fill, the palette's Window colour is not painted, and the strip beside the
    // picture would not show the grey.
    me->setAutoFillBackground(true);

    // Placed from the bottom of the stack up: a later sibling lies over an earlier one.
    etiquette1.place(me, 330, 5700, 1020, 225);
    etiquette1.setCaption(QStringLiteral("QUELMAR"));
    etiquette1.setForeColor(0x0000FF00);
    etiquette1.setBackColor(0x00000000);
    etiquette1.setBorder(true);
    etiquette1.setAlignment(Qt::AlignCenter);
    etiquette1.setFont(QStringLiteral("Tahoma"), 8.25, true);

    Check1.place(me, 150, 4830, 225, 225);
    Check1.setCaption(QStringLiteral("Check1"));
    Check1.setToolTip(QStringLiteral("Image plein écran minitel"));

    cadre2.place(me, 510, 360, 5775, 4275);
    cadre2.setBackColor(kMenuText);
    cadre2.setEnabled(false);
    // The preview picture starts at the frame's corner, smaller than the frame.
    dessin1.place(cadre2, 0, 0, 2505, 2040);

    // The file list reads folders through sys.fs; it is bound here, before the resumeNext near the
    // end sets its path.
    Fichier1.bind(sys.fs);
    Fichier1.place(me, 3270, 5310, 3285, 1065);
    Fichier1.setForeColor(0x00000000);

    // image2 is placed after Fichier1, slightly larger and at almost the same spot, so when
    // visible it covers the file list; resultsActive reads exactly that visibility.
    image2.place(me, 3240, 5310, 3315, 1095);
    lstFoundFiles.place(image2, 0, 0, 3225, 1035);
    // About 400 bytes an entry: a million results (some 400 MB) serve real trees and stop a
    // runaway search well before the machine runs out of memory.
    lstFoundFiles.capacity = 1'000'000;
    lstFoundFiles.showAsPaths();  // a long path keeps its file name in sight
    lstFoundFiles.setForeColor(0x00000000);
    // Hidden at start, so the selection comes from Fichier1 until results are shown.
    image2.setVisible(false);

    // The text view lies over the preview frame's area, slightly larger than it, and starts
    // hidden.
    Txtedit.place(me, 510, 360, 5805, 4305);
    Txtedit.setVisible(false);

    Commande3.place(me, 6480, 2970, 240, 1365);
    Commande3.setStacked(true);
    Commande3.setCaption(QStringLiteral("FERMER"));
    Commande3.setToolTip(QStringLiteral("Quitter QUELMAR"));
    Commande3.setFont(QStringLiteral("Arial"), 8.25, true);
    Commande3.setBackColor(kScrollBarColour);

    option1.place(me, 135, 4140, 240, 195);
    option1.setCaption(QStringLiteral("Check1"));
    option1.setToolTip(QStringLiteral("Diaporama"));
    option1.setVisible(false);

    Command4.place(me, 6480, 4410, 240, 240);
    Command4.setCaption(QStringLiteral("-"));
    Command4.setToolTip(QStringLiteral("Veille"));
    Command4.setFont(QStringLiteral("MS Sans Serif"), 12, true);

    Text1.place(me, 405, 4815, 5190, 240);
    Text1.setForeColor(kYellow);
    Text1.setBackColor(kScrollBarColour);
    Text1.setMousePointer(12);

    lblCount.place(me, 5625, 4815, 825, 240);
    lblCount.setForeColor(kYellow);
    lblCount.setBackColor(kScrollBarColour);
    lblCount.setMousePointer(12);
    lblCount.setText(QStringLiteral("0"));

    // Rows for the eleven picture buttons: artwork key (null for none), tooltip as UTF-8,
    // geometry, and whether the button starts enabled.
    struct Pic { CommandButton* b; const char* art; const char* tip; double l, t, w, h; bool on; };
    const Pic pics[] = {
        {&Commande5, "info", "Info format", 450, 5265, 375, 285, true},
        {&Commande1, "delete", "Suppréssion fichier", 480, 6120, 1065, 285, false},
        {&Command1, "drive", "Sélection :disque / dossier / type de fichier", 2370, 5280, 765, 285, true},
        {&Commande6, "editor", "Editeur ", 1530, 5670, 735, 285, false},
        {&pub, nullptr, "Info logiciel", 810, 5265, 375, 285, true},
        {&Commande4, "fullscreen", "Image plein écran", 2370, 5670, 780, 285, false},
        {&Command6, "stop", "Stop", 1530, 6120, 330, 285, false},
        {&Commande8, "save", "Enregistrer sous", 1845, 6120, 330, 285, false},
        {&Command9, "prev", "Arriere", 2160, 6120, 330, 285, false},
        {&Command8, "next", "Avance", 2470, 6120, 330, 285, true},
        {&Command5, "scan", "Scan", 2790, 6120, 360, 285, true},
    };
    for (const Pic& p : pics) {
        p.b->place(me, p.l, p.t, p.w, p.h);
        // Only pub has no artwork; it stays a text button and gets its caption after the loop.
        if (p.art)
            p.b->setPicture(artwork(QString::fromLatin1(p.art)));
        // The tooltips hold accented letters, so they are read as UTF-8; the ASCII art keys are
        // read as Latin-1.
        p.b->setToolTip(QString::fromUtf8(p.tip));
        // Five buttons start enabled: format info, the dialog button, pub, Avance and Scan; the
        // other six start disabled.
        p.b->setEnabled(p.on);
    }
    pub.setCaption(QStringLiteral(".?."));

    diapl.place(me, 6480, 4830, 195, 195);
    diapl.setCaption(QStringLiteral("Check1"));
    diapl.setToolTip(QStringLiteral("Scan Plein écran grandeur réelle"));

    Command10.place(me, 1530, 5280, 750, 285);
    Command10.setCaption(QStringLiteral("Copier"));
    Command10.setToolTip(QStringLiteral("Copie image dans le presse papier"));
    Command10.setEnabled(false);

    // Frame1 holds the Total and index counters Text3 and Text4, whose first text is just their
    // own names.
    Frame1.place(me, 60, 3060, 2445, 1305);
    Frame1.setForeColor(0x000000FF);
    Frame1.setFont(QStringLiteral("MS Sans Serif"), 8.25, true);
    Label2.place(Frame1, 180, 420, 405, 225);
    Label2.setCaption(QStringLiteral("Total"));
    Label5.place(Frame1, 180, 900, 405, 225);
    Label5.setCaption(QStringLiteral("index"));
    Text3.place(Frame1, 720, 330, 1605, 315);
    Text3.setBackColor(0x80000004);
    Text3.setText(QStringLiteral("Text3"));
    Text4.place(Frame1, 720, 840, 1605, 315);
    Text4.setBackColor(0x80000004);
    Text4.setText(QStringLiteral("Text4"));
    Frame1.setVisible(false);

    // The full-screen surface is small as placed and auto-sized; it holds picture2, the two bars
    // and the zoom buttons.
    picfondz.place(me, 2370, 2070, 1875, 1215);
    picfondz.setBackColor(kMenuText);
    picfondz.setAutoSize(true);
    picture2.place(picfondz, 180, 180, 765, 495);
    VScroll1.place(picfondz, 1590, 30, 225, 1275);
    HScroll1.place(picfondz, 0, 870, 1785, 225);
    for (ScrollBar* b : {&VScroll1, &HScroll1}) {
        // The bars hold a picture's whole free width and height (the old 16 bits stopped at
        // 32767 twips, short of a photo's), and their arrows move a step one can see.
        b->setRangeLimit(ScrollBar::kRangeWhole);
        b->setMax(32000);
        b->setSmallChange(kFullScreenLineStep);
        b->setLargeChange(10);
        b->setValue(100);
        b->setVisible(false);
    }
    zommoins.place(picfondz, 1140, 480, 345, 225);
    zommoins.setCaption(QStringLiteral("-"));
    zommoins.setVisible(false);
    zomplus.place(picfondz, 1260, 90, 225, 345);
    zomplus.setCaption(QStringLiteral("+"));
    zomplus.setVisible(false);
    // picture2 is the only child not hidden on its own; hiding the surface keeps it out of sight
    // too.
    picfondz.setVisible(false);

    // The file list starts on the folder current when the window is created (before any
    // event is wired: creation raises nothing).
    resumeNext([&] { Fichier1.setPath(sys.fs.curDir()); });

    // Events.
    picfondz.onClick = [this] { picfondz_Click(); };
    // Each handler is a lambda on this; the controls holding them are members of the form, so none
    // outlives it.
    picture2.onClick = [this] { Picture2_Click(); };
    zomplus.onClick = [this] { zomplus_Click(); };
    zommoins.onClick = [this] { zommoins_Click(); };
    HScroll1.onChange = [this] { HScroll1_Change(); };
    VScroll1.onChange = [this] { VScroll1_Change(); };
    // The wheel over the full-screen surface moves VScroll1 and HScroll1.
    ScrollBar::scrollWithWheel(picfondz.widget(), &VScroll1, &HScroll1);
    Command10.onClick = [this] { Command10_Click(); };
    diapl.onClick = [this] { diapl_Click(); };
    Timer1.onTimer = [this] { Timer1_Timer(); };
    Command5.onClick = [this] { Command5_Click(); };
    Command8.onClick = [this] { Command8_Click(); };
    Command9.onClick = [this] { Command9_Click(); };
    Commande8.onClick = [this] { Commande8_Click(); };
    Command6.onClick = [this] { Command6_Click(); };
    Commande4.onClick = [this] { Commande4_Click(); };
    pub.onClick = [this] { pub_Click(); };
    Commande6.onClick = [this] { commande6_Click(); };
    Command1.onClick = [this] { Command1_Click(); };
    Commande1.onClick = [this] { commande1_Click(); };
    Commande5.onClick = [this] { commande5_Click(); };
    lblCount.onClick = [this] { lblCount_Click(); };
    Text1.onClick = [this] { Text1_Click(); };
    Command4.onClick = [this] { Command4_Click(); };
    option1.onClick = [this] { Option1_Click(); };
    Commande3.onClick = [this] { Commande3_Click(); };
    lstFoundFiles.onClick = [this] { lstFoundFiles_Click(); };
    Fichier1.onClick = [this] { Fichier1_Click(); };
    // The file list has two handlers: one for a click on a name, one for a change of folder.
    Fichier1.onPathChange = [this] { Fichier1_PathChange(); };
    etiquette1.onClick = [this] { etiquette1_Click(); };
}

// Gives either the results entry as listed or a bare name from the file list; delete and the
// editor set the working folder to Fichier1.path() before using that name.
QString Form1::currentSelection() const
{
    return resultsActive() ? lstFoundFiles.text() : Fichier1.fileName();
}

FileRef Form1::selectionFile() const
{
    if (resultsActive()) {
        // A result names the entry the search listed, whatever its name reads like as a path.
        const QString file = lstFoundFiles.file(lstFoundFiles.listIndex());
        // With no file stored for that index, the displayed text is resolved as a path instead.
        return file.isEmpty() ? sys.fs.ref(lstFoundFiles.text()) : FileRef{file};
    }
    // The folder and the name go to entry separately rather than as one joined path.
    return sys.fs.entry(Fichier1.path(), Fichier1.fileName());
}

} // namespace ql
