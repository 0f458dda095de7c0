#pragma once
// What one search keeps while it runs: the folders it entered and the pacing of its painting.
// Form2 owns one for the length of a search and none otherwise, so a second search can never
// start inside the first, nor outlive what it relies on.
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "platform/readahead.h"

#include <memory>
#include <set>
#include <utility>

namespace ql {

class Form2;
class Services;

// The folders entered during one descent, by device and inode: a folder reached a second time
// (a link or a mount that leads back up the tree, or a folder list that moved under the
// descent) is not entered again, so no tree is searched forever.
class Visited {
public:
    // Marks the folder as entered; false when it was already. A folder that cannot be examined
    // counts as new: opening it fails and the descent reports it.
    bool enter(const QString& nativePath);

    // The start folder is marked by the outermost level, once it has yielded.
    bool startMarked = false;

private:
    std::set<std::pair<quint64, quint64>> seen_;
};

// Painting during a search. The descent yields once per folder, and every folder rewrites the
// counters, the status line and the lists: painting all of that at every yield would cost more
// than the search itself. The two windows keep their updates off and are let to paint at most
// every kPaintMs, at a yield; the animation advances there too. A yield that has not come for a
// while (a message box open over the search) lets them paint again until the next one.
class Pacer {
public:
    static constexpr int kPaintMs = 50;

    explicit Pacer(Form2& dialog);
    ~Pacer();
    Pacer(const Pacer&) = delete;
    Pacer& operator=(const Pacer&) = delete;

    // The yield of one folder.
    void yield(Services& sys);

private:
    void hold();
    void allow();

    Form2& dialog_;
    QList<QPointer<QWidget>> windows_;
    QList<QImage> frames_;
    int frame_ = 0;
    QElapsedTimer sincePaint_, sinceFrame_, sinceYield_;
    QTimer watchdog_;
};

struct SearchRun {
    explicit SearchRun(Form2& dialog);
    Pacer pacer;
    Visited visited;
    // Reads the folders below the start folder ahead of the descent; ended with the search, or
    // as soon as the dialog is closed while the search goes on.
    std::unique_ptr<ReadAhead> readAhead;
    bool dialogShown = false;
};

} // namespace ql
