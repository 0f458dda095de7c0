// Message boxes with the old styles: buttons, icon, default button, title, answers and separators.
#include "platform/msgbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace ql;

// Checks the Qt message boxes against the old style numbers: how a text is converted for display,
// the recorder that answers without showing a box, and real modal boxes driven by a timer.
class TestMsgBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a text as the program passes it with the text the box must show: a lone CR,
    // or a CR next to an LF in either order, becomes one LF, and blanks are kept.
    void displayText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("CR between lines") << "a\rb" << "a\nb";
        QTest::newRow("blank line") << "a\n\r\n\rb" << "a\n\nb";
        QTest::newRow("CR LF") << "a\r\nb" << "a\nb";
        // A leading CR still gives a line break, so the shown text starts with an empty line.
        QTest::newRow("leading CR") << "\rfirst\rsecond" << "\nfirst\nsecond";
        QTest::newRow("two CR") << "a\r\rb" << "a\n\nb";
        QTest::newRow("blanks kept") << "  a  \r b " << "  a  \n b ";
        // Accented letters and a backslash pass through unchanged; only the line breaks change.
        QTest::newRow("detection message")
            << QStringLiteral("\rdétection des programmes installés :\rLa détection\n\r\n\rMplayer2.exe :(c:\\x\rPbrush")
            << QStringLiteral("\ndétection des programmes installés :\nLa détection\n\nMplayer2.exe :(c:\\x\nPbrush");
    }

    void displayText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(QtMessageBoxes::displayText(text), shown);
    }

    // The recorder hands out its queued answers in order, one per box, whatever the style. Once
    // the queue is empty the test expects 7 for styles 276 and 4, which the real box shows with
    // Yes and No, and 1 for the others.
    void recorder()
    {
        MessageRecorder r;
        r.answers = {6, 1};
        QCOMPARE(r.show(QStringLiteral("a"), 276, QString()), 6);
        QCOMPARE(r.show(QStringLiteral("b"), 0, QStringLiteral("T")), 1);
        QCOMPARE(r.show(QStringLiteral("c"), 276, QString()), 7);
        QCOMPARE(r.show(QStringLiteral("d"), 4, QString()), 7);
        QCOMPARE(r.show(QStringLiteral("e"), 320, QString()), 1);
        QCOMPARE(r.show(QStringLiteral("f"), 16, QString()), 1);
        // Every call is recorded, including those answered after the queue ran out: six calls give
        // six boxes.
        QCOMPARE(r.boxes.size(), 6);
        QCOMPARE(r.boxes[1].text, QStringLiteral("b"));
        QCOMPARE(r.boxes[1].style, 0);
        QCOMPARE(r.boxes[1].title, QStringLiteral("T"));
        QVERIFY(r.answers.isEmpty());
    }

    // Each row gives a style and title, the button to press, and the answer, icon, buttons and
    // window title the box must have. An empty title is shown as Quelmar.
    void realBox_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("press");  // a button's text, or "Enter" for the default button
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("shownTitle");
        QTest::newRow("0 OK") << 0 << "" << "Enter" << 1 << int(QMessageBox::NoIcon) << int(QMessageBox::Ok)
                              << "Quelmar";
        QTest::newRow("16 critical") << 16 << "" << "OK" << 1 << int(QMessageBox::Critical) << int(QMessageBox::Ok)
                                     << "Quelmar";
        QTest::newRow("64 information, title") << 64 << "Information : x" << "Enter" << 1
                                               << int(QMessageBox::Information) << int(QMessageBox::Ok)
                                               << "Information : x";
        QTest::newRow("276 Yes") << 276 << "" << "Yes" << 6 << int(QMessageBox::Critical)
                                 << int(QMessageBox::Yes | QMessageBox::No) << "Quelmar";
        QTest::newRow("276 default is No") << 276 << "" << "Enter" << 7 << int(QMessageBox::Critical)
                                           << int(QMessageBox::Yes | QMessageBox::No) << "Quelmar";
        QTest::newRow("4 default is Yes") << 4 << "" << "Enter" << 6 << int(QMessageBox::NoIcon)
                                          << int(QMessageBox::Yes | QMessageBox::No) << "Quelmar";
        QTest::newRow("36 No") << 36 << "" << "No" << 7 << int(QMessageBox::Question)
                               << int(QMessageBox::Yes | QMessageBox::No) << "Quelmar";
        QTest::newRow("48 warning") << 48 << "" << "Enter" << 1 << int(QMessageBox::Warning) << int(QMessageBox::Ok)
                                    << "Quelmar";
        QTest::newRow("320 information") << 320 << "" << "Enter" << 1 << int(QMessageBox::Information)
                                         << int(QMessageBox::Ok) << "Quelmar";
    }

    void realBox()
    {
        QFETCH(int, style);
        QFETCH(QString, title);
        QFETCH(QString, press);
        QFETCH(int, answer);
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QFETCH(QString, shownTitle);
        // The text holds a CR, a wildcard, angle brackets and an HTML tag. The box must show it
        // with an LF and as plain text, so the tag is not rendered.
        const QString text = QStringLiteral("fichier *.doc < WRITE >\r<b>x</b>");
        struct Seen {
            bool found = false;
            QString title, text;
            int icon = -1, buttons = 0, format = -1;
        } seen;
        // show() blocks in the box's own event loop, so the box is inspected and answered from a
        // timer that polls every 20 ms for the active modal widget.
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The timer keeps running after the first box is handled; found makes every later tick
            // do nothing.
            if (!box || seen.found)
                return;
            seen.found = true;
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = int(box->icon());
            seen.buttons = int(box->standardButtons());
            seen.format = int(box->textFormat());
            if (press == QLatin1String("Enter")) {
                // Return activates the box's default button, which is how the rows check which
                // button is the default.
                QTest::keyClick(box, Qt::Key_Return);
                return;
            }
            for (QAbstractButton* b : box->buttons()) {
                // Ampersands mark mnemonics in button texts, so they are removed before the texts
                // are compared.
                if (b->text().remove(u'&').compare(press, Qt::CaseInsensitive) == 0) {
                    b->click();
                    return;
                }
            }
            box->done(0);  // no such button: the answer below shows it
        });
        poll.start();
        QtMessageBoxes boxes;
        const int got = boxes.show(text, style, title);
        QVERIFY(seen.found);
        QCOMPARE(got, answer);
        QCOMPARE(seen.title, shownTitle);
        QCOMPARE(seen.icon, icon);
        QCOMPARE(seen.buttons, buttons);
        QCOMPARE(seen.text, QStringLiteral("fichier *.doc < WRITE >\n<b>x</b>"));
        QCOMPARE(seen.format, int(Qt::PlainText));
    }
};

QTEST_MAIN(TestMsgBox)
#include "tst_msgbox.moc"
