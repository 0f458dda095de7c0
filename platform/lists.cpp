/*
 * Implements list controls on Qt widgets: RowList subclasses keep their own entries and index in
 * items_ and index_, and hand rows to a ListView that shows them through RowModel, a bare string
 * model. The view defers work: a rebuild queued by showLater or rows queued by appendLater reach
 * the model only at the window's next update request, an event of the view itself, or the append
 * timer. The byCode flag is set around every change made by code, so only changes the user makes
 * reach userSelect and raise Click. FileListBox and DirListBox read their folders through
 * ListingCache, while DriveListBox, ComboBox and TabStrip wrap a QComboBox or a QTabBar.
 */
#include "platform/lists.h"

#include "platform/filesystem.h"
#include "platform/readahead.h"

#include <QBasicTimer>
#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringTokenizer>
#include <QAbstractListModel>
#include <QListView>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QToolTip>


namespace ql {

// ---------------------------------------------------------------- the row view

// The rows a list shows: its texts and nothing per row, so a list of a million paths costs the
// paths themselves.
class RowModel : public QAbstractListModel {
public:
    // A valid parent gets no rows, so views see a flat list rather than a tree.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // A row past the end gets an empty value instead of reaching at() out of range.
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_.size())
            return {};
        return rows_.at(index.row());
    }
    void setRows(const QStringList& rows)
    {
        // One reset signals the whole replacement; views lose their current index with it, which
        // is why showItems calls showIndex afterwards.
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }
    void append(const QStringList& rows)
    {
        if (rows.isEmpty())
            return;
        // The announced range is inclusive: with 3 rows and 2 added, rows 3 to 4. The empty check
        // above keeps last from falling below first.
        beginInsertRows({}, int(rows_.size()), int(rows_.size() + rows.size() - 1));
        rows_.append(rows);
        endInsertRows();
    }
    void remove(int row)
    {
        // The row is not checked here; ListBox::removeItem checks it before calling.
        beginRemoveRows({}, row, row);
        rows_.removeAt(row);
        endRemoveRows();
    }

private:
    QStringList rows_;
};

class ListView : public QListView {
public:
    explicit ListView(RowList* owner) : owner_(owner)
    {
        // Parented to the view, so the model is deleted with it.
        model_ = new RowModel;
        model_->setParent(this);
        setModel(model_);
        // Uniform rows: without them every yield re-lays out every row already listed.
        setUniformItemSizes(true);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Code-made changes are filtered out through byCode; a cleared current row (-1) is not a
        // choice either.
        QObject::connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& current, const QModelIndex&) {
                    const int row = current.isValid() ? current.row() : -1;
                    if (byCode || row < 0)
                        return;
                    // Tells mousePressEvent that this press already reported its row, so Click is
                    // not raised twice.
                    changedDuringPress_ = true;
                    owner_->userSelect(row, false);
                });
    }
    // Set by code around its own changes to the current row or the rows, so they are not taken for
    // the user's.
    bool byCode = false;
    // Set by ListBox::showAsPaths; turns on the whole-path tooltips in viewportEvent.
    bool pathRows = false;

    // Rows shown later. The folder and file lists re-read on every move, and a list moved many
    // times between two passes of the event loop (a search re-opens a folder after each of its
    // sub-folders) rebuilds its rows once, for where it ended. Rows added at the end of a plain
    // list join the view in batches, at most kAppendMs apart: a view re-lays out all its rows
    // after each addition, and a search adds rows between every two passes of the loop.
    // Everything pending is shown before the view handles any event of its own (paint, mouse,
    // keys, focus), so no stale row is ever seen or clicked.
    static constexpr int kAppendMs = 50;
    // Only the latest build is kept, and queued appends are dropped, because the build reads the
    // owner's whole row list when it finally runs.
    void showLater(std::function<void()> build)
    {
        rebuild_ = std::move(build);
        appends_.clear();
        // The window's update request comes before any of its widgets paints: rows are built
        // there, never in the middle of a paint.
        QWidget* w = window();
        // The filter follows the view into whichever window holds it now; watched_ is a QPointer,
        // so a deleted window reads as null and is not touched.
        if (w != watched_) {
            if (watched_)
                watched_->removeEventFilter(this);
            w->installEventFilter(this);
            watched_ = w;
        }
        // However many showLater calls come before the loop runs, only one queued call is posted.
        if (!scheduled_) {
            scheduled_ = true;
            QMetaObject::invokeMethod(this, [this] {
                scheduled_ = false;
                // A window that does not paint (a search holds its updates) gets the rows
                // at its next update request.
                if (window()->updatesEnabled())
                    flush();
            }, Qt::QueuedConnection);
        }
    }
    void appendLater(const QString& row)
    {
        if (rebuild_)
            return;  // the rebuild shows it
        appends_.append(row);
        // The timer starts with the first waiting row and is not restarted by later ones, so a
        // batch waits at most kAppendMs.
        if (!appendTimer_.isActive())
            appendTimer_.start(kAppendMs, this);
    }
    bool rebuildPending() const { return bool(rebuild_); }
    // Used by showItems, which sets rows directly, so nothing queued earlier can overwrite them
    // afterwards.
    void dropPending()
    {
        rebuild_ = nullptr;
        appends_.clear();
        appendTimer_.stop();
    }
    void flush()
    {
        if (rebuild_) {
            // Moved out and cleared before running, so a build that calls showItems or showLater
            // again neither runs itself twice nor loses a newly queued build.
            const std::function<void()> build = std::move(rebuild_);
            rebuild_ = nullptr;
            build();
        }
        flushAppends();
    }
    void flushAppends()
    {
        appendTimer_.stop();
        if (appends_.isEmpty())
            return;
        // Cleared after the move because a moved-from list is not guaranteed to be empty.
        const QStringList rows = std::move(appends_);
        appends_.clear();
        // An insertion that moves the current row must not be reported as the user's choice.
        byCode = true;
        model_->append(rows);
        byCode = false;
    }
    int count() const { return model_->rowCount(); }
    int currentRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }
    void setCurrentRow(int row)
    {
        // A negative row clears the current index instead of asking the model for an invalid one.
        if (row < 0) {
            setCurrentIndex(QModelIndex());
            return;
        }
        setCurrentIndex(model_->index(row));
    }
    void setRows(const QStringList& rows) { model_->setRows(rows); }
    void removeRow(int row) { model_->remove(row); }
    void scrollToRow(int row) { scrollTo(model_->index(row)); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::UpdateRequest && o == watched_)
            flush();
        // Never consumes the event: the window still handles its update request itself.
        return false;
    }
    bool event(QEvent* e) override
    {
        // Not for the view's own timers and queued calls (a layout after each batch would
        // bring the next batch in at once).
        if (e->type() != QEvent::Timer && e->type() != QEvent::MetaCall)
            flush();
        return QListView::event(e);
    }
    bool viewportEvent(QEvent* e) override
    {
        // Paint, mouse and tooltip events arrive on the viewport, not the view, so pending rows
        // are shown here too.
        flush();
        if (e->type() == QEvent::ToolTip && pathRows) {
            // A path cut short shows whole in its tooltip.
            auto* help = static_cast<QHelpEvent*>(e);
            const QModelIndex row = indexAt(help->pos());
            if (row.isValid())
                QToolTip::showText(help->globalPos(), row.data().toString(), viewport(), visualRect(row));
            else
                QToolTip::hideText();
            // Handled in both cases, so the base class adds no tooltip of its own.
            return true;
        }
        return QListView::viewportEvent(e);
    }
    void timerEvent(QTimerEvent* e) override
    {
        if (e->timerId() == appendTimer_.timerId()) {
            // The batch timer flushes everything waiting, a pending rebuild included.
            flush();
            return;
        }
        QListView::timerEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // Reset before the base class runs, so only a change made by this very press counts.
        changedDuringPress_ = false;
        QListView::mousePressEvent(e);
        const QModelIndex idx = indexAt(e->position().toPoint());
        // A click on the entry already selected raises Click all the same.
        if (idx.isValid() && !changedDuringPress_ && e->button() == Qt::LeftButton)
            owner_->userSelect(idx.row(), true);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        // The base class runs first, so the row under the pointer is already current when the
        // owner is told.
        QListView::mouseDoubleClickEvent(e);
        const QModelIndex idx = indexAt(e->position().toPoint());
        if (idx.isValid())
            owner_->userActivate(idx.row());
    }
    void focusInEvent(QFocusEvent* e) override
    {
        // Taking the focus selects nothing (the view would make its first row current and
        // raise Click); the arrow keys then start from the first row.
        const QModelIndex before = currentIndex();
        byCode = true;
        QListView::focusInEvent(e);
        if (currentIndex() != before)
            selectionModel()->setCurrentIndex(before, QItemSelectionModel::NoUpdate);
        byCode = false;
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // Without a current row the key goes to the base class.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentRow() >= 0) {
            owner_->userActivate(currentRow());
            return;
        }
        QListView::keyPressEvent(e);
    }

private:
    RowModel* model_ = nullptr;
    QPointer<QWidget> watched_;
    std::function<void()> rebuild_;
    QStringList appends_;
    QBasicTimer appendTimer_;
    bool scheduled_ = false;
    // Not owned: the RowList outlives and owns the view through w_.
    RowList* owner_;
    bool changedDuringPress_ = false;
};

// ---------------------------------------------------------------- RowList

RowList::RowList() : Control(new ListView(this)) {}

// w_ always holds the ListView made in the constructor, which the cast relies on.
ListView* RowList::view() const { return static_cast<ListView*>(w_.data()); }

void RowList::setListIndex(int i)
{
    // Accepts minIndex() up to listCount()-1; Click is raised even when the index does not change.
    if (i < minIndex() || i >= listCount())
        raise(ErrInvalidProperty);
    index_ = i;
    showIndex();
    fireClick();
}

void RowList::userSelect(int row, bool alreadyCurrent)
{
    // The view's row becomes an entry index through indexOfRow; an index out of range is ignored
    // silently, since it comes from the user and not from a caller.
    const int i = indexOfRow(row);
    if (i < minIndex() || i >= listCount())
        return;
    index_ = i;
    fireClick();
}

void RowList::userActivate(int row)
{
    // The row is not used: the handler reads index_, which the click before it set.
    if (onDblClick)
        onDblClick();
}

void RowList::showItems(const QStringList& rows)
{
    ListView* v = view();
    // Dropped first, so a rebuild queued earlier cannot replace these rows later.
    v->dropPending();
    v->byCode = true;
    // Paints are held during the reset; byCode keeps the model reset from reporting a row change
    // as the user's.
    v->setUpdatesEnabled(false);
    v->setRows(rows);
    v->setUpdatesEnabled(true);
    v->byCode = false;
    showIndex();
}

void RowList::showIndex()
{
    ListView* v = view();
    // The pending rebuild ends in showItems, which calls this method again once the rows exist.
    if (v->rebuildPending())
        return;  // shown with the rows
    // Queued rows are added first, so the row of index_ is there to be made current.
    v->flushAppends();
    v->byCode = true;
    const int row = rowOfIndex(index_);
    // Index -1 where -1 is the lowest allowed means nothing chosen: no current row and no
    // highlight. Any other index without a row leaves the view as it is.
    if (index_ == -1 && minIndex() == -1) {
        v->setCurrentRow(-1);
        v->clearSelection();
    } else if (row >= 0 && row < v->count()) {
        v->setCurrentRow(row);
        v->scrollToRow(row);
    }
    v->byCode = false;
}

// ---------------------------------------------------------------- ListBox

ListBox::ListBox() = default;

namespace {

// Rows no wider than the list, each path shortened to fit it.
class PathRows : public QStyledItemDelegate {
public:
    explicit PathRows(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view) {}
    // The width is capped to the viewport: a 500 px path in a 300 px list asks for 300 px, so no
    // horizontal scroll bar appears.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setWidth(qMin(s.width(), view_->viewport()->width()));
        return s;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Sizes are measured with an empty rect; shortening then would make sizeHint measure the
        // shortened text.
        if (option->rect.width() <= 0)
            return;  // measured, not drawn
        // The focus frame's margin plus one on each side: a margin of 2 takes 6 px from the width.
        const int margins = (view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1) * 2;
        option->text = shortenedPath(option->text, option->fontMetrics, option->rect.width() - margins);
    }

private:
    QAbstractItemView* view_;
};

} // namespace

// "C:\DOCS\LETTERS\NOTE.TXT" too wide keeps "NOTE.TXT" whole and elides the middle of
// "C:\DOCS\LETTERS\" into the width left. A path without '\', or whose name plus "…\" does not
// fit, is elided from the left.
QString shortenedPath(const QString& path, const QFontMetrics& fm, int width)
{
    if (fm.horizontalAdvance(path) <= width)
        return path;
    const qsizetype cut = path.lastIndexOf(u'\\');
    const QString name = path.mid(cut + 1);
    const int nameWidth = fm.horizontalAdvance(name);
    if (cut < 0 || nameWidth + fm.horizontalAdvance(QStringLiteral("\u2026\\")) > width)
        return fm.elidedText(path, Qt::ElideLeft, width);  // the name's end, at least
    return fm.elidedText(path.left(cut + 1), Qt::ElideMiddle, width - nameWidth) + name;
}

void ListBox::showAsPaths()
{
    ListView* v = view();
    v->pathRows = true;
    // The view's own elision would shorten the delegate's result a second time.
    v->setTextElideMode(Qt::ElideNone);  // the delegate shortens
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Parented to the view, which deletes it along with itself.
    v->setItemDelegate(new PathRows(v));
}

QString ListBox::list(int i) const
{
    // An index out of range yields "" instead of raising.
    if (i < 0 || i >= listCount())
        return QString();
    return items_.at(i);
}

QString ListBox::file(int i) const
{
    // files_ runs parallel to items_, one entry per item.
    return i >= 0 && i < files_.size() ? files_.at(i) : QString();
}

void ListBox::addItem(const QString& s, const QString& file)
{
    // Checked before either list grows, so items_ and files_ stay the same length.
    if (listCount() >= capacity)
        raise(ErrOutOfMemory, QStringLiteral("list full"));
    items_.append(s);
    files_.append(file);
    // The text is kept at once; the view gets its row with the next batch.
    view()->appendLater(s);
}

void ListBox::removeItem(int i)
{
    if (i < 0 || i >= listCount())
        raise(ErrInvalidProperty);
    ListView* v = view();
    // Waiting rows are added first so that view row i is the same entry as items_ at i.
    v->flush();
    items_.removeAt(i);
    files_.removeAt(i);
    v->byCode = true;
    v->removeRow(i);
    v->byCode = false;
    // With 3 items, index 2 and item 2 removed, the index moves to the new last entry, 1. Removing
    // the chosen entry otherwise leaves nothing chosen.
    if (index_ >= listCount())
        index_ = listCount() - 1;
    else if (index_ == i)
        index_ = -1;
    showIndex();
}

void ListBox::clear()
{
    items_.clear();
    files_.clear();
    index_ = -1;
    showItems({});
}

// ---------------------------------------------------------------- listing cache

namespace {

// Set while FileListBox::setPath reads its new folder: a failure then goes to the caller, and
// the list keeps its folder.
bool strictRead = false;

// "C:\" + "a" gives "C:\a"; "C:\a" + "b" gives "C:\a\b".
QString joinPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('\\')) ? folder + name : folder + QLatin1Char('\\') + name;
}

} // namespace

void DirListBox::clearCache()
{
    ListingCache::instance().clear();
}

// ---------------------------------------------------------------- FileListBox

FileListBox::FileListBox() = default;

bool FileListBox::matches(const QString& name, const QString& pattern)
{
    // "*.TXT;*.BAS " gives the masks "*.TXT" and "*.BAS"; trailing blanks are dropped, and empty
    // masks skip. "*.*" matches any name, one without a dot included.
    for (QStringView mask : qTokenize(pattern, u';')) {
        while (mask.endsWith(u' '))
            mask.chop(1);
        if (mask.isEmpty())
            continue;
        if (mask == u"*.*" || matchWildcard(name, mask))
            return true;
    }
    return false;
}

QString FileListBox::list(int i) const
{
    if (i < 0 || i >= listCount())
        return QString();
    return items_.at(i);
}

void FileListBox::setPath(const QString& p)
{
    const QString abs = fs_ ? fs_->absolute(p) : p;
    // The same folder is not re-read: it is only checked through the cache, and onPathChange is
    // not raised.
    if (abs == path_) {
        if (fs_)
            ListingCache::instance().get(*fs_, abs, false);  // 76 / 75 when it is gone or cannot be read
        return;
    }
    const QString previous = path_;
    // Set before reread, which reads path_; the rollback resets strictRead on a throw too.
    path_ = abs;
    try {
        const QScopedValueRollback<bool> strict(strictRead, true);
        reread();
    } catch (const PlatformError&) {
        path_ = previous;  // 76 / 75: the list keeps its folder
        throw;
    }
    if (onPathChange)
        onPathChange();
}

void FileListBox::setPattern(const QString& p)
{
    // The list is re-read even for the same pattern; onPatternChange comes only on a real change.
    const bool changed = p != pattern_;
    pattern_ = p;
    reread();
    if (changed && onPatternChange)
        onPatternChange();
}

void FileListBox::refresh()
{
    // The cache is asked with true here, where setPath passes false, before the list is read from
    // it again.
    if (fs_ && !path_.isEmpty())
        ListingCache::instance().get(*fs_, path_, true);
    reread();
}

void FileListBox::reread()
{
    QStringList shown;
    if (fs_ && !path_.isEmpty()) {
        // A folder that vanished or cannot be read lists nothing.
        if (strictRead)
            shown = ListingCache::instance().matching(*fs_, path_, pattern_);
        else
            resumeNext([&] { shown = ListingCache::instance().matching(*fs_, path_, pattern_); });
    }
    // items_ and index_ change at once; the rows shown come from items_ when the build runs, not
    // from shown now.
    index_ = -1;
    items_ = shown;
    view()->showLater([this] { showItems(items_); });
}

// ---------------------------------------------------------------- DirListBox

DirListBox::DirListBox()
{
    // A double click opens the chosen row: a child folder or, at a negative index, an ancestor,
    // both as full paths from list.
    onDblClick = [this] {
        if (index_ != -1)
            resumeNext([&] { setPath(list(index_)); });
    };
}

QString DirListBox::list(int i) const
{
    // With ancestors "C:\", "C:\a", "C:\a\b": -1 gives "C:\a\b" and -3 gives "C:\"; index 0 gives
    // the first child joined to path_.
    if (i >= 0 && i < listCount())
        return joinPath(path_, items_.at(i));
    if (i < 0 && -i <= ancestors_.size())
        return ancestors_.at(ancestors_.size() + i);
    return QString();
}

void DirListBox::setPath(const QString& p)
{
    QString target = p;
    // Matches "C:" or "C: " followed by any text, capturing the letter.
    static const QRegularExpression driveOnly(QStringLiteral("^([A-Za-z]):( .*)?$"));
    // Only a text whose third character is a blank (or that ends there) can name a drive alone.
    const bool maybeDrive = p.size() >= 2 && p.at(1) == QLatin1Char(':') && (p.size() == 2 || p.at(2) == QLatin1Char(' '));
    // The expression runs only when the quick test passes; otherwise the match is empty.
    const auto m = maybeDrive ? driveOnly.match(p) : QRegularExpressionMatch();
    if (fs_) {
        if (m.hasMatch())
            target = fs_->curDir(m.captured(1).at(0).toUpper());
        else
            target = fs_->absolute(p);
    }
    // Read before anything changes: a folder that does not exist leaves the list as it was.
    QStringList names;
    if (fs_)
        names = ListingCache::instance().get(*fs_, target, false).folders;
    // The same folder with the same entries shows the very same rows: only the highlight goes.
    const bool unchanged = target == path_ && names == items_;
    path_ = target;
    if (unchanged) {
        items_ = names;
        index_ = -1;
        showIndex();
        if (onChange)
            onChange();
        return;
    }
    ancestors_.clear();
    // "C:\a\b" -> "C:\", "C:\a", "C:\a\b"
    const int root = 3;
    ancestors_.append(path_.left(root));
    for (int i = root; i < path_.size(); ++i)
        if (path_.at(i) == QLatin1Char('\\'))
            ancestors_.append(path_.left(i));
    if (path_.size() > root)
        ancestors_.append(path_);
    items_ = names;
    index_ = -1;
    // Runs at flush time. For "C:\a" with child "x" the rows are "c:\", "  a", "    x": two blanks
    // per level, and the children one level below the last ancestor.
    view()->showLater([this] {
        QStringList rows;
        rows.reserve(ancestors_.size() + items_.size());
        for (int i = 0; i < ancestors_.size(); ++i) {
            const QString& a = ancestors_.at(i);
            const QString shown = i == 0 ? a.toLower() : a.mid(a.lastIndexOf(QLatin1Char('\\')) + 1);
            rows.append(QString(i * 2, QLatin1Char(' ')) + shown);
        }
        const QString indent(ancestors_.size() * 2, QLatin1Char(' '));
        for (const QString& n : items_)
            rows.append(indent + n);
        showItems(rows);
    });
    if (onChange)
        onChange();
}

void DirListBox::refresh()
{
    if (!fs_ || path_.isEmpty())
        return;
    ListingCache::instance().get(*fs_, path_, true);
    const int keep = index_;
    // The rebuild must not raise Change: the handler is held back and restored afterwards.
    const Handler saved = onChange;
    onChange = nullptr;
    resumeNext([&] { setPath(path_); });
    onChange = saved;
    // A saved index still below listCount, negative ancestor indexes included, is restored.
    if (keep < listCount())
        index_ = keep;
    showIndex();
}

// ---------------------------------------------------------------- DriveListBox

DriveListBox::DriveListBox() : Control(new QComboBox)
{
    auto* c = combo();
    c->setEditable(false);
    // activated comes only from the user, so code that sets the combo raises no Change here.
    QObject::connect(c, &QComboBox::activated, c, [this](int i) {
        drive_ = combo()->itemText(i);
        if (onChange)
            onChange();
    });
}

QComboBox* DriveListBox::combo() const { return static_cast<QComboBox*>(w_.data()); }

void DriveListBox::bind(FileSystem& fs)
{
    fs_ = &fs;
    // Entries are filled first, so the current drive can be found among them; the last entry with
    // its letter wins.
    refresh();
    const QChar cur = fs.currentDrive();
    for (const QString& e : entries())
        if (e.at(0).toUpper() == cur)
            drive_ = e;
    combo()->setCurrentText(drive_);
}

void DriveListBox::refresh()
{
    auto* c = combo();
    // Signals are blocked, so clearing and refilling raise nothing; drive_ is then shown again by
    // its text.
    const QSignalBlocker b(c);
    c->clear();
    if (fs_)
        for (const DriveInfo& d : fs_->drives())
            c->addItem(FileSystem::driveText(d));
    c->setCurrentText(drive_);
}

QStringList DriveListBox::entries() const
{
    QStringList out;
    for (int i = 0; i < combo()->count(); ++i)
        out.append(combo()->itemText(i));
    return out;
}

void DriveListBox::setDrive(const QString& d)
{
    if (d.isEmpty())
        raise(ErrInvalidProperty);
    // The letter is compared in lower case. When no entry starts with it, drive_ becomes e.g. "x:"
    // and findText returns -1, which leaves the combo with no current item.
    const QChar letter = d.at(0).toLower();
    QString text = QString(letter) + QLatin1Char(':');
    for (const QString& e : entries())
        if (e.at(0).toLower() == letter)
            text = e;
    drive_ = text;
    {
        const QSignalBlocker b(combo());
        const int i = combo()->findText(text);
        combo()->setCurrentIndex(i);
    }
    if (onChange)
        onChange();
}

// ---------------------------------------------------------------- ComboBox

namespace {
class DropCombo : public QComboBox {
public:
    ComboBox* owner = nullptr;
    // The handler runs before the popup opens, so items it adds are already shown.
    void showPopup() override
    {
        owner->dropDown();
        QComboBox::showPopup();
    }
};
} // namespace

ComboBox::ComboBox() : Control(new DropCombo)
{
    auto* c = static_cast<DropCombo*>(w_.data());
    c->owner = this;
    // Editable with NoInsert: typed text never becomes a new item on its own.
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMaxVisibleItems(25);
    // textEdited comes only from typing, not from setText, so Change from code is raised by the
    // callers themselves.
    QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c, [this](const QString&) {
        if (onChange)
            onChange();
    });
    QObject::connect(c, &QComboBox::activated, c, [this](int i) {
        // The chosen item's text goes into the edit with signals blocked, then Click follows.
        keepText([&] { combo()->lineEdit()->setText(combo()->itemText(i)); });
        fireClick();
    });
}

QComboBox* ComboBox::combo() const { return static_cast<QComboBox*>(w_.data()); }
QString ComboBox::text() const { return combo()->lineEdit()->text(); }

// Blocks both the combo and its line edit for the call, so changes made by code emit nothing;
// callers raise Change or Click themselves.
void ComboBox::keepText(const std::function<void()>& f)
{
    const QSignalBlocker b(combo());
    const QSignalBlocker b2(combo()->lineEdit());
    f();
}

void ComboBox::setText(const QString& t)
{
    keepText([&] { combo()->lineEdit()->setText(t); });
    // Change is raised even when the text stays the same.
    if (onChange)
        onChange();
}

void ComboBox::addItem(const QString& s)
{
    const QString t = text();
    // The first item added to an empty combo becomes current and fills the edit, so the typed text
    // is put back afterwards.
    keepText([&] {
        combo()->addItem(s);
        combo()->lineEdit()->setText(t);
    });
}

void ComboBox::removeItem(int i)
{
    if (i < 0 || i >= listCount())
        raise(ErrInvalidProperty);
    const QString t = text();
    // Removing the current item moves the current index, which would replace the text; it is put
    // back.
    keepText([&] {
        combo()->removeItem(i);
        combo()->lineEdit()->setText(t);
    });
}

int ComboBox::listCount() const { return combo()->count(); }
QString ComboBox::list(int i) const { return i >= 0 && i < listCount() ? combo()->itemText(i) : QString(); }

void ComboBox::userType(const QString& t)
{
    keepText([&] { combo()->lineEdit()->setText(t); });
    if (onChange)
        onChange();
}

void ComboBox::userChoose(int i)
{
    // Like a user choice but checked, raising ErrInvalidProperty for an index out of range.
    if (i < 0 || i >= listCount())
        raise(ErrInvalidProperty);
    keepText([&] { combo()->lineEdit()->setText(combo()->itemText(i)); });
    fireClick();
}

void ComboBox::dropDown()
{
    if (onDropDown)
        onDropDown();
}

// ---------------------------------------------------------------- TabStrip

TabStrip::TabStrip() : Control(new QWidget)
{
    // The bar and the pages are siblings inside w_; the bar is raised above every page.
    bar_ = new QTabBar(w_);
    bar_->setDrawBase(true);
    bar_->setExpanding(true);
    QObject::connect(bar_, &QTabBar::currentChanged, bar_, [this](int) { layoutPages(); });
}

void TabStrip::setTabs(const QStringList& captions)
{
    // Tabs are added after existing ones; pages_ grows with them, one page per tab.
    for (const QString& c : captions) {
        bar_->addTab(c);
        auto* page = new QWidget(w_);
        pages_.append(page);
    }
    bar_->raise();
    layoutPages();
}

int TabStrip::tab() const { return bar_->currentIndex(); }
void TabStrip::setTab(int i)
{
    if (i < 0 || i >= bar_->count())
        raise(ErrInvalidProperty);
    bar_->setCurrentIndex(i);
    layoutPages();
}
QString TabStrip::tabCaption(int i) const { return bar_->tabText(i); }
void TabStrip::setTabCaption(int i, const QString& c)
{
    if (i < 0 || i >= bar_->count())
        raise(ErrInvalidProperty);
    bar_->setTabText(i, c);
}
// The index is not checked.
QWidget* TabStrip::page(int i) const { return pages_.at(i); }
void TabStrip::setTabFont(const QFont& f) { bar_->setFont(f); }

void TabStrip::layoutPages()
{
    // Every page covers the whole control, the area under the bar included, and only the page of
    // the current tab is visible; the bar is raised again to stay on top.
    const QSize s(toPx(width_), toPx(height_));
    bar_->setGeometry(0, 0, s.width(), bar_->sizeHint().height());
    for (int i = 0; i < pages_.size(); ++i) {
        pages_[i]->setGeometry(0, 0, s.width(), s.height());
        pages_[i]->setVisible(i == bar_->currentIndex());
    }
    bar_->raise();
}

} // namespace ql
