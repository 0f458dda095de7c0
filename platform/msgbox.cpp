/*
 * Shows message boxes in the old numeric styles and turns the button clicked back into the old
 * answer number. The low four bits of a style pick the buttons, bits 0xF0 the icon, and bits 0x300
 * the default button. QtMessageBoxes shows a real modal QMessageBox, while MessageRecorder logs
 * each box and replays scripted answers. When no button gives an answer, both fall back to
 * closedAnswer.
 */
#include "platform/msgbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTranslator>

namespace ql {

namespace {

// Answers of the old buttons.
constexpr int kOk = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7;

struct ButtonSet {
    QList<QMessageBox::StandardButton> buttons;
    QList<int> answers;
};

// The two lists run in step: the button at index i answers answers[i]. For example, 276 & 0xF = 4
// gives Yes/No, answering 6 or 7.
ButtonSet buttonsOf(int style)
{
    switch (style & 0xF) {
    case 1: return {{QMessageBox::Ok, QMessageBox::Cancel}, {kOk, kCancel}};
    case 2: return {{QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}, {kAbort, kRetry, kIgnore}};
    case 3: return {{QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, {kYes, kNo, kCancel}};
    case 4: return {{QMessageBox::Yes, QMessageBox::No}, {kYes, kNo}};
    case 5: return {{QMessageBox::Retry, QMessageBox::Cancel}, {kRetry, kCancel}};
    default: return {{QMessageBox::Ok}, {kOk}};
    }
}

// The answer when the box is closed without a button: Cancel where there is one, else the last.
int closedAnswer(int style)
{
    switch (style & 0xF) {
    case 0: return kOk;
    case 2: return kAbort;
    case 4: return kNo;
    default: return kCancel;
    }
}

} // namespace

bool installFrenchTranslations()
{
    // QPointer clears itself if the translator is destroyed with the application, so a later call
    // loads it again.
    static QPointer<QTranslator> installed;
    if (installed)
        return true;
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    installed = t;
    return true;
}

QString QtMessageBoxes::displayText(const QString& text)
{
    QString t = text;
    // The four-character separator must go first: "a\n\r\n\rb" becomes "a\n\nb", whereas replacing
    // CR LF first would leave three line breaks.
    t.replace(QStringLiteral("\n\r\n\r"), QStringLiteral("\n\n"));
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

int QtMessageBoxes::show(const QString& text, int style, const QString& title)
{
    // A box over a minimised window would be hidden with it, out of reach while it waits.
    QWidget* over = QApplication::activeModalWidget();
    if (!over)
        over = QApplication::activeWindow();
    // The box then opens with no parent.
    if (over && (over->isMinimized() || !over->isVisible()))
        over = nullptr;
    QMessageBox box(over);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(title.isEmpty() ? kAppTitle : title);
    box.setTextFormat(Qt::PlainText);  // texts such as "< WRITE >" are shown as written
    box.setText(displayText(text));
    switch (style & 0xF0) {
    case 16: box.setIcon(QMessageBox::Critical); break;
    case 32: box.setIcon(QMessageBox::Question); break;
    case 48: box.setIcon(QMessageBox::Warning); break;
    case 64: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    const ButtonSet set = buttonsOf(style);
    QList<QAbstractButton*> buttons;
    for (QMessageBox::StandardButton b : set.buttons)
        buttons.append(box.addButton(b));
    // Example: 276 is 0x114, and (0x114 & 0x300) >> 8 = 1, which picks the second button (No). A
    // larger flag is clamped to the last button.
    const int defaultIndex = qMin<int>((style & 0x300) >> 8, int(buttons.size()) - 1);
    box.setDefaultButton(static_cast<QPushButton*>(buttons[defaultIndex]));
    box.exec();
    // A box closed other than by one of the added buttons gives -1 here.
    const int clicked = int(buttons.indexOf(box.clickedButton()));
    return clicked >= 0 ? set.answers[clicked] : closedAnswer(style);
}

int MessageRecorder::show(const QString& text, int style, const QString& title)
{
    boxes.append({text, style, title});
    if (whileShown)
        whileShown(boxes.last());
    // Scripted answers are used in order; once they run out, the answer matches a real box closed
    // without a button.
    if (!answers.isEmpty())
        return answers.takeFirst();
    return closedAnswer(style);
}

} // namespace ql
