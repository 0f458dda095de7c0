#pragma once
// Form1, the viewer: a fixed borderless panel drawn as a small screen with a control strip.
// Every piece of state that more than one routine needs lives in its controls (the counters,
// the scan flag, the status line), and each routine reads what it needs when it runs.
#include "platform/controls.h"
#include "platform/filesystem.h"
#include "platform/form.h"
#include "platform/lists.h"
#include "platform/prefetch.h"

namespace ql {

class Program;
class Services;
class Form2;

class Form1 : public Form {
public:
    explicit Form1(Program& program);
    ~Form1() override;

    Program& app;
    Services& sys;
    Form2& dialog();  // reaching the dialog creates it (hidden) the first time

    // ---- controls, in stacking order: the first lies on top
    PictureBox picfondz;            // full-screen surface
    CommandButton zomplus;          // in picfondz
    CommandButton zommoins;         // in picfondz
    ScrollBar HScroll1{Qt::Horizontal};  // in picfondz
    ScrollBar VScroll1{Qt::Vertical};    // in picfondz
    Image picture2;                 // in picfondz: the full-screen picture
    Frame Frame1{true};             // hidden for the life of the window
    TextBox Text4;                  // in Frame1: index counter
    TextBox Text3;                  // in Frame1: total counter
    Label Label5;                   // in Frame1
    Label Label2;                   // in Frame1
    CommandButton Command10;        // "Copier"
    CheckBox diapl;                 // pictures full screen
    Timer Timer1;                   // the scan clock
    CommandButton Command5;         // Scan
    CommandButton Command8;         // Avance
    CommandButton Command9;         // Arriere
    CommandButton Commande8;        // Enregistrer sous
    CommandButton Command6;         // Stop
    CommandButton Commande4;        // Image plein écran
    CommandButton pub;              // about box
    CommandButton Commande6;        // external editor
    CommandButton Command1;         // opens the dialog
    CommandButton Commande1;        // delete
    CommandButton Commande5;        // format information
    TextBox lblCount;               // remaining counter
    TextBox Text1;                  // status line
    CommandButton Command4;         // minimise
    CheckBox option1;               // the scan flag (hidden)
    CommandButton Commande3;        // quit
    TextBox Txtedit{true};          // the text view
    PictureBox image2;              // container of the results list
    ListBox lstFoundFiles;          // in image2: search results, full paths
    FileListBox Fichier1;           // the chosen folder's files
    Frame cadre2{false};            // the preview frame
    Image dessin1;                  // in cadre2: the preview picture
    CheckBox Check1;                // 1: preview stretched to the frame
    Label etiquette1;               // name plate

    // ---- start-up and shared state
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload() override;
    void Form_Click() override;  // leaves the full-screen view
    void Fichier1_PathChange();
    void focus();
    void diapl_Click();
    void lblCount_Click();
    void Text1_Click();
    void promo();
    void activer();      // hides the text view
    void desactiver();   // shows the text view
    void desactivebouton();
    void recomputeRemaining();  // lblCount <- Text3 - Text4
    void countFileList();       // Text3, Text4 from the file list, then recomputeRemaining
    void rpaint();

    // The banner written by promo.
    static const QString& banner();

    // ---- opening a file
    void Fichier1_Click();
    void lstFoundFiles_Click();
    void ouvertureplus();
    void verifst();
    // Largest file shown in the text view; a larger one takes the failure path.
    static qint64 textViewLimit;
    // Longest line shown in the text view, in bytes between two line ends (CR or LF); a file
    // with a longer one takes the failure path.
    static qint64 textLineLimit;

    // ---- full-screen view
    // What an arrow of the full-screen bars moves the picture by: 20 pixels, in twips.
    static constexpr int kFullScreenLineStep = 300;
    void Commande4_Click();
    void pleinecran();
    void picfondtest();
    void défileimage();
    void positionobjet();
    void zomplus_Click();
    void zommoins_Click();
    void VScroll1_Change();
    void HScroll1_Change();
    void fermepleinecran();
    void picfondz_Click();
    void Picture2_Click();

    // ---- navigation and scan
    void Command9_Click();
    void Command8_Click();
    void defilearriere();
    void defileavant();
    void Command5_Click();
    void Timer1_Timer();
    void defilescan();
    void Command6_Click();
    void Option1_Click();

    // ---- file commands
    void commande1_Click();
    void Command10_Click();
    void commande6_Click();
    void commande5_Click();
    void Command4_Click();
    void Commande3_Click();
    void etiquette1_Click();
    void pub_Click();
    void Command1_Click();   // opens the dialog
    void Commande8_Click();  // save under another name

    // The name the copy and editor commands act on, rewritten at each use.
    QString nomfichier;

    // The current selection: the results list's selected entry when image2 is visible, else
    // the file list's selected name.
    QString currentSelection() const;
    // The file the current selection names: a search result by its path, an entry of the file
    // list as exactly that entry of the list's folder (empty with nothing selected).
    FileRef selectionFile() const;
    bool resultsActive() const { return image2.visible(); }

    // The picture of a file: the five kinds, and for a name whose key no rule of the open
    // operation's table knows, any picture Qt's readers recognise by its content.
    QImage loadSelectedPicture() const;
    // The same for a view that shows only part of it (see Pictures::loadView).
    // A picture read ahead is taken when the file is still as it was read.
    ViewPicture loadSelectedView(const ViewRequest& want);
    // What the preview frame shows of a picture, as verifst has set it up.
    ViewRequest previewRequest() const;

    // The entry a forward step or a scan opens next, read ahead while the current one is shown.
    PicturePrefetch prefetch;
    static bool keyHasRule(const QString& key);

private:
    void build();
    // Steps of the open operation.
    void showAsText();
    // `loaded`: the picture when the open operation has read it already.
    void showPicture(const QImage* loaded = nullptr);
    void writeStep();
    void launchByPreference();
    void launchQuickTime();
    void launchCdPlayer();
    void openFailed();
    void launchPlayer(const QString& program);
    // The end of both list clicks: the step buttons, the bars hidden, then the open operation.
    void openFromList();
    // Moves the active list's selection by `delta` (its click follows inside the statement).
    void stepActiveList(int delta);
    // Asks for the active list's entry after the selected one to be read ahead, when it is a
    // picture, for the view the open operation would show it in now.
    void prefetchNext();
    // A scan step is under way: a tick inside it (from a message box's own event loop) makes none.
    bool stepping_ = false;
};

} // namespace ql
