// Save under another name, the viewer's side: puts the dialog into save mode and shows it.
#include "viewer/Form1.h"

#include "dialog/Form2.h"

namespace ql {

void Form1::Commande8_Click()
{
    Form2& d = dialog();
    d.cmdSearch.setEnabled(false);
    d.SSTab1.setTab(0);
    d.SSTab1.setCaption(QStringLiteral("Enregistrer sous"));
    d.cadre.setEnabled(true);
    d.nom.setText(resultsActive() ? QStringLiteral("*.bmp") : Fichier1.fileName());
    d.showModal();
}

} // namespace ql
