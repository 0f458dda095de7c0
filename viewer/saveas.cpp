// Save under another name, the viewer's side: puts the dialog into save mode and shows it.
#include "viewer/Form1.h"

#include "dialog/Form2.h"

namespace ql {

void Form1::Commande8_Click()
{
    // A running scan would show the next file while the dialog waits for the name, and the
    // proposed name would no longer be the shown content's: it stops first, like the other
    // commands.
    if (option1.value() == 1)
        Command6_Click();
    Form2& d = dialog();
    d.cmdSearch.setEnabled(false);
    d.SSTab1.setTab(0);
    d.SSTab1.setCaption(QStringLiteral("Enregistrer sous"));
    d.cadre.setEnabled(true);
    d.listedName = resultsActive() ? QString() : Fichier1.fileName();
    d.nom.setText(resultsActive() ? QStringLiteral("*.bmp") : d.listedName);
    d.showModal();
}

} // namespace ql
