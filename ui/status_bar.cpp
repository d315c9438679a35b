// Status bar from a frame of labels; see status_bar.h.
#include "ui/status_bar.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace ui {

namespace {

// The smallest face a text is drawn in to fit its panel; below it a text that is still too
// long is read from the tool tip.
constexpr int kSmallestPixelSize = 9;

// The panel's own font, condensed and then smaller, until the text fits the panel's width.
void FitText(QLabel* panel, const QFont& base) {
    const int room = panel->contentsRect().width() - 2 * panel->indent();
    const QString text = panel->text();
    const auto fits = [&](const QFont& font) {
        return QFontMetrics(font).horizontalAdvance(text) <= room;
    };
    QFont font = base;
    for (int size = QFontInfo(base).pixelSize(); size >= kSmallestPixelSize && !fits(font);
         --size) {
        for (int stretch : {QFont::Unstretched, QFont::SemiCondensed, QFont::Condensed}) {
            font = base;
            font.setPixelSize(size);
            font.setStretch(stretch);
            if (fits(font))
                break;
        }
    }
    if (panel->font() != font)
        panel->setFont(font);
}

}  // namespace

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
        // The whole text, also where the panel is too narrow to show it all.
        panel->setAccessibleName(text);
        panel->setToolTip(text);
        FitText(panel, font());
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
        FitText(panels_[i], font());
        left += width;
    }
}

}  // namespace ui
