// The dialog window itself: its two tabs, their controls, where they lie and how they start.
#include "dialog/Form2.h"
#include "dialog/searchrun.h"

#include "platform/artwork.h"
#include "platform/twips.h"
#include "viewer/Form1.h"
#include "app/Program.h"

namespace ql {

namespace {
constexpr quint32 kDarkBlue = 0x00C00000;
constexpr quint32 kBlue = 0x00FF0000;
constexpr quint32 kInactiveCaptionText = 0x80000013;
constexpr quint32 kTooltipBack = 0x80000018;

// A caption that the old font fitted may be cut by the wider stand-in font: the control grows
// until it shows it whole, never past `right` (the next control or the frame's edge), in twips.
void widenToCaption(Control& c, double right)
{
    const int need = c.widget()->sizeHint().width();
    if (need > c.widget()->width())
        c.setWidth(std::min(toTwips(need), right - c.left()));
}
} // namespace

Form2::Form2(Program& program) : Form(program), app(program), sys(program.sys)
{
    build();
}

Form2::~Form2() = default;

Form1& Form2::viewer() { return app.form1(); }

void Form2::build()
{
    setBorderless(false);
    setShowInTaskbar(false);
    setClientSize(8160, 3840);
    setPosition(2040, 1935);
    setCaption(QStringLiteral("Recherche / Enregistrement / Paramètres"));
    setIcon(appIcon());
    QWidget* me = widget();

    SSTab1.place(me, 0, 90, 8145, 3765);
    SSTab1.setTabs({QStringLiteral("DISQUE"), QStringLiteral("Paramètres")});
    SSTab1.setTabFont(oldFont(QStringLiteral("Arial"), 9));
    QWidget* tab0 = SSTab1.page(0);
    QWidget* tab1 = SSTab1.page(1);

    // ---- tab 0: everything inside Picture1, bottom of the stack first
    Picture1.place(tab0, 90, 390, 7950, 3270);
    QWidget* p1 = Picture1.widget();

    cadre.place(p1, 4080, 90, 3675, 3045);
    cadre.setCaption(QStringLiteral("Enregistrer sous (Image ou texte seulement)"));
    Label5.place(cadre, 390, 360, 3105, 765);
    Label1.place(cadre, 390, 1110, 1665, 285);
    Label1.setCaption(QStringLiteral("Nom de  fichier:"));
    nom.place(cadre, 390, 1470, 3060, 240);
    nom.setBackColor(0x00C0C0C0);
    Command7.place(cadre, 390, 2220, 1350, 525);
    Command7.setCaption(QStringLiteral("Annuler"));
    enreg.place(cadre, 1950, 2220, 1500, 510);
    enreg.setCaption(QStringLiteral("Enregistrer "));
    cadre.setEnabled(false);

    cmdSearch.place(p1, 2580, 2640, 1245, 495);
    cmdSearch.setCaption(QStringLiteral("Chercher"));
    cmdSearch.setToolTip(QStringLiteral("Recherche par type de fichier"));
    Command1.place(p1, 1530, 2640, 975, 495);
    Command1.setPicture(artwork(QStringLiteral("help")));
    Command2.place(p1, 270, 2640, 1185, 495);
    Command2.setCaption(QStringLiteral("Fermer"));
    Command2.setDefault(true);
    defaultButton = &Command2;

    ListeModifiable1.place(p1, 270, 2190, 3555, 315);
    ListeModifiable1.setToolTip(QStringLiteral("Type de fichiers"));
    ListeModifiable1.setBackColor(kInactiveCaptionText);
    répertoire1.bind(sys.fs);
    répertoire1.place(p1, 240, 540, 3600, 1440);
    répertoire1.setBackColor(kInactiveCaptionText);
    lecteur1.bind(sys.fs);
    lecteur1.place(p1, 270, 90, 3600, 315);
    lecteur1.setBackColor(kInactiveCaptionText);

    // The waiting frame lies over the drive, folder and type controls when shown.
    Frame1.place(p1, 180, 90, 3765, 2445);
    Frame1.setCaption(QStringLiteral("Recherche de fichiers Patientez !"));
    Frame1.widget()->setAutoFillBackground(true);  // nothing of what it covers shows through
    Image2.place(Frame1, 480, 540, 1605, 1470);
    Image2.setStretch(true);  // its animated picture comes with the search that shows it
    Label4.place(Frame1, 2190, 1080, 1365, 645);
    Label4.setCaption(QStringLiteral("Recherche en cours ....."));
    Label4.setForeColor(kDarkBlue);
    Label4.setFont(QStringLiteral("MS Sans Serif"), 9.75, true);
    Label6.place(Frame1, 1680, 1980, 1695, 255);
    Label6.setForeColor(kDarkBlue);
    Frame1.setVisible(false);

    // ---- tab 1 "Paramètres"
    diapo.place(tab1, 4110, 390, 3930, 3270);
    Frame3.place(diapo, 240, 2160, 3465, 885);
    Frame3.setCaption(QStringLiteral("Ouvrir image numér. avec :"));
    Frame3.setForeColor(kDarkBlue);
    Command4.place(Frame3, 2370, 300, 975, 495);
    Command4.setPicture(artwork(QStringLiteral("help")));
    imagepsp.place(Frame3, 90, 570, 1755, 225);
    imagepsp.setCaption(QStringLiteral("Paint shop pro (Psp)"));
    widenToCaption(imagepsp, 2370 - 15);  // up to the help button beside it
    imagepaint.place(Frame3, 90, 300, 1095, 195);
    imagepaint.setCaption(QStringLiteral("Pbrush"));
    oksup.place(diapo, 330, 1800, 3390, 195);
    oksup.setCaption(QStringLiteral("Confirm. suppr. Fichier ( OUI coché)"));
    oksup.setToolTip(QStringLiteral("Confirmation de suppréssion"));
    oksup.setValue(1);
    Check1.place(diapo, 330, 1440, 2625, 225);
    Check1.setCaption(QStringLiteral("fichier *.doc < QUELMAR >"));
    erreurcoche.place(diapo, 330, 1140, 2670, 195);
    erreurcoche.setCaption(QStringLiteral("Message d'érreur ( OUI coché)"));
    erreurcoche.setToolTip(QStringLiteral("Message d'érreur"));
    Label3.place(diapo, 1650, 210, 1635, 825);
    Label3.setCaption(QStringLiteral("Paramètrage temps : Scan  exemple :    3000   (2 secondes environ)"));
    HScroll1.place(diapo, 180, 720, 1095, 240);
    HScroll1.setMax(10000);
    HScroll1.setMin(1000);
    HScroll1.setValue(1000);
    HScroll1.setSmallChange(500);
    HScroll1.setLargeChange(1);
    Text2.place(diapo, 180, 240, 1095, 330);
    Text2.setText(QStringLiteral("3000"));
    Text2.setBackColor(kTooltipBack);
    Text2.setEnabled(false);

    Command3.place(tab1, 390, 3120, 3360, 330);
    Command3.setCaption(QStringLiteral("Fermer"));
    Frame2.place(tab1, 390, 1380, 3375, 1545);
    Frame2.setCaption(QStringLiteral("Ouvrir fichier Vidéo / Audio  avec :"));
    Frame2.setForeColor(kBlue);
    option3.place(Frame2, 450, 990, 1665, 195);
    option3.setCaption(QStringLiteral("QuickTime (*.mov)"));
    Option2.place(Frame2, 2130, 510, 1035, 195);
    Option2.setCaption(QStringLiteral("Mplayer2"));
    Option1.place(Frame2, 420, 510, 1095, 195);
    Option1.setCaption(QStringLiteral("Mplayer"));
    Option1.setValue(true);
    widenToCaption(option3, 3375 - 45);  // up to the frame's edge
    widenToCaption(Option2, 3375 - 45);
    widenToCaption(Option1, 2130 - 15);  // up to Mplayer2
    Label2.place(tab1, 1050, 540, 2295, 735);
    Label2.setAutoSize(true);
    Label2.setForeColor(kDarkBlue);
    Label2.setFont(QStringLiteral("Pristina"), 27.75, true);
    Label2.setCaption(QStringLiteral("Quelmar"));
    Image1.place(tab1, 540, 630, 480, 480);
    Image1.setStretch(true);
    Image1.setPicture(artworkImage(QStringLiteral("quelmar")));

    // The design-time text of the type box; creation raises nothing.
    ListeModifiable1.setText(QStringLiteral("Choisir type dans la liste"));

    // The folder list starts on the working folder of the moment the dialog is created, before
    // its events are wired: that first load raises nothing.
    resumeNext([&] { répertoire1.setPath(sys.fs.curDir()); });

    // Events.
    lecteur1.onChange = [this] { lecteur1_Change(); };
    répertoire1.onClick = [this] { répertoire1_Click(); };
    répertoire1.onChange = [this] { répertoire1_Change(); };
    ListeModifiable1.onDropDown = [this] { ListeModifiable1_DropDown(); };
    ListeModifiable1.onClick = [this] { ListeModifiable1_Click(); };
    ListeModifiable1.onChange = [this] { ListeModifiable1_Change(); };
    Command2.onClick = [this] { Command2_Click(); };
    Command1.onClick = [this] { Command1_Click(); };
    Label2.onClick = [this] { Label2_Click(); };
    cmdSearch.onClick = [this] { cmdSearch_Click(); };
    enreg.onClick = [this] { enreg_Click(); };
    Command7.onClick = [this] { Command7_Click(); };
    HScroll1.onChange = [this] { HScroll1_Change(); };
    Check1.onClick = [this] { Check1_Click(); };
    Option1.onClick = [this] { Option1_Click(); };
    Option2.onClick = [this] { Option2_Click(); };
    option3.onClick = [this] { option3_Click(); };
    imagepaint.onClick = [this] { imagepaint_Click(); };
    imagepsp.onClick = [this] { imagepsp_Click(); };
    Command4.onClick = [this] { Command4_Click(); };
    Command3.onClick = [this] { Command3_Click(); };
}

} // namespace ql
