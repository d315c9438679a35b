// The status bar: panels of given widths side by side, without a size grip. Panel i is a
// label named "<name>.<i>". The last panel reaches to the right edge, as the original's last
// panel did, so a long identification text is not cut at its nominal width. A text wider than
// its panel is drawn condensed or smaller until it fits (the 30 digits of a payload's echo do);
// the whole text is always the panel's tool tip and accessible name.
#pragma once

#include <QFrame>
#include <QList>

#include "ui/control.h"

class QLabel;

namespace ui {

class StatusBar : public Control<QFrame> {
  public:
    StatusBar(QWidget* parent, const QString& name, const QRect& geometry,
              const QList<int>& panel_widths);

    int PanelCount() const { return static_cast<int>(panels_.size()); }
    // Out-of-range panels are ignored and read as empty.
    void SetPanelText(int index, const QString& text);
    QString PanelText(int index) const;
    QLabel* Panel(int index) const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void PlacePanels();

    QList<int> widths_;
    QList<QLabel*> panels_;
};

}  // namespace ui
