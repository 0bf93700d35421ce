// The help viewer's window: shows a help topic file, answers the requests of
// the help client on the per-session local server, and offers the keyword
// search and its own instructions. The `pelbury-help` program is this window
// plus its command line.
#pragma once

#include "platform/help/help.h"
#include "platform/help/helpfile.h"

#include <QDateTime>
#include <QDialog>
#include <QMainWindow>
#include <QString>

#include <optional>
#include <vector>

class QAction;
class QLineEdit;
class QListWidget;
class QLocalServer;
class QPushButton;
class QTextBrowser;
class QUrl;

namespace help {

// The keyword search: the index keywords that start with the typed text, the
// topics of the chosen keyword, and Go To.
class SearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit SearchDialog(QWidget* parent = nullptr);

    // The file whose index is searched (not owned; may be null).
    void setHelpFile(const HelpFile* file);
    // Shows the dialog with `keyword` typed in.
    void start(const QString& keyword);

    QLineEdit* keywordField() const { return keyword_; }
    QListWidget* keywordList() const { return keywords_; }
    QListWidget* topicList() const { return topics_; }
    QPushButton* goToButton() const { return goTo_; }

signals:
    void topicChosen(const QString& id);

private:
    void refilter();
    void listTopics();
    void goTo();

    const HelpFile* file_ = nullptr;
    QLineEdit* keyword_;
    QListWidget* keywords_;
    QListWidget* topics_;
    QPushButton* goTo_;
};

class Viewer : public QMainWindow {
    Q_OBJECT
public:
    enum class Page { Empty, Topic, HelpOnHelp, Error };

    explicit Viewer(QWidget* parent = nullptr);
    ~Viewer() override;

    // Opens the request server under serverName(). A name left behind by a
    // viewer that is gone is taken over; false when a live viewer holds it.
    bool listen();
    // Carries out one request, from the command line or the server.
    void handle(const Request& request);

    Page page() const { return page_; }
    QString currentTopic() const { return topicId_; }   // empty unless a topic shows
    QTextBrowser* browser() const { return browser_; }
    SearchDialog* searchDialog() const { return search_; }

signals:
    // The viewer's window was closed or told to quit; the program ends.
    void quitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Place {
        Page page;
        QString topic;
    };

    void acceptConnections();
    bool load(const std::string& name);
    void showContents();
    void showTopic(const Topic& topic);
    void showHelpOnHelp();
    void showError(const QString& text);
    void openSearch(const QString& keyword);
    void followLink(const QUrl& url);
    void goBack();
    void remember();
    void bringToFront();
    void updateActions();

    QLocalServer* server_;
    QTextBrowser* browser_;
    SearchDialog* search_;
    QAction* contentsAction_;
    QAction* searchAction_;
    QAction* backAction_;

    std::optional<HelpFile> file_;
    QString loadedPath_;
    QDateTime loadedStamp_;
    qint64 loadedSize_ = -1;

    Page page_ = Page::Empty;
    QString topicId_;
    std::vector<Place> history_;
};

// Finds a help file by the viewer's rules: an absolute path as given; a bare
// or relative name in the program directory, then in the working directory,
// an exact name first, then one that differs only in letter case. Empty when
// there is no such file.
QString resolveHelpFile(const QString& name);

} // namespace help
