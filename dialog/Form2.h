#pragma once
// Form2, the dialog with two tabs: "DISQUE" chooses drive, folder and file type, searches a
// folder tree and saves under another name; "Paramètres" holds the preferences. Created hidden
// at start-up and never destroyed, so what the user chose stays in its controls.
#include "platform/controls.h"
#include "platform/form.h"
#include "platform/lists.h"

#include <cstdint>
#include <memory>

namespace ql {

class Program;
class Services;
class Form1;
struct SearchRun;

class Form2 : public Form {
public:
    explicit Form2(Program& program);
    ~Form2() override;

    Program& app;
    Services& sys;
    Form1& viewer();
    // The chosen drive and folder become the working drive and folder (a failure goes to the
    // caller), so that a bare name of the file list resolves in the folder it shows.
    void makeCurrent();
    // While a search runs, says so and answers true: the caller then does nothing.
    bool refuseWhileSearching();
    // True from the start of a descent to its end, whatever the search button's caption says.
    bool searching() const { return bool(search_); }

    TabStrip SSTab1;

    // ---- tab 0 "DISQUE", all inside Picture1
    PictureBox Picture1;
    DriveListBox lecteur1;
    DirListBox répertoire1;
    ComboBox ListeModifiable1;
    CommandButton Command2;   // "Fermer", the default button
    CommandButton Command1;   // help
    CommandButton cmdSearch;  // search state in its caption
    Frame Frame1{true};       // "Recherche de fichiers Patientez !"
    Image Image2;             // in Frame1: the animated picture
    Label Label4;             // in Frame1
    Label Label6;             // in Frame1: " n trouvé(s)"
    Frame cadre{true};        // save frame
    Label Label5;             // in cadre: the open folder
    Label Label1;             // in cadre
    TextBox nom;              // in cadre: the name to write
    CommandButton Command7;   // in cadre: "Annuler"
    CommandButton enreg;      // in cadre: "Enregistrer "

    // ---- tab 1 "Paramètres"
    Image Image1;
    Label Label2;             // "Quelmar": opens the about box
    Frame Frame2{true};
    OptionButton Option1;     // in Frame2: "Mplayer"
    OptionButton Option2;     // in Frame2: "Mplayer2"
    CheckBox option3;         // in Frame2: "QuickTime (*.mov)"
    CommandButton Command3;   // "Fermer"
    PictureBox diapo;
    TextBox Text2;            // in diapo: the scan interval
    ScrollBar HScroll1{Qt::Horizontal};  // in diapo
    Label Label3;             // in diapo
    CheckBox erreurcoche;     // in diapo
    CheckBox Check1;          // in diapo: .doc through WRITE
    CheckBox oksup;           // in diapo: confirm deletion
    Frame Frame3{true};       // in diapo
    OptionButton imagepaint;  // in Frame3
    OptionButton imagepsp;    // in Frame3
    CommandButton Command4;   // in Frame3: information

    // ---- drive, folder and type
    void Form_Load() override;
    void lecteur1_Change();
    void répertoire1_Click();
    void répertoire1_Change();
    void ListeModifiable1_DropDown();
    void ListeModifiable1_Click();
    void ListeModifiable1_Change();
    void Command2_Click();
    void Command1_Click();
    void Label2_Click();
    void activer();
    static const QStringList& typeEntries();  // the 25 entries of the type list
    static QString helpText1();
    static QString helpText2();

    // ---- search
    void cmdSearch_Click();
    void detectetype();
    int16_t DirDiver(const QString& NewPath, const QString& BackUp);
    void ResetSearch();

    // ---- save under another name
    void enreg_Click();
    void Command7_Click();
    // The name the viewer proposed from its file list: while the name box still holds it, the
    // save names exactly that entry of the dialog's folder, never a path read out of it.
    QString listedName;

    // ---- preferences
    void HScroll1_Change();
    void Check1_Click();
    void Option1_Click();
    void Option2_Click();
    void option3_Click();
    void imagepaint_Click();
    void imagepsp_Click();
    void rplayer();
    void Command4_Click();
    void Command3_Click();
    static QString detectionInfoText();

private:
    void build();
    // The state of the running search; none between searches. Last member: it goes first.
    std::unique_ptr<SearchRun> search_;
};

} // namespace ql
