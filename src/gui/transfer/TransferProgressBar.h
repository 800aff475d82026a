#pragma once
// The transfer window's bar: the done part filled solid blue, the rest the window's background.
// Nothing is drawn while the file's size is unknown.

#include <QWidget>

namespace orv::gui {

class TransferProgressBar : public QWidget {
    Q_OBJECT
  public:
    explicit TransferProgressBar(QWidget* parent = nullptr);

    // percent is clamped to 0..100; known false draws no fill.
    void setProgress(int percent, bool known);
    int percent() const { return percent_; }
    bool known() const { return known_; }
    // Width in pixels of the blue part for the current size.
    int fillWidth() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int percent_ = 0;
    bool known_ = false;
};

}  // namespace orv::gui
