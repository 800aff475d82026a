#pragma once
// Orvanta's own help window: the bundled HTML pages in a text browser with the contents beside
// them, Back, Forward, Contents, a find field and "Open in browser". Needs no desktop browser.
// One window serves the whole program; it does not keep the program running once the main
// window has closed.

#include <QUrl>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QTextBrowser;
class QToolButton;

namespace orv::gui {

class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    // The one help window, created on first use.
    static HelpWindow* instance();
    // The window when it exists, else nullptr (tests).
    static HelpWindow* existing();

    // Shows the page (with its anchor) and brings the window to the front.
    void showPage(const QUrl& url);
    // A modal dialog blocks every other window: while one is open the help window belongs to it
    // (so it can be scrolled and searched), and goes back to being on its own when it closes.
    void attachTo(QWidget* modalOwner);
    QUrl currentPage() const;

    QTextBrowser* browser() const { return browser_; }
    QListWidget* contents() const { return contents_; }
    QLineEdit* findField() const { return find_; }
    QToolButton* browserButton() const { return openInBrowser_; }

    // Finds the text from the current position on, around to the start; false when absent.
    bool findText(const QString& text);

  private:
    explicit HelpWindow(QWidget* parent = nullptr);
    void fillContents(const QString& folder);
    void followContents(const QUrl& url);

    QTextBrowser* browser_;
    QListWidget* contents_;
    QLineEdit* find_;
    QToolButton* openInBrowser_;
};

}  // namespace orv::gui
