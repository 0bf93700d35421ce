/*
 * Runs the help window: it takes request lines from a local socket, loads the help file they name
 * and shows a topic, the built-in instructions, an error page or the keyword search. A request
 * passes from the socket through the decoder to handle(), which loads the file before it picks a
 * page. The loaded file, the current page and the back history belong together: replacing the file
 * clears the history and takes the search dialog's pointer away first. Callers that leave a page
 * on the user's behalf call remember() before showing the next one, since it records what is on
 * screen at that moment.
 */
#include "platform/help/viewer.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenuBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace help {
namespace {

// Stands in for an empty file name, both when looking for the file and in the message that it
// cannot be found.
constexpr const char* kDefaultHelpFile = "PELBURY.HLP";
// A request line is a few hundred bytes; anything this long is not ours.
constexpr qsizetype kMaxLine = 64 * 1024;

// Built into the program, so this page does not come from the help file. Its last link uses the
// viewer: scheme, which followLink() turns into the contents page.
const char* const kHelpOnHelp = R"(<h2>How to Use Help</h2>
<p>This window shows the help of the program that opened it. It stays open
beside the program; whenever you ask the program for help, this window comes to
the front with the page you asked for.</p>
<h3>Reading help</h3>
<ul>
<li><b>Contents</b> shows the list of main topics. Start there when you do not
know where to look.</li>
<li>Underlined text is a link: click it to go to the topic it names.</li>
<li><b>Back</b> returns to the page you read before (Alt+Left).</li>
</ul>
<h3>Searching for a word</h3>
<ol>
<li>Choose <b>Search...</b> (Ctrl+F).</li>
<li>Type the first letters of the word you are looking for. The upper list
shows every index keyword that starts with them.</li>
<li>Select a keyword. The lower list shows the topics that deal with it.</li>
<li>Select a topic and choose <b>Go To</b>, or double-click it.</li>
</ol>
<h3>Help buttons and F1</h3>
<p>The Help button of a dialog opens the topic about that dialog. F1 in the
program's main window opens the contents.</p>
<h3>Closing help</h3>
<p>Choose <b>File, Exit</b> or close the window. The program also closes this
window when you leave it with its Exit command.</p>
<p><a href="viewer:contents">Go to the contents of the help file</a></p>
)";

// Folds A to Z only, by adding 32 ('A' is 65, 'a' is 97); other characters have to match exactly.
bool equalsNoCaseAscii(const QString& a, const QString& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        QChar x = a[i], y = b[i];
        if (x == y) continue;
        auto low = [](QChar c) { return c >= 'A' && c <= 'Z' ? QChar(c.unicode() + 32) : c; };
        if (low(x) != low(y)) return false;
    }
    return true;
}

} // namespace

// Returns the absolute path of an existing file, or an empty string. An absolute name is taken as
// it is, with no search and no second try in another case.
QString resolveHelpFile(const QString& name)
{
    QString wanted = name.isEmpty() ? QString(kDefaultHelpFile) : name;
    QFileInfo direct(wanted);
    if (direct.isAbsolute()) return direct.isFile() ? direct.absoluteFilePath() : QString();

    const QStringList dirs = {QString::fromStdString(programDirectory()), QDir::currentPath()};
    // An exact match in either directory wins over a match that differs in case, so both are tried
    // here before any listing is read. The program directory comes first.
    for (const QString& dir : dirs) {
        QFileInfo candidate(QDir(dir), wanted);
        if (candidate.isFile()) return candidate.absoluteFilePath();
    }
    // The pass below compares bare file names within the two directories, so a name with a path in
    // it could never match.
    if (wanted.contains('/')) return {};
    for (const QString& dir : dirs) {
        // Sorting by name makes the choice repeatable when several files differ only in case.
        const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo& e : entries)
            if (equalsNoCaseAscii(e.fileName(), wanted)) return e.absoluteFilePath();
    }
    return {};
}

// ---- SearchDialog -----------------------------------------------------------

SearchDialog::SearchDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Search");
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel("&Type a word, or select one from the list:", this);
    keyword_ = new QLineEdit(this);
    prompt->setBuddy(keyword_);
    keywords_ = new QListWidget(this);
    auto* topicsLabel = new QLabel("Select a &topic, then choose Go To:", this);
    topics_ = new QListWidget(this);
    topicsLabel->setBuddy(topics_);
    auto* buttons = new QDialogButtonBox(this);
    goTo_ = buttons->addButton("&Go To", QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Close);

    layout->addWidget(prompt);
    layout->addWidget(keyword_);
    layout->addWidget(keywords_, 3);
    layout->addWidget(topicsLabel);
    layout->addWidget(topics_, 2);
    layout->addWidget(buttons);
    resize(360, 420);

    // textEdited reports typing but not setText(), which is why start() calls refilter() itself.
    connect(keyword_, &QLineEdit::textEdited, this, &SearchDialog::refilter);
    connect(keyword_, &QLineEdit::returnPressed, this, &SearchDialog::goTo);
    connect(keywords_, &QListWidget::currentRowChanged, this, &SearchDialog::listTopics);
    connect(keywords_, &QListWidget::itemActivated, this, [this] {
        topics_->setFocus();
    });
    connect(topics_, &QListWidget::currentRowChanged, this,
            [this](int row) { goTo_->setEnabled(row >= 0); });
    connect(topics_, &QListWidget::itemActivated, this, &SearchDialog::goTo);
    connect(buttons, &QDialogButtonBox::accepted, this, &SearchDialog::goTo);
    // Closing only hides the dialog; the viewer keeps one instance and opens it again for later
    // searches.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
}

// The dialog borrows the file and does not own it. The viewer has to pass null before it replaces
// or drops the file, or the next refilter would read a dead object.
void SearchDialog::setHelpFile(const HelpFile* file)
{
    file_ = file;
    refilter();
}

// Serves both the menu command, with an empty keyword that lists the whole index, and a
// partial-key request. Selecting the text lets the first key typed replace it.
void SearchDialog::start(const QString& keyword)
{
    keyword_->setText(keyword);
    refilter();
    show();
    raise();
    activateWindow();
    keyword_->setFocus();
    keyword_->selectAll();
}

void SearchDialog::refilter()
{
    keywords_->clear();
    if (file_) {
        for (const std::string& k : file_->keywordsStartingWith(keyword_->text().toStdString()))
            keywords_->addItem(QString::fromStdString(k));
    }
    // Selecting the first row fires currentRowChanged, and that fills the topic list. With no
    // keywords no row gets selected, so listTopics() is called directly to empty the list and
    // disable Go To.
    if (keywords_->count() > 0)
        keywords_->setCurrentRow(0);
    else
        listTopics();
}

void SearchDialog::listTopics()
{
    topics_->clear();
    QListWidgetItem* current = keywords_->currentItem();
    if (file_ && current) {
        for (const Topic* t : file_->topicsForKeyword(current->text().toStdString())) {
            auto* item = new QListWidgetItem(QString::fromStdString(t->title), topics_);
            // Titles need not be unique, so the ID travels with the row and is what goTo() sends
            // out.
            item->setData(Qt::UserRole, QString::fromStdString(t->id));
        }
    }
    if (topics_->count() > 0) topics_->setCurrentRow(0);
    goTo_->setEnabled(topics_->currentItem() != nullptr);
}

void SearchDialog::goTo()
{
    QListWidgetItem* item = topics_->currentItem();
    if (!item) return;
    hide();
    emit topicChosen(item->data(Qt::UserRole).toString());
}

// ---- Viewer -----------------------------------------------------------------

Viewer::Viewer(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle("Help");
    resize(600, 480);

    server_ = new QLocalServer(this);
    // Restricts the socket to processes of the same user.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &Viewer::acceptConnections);

    browser_ = new QTextBrowser(this);
    // The browser would otherwise try to open topic: and viewer: addresses itself; with this off,
    // a click only reports the address to followLink().
    browser_->setOpenLinks(false);
    browser_->document()->setDefaultStyleSheet(
        "h2 { margin-bottom: 8px; } h3 { margin-top: 12px; } li { margin-bottom: 3px; }");
    connect(browser_, &QTextBrowser::anchorClicked, this, &Viewer::followLink);
    setCentralWidget(browser_);

    search_ = new SearchDialog(this);
    connect(search_, &SearchDialog::topicChosen, this, [this](const QString& id) {
        if (!file_) return;
        if (const Topic* t = file_->byId(id.toStdString())) {
            remember();
            showTopic(*t);
        }
    });

    contentsAction_ = new QAction("&Contents", this);
    connect(contentsAction_, &QAction::triggered, this, [this] {
        remember();
        showContents();
    });
    searchAction_ = new QAction("&Search...", this);
    searchAction_->setShortcut(QKeySequence::Find);
    connect(searchAction_, &QAction::triggered, this, [this] { openSearch(QString()); });
    backAction_ = new QAction("&Back", this);
    backAction_->setShortcut(QKeySequence::Back);
    connect(backAction_, &QAction::triggered, this, &Viewer::goBack);
    auto* howTo = new QAction("&How to Use Help", this);
    connect(howTo, &QAction::triggered, this, [this] {
        remember();
        showHelpOnHelp();
    });
    auto* exit = new QAction("E&xit", this);
    // Exit takes the same way as closing the window, so closeEvent() runs for both.
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* fileMenu = menuBar()->addMenu("&File");
    fileMenu->addAction(exit);
    QMenu* helpMenu = menuBar()->addMenu("&Help");
    helpMenu->addAction(howTo);

    QToolBar* bar = addToolBar("Navigation");
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(contentsAction_);
    bar->addAction(searchAction_);
    bar->addAction(backAction_);

    // Has to come after the actions are created, because it uses all three of them. With no file
    // loaded they all start out disabled.
    updateActions();
}

Viewer::~Viewer() = default;

// False means either that another viewer answered or that the name could not be taken.
bool Viewer::listen()
{
    // With access options set, listen() replaces whatever holds the name, so
    // a live viewer has to be asked first.
    const QString name = QString::fromStdString(serverName());
    QLocalSocket probe;
    probe.connectToServer(name);
    // Waits up to half a second for an answer. Once nobody has answered, a socket left behind by a
    // viewer that ended abruptly can be removed.
    if (probe.waitForConnected(500)) return false;
    QLocalServer::removeServer(name);
    return server_->listen(name);
}

void Viewer::acceptConnections()
{
    // One newConnection signal may stand for several waiting clients, so the queue is emptied.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Each connection has its own buffer, kept alive by the lambda that captures it. A request
        // may arrive in pieces, and its first part waits here until the line feed comes.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            qsizetype nl;
            while ((nl = buffer->indexOf('\n')) >= 0) {
                std::string line = buffer->left(nl).toStdString();
                buffer->remove(0, nl + 1);
                if (auto request = decodeRequest(line)) handle(*request);
            }
            // Complete lines are already gone at this point, so the limit applies to the
            // unfinished rest alone: a client that sends more than 65536 bytes with no line feed
            // is cut off.
            if (buffer->size() > kMaxLine) socket->abort();
        });
    }
}

void Viewer::handle(const Request& request)
{
    // Handled before anything else, so that quitting neither raises the window nor needs a help
    // file.
    if (request.command == HelpQuit) {
        close();
        return;
    }
    if (!isKnownCommand(request.command)) return;
    search_->hide();
    bringToFront();
    // On failure load() has already put up an error page. After success file_ is set, which the
    // cases below rely on.
    if (!load(request.helpFile)) return;

    switch (request.command) {
    case HelpContents:
        remember();
        showContents();
        break;
    case HelpContext:
        // Remembered before the look-up, so Back also leads from the error page to the topic read
        // before.
        remember();
        if (const Topic* t = file_->byContext(request.data))
            showTopic(*t);
        else
            showError(QString("The help file %1 has no topic for the context number %2.")
                          .arg(QFileInfo(loadedPath_).fileName())
                          .arg(request.data));
        break;
    case HelpOnHelp:
        remember();
        showHelpOnHelp();
        break;
    case HelpPartialKey:
        // Gives the search a page to stand over. Nothing is remembered, because an empty or error
        // page is no place to return to.
        if (page_ == Page::Empty || page_ == Page::Error) showContents();
        openSearch(QString::fromStdString(request.keyword));
        break;
    default:
        break;
    }
}

// Makes file_ the named help file, reading it again only when needed. On failure no file stays
// loaded, an error page is shown and the result is false.
bool Viewer::load(const std::string& name)
{
    QString wanted = QString::fromStdString(name.empty() ? std::string(kDefaultHelpFile) : name);
    QString path = resolveHelpFile(wanted);
    if (path.isEmpty()) {
        // The file goes before showError() runs, so the error page offers no contents link and the
        // actions end up disabled.
        file_.reset();
        loadedPath_.clear();
        search_->setHelpFile(nullptr);
        history_.clear();
        showError(QString("Cannot find the help file %1.").arg(wanted));
        return false;
    }
    QFileInfo info(path);
    // Path, time stamp and size together decide whether the file is unchanged. If so, the page and
    // history stay; an edited file is picked up by the next request.
    if (file_ && path == loadedPath_ && info.lastModified() == loadedStamp_ && info.size() == loadedSize_)
        return true;

    // The dialog points into file_, which is about to be overwritten, and the history holds topic
    // IDs of the old file. Both go before the load, so a failed one leaves nothing stale either.
    search_->setHelpFile(nullptr);
    history_.clear();
    try {
        file_ = loadHelpFile(path.toStdString());
    } catch (const HelpFileError& e) {
        file_.reset();
        loadedPath_.clear();
        showError(QString("The help file cannot be shown: %1").arg(QString::fromStdString(e.what())));
        return false;
    }
    loadedPath_ = path;
    loadedStamp_ = info.lastModified();
    loadedSize_ = info.size();
    search_->setHelpFile(&*file_);
    setWindowTitle(file_->title.empty() ? QString("Help") : QString::fromStdString(file_->title));
    // Marks the page as empty although the browser still shows the old text; otherwise remember()
    // would store a topic of the previous file.
    page_ = Page::Empty;
    topicId_.clear();
    return true;
}

void Viewer::showContents()
{
    if (!file_) return;
    // contents() cannot be null here, since the parser refuses a file without topics.
    showTopic(*file_->contents());
}

// Needs a loaded file, and the topic has to belong to it. Adds nothing to the history, so goBack()
// can use it too.
void Viewer::showTopic(const Topic& topic)
{
    browser_->setHtml(QString::fromStdString(file_->topicHtml(topic)));
    page_ = Page::Topic;
    topicId_ = QString::fromStdString(topic.id);
    updateActions();
}

void Viewer::showHelpOnHelp()
{
    browser_->setHtml(kHelpOnHelp);
    page_ = Page::HelpOnHelp;
    topicId_.clear();
    updateActions();
}

// The text is escaped here, so callers pass plain text, file names included. The contents link
// appears only while a file is loaded.
void Viewer::showError(const QString& text)
{
    QString html = "<h2>Help</h2><p>" + text.toHtmlEscaped() + "</p>";
    if (file_) html += "<p><a href=\"viewer:contents\">Go to the contents</a></p>";
    browser_->setHtml(html);
    page_ = Page::Error;
    topicId_.clear();
    updateActions();
}

void Viewer::openSearch(const QString& keyword)
{
    if (!file_) return;
    search_->start(keyword);
}

void Viewer::followLink(const QUrl& url)
{
    if (url.scheme() == "viewer" && url.path() == "contents") {
        remember();
        showContents();
    } else if (url.scheme() == "topic" && file_) {
        // An unknown ID leaves both the page and the history as they are.
        if (const Topic* t = file_->byId(url.path().toStdString())) {
            remember();
            showTopic(*t);
        }
    }
}

void Viewer::remember()
{
    // Only topics and the instructions page can be shown again later; empty and error pages are
    // left out, so Back skips them.
    if (page_ == Page::Topic || page_ == Page::HelpOnHelp) history_.push_back({page_, topicId_});
    updateActions();
}

// Takes the last place off the list and does not store the page being left, so there is no way
// forward again. Topics are looked up afresh by ID instead of through a kept pointer.
void Viewer::goBack()
{
    if (history_.empty()) return;
    Place p = history_.back();
    history_.pop_back();
    if (p.page == Page::HelpOnHelp) {
        showHelpOnHelp();
    } else if (const Topic* t = file_ ? file_->byId(p.topic.toStdString()) : nullptr) {
        showTopic(*t);
    }
    updateActions();
}

void Viewer::bringToFront()
{
    // show() alone would leave a minimised window minimised.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

// To be called after each change to file_ or history_; the page functions do so at their end,
// which covers a fresh load as well.
void Viewer::updateActions()
{
    contentsAction_->setEnabled(file_.has_value());
    searchAction_->setEnabled(file_.has_value());
    backAction_->setEnabled(!history_.empty());
}

void Viewer::closeEvent(QCloseEvent* event)
{
    // Later requests start a fresh viewer instead of reaching this one.
    server_->close();
    search_->hide();
    QMainWindow::closeEvent(event);
    emit quitRequested();
}

} // namespace help
