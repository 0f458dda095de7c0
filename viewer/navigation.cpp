// Navigation through the active list (back and forward) and the automatic scan.
// Every move only changes a list's selected index: the list's click opens the entry.
#include "viewer/Form1.h"
#include "app/texts.h"

#include "dialog/Form2.h"
#include "platform/services.h"

#include <QScopedValueRollback>

#include <cmath>

namespace ql {

namespace {

constexpr int ErrTypeMismatch = 13;

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isAsciiDigit(const QString& s, int k) { return k < s.size() && s.at(k) >= u'0' && s.at(k) <= u'9'; }

// An optional sign, digits and an optional decimal part read from the start of `s`: where they
// end, and how many digits they hold.
int scanDecimal(const QString& s, int& digits)
{
    int p = 0;
    if (p < s.size() && (s.at(p) == QLatin1Char('+') || s.at(p) == QLatin1Char('-')))
        ++p;
    digits = 0;
    while (isAsciiDigit(s, p)) {
        ++p;
        ++digits;
    }
    if (p < s.size() && s.at(p) == QLatin1Char('.')) {
        ++p;
        while (isAsciiDigit(s, p)) {
            ++p;
            ++digits;
        }
    }
    return p;
}

// The remaining count as "Scan" reads it: blanks around it, an optional sign, digits and an
// optional decimal part (the search writes its counts with a leading blank). Anything else is
// not a number and fails with 13.
double remainingValue(const QString& text)
{
    int i = 0;
    int end = int(text.size());
    while (i < end && isBlank(text.at(i)))
        ++i;
    while (end > i && isBlank(text.at(end - 1)))
        --end;
    const QString s = text.mid(i, end - i);
    int digits = 0;
    const int p = scanDecimal(s, digits);
    if (digits == 0 || p != s.size())
        raise(ErrTypeMismatch, text);
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        raise(ErrOverflow, text);
    return v;
}

// The scan interval's text read as the leading decimal number: blanks anywhere are ignored,
// reading stops at the first character that cannot belong to the number, no number gives 0.
double leadingNumber(const QString& text)
{
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            s.append(c);
    int digits = 0;
    const int p = scanDecimal(s, digits);
    if (digits == 0)
        return 0;
    int end = p;
    // An exponent belongs to the number only when digits follow it.
    if (p < s.size() && (s.at(p) == QLatin1Char('e') || s.at(p) == QLatin1Char('E'))) {
        int q = p + 1;
        if (q < s.size() && (s.at(q) == QLatin1Char('+') || s.at(q) == QLatin1Char('-')))
            ++q;
        if (isAsciiDigit(s, q)) {
            while (isAsciiDigit(s, q))
                ++q;
            end = q;
        }
    }
    bool ok = false;
    const double v = s.left(end).toDouble(&ok);
    return ok ? v : 0;
}

// The longest period a timer takes, in milliseconds.
constexpr double kMaxInterval = 65535;

} // namespace

// ---------------------------------------------------------------- back and forward

void Form1::Command9_Click()
{
    Text4.setText(QString::number(Fichier1.listIndex() + 1));
    recomputeRemaining();
    defilearriere();
}

void Form1::Command8_Click()
{
    Text4.setText(QString::number(Fichier1.listIndex() + 1));
    Command9.setEnabled(true);
    recomputeRemaining();
    defileavant();
}

void Form1::stepActiveList(int delta)
{
    // Errors ignored statement by statement: an index the list refuses is skipped.
    resumeNext([&] {
        if (resultsActive())
            lstFoundFiles.setListIndex(lstFoundFiles.listIndex() + delta);
        else
            Fichier1.setListIndex(Fichier1.listIndex() + delta);
    });
}

void Form1::defilearriere() { stepActiveList(-1); }

void Form1::defileavant()
{
    stepActiveList(1);
    prefetchNext();
}

void Form1::prefetchNext()
{
    // The picture keys of the open operation's table; a metafile is drawn with the system's
    // fonts, which stays on this thread.
    static const QStringList kAhead = {QStringLiteral("BMP"), QStringLiteral("ICO"), QStringLiteral("JPG"), QStringLiteral("GIF")};
    const bool results = resultsActive();
    const int next = (results ? lstFoundFiles.listIndex() : Fichier1.listIndex()) + 1;
    if (next < 0 || next >= (results ? lstFoundFiles.listCount() : Fichier1.listCount()))
        return;
    const QString name = results ? lstFoundFiles.list(next) : Fichier1.list(next);
    if (!kAhead.contains(extensionKey(name)))
        return;
    resumeNext([&] {
        const FileRef file = results ? sys.fs.ref(name) : sys.fs.entry(Fichier1.path(), name);
        const QSize frame(toPx(cadre2.width()), toPx(cadre2.height()));
        const ViewRequest want = diapl.value() == 1 ? ViewRequest{}
                                 : Check1.value() == 1 ? ViewRequest{ViewRequest::Scaled, frame}
                                                       : ViewRequest{ViewRequest::Centred, frame};
        prefetch.request(file, false, want);
    });
}

// ---------------------------------------------------------------- the scan

void Form1::Command5_Click()
{
    // A remaining count that is not a number cannot tell what is left to show: it counts as 0.
    double remaining = 0;
    resumeNext([&] { remaining = remainingValue(lblCount.text()); });
    if (remaining == 0) {
        sys.msgBox(QStringLiteral(" Pas de fichier "), 0);
        return;
    }
    option1.setValue(1);
    lblCount.setText(QString::number(image2.visible() ? lstFoundFiles.listCount() : Fichier1.listCount()));
    Command1.setEnabled(false);
    Command6.setEnabled(true);
    Command6.setFocus();
    Command5.setEnabled(false);
    Command9.setEnabled(false);
    Command8.setEnabled(false);
    Commande4.setEnabled(false);
    // The first step opens the entry after the selected one.
    prefetchNext();
}

void Form1::Timer1_Timer()
{
    // The interval is read again at every tick. A value the timer cannot take (negative, or
    // beyond its longest period) leaves the interval as it was.
    const double ms = roundHalfEven(leadingNumber(dialog().Text2.text()));
    if (ms >= 0 && ms <= kMaxInterval)
        Timer1.setInterval(int(ms));
    if (option1.value() == 1)
        defilescan();
}

void Form1::defilescan()
{
    // Errors ignored statement by statement, as in defileavant.
    if (option1.value() != 1 || stepping_)
        return;
    const QScopedValueRollback<bool> guard(stepping_, true);
    // The list's click recomputes the counters and opens the entry, inside this statement.
    defileavant();
    resumeNext([&] { recomputeRemaining(); });
    if (lblCount.text() != QLatin1String("0"))
        return;
    // End of the list.
    resumeNext([&] { option1.setValue(0); });
    resumeNext([&] { dialog().ResetSearch(); });
    resumeNext([&] { lblCount.setText(Text3.text()); });
}

void Form1::Command6_Click()
{
    option1.setValue(0);
    // The counters come from the file list, whichever list is active.
    countFileList();
    Command1.setEnabled(true);
    Command6.setEnabled(false);
    Command5.setEnabled(true);
    Command9.setEnabled(true);
    Command8.setEnabled(true);
    Commande8.setEnabled(false);
}

void Form1::Option1_Click()
{
    Commande6.setEnabled(false);
    if (option1.value() == 1)
        return;
    dessin1.clearPicture();
    Txtedit.setVisible(false);
    lblCount.setText(QString::number(Fichier1.listCount()));
    prefetch.drop();
    // A folder that vanished meanwhile keeps the list as it was.
    resumeNext([&] { Fichier1.refresh(); });
}

} // namespace ql
