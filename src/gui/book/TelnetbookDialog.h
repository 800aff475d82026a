#pragma once
// "Telnetbook" (dialog resource "INTERNETBOOK"): the list of entries in the data folder with
// Connect, New, Edit, Copy, Delete, Close and Help, and the selected entry's address. Connect (or a
// double click) reads the entry into the working entry and finishes with Accepted; the main window
// then connects.

#include <QDialog>
#include <filesystem>

#include "gui/book/BookContext.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace orv::gui {

class TelnetbookDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 500;

    TelnetbookDialog(const BookContext& context, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    QString addressText() const;
    QPushButton* connectButton() const { return connect_; }
    QPushButton* newButton() const { return new_; }
    QPushButton* editButton() const { return edit_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* closeButton() const { return close_; }

    void connectSelected();
    void newEntry();
    void editSelected();
    void copySelected();
    void deleteSelected();

  private:
    // Lists the entries again; selects `row` when it exists (else nothing) and shows its address.
    void refill(int row);
    void showAddress();
    void setEntryButtonsEnabled(bool enabled);
    // The file of the selected line; empty when nothing is selected.
    std::filesystem::path selectedFile() const;

    BookContext context_;
    QListWidget* list_;
    QLabel* address_;
    QPushButton* connect_;
    QPushButton* new_;
    QPushButton* edit_;
    QPushButton* copy_;
    QPushButton* delete_;
    QPushButton* close_;
};

}  // namespace orv::gui
