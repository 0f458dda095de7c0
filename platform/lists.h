#pragma once
// List controls: a plain list box, the file list, the folder list, the drive list, the combo box
// with its drop-down, and the tabbed container. Lists: index -1 is "nothing selected"; an index
// past the end or below -1 fails with 380; assigning the index raises Click.
#include "platform/controls.h"

#include <QStringList>

class QComboBox;
class QTabBar;
class QFontMetrics;

namespace ql {

class FileSystem;
class ListView;

// Common part of the three lists shown as rows.
class RowList : public Control {
public:
    int listCount() const { return int(items_.size()); }
    int listIndex() const { return index_; }
    void setListIndex(int i);
    Handler onDblClick;

    // Called by the view for a user's selection move or click.
    void userSelect(int row, bool alreadyCurrent);
    void userActivate(int row);
    ListView* view() const;

protected:
    RowList();
    // Rows shown (the folder list shows its ancestors above the entries).
    virtual int rowOfIndex(int index) const { return index; }
    virtual int indexOfRow(int row) const { return row; }
    virtual int minIndex() const { return -1; }
    void showItems(const QStringList& rows);
    void showIndex();

    QStringList items_;
    int index_ = -1;
};

// A program-form path made to fit `width` pixels: the file name whole after as much of the
// folders' beginning and end as fits around "…"; a name wider than that alone keeps its end.
QString shortenedPath(const QString& path, const QFontMetrics& fm, int width);

class ListBox : public RowList {
public:
    ListBox();
    QString list(int i) const;
    QString text() const { return index_ >= 0 ? items_.at(index_) : QString(); }
    // 7 when the list holds `capacity` entries already. `file`: the native file the row names,
    // kept beside its text when the text alone cannot carry it (a name holding '\' or ':').
    void addItem(const QString& s, const QString& file = QString());
    // The native file given with row i ("" when none was, or no such row).
    QString file(int i) const;
    // Rows are paths: one wider than the list keeps its file name whole and loses the middle
    // of its folders (shortenedPath); the whole path shows as its tooltip.
    void showAsPaths();
    void removeItem(int i);
    void clear();
    int capacity = 5'000'000;

private:
    QStringList files_;  // in step with the rows
};

class FileListBox : public RowList {
public:
    FileListBox();
    void bind(FileSystem& fs) { fs_ = &fs; }

    QString path() const { return path_; }
    // A different folder re-reads the list (nothing selected) and raises PathChange.
    void setPath(const QString& p);
    QString pattern() const { return pattern_; }
    // Re-reads the list (nothing selected); a different pattern raises PatternChange.
    void setPattern(const QString& p);
    void refresh();
    QString list(int i) const;
    QString fileName() const { return index_ >= 0 ? items_.at(index_) : QString(); }
    Handler onPathChange;
    Handler onPatternChange;

    // The file-list matching rule, for others to share: masks joined by ';', trailing blanks of
    // a mask ignored, '*' and '?' wildcards, case-insensitive, "*.*" matches every name.
    static bool matches(const QString& name, const QString& pattern);

private:
    void reread();
    FileSystem* fs_ = nullptr;
    QString path_;
    QString pattern_ = QStringLiteral("*.*");
};

class DirListBox : public RowList {
public:
    DirListBox();
    void bind(FileSystem& fs) { fs_ = &fs; }

    QString path() const { return path_; }
    // Opens a folder (or, for "d:" / "d: [label]", that drive's current folder) and raises
    // Change, every time it is set. 76 when the folder does not exist.
    void setPath(const QString& p);
    // -1 the open folder, -2 its parent ... up to the root; 0..count-1 its sub-folders (full paths).
    QString list(int i) const;
    void refresh();
    Handler onChange;

    // Re-opening an unchanged folder costs one stat: listings are kept per folder and dropped
    // as soon as the folder's modification time changes.
    static void clearCache();

protected:
    int rowOfIndex(int index) const override { return index + int(ancestors_.size()); }
    int indexOfRow(int row) const override { return row - int(ancestors_.size()); }
    int minIndex() const override { return -int(ancestors_.size()); }

private:
    void reread();
    FileSystem* fs_ = nullptr;
    QString path_;
    QStringList ancestors_;  // [0] = the root ... [n-1] = the open folder
};

class DriveListBox : public Control {
public:
    DriveListBox();
    void bind(FileSystem& fs);
    QString drive() const { return drive_; }
    // Selects the drive named by the text's first letter ("d:", "D:\x", "d: [label]") and
    // raises Change, every time it is set.
    void setDrive(const QString& d);
    QStringList entries() const;
    void refresh();
    Handler onChange;

private:
    QComboBox* combo() const;
    FileSystem* fs_ = nullptr;
    QString drive_;
};

// Combo box with an editable text: setting or typing the text raises Change; choosing an entry
// of the list raises Click (not Change); DropDown runs just before the list opens.
class ComboBox : public Control {
public:
    ComboBox();
    QString text() const;
    void setText(const QString& t);
    void addItem(const QString& s);
    void removeItem(int i);
    int listCount() const;
    QString list(int i) const;
    Handler onChange;
    Handler onDropDown;
    // User actions, for tests and the view alike.
    void userType(const QString& t);
    void userChoose(int i);
    void dropDown();
    QComboBox* combo() const;

private:
    void keepText(const std::function<void()>& f);
};

// The tabbed container: tabs with captions, each tab a page on which controls are placed
// (positions relative to the container, tab row included), and the tab in front.
class TabStrip : public Control {
public:
    TabStrip();
    void setTabs(const QStringList& captions);
    int tab() const;
    void setTab(int i);
    QString tabCaption(int i) const;
    void setTabCaption(int i, const QString& c);
    // The caption of the tab in front.
    QString caption() const { return tabCaption(tab()); }
    void setCaption(const QString& c) { setTabCaption(tab(), c); }
    QWidget* page(int i) const;
    void setTabFont(const QFont& f);

protected:
    void geometryChanged() override { layoutPages(); }

private:
    void layoutPages();
    QTabBar* bar_ = nullptr;
    QList<QWidget*> pages_;
};

} // namespace ql
