// The program's dialogs: QMessageBox and QFileDialog, modal, each spinning a nested event
// loop until the operator closes it.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QPointer>

#include "ui/dialogs.h"

class QDialog;
class QWidget;

namespace ui {

class QtDialogs : public Dialogs {
  public:
    // Boxes are centred on parent (may be null).
    explicit QtDialogs(QWidget* parent) : parent_(parent) {}

    void Message(const QString& text, const QString& title) override;
    void ErrorBox(const QString& text) override;
    void GiveUpBox(const QString& text, const QString& title, const QString& details) override;
    bool Confirm(const QString& text, const QString& title) override;
    QString OpenFile(const QString& filter, const QString& file_name) override;
    QString SaveFile(const QString& filter, const QString& file_name) override;
    void CloseAll() override;

  private:
    // `safe`, when given, is the button Return and Escape press.
    int RunBox(const QString& name, QMessageBox::Icon icon, const QString& title,
               const QString& text, QMessageBox::StandardButtons buttons,
               const QString& informative = {},
               QMessageBox::StandardButton safe = QMessageBox::NoButton);
    QString RunFileDialog(bool save, const QString& filter, const QString& file_name);
    // Runs a dialog modally unless the program has ended; Rejected then.
    int Exec(QDialog& dialog);

    QWidget* parent_;
    QList<QPointer<QDialog>> open_;  // innermost last
    bool closed_ = false;
};

}  // namespace ui
