// A progress bar's drawing paced to display frames: a burst of changes is drawn a few times, never
// once a change, and the last state is always drawn; what the bar holds follows every change at
// once.
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "ui/progress_bar.h"

namespace {

// Counts the paint events of a widget and remembers what it showed at the last one.
class Paints : public QObject {
  public:
    Paints(QWidget* widget, std::function<QString()> shown)
        : widget_(widget), shown_(std::move(shown)) {
        widget_->installEventFilter(this);
    }
    int count = 0;
    QString last;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint) {
            ++count;
            last = shown_();
        }
        return false;
    }

  private:
    QWidget* widget_;
    std::function<QString()> shown_;
};

// At most one drawing a frame over the time the burst took, and one to begin with.
int MostDrawings(const QElapsedTimer& burst) {
    return 2 + static_cast<int>(burst.elapsed() / ui::ProgressBar::kFrameMs);
}

class ProgressPacing : public ::testing::Test {
  protected:
    void SetUp() override {
        window.resize(300, 100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;
};

TEST_F(ProgressPacing, AProgressBarMovedOnEveryExchangeIsDrawnOnceAFrameEndingAtTheLast) {
    ui::ProgressBar bar(&window, "ProgressBar3", {0, 0, 200, 16}, 0, 255);
    bar.show();
    QTest::qWait(0);
    Paints paints(&bar, [&] { return QString::number(bar.value()) + " " + bar.text(); });
    QElapsedTimer burst;
    burst.start();
    for (int address = 0; address < 256; ++address) {
        bar.SetPosition(address);
        bar.ShowCount(address + 1, 256, "words");
        EXPECT_EQ(bar.Position(), address);  // what the bar holds follows at once
    }
    const int most = MostDrawings(burst);
    EXPECT_EQ(bar.CountText(), "256 / 256 words");
    QTRY_COMPARE(paints.last, QString("255 256 / 256 words"));
    EXPECT_LE(paints.count, most);
}

}  // namespace
