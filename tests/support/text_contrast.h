// The contrast of a control's text in the pixels the operator sees. The window is grabbed twice:
// as it is, and with the control's text colours turned to a colour no style uses; the pixels that
// differ are the text's. Each such pixel is compared with the nearest pixel of its row that is
// not text (the background right beside it: a button's face, an edit box's base, the filled
// chunk or the groove of a progress bar), and the text's contrast is the best of them: the
// pen's own colour where a stroke covers a whole pixel.
#pragma once

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <optional>

#include "ui/readable.h"

namespace testsupport {

// The window's pixels as the screen holds them: on X11 those the server shows (not as Qt would
// render them anew); offscreen, the window rendered.
inline QImage GrabWindow(QWidget* window) {
    QApplication::processEvents();
    QTest::qWait(0);
    const QPixmap pixels = QGuiApplication::platformName() == QLatin1String("offscreen")
                               ? window->grab()
                               : window->screen()->grabWindow(window->winId());
    return pixels.toImage().convertToFormat(QImage::Format_RGB32);
}

// The contrast of `control`'s text, or nothing when no pixel of text shows (an empty caption).
inline std::optional<double> TextContrast(QWidget* control) {
    QWidget* window = control->window();
    const QImage before = GrabWindow(window);
    const QRect area = QRect(control->mapTo(window, QPoint(0, 0)), control->size()) & before.rect();
    const QPalette kept = control->palette();
    const bool own = control->testAttribute(Qt::WA_SetPalette);
    QPalette marked = kept;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                         QPalette::HighlightedText}) {
            marked.setColor(group, role, QColor(0xFF, 0x00, 0xFF));
        }
    }
    control->setPalette(marked);
    control->repaint();
    // Painted and flushed to the server at once; the grab asks the server after that.
    const QImage after = GrabWindow(window);
    if (own)
        control->setPalette(kept);
    else
        control->setPalette(QPalette());
    control->repaint();
    // Text of the children is the children's own; a scroll area draws its own text in its
    // viewport.
    QRegion own_area(area);
    const auto* scroll_area = qobject_cast<QAbstractScrollArea*>(control);
    for (QWidget* child : control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible() && (scroll_area == nullptr || child != scroll_area->viewport()))
            own_area -= QRect(child->mapTo(window, QPoint(0, 0)), child->size());
    }
    const auto is_text = [&](int x, int y) {
        return area.contains(x, y) && before.pixel(x, y) != after.pixel(x, y);
    };
    std::optional<double> best;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!own_area.contains(QPoint(x, y)) || !is_text(x, y))
                continue;
            for (int d = 1; d < area.width(); ++d) {
                const int side = x - d >= area.left() && !is_text(x - d, y)    ? x - d
                                 : x + d <= area.right() && !is_text(x + d, y) ? x + d
                                                                               : -1;
                if (side < 0)
                    continue;
                const double c = ui::Contrast(before.pixel(x, y), before.pixel(side, y));
                if (!best || c > *best)
                    best = c;
                break;
            }
        }
    }
    return best;
}

}  // namespace testsupport
