// What the window manager draws from the program's windows: the icon each of the four programs
// gives its window (_NET_WM_ICON, as window managers and task bars take it), and a message
// box's title in the title bar, whole however short the box's own text.
#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "tests/support/camsim_process.h"
#include "ui/qt_dialogs.h"

namespace {

QString Output(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The first image of a window's _NET_WM_ICON (width, height, then ARGB pixels row by row);
// none while the property is not set.
std::optional<QImage> WindowIcon(const QString& window) {
    const QString out =
        Output(QStringLiteral("xprop"),
               {QStringLiteral("-id"), window, QStringLiteral("-f"), QStringLiteral("_NET_WM_ICON"),
                QStringLiteral("32c"), QStringLiteral("=$0+\n"), QStringLiteral("_NET_WM_ICON")});
    const qsizetype equals = out.indexOf(QLatin1Char('='));
    if (equals < 0)
        return std::nullopt;
    const QStringList values = out.mid(equals + 1).split(QLatin1Char(','));
    if (values.size() < 2)
        return std::nullopt;
    const int width = values[0].trimmed().toInt();
    const int height = values[1].trimmed().toInt();
    if (width <= 0 || height <= 0 || values.size() < 2 + width * height)
        return std::nullopt;
    QImage image(width, height, QImage::Format_ARGB32);
    for (int i = 0; i < width * height; ++i)
        image.setPixel(i % width, i / width, values[2 + i].trimmed().toUInt());
    return image;
}

// Each program's window carries the project's icon, the SVG the desktop entries install.
TEST(WindowFrame, EveryProgramsWindowHasTheProjectsIcon) {
    const QImage expected_large = QIcon(QStringLiteral(":/camadjust.svg")).pixmap(128).toImage();
    ASSERT_FALSE(expected_large.isNull()) << "the icon is built into the programs";
    for (const char* program :
         {"camadjust", "camadjust-adjust", "camadjust-debug", "camadjust-all"}) {
        testsupport::CamsimProcess camsim;
        ASSERT_FALSE(camsim.Path().isEmpty());
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CAMADJ_COM1"), camsim.Path());
        env.insert(QStringLiteral("CAMADJ_COM2"), QStringLiteral("/nonexistent/com2"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        tool.setProcessEnvironment(env);
        tool.start(testsupport::BinDir() + QLatin1Char('/') + QLatin1String(program), {});
        ASSERT_TRUE(tool.waitForStarted(5000)) << program;

        std::optional<QImage> icon;
        const bool found = QTest::qWaitFor(
            [&] {
                const QStringList windows =
                    Output(QStringLiteral("xdotool"),
                           {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                            QStringLiteral("--pid"), QString::number(tool.processId())})
                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                for (const QString& window : windows) {
                    icon = WindowIcon(window.trimmed());
                    if (icon)
                        return true;
                }
                return false;
            },
            15000);
        tool.terminate();
        tool.waitForFinished(5000);
        ASSERT_TRUE(found) << program << ": no window with _NET_WM_ICON";
        // Drawn from the SVG at the size the window manager is given.
        const QImage expected = QIcon(QStringLiteral(":/camadjust.svg"))
                                    .pixmap(icon->size())
                                    .toImage()
                                    .convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(*icon, expected) << program << " " << icon->width() << "x" << icon->height();
    }
}

// The edges the window manager puts around `window` (left, right, top, bottom), as it says them
// in _NET_FRAME_EXTENTS; none before it has decorated the window.
std::optional<QList<int>> FrameExtents(QWidget* window) {
    const QString out =
        Output(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                         QStringLiteral("_NET_FRAME_EXTENTS")});
    const qsizetype equals = out.indexOf(QLatin1Char('='));
    if (equals < 0)
        return std::nullopt;
    QList<int> extents;
    for (const QString& value : out.mid(equals + 1).split(QLatin1Char(',')))
        extents.append(value.trimmed().toInt());
    if (extents.size() != 4 || extents[2] <= 0)
        return std::nullopt;
    return extents;
}

// The title bar the window manager draws above `window`, from the screen's pixels; a null image
// before the window is decorated.
QImage TitleBar(QWidget* window) {
    const std::optional<QList<int>> extents = FrameExtents(window);
    if (!extents)
        return {};
    const QRect client = window->geometry();
    const int left = (*extents)[0];
    const int right = (*extents)[1];
    const int top = (*extents)[2];
    return window->screen()
        ->grabWindow(0, client.left() - left, client.top() - top, client.width() + left + right,
                     top)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Whether the window manager holds `window` for the active one (it draws its bar so).
bool ManagerActive(QWidget* window) {
    const QString out = Output(QStringLiteral("xprop"),
                               {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    const qsizetype hash = out.indexOf(QLatin1Char('#'));
    return hash >= 0 && out.mid(hash + 1).trimmed().toULongLong(nullptr, 16) == window->winId();
}

// Waits until `window` is active, decorated and its title bar drawn, then reads that bar: the
// same bar for a tenth of a second, the window manager having made the window active.
std::optional<QImage> ActiveTitleBar(QWidget* window) {
    if (!QTest::qWaitForWindowActive(window, 10000))
        return std::nullopt;
    QImage bar;
    QElapsedTimer unchanged;
    const bool steady = QTest::qWaitFor(
        [&] {
            // A window mapped while another one went away is not always given the focus.
            if (!ManagerActive(window))
                window->activateWindow();
            const QImage now = ManagerActive(window) ? TitleBar(window) : QImage();
            if (now.isNull()) {
                bar = now;
                return false;
            }
            if (now != bar) {
                bar = now;
                unchanged.start();
                return false;
            }
            return unchanged.elapsed() >= 100;
        },
        10000);
    return steady ? std::optional<QImage>(bar) : std::nullopt;
}

// The columns where a bar with a title and the same bar without one differ: the title's.
std::pair<int, int> TitleColumns(const QImage& with_title, const QImage& without) {
    int first = -1;
    int last = -1;
    for (int x = 0; x < with_title.width(); ++x) {
        for (int y = 0; y < with_title.height(); ++y) {
            if (with_title.pixel(x, y) != without.pixel(x, y)) {
                first = first < 0 ? x : first;
                last = x;
            }
        }
    }
    return {first, last};
}

// Whether `part` appears in `bar` at some column, pixel for pixel.
bool Contains(const QImage& bar, const QImage& part) {
    for (int x = 0; x + part.width() <= bar.width(); ++x) {
        if (bar.copy(x, 0, part.width(), part.height()) == part)
            return true;
    }
    return false;
}

// A box's title bar shows its whole title, as a wide window's bar shows the same title: nothing
// cut, nothing shortened, no button over it. The boxes the camera's errors raise have the
// shortest texts.
TEST(WindowFrame, MessageBoxesAreWideEnoughForTheirTitles) {
    struct Case {
        const char* text;
        const char* title;
    };
    for (const Case& box_case :
         {Case{" Error ", "ERR"}, Case{" Receive Error ", "Comm.ERR"}, Case{"Busy", "recv_chr"}}) {
        const QString title = QString::fromLatin1(box_case.title);
        // The title as a window wide enough for any title shows it: the columns where the bar
        // differs from the same window's bar without the title.
        QWidget wide;
        wide.setWindowFlag(Qt::Dialog);
        wide.resize(800, 100);
        wide.setWindowTitle(title);
        wide.show();
        wide.activateWindow();
        const std::optional<QImage> titled = ActiveTitleBar(&wide);
        ASSERT_TRUE(titled) << box_case.title;
        wide.setWindowTitle(QStringLiteral("x"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return TitleBar(&wide) != *titled; }, 10000));
        const std::optional<QImage> other = ActiveTitleBar(&wide);
        ASSERT_TRUE(other);
        const auto [first, last] = TitleColumns(*titled, *other);
        ASSERT_GE(first, 0) << "the window manager drew no title";
        // The whole of the title's words, up to where the two titles differ.
        const QImage words = titled->copy(first, 0, last - first + 1, titled->height());
        wide.hide();

        ui::QtDialogs dialogs(nullptr);
        std::optional<QImage> drawn;
        QTimer::singleShot(0, [&] {
            QWidget* box = nullptr;
            if (QTest::qWaitFor(
                    [&] { return (box = QApplication::activeModalWidget()) != nullptr; }, 10000)) {
                box->activateWindow();
                drawn = ActiveTitleBar(box);
            }
            dialogs.CloseAll();
        });
        dialogs.Message(QString::fromLatin1(box_case.text), title);
        ASSERT_TRUE(drawn) << box_case.title;
        EXPECT_TRUE(Contains(*drawn, words))
            << "the title \"" << box_case.title << "\" is cut in a box " << drawn->width()
            << " pixels wide";
    }
}

}  // namespace
