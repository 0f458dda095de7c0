// The selection command: opens the dialog where drive, folder and file type are chosen.
#include "viewer/Form1.h"
#include "app/texts.h"

#include "dialog/Form2.h"
#include "platform/services.h"

namespace ql {

void Form1::Command1_Click()
{
    Command6_Click();
    Form2& d = dialog();
    if (d.refuseWhileSearching())
        return;
    if (d.cmdSearch.caption() == kSearchResults) {
        d.ResetSearch();
    } else {
        Txtedit.setVisible(false);
        dessin1.clearPicture();
    }
    lblCount.setText(QStringLiteral("0"));
    promo();
    // Returns once the dialog is hidden; the activation then follows its drive and folder.
    d.showModal();
}

} // namespace ql
