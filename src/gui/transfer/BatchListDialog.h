#pragma once
// "Batch List" (dialog resource "BATCHLIST"): the files of a batch send, in the order added. Add
// asks for one file at a time; Delete removes the selected one; Done returns the full paths,
// Cancel none.

#include <QDialog>
#include <QStringList>
#include <functional>

class QListWidget;
class QPushButton;

namespace orv::gui {

inline constexpr const char* kBatchFullMessage = "No more entries allowed, low memory";

class BatchListDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 350;
    static constexpr int kMaxEntries = 1000;
    // Asks for one file; returns its absolute path, or an empty string when cancelled.
    using Chooser = std::function<QString(QWidget* owner)>;

    explicit BatchListDialog(QWidget* parent = nullptr, Chooser chooser = {});

    // The chosen paths after Done; empty after Cancel or close.
    QStringList files() const { return files_; }

    QListWidget* list() const { return list_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* doneButton() const { return done_; }
    QPushButton* cancelButton() const { return cancel_; }

    // The file chooser the Add button uses: "Open File", every file, an existing one.
    static QString chooseFile(QWidget* owner);

  public slots:
    void accept() override;
    void reject() override;

  private:
    void addFile();
    void deleteSelected();

    Chooser chooser_;
    QStringList files_;
    int selection_ = -1;  // the remembered selection
    QListWidget* list_;
    QPushButton* add_;
    QPushButton* delete_;
    QPushButton* done_;
    QPushButton* cancel_;
};

}  // namespace orv::gui
