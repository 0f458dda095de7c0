// The tab "Paramètres": the interval, the .doc switch, and the detection of the player and the
// picture editor through fake programs on PATH.
#include "support/fixture.h"

#include <QFile>
#include <QScrollBar>
#include <QtTest>

using qltest::TestProgram;
using qltest::compareBox;

namespace {

using Box = ql::MessageRecorder::Box;

// Fake programs standing for the fixed installation paths: "vlc" for the players and the movie
// player, "kolourpaint" for Paint, "gimp" for Paint Shop Pro.
void installAll(TestProgram& tp, bool player, bool paint, bool psp)
{
    // Runs before any install. The three flags then choose, in any combination, which fake
    // programs exist when the dialog is created, and passing false for all three starts with none.
    tp.fakes.isolate();
    if (player)
        tp.fakes.install(QStringLiteral("vlc"));
    if (paint)
        tp.fakes.install(QStringLiteral("kolourpaint"));
    if (psp)
        tp.fakes.install(QStringLiteral("gimp"));
}

// Deletes the fake program straight from binDir. The QVERIFY fails the test when the file is
// absent, so callers only remove a program they installed earlier.
void uninstall(TestProgram& tp, const QString& name)
{
    QVERIFY(QFile::remove(tp.fakes.binDir() + QLatin1Char('/') + name));
}

// Expected text of the box raised when Option2 is chosen without its program. The \r splits it
// into two lines, as in the other expected messages.
QString mplayer2Missing()
{
    return QString::fromUtf8("Recherche de :(c:\\Program Files\\Windows Media Player\\MPLAYER2.EXE)\r"
                             "Mplayer2.exe : non trouvé");
}

// Expected text of each box raised when option3 is checked without the player.
// quickTimeWithoutPlayer compares both of its boxes against this text.
QString quickTimeMissing()
{
    return QString::fromUtf8("QuickTime n'est pas installé\r"
                             "Ou ne se trouve pas dans le chemin par défaut :\r"
                             "c:\\Program Files\\QuickTime\\MoviePlayer.exe");
}

} // namespace

// Each slot builds its own TestProgram, so no dialog, fake program or recorded message box carries
// over from one test to the next. Every _data slot feeds rows to the slot of the same name through
// QFETCH.
class TstPreferences : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void interval();
    void docSwitch();
    void detectionAtCreation_data();
    void detectionAtCreation();
    void editorsAtViewerStart_data();
    void editorsAtViewerStart();
    void mplayerChoice_data();
    void mplayerChoice();
    void mplayer2Choice_data();
    void mplayer2Choice();
    void quickTimeWithPlayer();
    void quickTimeWithoutPlayer();
    void editorChoice_data();
    void editorChoice();
    void informationMessage();
    void closeHidesOnly();
};

void TstPreferences::interval()
{
    TestProgram tp;
    installAll(tp, false, false, false);
    ql::Form2& d = tp.f2();
    QCOMPARE(d.Text2.text(), QStringLiteral("3000"));
    // The bar starts at 1000 while the text shows 3000. Text2 is not synced to the bar at
    // creation, and only a scroll action writes the bar's value into it.
    QCOMPARE(d.HScroll1.value(), 1000);
    // Text2 is disabled, so the interval changes only through the bar.
    QVERIFY(!d.Text2.enabled());

    // The right arrow, as the user clicks it.
    d.HScroll1.bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The single step is 500, so one right-arrow click takes 1000 to 1500.
    QCOMPARE(d.HScroll1.value(), 1500);
    QCOMPARE(d.Text2.text(), QStringLiteral("1500"));

    // A click in the track moves by one.
    d.HScroll1.bar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // The page step is 1, so a track click takes 1500 to 1501.
    QCOMPARE(d.Text2.text(), QStringLiteral("1501"));
    d.HScroll1.bar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // 1501 minus the 500 step gives 1001.
    QCOMPARE(d.Text2.text(), QStringLiteral("1001"));
    // The left arrow stops at the bottom of the range.
    d.HScroll1.bar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // 1001 minus 500 would be 501, so the value is held at the minimum of 1000.
    QCOMPARE(d.Text2.text(), QStringLiteral("1000"));
    d.HScroll1.bar()->triggerAction(QAbstractSlider::SliderToMaximum);
    // The top of the range is 10000.
    QCOMPARE(d.Text2.text(), QStringLiteral("10000"));
    QVERIFY(tp.msgs().boxes.isEmpty());
}

void TstPreferences::docSwitch()
{
    TestProgram tp;
    installAll(tp, false, false, false);
    ql::Form2& d = tp.f2();
    // Unchecked at creation, showing the first of the two captions.
    QCOMPARE(d.Check1.value(), 0);
    QCOMPARE(d.Check1.caption(), QStringLiteral("fichier *.doc < QUELMAR >"));

    d.Check1.userClick();
    QCOMPARE(d.Check1.value(), 1);
    QCOMPARE(d.Check1.caption(), QStringLiteral("fichier *.doc < WRITE >"));
    // Greyed changes nothing.
    d.Check1.setValue(2);
    QCOMPARE(d.Check1.caption(), QStringLiteral("fichier *.doc < WRITE >"));
    d.Check1.setValue(0);
    QCOMPARE(d.Check1.caption(), QStringLiteral("fichier *.doc < QUELMAR >"));
    d.Check1.setValue(2);
    QCOMPARE(d.Check1.caption(), QStringLiteral("fichier *.doc < QUELMAR >"));
    d.Check1.setValue(1);
    QCOMPARE(d.Check1.caption(), QStringLiteral("fichier *.doc < WRITE >"));
}

// What rplayer leaves when the dialog is created (nothing else runs before it here).
void TstPreferences::detectionAtCreation_data()
{
    QTest::addColumn<bool>("player");
    QTest::addColumn<bool>("paint");
    QTest::addColumn<bool>("psp");
    QTest::addColumn<bool>("option1");
    QTest::addColumn<bool>("option2");
    QTest::addColumn<int>("quickTime");
    QTest::addColumn<bool>("imagepaint");
    QTest::addColumn<bool>("imagepsp");

    QTest::newRow("nothing") << false << false << false << true << false << 0 << false << false;
    // With the player present, Option2 is selected instead of Option1 and option3 becomes 1.
    QTest::newRow("player") << true << false << false << false << true << 1 << false << false;
    QTest::newRow("paint") << false << true << false << true << false << 0 << true << false;
    QTest::newRow("psp") << false << false << true << true << false << 0 << false << true;
    // With both editors installed only imagepsp is selected, so psp wins over paint at detection.
    QTest::newRow("both editors") << false << true << true << true << false << 0 << false << true;
    QTest::newRow("everything") << true << true << true << false << true << 1 << false << true;
}

void TstPreferences::detectionAtCreation()
{
    QFETCH(bool, player);
    QFETCH(bool, paint);
    QFETCH(bool, psp);
    QFETCH(bool, option1);
    QFETCH(bool, option2);
    QFETCH(int, quickTime);
    QFETCH(bool, imagepaint);
    QFETCH(bool, imagepsp);

    TestProgram tp;
    installAll(tp, player, paint, psp);
    ql::Form2& d = tp.f2();

    // option3 is compared as an int, like a check box value, while the option buttons give bools.
    QCOMPARE(d.Option1.value(), option1);
    QCOMPARE(d.Option2.value(), option2);
    QCOMPARE(d.option3.value(), quickTime);
    QCOMPARE(d.imagepaint.value(), imagepaint);
    QCOMPARE(d.imagepsp.value(), imagepsp);
    // The clicks raised by the detection confirm silently.
    QVERIFY(tp.msgs().boxes.isEmpty());
    // The other preferences keep their state at creation.
    QCOMPARE(d.erreurcoche.value(), 0);
    // erreurcoche starts at 0 and oksup at 1 in every row, whichever programs are installed.
    QCOMPARE(d.oksup.value(), 1);
    QCOMPARE(d.Check1.value(), 0);
}

void TstPreferences::editorsAtViewerStart_data()
{
    QTest::addColumn<bool>("paint");
    QTest::addColumn<bool>("psp");
    QTest::addColumn<bool>("imagepaint");
    QTest::addColumn<bool>("imagepsp");

    // At viewer start, both editors give the same answer as at creation: imagepsp is selected and
    // imagepaint is not.
    QTest::newRow("both") << true << true << false << true;
    QTest::newRow("neither") << false << false << false << false;
    QTest::newRow("only Paint") << true << false << true << false;
    QTest::newRow("only Paint Shop Pro") << false << true << false << true;
}

void TstPreferences::editorsAtViewerStart()
{
    QFETCH(bool, paint);
    QFETCH(bool, psp);
    QFETCH(bool, imagepaint);
    QFETCH(bool, imagepsp);

    {
        TestProgram tp;
        installAll(tp, false, paint, psp);
        // The dialog here comes from the viewer's start instead of from f2() alone. Its editor
        // detection must give the same results as a direct creation.
        tp.start();
        QVERIFY(tp.program().hasForm2());
        ql::Form2& d = tp.f2();
        QCOMPARE(d.imagepaint.value(), imagepaint);
        QCOMPARE(d.imagepsp.value(), imagepsp);
        QVERIFY(tp.msgs().boxes.isEmpty());
    }

    // rpaint on its own, after the editors were installed or removed since the dialog's creation.
    {
        TestProgram tp;
        // The dialog is created with the opposite editor set, then the row's set is put in place
        // before rpaint. This shows that rpaint looks at the files present at the time of the call
        // and does not reuse the result from creation.
        installAll(tp, false, !paint, !psp);
        ql::Form2& d = tp.f2();
        // With the opposite set installed, imagepaint is selected only when paint alone is
        // present. For example, the row "only Paint Shop Pro" (paint false, psp true) creates the
        // dialog with paint only, so imagepaint is true.
        QCOMPARE(d.imagepaint.value(), !paint && psp);
        if (paint)
            tp.fakes.install(QStringLiteral("kolourpaint"));
        else
            uninstall(tp, QStringLiteral("kolourpaint"));
        if (psp)
            tp.fakes.install(QStringLiteral("gimp"));
        else
            uninstall(tp, QStringLiteral("gimp"));
        // Clears the boxes raised so far, so only those raised by rpaint are counted.
        tp.msgs().boxes.clear();

        tp.f1().rpaint();
        QCOMPARE(d.imagepaint.value(), imagepaint);
        QCOMPARE(d.imagepsp.value(), imagepsp);
        QVERIFY(tp.msgs().boxes.isEmpty());
    }
}

// "Mplayer" chosen by the user: withdrawn without a message when its program is missing.
void TstPreferences::mplayerChoice_data()
{
    QTest::addColumn<bool>("playerAtStart");
    QTest::addColumn<bool>("playerNow");
    QTest::addColumn<bool>("option1");

    // Option1 ends selected only when the player is present at the click. In the first row,
    // Option1 is already selected from creation and the click withdraws it.
    QTest::newRow("never installed, click on the selected option") << false << false << false;
    QTest::newRow("removed since, Mplayer2 was selected") << true << false << false;
    QTest::newRow("installed") << true << true << true;
}

void TstPreferences::mplayerChoice()
{
    QFETCH(bool, playerAtStart);
    QFETCH(bool, playerNow);
    QFETCH(bool, option1);

    TestProgram tp;
    installAll(tp, playerAtStart, false, false);
    ql::Form2& d = tp.f2();
    // Option2 is selected at creation exactly when the player was installed.
    QCOMPARE(d.Option2.value(), playerAtStart);
    if (playerAtStart && !playerNow)
        uninstall(tp, QStringLiteral("vlc"));

    d.Option1.userClick();

    QCOMPARE(d.Option1.value(), option1);
    // Option2 ends cleared in every row, including the row where it was selected before the click.
    QVERIFY(!d.Option2.value());
    QVERIFY(tp.msgs().boxes.isEmpty());
}

void TstPreferences::mplayer2Choice_data()
{
    QTest::addColumn<bool>("player");
    QTest::newRow("missing") << false;
    QTest::newRow("installed, removed after the start") << true;
}

void TstPreferences::mplayer2Choice()
{
    QFETCH(bool, player);

    // Missing: the message, and neither option selected.
    {
        TestProgram tp;
        installAll(tp, player, false, false);
        ql::Form2& d = tp.f2();
        if (player) {
            uninstall(tp, QStringLiteral("vlc"));
            d.Option1.userClick();  // unselects Mplayer2 quietly (the click finds nothing either)
            QVERIFY(!d.Option2.value());
            QVERIFY(tp.msgs().boxes.isEmpty());
        }
        // Without its program, the click clears both options and raises exactly one box, the text
        // from mplayer2Missing.
        d.Option2.userClick();
        QVERIFY(!d.Option1.value());
        QVERIFY(!d.Option2.value());
        QCOMPARE(tp.msgs().boxes.size(), 1);
        compareBox(tp.msgs().boxes.at(0), mplayer2Missing(), 0, QString());
    }
    // Installed: selected, Mplayer unselected, no message.
    {
        TestProgram tp;
        installAll(tp, false, false, false);
        ql::Form2& d = tp.f2();
        // This block creates the dialog with nothing installed, so Option1 is selected. Installing
        // the player afterwards shows that the Option2 click checks for the program at the moment
        // of the click.
        QVERIFY(d.Option1.value());
        tp.fakes.install(QStringLiteral("vlc"));
        d.Option2.userClick();
        QVERIFY(d.Option2.value());
        QVERIFY(!d.Option1.value());
        QVERIFY(tp.msgs().boxes.isEmpty());
    }
}

void TstPreferences::quickTimeWithPlayer()
{
    TestProgram tp;
    installAll(tp, true, false, false);
    ql::Form2& d = tp.f2();
    QCOMPARE(d.option3.value(), 1);

    // Clearing the box is undone at once.
    d.option3.userClick();
    QCOMPARE(d.option3.value(), 1);
    d.option3.setValue(0);
    QCOMPARE(d.option3.value(), 1);
    QVERIFY(tp.msgs().boxes.isEmpty());
}

void TstPreferences::quickTimeWithoutPlayer()
{
    TestProgram tp;
    installAll(tp, false, false, false);
    ql::Form2& d = tp.f2();
    QCOMPARE(d.option3.value(), 0);

    // Checking it: cleared, and the message from the clearing's own click and from the first.
    d.option3.userClick();
    QCOMPARE(d.option3.value(), 0);
    QCOMPARE(tp.msgs().boxes.size(), 2);
    // Both boxes must carry the same missing-program text.
    for (const Box& b : std::as_const(tp.msgs().boxes))
        compareBox(b, quickTimeMissing(), 0, QString());

    // Unchecking an unchecked box by code raises nothing at all.
    tp.msgs().boxes.clear();
    // option3 is already 0, so this call raises nothing, unlike the clearing above, which did
    // raise a box.
    d.option3.setValue(0);
    QVERIFY(tp.msgs().boxes.isEmpty());
}

void TstPreferences::editorChoice_data()
{
    QTest::addColumn<QString>("editor");   // "paint" or "psp"
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("message");  // "" for none

    const QString paintMissing = QString::fromUtf8("Recherche de :(c:\\Windows\\PBRUSH.EXE)\rPBRUSH.EXE : non trouvé");
    const QString pspMissing =
        QString::fromUtf8("Recherche de :(c:\\Program Files\\Paint Shop Pro 5\\Psp.exe)\rPsp.exe : non trouvé");
    // The message column holds the expected missing-program text. An empty string means no box may
    // appear.
    QTest::newRow("Paint missing") << "paint" << false << paintMissing;
    QTest::newRow("Paint Shop Pro missing") << "psp" << false << pspMissing;
    QTest::newRow("Paint installed") << "paint" << true << QString();
    QTest::newRow("Paint Shop Pro installed") << "psp" << true << QString();
}

void TstPreferences::editorChoice()
{
    QFETCH(QString, editor);
    QFETCH(bool, installed);
    QFETCH(QString, message);

    TestProgram tp;
    // At creation the other editor is installed and selected.
    const bool paint = editor == QLatin1String("paint");
    // The chosen editor is absent at creation and the other one is present, so the chosen editor
    // starts unselected.
    installAll(tp, false, !paint, paint);
    ql::Form2& d = tp.f2();
    ql::OptionButton& chosen = paint ? d.imagepaint : d.imagepsp;
    ql::OptionButton& other = paint ? d.imagepsp : d.imagepaint;
    QVERIFY(other.value());
    // The install happens after creation, so the click itself must look for the program.
    if (installed)
        tp.fakes.install(paint ? QStringLiteral("kolourpaint") : QStringLiteral("gimp"));

    chosen.userClick();

    QCOMPARE(chosen.value(), installed);
    // The other editor is cleared even when the chosen program is missing, so a failed choice
    // leaves no editor selected.
    QVERIFY(!other.value());
    if (message.isEmpty()) {
        QVERIFY(tp.msgs().boxes.isEmpty());
    } else {
        QCOMPARE(tp.msgs().boxes.size(), 1);
        compareBox(tp.msgs().boxes.at(0), message, 0, QString());
    }
}

void TstPreferences::informationMessage()
{
    TestProgram tp;
    installAll(tp, true, true, true);
    ql::Form2& d = tp.f2();
    // Command4 raises the detection information box, checked here with all three fake programs
    // installed.
    d.Command4.click();

    const QString expected = QString::fromUtf8(
        "\rdétection des programmes installés :"
        "\rLa détection se fait sur la base d'une installation de chemin par défaut"
        "\n\r\n\rMplayer2.exe :(c:\\Program Files\\Windows Media Player\\MPLAYER2.EXE"
        "\rPaint shop pro :(c:\\Program Files\\Paint Shop Pro 5\\psp.exe)"
        "\rQuickTime (*.mov) :(c:\\Program Files\\QuickTime\\MoviePlayer.exe)"
        "\rMplayer :(c:\\windows\\Mplayer.exe"
        "\rPbrush :(c:\\windows\\pbrush.exe");
    QCOMPARE(tp.msgs().boxes.size(), 1);
    const Box& b = tp.msgs().boxes.at(0);
    QCOMPARE(b.text.toUtf8(), expected.toUtf8());
    // Only this box is expected with style 64. The missing-program boxes in this file are compared
    // with 0.
    QCOMPARE(b.style, 64);
    QCOMPARE(b.title, QString::fromUtf8("Information : détection des installations de programme"));
    // detectionInfoText is static and returns the same text as the box, so the text can be checked
    // without clicking.
    QCOMPARE(ql::Form2::detectionInfoText(), expected);
    // Three paths without their closing parenthesis.
    QCOMPARE(b.text.count(u'('), 6);
    QCOMPARE(b.text.count(u')'), 3);
}

void TstPreferences::closeHidesOnly()
{
    TestProgram tp;
    installAll(tp, false, false, false);
    ql::Form2& d = tp.f2();
    ql::Form1& v = tp.f1();
    // Before the close, state is set in both forms (the typed pattern, the viewer's count, the
    // tab) and the dialog is shown, so the test can check which of these survive.
    d.ListeModifiable1.userType(QStringLiteral("*.txt"));
    v.lblCount.setText(QStringLiteral("4"));
    d.SSTab1.setTab(1);
    d.show();

    d.Command3.click();

    QVERIFY(!d.visible());
    QCOMPARE(d.ListeModifiable1.text(), QStringLiteral("*.txt"));
    // After the close, the viewer's Fichier1 holds the pattern typed in the dialog.
    QCOMPARE(v.Fichier1.pattern(), QStringLiteral("*.txt"));
    // The close leaves the viewer's count label as it was.
    QCOMPARE(v.lblCount.text(), QStringLiteral("4"));
    QCOMPARE(d.SSTab1.tab(), 1);
    QVERIFY(tp.msgs().boxes.isEmpty());
}

QTEST_MAIN(TstPreferences)
#include "tst_preferences.moc"
