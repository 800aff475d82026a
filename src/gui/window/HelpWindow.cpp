/*
 * Keeps one help window per process, created on demand and tracked by a QPointer that clears when
 * the window deletes itself on close. A toolbar offers history, contents, find and opening in the
 * desktop browser. A contents list read from index.html sits beside a QTextBrowser, and
 * followContents keeps the list's selection and the title in step with the page shown. attachTo
 * moves the window onto a modal dialog, and back once that dialog finishes.
 */
#include "gui/window/HelpWindow.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/window/Help.h"

namespace orv::gui {

namespace {

QPointer<HelpWindow>& theWindow() {
    static QPointer<HelpWindow> w;
    return w;
}

QToolButton* button(const QString& text, const QString& tip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

}  // namespace

HelpWindow* HelpWindow::instance() {
    // The QPointer is null before the first call and after the window was closed, since
    // WA_DeleteOnClose deletes it; then a new window is built.
    if (!theWindow()) theWindow() = new HelpWindow;
    return theWindow();
}

// Unlike instance(), never creates a window; null when none exists.
HelpWindow* HelpWindow::existing() { return theWindow(); }

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("helpWindow");
    setWindowTitle("Orvanta Help");
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);  // closing the main window still ends the program
    resize(820, 600);

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    QToolButton* back = button("< Back", "Back (Alt+Left)", this);
    QToolButton* forward = button("Forward >", "Forward (Alt+Right)", this);
    QToolButton* home = button("Contents", "The contents page", this);
    find_ = new QLineEdit(this);
    find_->setObjectName("helpFind");
    find_->setPlaceholderText("Find in page");
    find_->setClearButtonEnabled(true);
    QToolButton* findNext = button("Find", "Find the next place (Enter, F3)", this);
    openInBrowser_ = button("Open in browser", "Show this page in the desktop's web browser", this);
    auto* status = new QLabel(this);
    bar->addWidget(back);
    bar->addWidget(forward);
    bar->addWidget(home);
    bar->addSpacing(12);
    bar->addWidget(find_, 1);
    bar->addWidget(findNext);
    bar->addWidget(status);
    bar->addStretch();
    bar->addWidget(openInBrowser_);
    layout->addLayout(bar);

    auto* split = new QSplitter(this);
    contents_ = new QListWidget(split);
    contents_->setObjectName("helpContents");
    browser_ = new QTextBrowser(split);
    browser_->setObjectName("helpBrowser");
    browser_->setOpenExternalLinks(true);  // web links go to the browser; pages stay here
    split->addWidget(contents_);
    split->addWidget(browser_);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 620});
    layout->addWidget(split, 1);

    // Both start disabled; the browser's history signals enable them once there is history to go
    // to.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
    connect(back, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(home, &QToolButton::clicked, this, [this] { showPage(Help::url(Help::kContents)); });
    connect(openInBrowser_, &QToolButton::clicked, this, [this, status] {
        if (!QDesktopServices::openUrl(currentPage()))
            status->setText("No web browser could be started");
    });
    auto find = [this, status] {
        // Clears the status when the text is found or the field is empty; an empty field never
        // searches.
        status->setText(findText(find_->text()) || find_->text().isEmpty() ? QString()
                                                                           : "Not found");
    };
    connect(find_, &QLineEdit::returnPressed, this, find);
    connect(findNext, &QToolButton::clicked, this, find);
    auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(f3, &QShortcut::activated, this, find);
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    // The platform's Find key focuses the field and selects its text for typing over.
    connect(findKey, &QShortcut::activated, find_, [this] {
        find_->setFocus();
        find_->selectAll();
    });
    auto* closeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Closing also deletes the window (WA_DeleteOnClose).
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);

    connect(contents_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { showPage(item->data(Qt::UserRole).toUrl()); });
    connect(contents_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { showPage(item->data(Qt::UserRole).toUrl()); });
    // Every navigation, whether by link, history or showPage, updates the list's selection and the
    // title.
    connect(browser_, &QTextBrowser::sourceChanged, this, &HelpWindow::followContents);
    fillContents(Help::folder());
}

void HelpWindow::fillContents(const QString& folder) {
    if (folder.isEmpty()) return;
    auto add = [this, &folder](const QString& page, const QString& title) {
        auto* item = new QListWidgetItem(title, contents_);
        item->setData(Qt::UserRole, QUrl::fromLocalFile(folder + "/" + page));
    };
    // The contents page comes first, and stays even if index.html cannot be read.
    add("index.html", "Contents");
    // The pages in the order the contents page lists them.
    QFile index(folder + "/index.html");
    if (!index.open(QIODevice::ReadOnly)) return;
    // Only list-item links to relative .html pages without '#' or ':' count. Example: <li><a
    // href="keymap.html">Keymap Editor</a> adds "Keymap Editor" for keymap.html.
    static const QRegularExpression link(R"re(<li><a href="([^"#:]+\.html)">([^<]+)</a>)re");
    auto it = link.globalMatch(QString::fromUtf8(index.readAll()));
    while (it.hasNext()) {
        const auto m = it.next();
        add(m.captured(1), m.captured(2));
    }
}

void HelpWindow::followContents(const QUrl& url) {
    // The anchor is dropped, so a URL with "#context-250" still matches its page's entry.
    const QUrl page = url.adjusted(QUrl::RemoveFragment);
    for (int i = 0; i < contents_->count(); ++i) {
        if (contents_->item(i)->data(Qt::UserRole).toUrl() != page) continue;
        // Signals are blocked so that selecting the row fires nothing from the list.
        const QSignalBlocker quiet(contents_);
        contents_->setCurrentRow(i);
        break;
    }
    setWindowTitle(browser_->documentTitle().isEmpty() ? "Orvanta Help"
                                                       : browser_->documentTitle());
}

void HelpWindow::showPage(const QUrl& url) {
    // The same page with an anchor only scrolls and is not loaded again; anything else loads
    // through setSource.
    if (url.adjusted(QUrl::RemoveFragment) == browser_->source().adjusted(QUrl::RemoveFragment) &&
        !url.fragment().isEmpty()) {
        browser_->scrollToAnchor(url.fragment());
    } else {
        browser_->setSource(url);
    }
    show();
    raise();
    activateWindow();
}

void HelpWindow::attachTo(QWidget* owner) {
    // Already attached there: nothing to do, and no second finished connection is made.
    if (parentWidget() == owner) return;
    // setParent hides a widget, so its place and visibility are saved first and restored
    // afterwards.
    const QRect place = geometry();
    const bool shown = isVisible();
    setParent(owner, Qt::Window);
    setGeometry(place);
    if (auto* dialog = qobject_cast<QDialog*>(owner)) {
        connect(dialog, &QDialog::finished, this, [this, dialog] {
            // A one-shot connection: it removes itself, then moves the window back to top-level if
            // it still belongs to the dialog, so deleting the dialog later does not delete it.
            disconnect(dialog, &QDialog::finished, this, nullptr);
            if (parentWidget() == dialog) attachTo(nullptr);
        });
    }
    if (shown) show();
}

QUrl HelpWindow::currentPage() const { return browser_->source(); }

bool HelpWindow::findText(const QString& text) {
    if (text.isEmpty()) return false;
    // find() searches forward from the cursor. Example: when the only match lies above the cursor,
    // the first find fails, the cursor moves to the start, and the second find succeeds.
    if (browser_->find(text)) return true;
    // Around to the top once.
    QTextCursor start = browser_->textCursor();
    start.movePosition(QTextCursor::Start);
    browser_->setTextCursor(start);
    return browser_->find(text);
}

}  // namespace orv::gui
