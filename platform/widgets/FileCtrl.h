// The drive, directory, file and file-type controls of the old platform's file
// dialogs, on the DOS layer: they show and take DOS paths.
#pragma once

#include <QComboBox>
#include <QListWidget>

#include <string>
#include <vector>

class QLabel;

class TFileListBox;

// The mapped drives, each as "c: [name]" (the last component of the drive's
// host directory). Starts on the current drive.
class TDriveComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDriveComboBox(QWidget* parent = nullptr);
    char drive() const;          // 'A'..'Z'; 0 when no drive is mapped
    void setDrive(char letter);  // either case; a drive not in the table is ignored
    // Re-reads the drive table, keeping the drive; when that has gone, the
    // first drive is shown and changed() says so.
    void reload();

signals:
    void changed();              // the drive changed, by the user or by setDrive

private:
    void announceDrive();   // emits changed() when the drive shown is not the last announced
    char last_ = 0;         // the drive last announced
};

// The current directory as a tree of opened folders from the drive's root
// down, then its subdirectories. Opening an item (double-click or Enter) makes
// it the directory; setting the directory also makes it the program's current
// directory, so the next dialog starts where this one was left.
class TDirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TDirectoryListBox(QWidget* parent = nullptr);   // starts on the current directory
    std::string directory() const { return directory_; }     // "C:\PROJ\SUB", "C:\"
    // Throws std::runtime_error naming the path when the directory does not exist.
    void setDirectory(const std::string& path);
    char drive() const;
    // Moves to the drive's current directory (its root when that is gone); the
    // drive already shown does nothing.
    void setDrive(char letter);
    void reload();                                  // re-reads the subdirectories
    std::string itemPath(int row) const;            // full DOS path of an item
    int level(int row) const;                       // 0 = the root
    void openItem(int row);
    // Linked controls, kept up to date: a label showing the directory (shortened
    // with "..." to the label's width) and a file list listing it.
    void setDirLabel(QLabel* label);
    void setFileList(TFileListBox* list);
    void setItemHeight(int h);
    // A path shortened to `width` pixels as the label shows it: leading
    // directories give way to "..." ("C:\...\SUB\DIR").
    static QString minimizeName(const std::string& path, const QFontMetrics& metrics, int width);

signals:
    void changed();

private:
    void build();
    void updateLinks();

    std::string directory_;
    QLabel* dirLabel_ = nullptr;
    TFileListBox* fileList_ = nullptr;
};

// The ordinary files of a directory matching a mask ("*.*", "*.pas;*.dfm"),
// in name order without regard to case.
class TFileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TFileListBox(QWidget* parent = nullptr);   // the current directory, mask "*.*"
    std::string directory() const { return directory_; }
    void setDirectory(const std::string& path);
    std::string mask() const { return mask_; }
    void setMask(const std::string& mask);               // empty: "*.*"
    void setMultiSelect(bool on);                        // shift/ctrl extend the selection
    // Also lists the files the user may execute, whatever the mask (host
    // programs rarely carry a program extension).
    void setShowExecutables(bool on);
    void setShowGlyphs(bool on);                         // a file picture before each name
    void setItemHeight(int h);
    void reload();
    std::string fileName(int row) const;                 // the name as stored
    std::string filePath(int row) const;                 // full DOS path

private:
    std::string directory_;
    std::string mask_ = "*.*";
    bool glyphs_ = false;
    bool executables_ = false;
};

// The choices of a filter text "Text|pattern|Text|pattern"; the chosen
// choice's pattern is the mask (and that of a linked file list).
class TFilterComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TFilterComboBox(QWidget* parent = nullptr);   // "All files (*.*)|*.*"
    std::string filter() const { return filter_; }
    void setFilter(const std::string& filter);              // selects the first choice
    std::string mask() const;                                // "*.*" when nothing is chosen
    void setFileList(TFileListBox* list);

signals:
    void changed();

private:
    std::string filter_;
    std::vector<std::string> masks_;
    TFileListBox* fileList_ = nullptr;
};

