// The application's look; see font.h. The layout was drawn for a 12-pixel system font.
#include "ui/font.h"

#include <QApplication>
#include <QFont>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>

#include "ui/readable.h"

namespace ui {

namespace {

constexpr int kPixelSize = 12;

QStringList Families() {
    QStringList families{QStringLiteral("DejaVu Sans")};
    for (const char* family : kJapaneseFamilies) {
        families.append(QString::fromLatin1(family));
    }
    return families;
}

}  // namespace

void KeepDesktopLookOut() {
    QApplication::setDesktopSettingsAware(false);
}

void ApplyApplicationLook(QApplication& app) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(ReadablePalette(QApplication::style()->standardPalette()));
    const QStringList families = Families();
    QFont font = app.font();
    font.setFamilies(families);
    font.setPixelSize(kPixelSize);
    app.setFont(font);
    // A page that asks for the original's face, or for the Latin face alone, still finds
    // the Japanese glyphs.
    QFont::insertSubstitutions(QStringLiteral("System"), families);
    QFont::insertSubstitutions(families.front(), families.mid(1));
}

}  // namespace ui
