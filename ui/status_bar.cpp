// Status bar from a frame of labels; see status_bar.h.
#include "ui/status_bar.h"

#include <QLabel>

#include <algorithm>

namespace ui {

StatusBar::StatusBar(QWidget* parent, const QString& name, const QRect& geometry,
                     const QList<int>& panel_widths)
    : Control(parent, name, geometry), widths_(panel_widths) {
    for (int i = 0; i < widths_.size(); ++i) {
        auto* panel = new QLabel(this);
        SetName(panel, name + QLatin1Char('.') + QString::number(i));
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setIndent(2);
        panel->show();
        panels_.append(panel);
    }
    PlacePanels();
}

void StatusBar::SetPanelText(int index, const QString& text) {
    if (QLabel* panel = Panel(index)) {
        panel->setText(text);
        panel->setAccessibleName(text);
    }
}

QString StatusBar::PanelText(int index) const {
    const QLabel* panel = Panel(index);
    return panel != nullptr ? panel->text() : QString();
}

QLabel* StatusBar::Panel(int index) const {
    return index >= 0 && index < panels_.size() ? panels_[index] : nullptr;
}

void StatusBar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    PlacePanels();
}

void StatusBar::PlacePanels() {
    int left = 0;
    for (int i = 0; i < panels_.size(); ++i) {
        const bool last = i + 1 == panels_.size();
        const int width = last ? std::max(widths_[i], this->width() - left) : widths_[i];
        panels_[i]->setGeometry(left, 0, width, height());
        left += width;
    }
}

}  // namespace ui
