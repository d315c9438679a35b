// The program's dialogs: QMessageBox and QFileDialog, modal, each spinning a nested event
// loop until the operator closes it.
#pragma once

#include "ui/dialogs.h"

class QWidget;

namespace ui {

class QtDialogs : public Dialogs {
  public:
    // Boxes are centred on parent (may be null).
    explicit QtDialogs(QWidget* parent) : parent_(parent) {}

    void Message(const QString& text, const QString& title) override;
    void ErrorBox(const QString& text) override;
    bool Confirm(const QString& text, const QString& title) override;
    QString OpenFile(const QString& filter, const QString& file_name) override;
    QString SaveFile(const QString& filter, const QString& file_name) override;

  private:
    QString RunFileDialog(bool save, const QString& filter, const QString& file_name);

    QWidget* parent_;
};

}  // namespace ui
