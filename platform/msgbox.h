#pragma once
// Message boxes with the old styles: 0 OK; 16 OK + critical; 64 OK + information;
// 276 Yes/No + critical, No default; 320 OK + information (+ second-default flag).
// Answers: 1 OK, 6 Yes, 7 No. An empty title shows the application title "Quelmar".
#include <QList>
#include <QString>
#include <QWidget>

namespace ql {

inline const QString kAppTitle = QStringLiteral("Quelmar");

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual int show(const QString& text, int style, const QString& title) = 0;
};

// The real one: a modal QMessageBox with the style's icon, buttons and default button.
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
};

} // namespace ql
