// Dialogs shown with Qt; see qt_dialogs.h.
#include "ui/qt_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSpacerItem>

#include "ui/name.h"

namespace ui {

namespace {

// What a window manager's title bar holds besides the title: the frame's edges, the program's
// icon and the buttons to minimise, maximise and close, with the room between them.
constexpr int kTitleBarControls = 128;

// Qt sizes a box by its text and buttons alone, and the window manager cuts the title of a box
// narrower than the title needs (" Error " titled "ERR" lost its title). The box is made at
// least as wide as its title in bold, which title bars commonly use, beside the bar's controls.
// The title bar shows the title with the program's name after it, as Qt hands it on.
void WidenForTitle(QMessageBox& box, const QString& title) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr)
        return;
    QString shown = title;
    const QString program = QGuiApplication::applicationDisplayName();
    if (!program.isEmpty() && !title.endsWith(program))
        shown += QString::fromUtf8(" — ") + program;
    QFont bold = box.font();
    bold.setBold(true);
    const int width = QFontMetrics(bold).horizontalAdvance(shown) + kTitleBarControls;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

int QtDialogs::RunBox(const QString& name, QMessageBox::Icon icon, const QString& title,
                      const QString& text, QMessageBox::StandardButtons buttons,
                      const QString& informative, QMessageBox::StandardButton safe) {
    QMessageBox box(icon, title, text, buttons, parent_);
    SetName(&box, name);
    if (safe != QMessageBox::NoButton) {
        box.setDefaultButton(safe);
        box.setEscapeButton(safe);
    }
    box.setTextFormat(Qt::PlainText);
    if (!informative.isEmpty())
        box.setInformativeText(informative);
    WidenForTitle(box, title);
    return Exec(box);
}

int QtDialogs::Exec(QDialog& dialog) {
    if (closed_)
        return QDialog::Rejected;
    open_.append(&dialog);
    const int result = dialog.exec();
    open_.removeAll(&dialog);
    return result;
}

void QtDialogs::CloseAll() {
    closed_ = true;
    for (const QPointer<QDialog>& dialog : open_) {
        if (dialog)
            dialog->done(QDialog::Rejected);
    }
}

void QtDialogs::Message(const QString& text, const QString& title) {
    RunBox(QStringLiteral("MessageBox"), QMessageBox::NoIcon, title, text, QMessageBox::Ok);
}

void QtDialogs::ErrorBox(const QString& text) {
    RunBox(QStringLiteral("ErrorBox"), QMessageBox::Critical, QString::fromUtf16(kApplicationTitle),
           ErrorBoxText(text), QMessageBox::Ok);
}

void QtDialogs::GiveUpBox(const QString& text, const QString& title, const QString& details) {
    for (const QPointer<QDialog>& dialog : open_) {
        if (dialog && dialog->objectName() == QStringLiteral("ErrorBox"))
            dialog->done(QDialog::Rejected);
    }
    RunBox(QStringLiteral("MessageBox"), QMessageBox::NoIcon, title, text, QMessageBox::Ok,
           details);
}

// Return and Escape answer No: replacing a file takes the mouse, or Tab to Yes and Space.
bool QtDialogs::Confirm(const QString& text, const QString& title) {
    return RunBox(QStringLiteral("ConfirmBox"), QMessageBox::Question, title, text,
                  QMessageBox::Yes | QMessageBox::No, {}, QMessageBox::No) == QMessageBox::Yes;
}

QString QtDialogs::OpenFile(const QString& filter, const QString& file_name) {
    return RunFileDialog(false, filter, file_name);
}

QString QtDialogs::SaveFile(const QString& filter, const QString& file_name) {
    return RunFileDialog(true, filter, file_name);
}

QString QtDialogs::RunFileDialog(bool save, const QString& filter, const QString& file_name) {
    QFileDialog dialog(parent_);
    // The copies share one dialog of each kind, OpenDialog1 and SaveDialog1.
    SetName(&dialog, save ? QStringLiteral("SaveDialog1") : QStringLiteral("OpenDialog1"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The program asks its own overwrite question after the dialog; one question is enough.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Qt's own dialog is used everywhere, so the program behaves alike on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The list shows each entry's description as the program gives it ("データ(*.dat)",
    // "すべてのファイル"); Qt would add the patterns to it a second time.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(QtFileFilter(filter));
    const QFileInfo start(file_name);
    if (!file_name.isEmpty()) {
        if (start.path() != QStringLiteral(".")) {
            dialog.setDirectory(start.absolutePath());
        }
        dialog.selectFile(start.fileName());
    }
    if (Exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

}  // namespace ui
