#pragma once
// Message boxes with the old styles: 0 OK; 16 OK + critical; 64 OK + information;
// 276 Yes/No + critical, No default; 320 OK + information (+ second-default flag).
// Answers: 1 OK, 6 Yes, 7 No. An empty title shows the application title "Quelmar".
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

namespace ql {

inline const QString kAppTitle = QStringLiteral("Quelmar");

// Qt's own texts (the buttons of a question, its standard dialogs) in French, whatever the
// desktop's language: Qt's French catalogue from the system's translations. Once per
// application; false when the catalogue is missing.
bool installFrenchTranslations();

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual int show(const QString& text, int style, const QString& title) = 0;
};

// The real one: a QMessageBox modal to the whole program, with the style's icon, buttons and
// default button, over the active window unless that one is minimised.
class QtMessageBoxes : public MessageBoxes {
public:
    int show(const QString& text, int style, const QString& title) override;
    // Text as shown: the old CR / LF CR LF CR separators become line breaks.
    static QString displayText(const QString& text);
};

// Tests: keeps every box shown and answers from a script (then OK / No by default).
class MessageRecorder : public MessageBoxes {
public:
    struct Box { QString text; int style; QString title; };
    int show(const QString& text, int style, const QString& title) override;
    QList<Box> boxes;
    QList<int> answers;  // consumed first to last
    // Runs while a box is up, before it is answered: what else happens in the meantime.
    std::function<void(const Box&)> whileShown;
};

} // namespace ql
