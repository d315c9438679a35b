// Status bar from a frame of labels; see status_bar.h.
#include "ui/status_bar.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace ui {

namespace {

// The smallest face a text is drawn in to fit its panel; below it a text that is still too
// long is read from the tool tip.
constexpr int kSmallestPixelSize = 9;

}  // namespace

// Each width gets a label that is filtered by the bar, so the bar sees the label's paint events.
// PlacePanels then sizes every panel and chooses its face before the first paint.
StatusBar::StatusBar(QWidget* parent, const QString& name, const QRect& geometry,
                     const QList<int>& panel_widths)
    : Control(parent, name, geometry), widths_(panel_widths) {
    for (int i = 0; i < widths_.size(); ++i) {
        auto* panel = new QLabel(this);
        SetName(panel, name + QLatin1Char('.') + QString::number(i));
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setIndent(2);
        panel->installEventFilter(this);
        panel->show();
        panels_.append(panel);
        unfitted_.append(false);
    }
    PlacePanels();
}

void StatusBar::SetPanelText(int index, const QString& text) {
    if (index >= 0 && index < panels_.size()) {
        QLabel* panel = panels_[index];
        panel->setText(text);
        // The whole text, also where the panel is too narrow to show it all.
        panel->setAccessibleName(text);
        panel->setToolTip(text);
        // Only marked here: a text replaced before the panel is next drawn or looked at is never
        // measured.
        unfitted_[index] = true;
    }
}

QString StatusBar::PanelText(int index) const {
    return index >= 0 && index < panels_.size() ? panels_[index]->text() : QString();
}

QLabel* StatusBar::Panel(int index) const {
    if (index < 0 || index >= panels_.size())
        return nullptr;
    // Whoever looks at the panel sees it as it will be drawn.
    const_cast<StatusBar*>(this)->FitPending(index);
    return panels_[index];
}

void StatusBar::FitPending(int index) {
    // The flag is cleared before fitting, so each text set is fitted at most once.
    if (unfitted_[index]) {
        unfitted_[index] = false;
        FitText(panels_[index]);
    }
}

bool StatusBar::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the paint event before the label does, so the face is chosen before this
    // paint draws the text.
    if (event->type() == QEvent::Paint) {
        for (int i = 0; i < panels_.size(); ++i) {
            if (panels_[i] == watched)
                FitPending(i);
        }
    }
    return QFrame::eventFilter(watched, event);
}

void StatusBar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    PlacePanels();
}

void StatusBar::PlacePanels() {
    int left = 0;
    for (int i = 0; i < panels_.size(); ++i) {
        const bool last = i + 1 == panels_.size();
        // With widths {100, 50} on a bar 300 wide, panel 0 spans 0–100 and the last panel is
        // max(50, 200) = 200 wide. On a bar 120 wide, the last panel keeps its 50 and runs past
        // the edge.
        const int width = last ? std::max(widths_[i], this->width() - left) : widths_[i];
        panels_[i]->setGeometry(left, 0, width, height());
        // A new width invalidates the old choice, so every panel is fitted here whether or not its
        // text changed.
        unfitted_[i] = false;
        FitText(panels_[i]);
        left += width;
    }
}

const std::vector<StatusBar::Face>& StatusBar::Faces() {
    const QFont base = font();
    // The list is rebuilt only when the bar's font has changed since it was built.
    if (faces_.empty() || faces_for_ != base) {
        faces_.clear();
        faces_for_ = base;
        faces_.push_back({base, QFontMetrics(base)});
        // A 12-pixel base gives sizes 12 down to 9, with three stretches each: 1 + 12 = 13 faces.
        // A base smaller than 9 pixels gives the base face alone.
        for (int size = QFontInfo(base).pixelSize(); size >= kSmallestPixelSize; --size) {
            for (int stretch : {QFont::Unstretched, QFont::SemiCondensed, QFont::Condensed}) {
                QFont face = base;
                face.setPixelSize(size);
                face.setStretch(stretch);
                faces_.push_back({face, QFontMetrics(face)});
            }
        }
    }
    return faces_;
}

void StatusBar::FitText(QLabel* panel) {
    const int room = panel->contentsRect().width() - 2 * panel->indent();
    const QString text = panel->text();
    const std::vector<Face>& faces = Faces();
    const auto fitting = std::find_if(faces.begin(), faces.end(), [&](const Face& face) {
        return face.metrics.horizontalAdvance(text) <= room;
    });
    // When no face fits, the smallest, most condensed face is used, and the text is cut.
    const QFont& font = fitting != faces.end() ? fitting->font : faces.back().font;
    if (panel->font() != font)
        panel->setFont(font);
}

}  // namespace ui
