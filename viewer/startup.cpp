// Start-up, activation and the small shared routines of the viewer: the counters, the banner,
// the text-view switches and the focus rule.
#include "viewer/Form1.h"
#include "app/texts.h"

#include "dialog/Form2.h"
#include "app/Program.h"

namespace ql {

long long counterValue(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    long long v = 0;
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 0x80; ++i) {
        if (v < 1'000'000'000'000'000LL)
            v = v * 10 + (t[i].unicode() - u'0');
    }
    return negative ? -v : v;
}


void Form1::Form_Load()
{
    // The program's own folder becomes the working drive and folder. A folder no drive holds
    // leaves the working folder where it was; start-up goes on.
    const QString home = app.programFolder();
    resumeNext([&] { sys.fs.chDrive(home); });
    resumeNext([&] { sys.fs.chDir(home); });

    countFileList();

    etiquette1.setCaption(QStringLiteral("QUELMAR"));
    promo();

    // The start-up picture, if there is one; any failure leaves the preview empty, unreported.
    resumeNext([&] { dessin1.setPicture(sys.loadPicture(QStringLiteral("pubm.bmp"))); });

    rpaint();
}

void Form1::Form_Activate()
{
    endOnError([&] {
        Form2& d = dialog();
        d.makeCurrent();
        Fichier1.setPath(d.répertoire1.path());
        Fichier1.setFocus();
        Timer1_Timer();
    });
}

void Form1::Form_Unload()
{
    app.end();
}

void Form1::Fichier1_PathChange()
{
    prefetch.drop();
    endOnError([&] { sys.fs.chDir(dialog().répertoire1.path()); });
}

void Form1::focus()
{
    if (resultsActive())
        lstFoundFiles.setFocus();
    else
        Fichier1.setFocus();
}

void Form1::diapl_Click() { focus(); }
void Form1::lblCount_Click() { focus(); }
void Form1::Text1_Click() { focus(); }

const QString& Form1::banner()
{
    static const QString b = QStringLiteral(" Visionneur /  Editeur .. ") + QStringLiteral("© Quelmar 2026");
    return b;
}

void Form1::promo()
{
    Text1.setText(banner());
}

void Form1::activer()
{
    Txtedit.setVisible(false);
}

void Form1::desactiver()
{
    Txtedit.setVisible(true);
}

void Form1::desactivebouton()
{
    Commande4.setEnabled(false);
    Command5.setEnabled(false);
    Commande8.setEnabled(false);
    Command6.setEnabled(false);
    Command8.setEnabled(false);
    Command9.setEnabled(false);
}

void Form1::recomputeRemaining()
{
    lblCount.setText(QString::number(counterValue(Text3.text()) - counterValue(Text4.text())));
}

void Form1::countFileList()
{
    Text3.setText(QString::number(Fichier1.listCount()));
    Text4.setText(QString::number(Fichier1.listIndex() + 1));
    recomputeRemaining();
}

} // namespace ql
