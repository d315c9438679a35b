// The status bar: panels of given widths side by side, without a size grip. Panel i is a
// label named "<name>.<i>". The last panel reaches to the right edge, as the original's last
// panel did, so a long identification text is not cut at its nominal width. A text wider than
// its panel is drawn condensed or smaller until it fits (the 30 digits of a payload's echo do);
// the whole text is always the panel's tool tip and accessible name. The face is chosen when the
// panel is next drawn (or looked at through Panel), not at each text: a copy at full speed sets
// two echoes an exchange, hundreds a second, and the screen shows a few of them.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QList>

#include <vector>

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
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // A face a text may be drawn in, with its measures: the bar's own font first, then each
    // size down to the smallest, condensed less, then more.
    struct Face {
        QFont font;
        QFontMetrics metrics;
    };

    void PlacePanels();
    // The first face the panel's text fits in (the last when none does) becomes its font.
    void FitText(QLabel* panel);
    const std::vector<Face>& Faces();
    void FitPending(int index);

    QList<int> widths_;
    QList<QLabel*> panels_;
    QList<bool> unfitted_;  // a text set since the panel's face was last chosen
    // Made once for the bar's font: every hex echo (two a command) is fitted, and a font's
    // measures cost far more to look up than to use.
    std::vector<Face> faces_;
    QFont faces_for_;
};

}  // namespace ui
