#include "platform/widgets/QtServices.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace Platform {

DialogButton QtDialogService::showMessageDialog(const MessageDialogSpec& spec)
{
    QMessageBox box(spec.parent);
    box.setWindowTitle(spec.title.isEmpty() ? QApplication::applicationName() : spec.title);
    switch (spec.icon) {
    case DialogIcon::Stop: box.setIcon(QMessageBox::Critical); break;
    case DialogIcon::Note: box.setIcon(QMessageBox::Information); break;
    case DialogIcon::Caution: box.setIcon(QMessageBox::Warning); break;
    case DialogIcon::Question: box.setIcon(QMessageBox::Question); break;
    case DialogIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case DialogIcon::Default: box.setIcon(QMessageBox::Information); break;
    }
    box.setText(spec.message);
    box.setInformativeText(spec.explanation);
    QPushButton* action = box.addButton(spec.actionCaption, QMessageBox::AcceptRole);
    QPushButton* alternate = spec.alternateVisible
        ? box.addButton(spec.alternateCaption, QMessageBox::DestructiveRole) : nullptr;
    QPushButton* cancel = spec.cancelVisible
        ? box.addButton(spec.cancelCaption, QMessageBox::RejectRole) : nullptr;
    box.setDefaultButton(action);
    if (cancel)
        box.setEscapeButton(cancel);
    box.setWindowModality(spec.parent ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (clicked == action)
        return DialogButton::Action;
    if (alternate && clicked == alternate)
        return DialogButton::Alternate;
    if (cancel && clicked == cancel)
        return DialogButton::Cancel;
    return DialogButton::None;
}

void QtDialogService::messageBox(const QString& text, QWidget* parent)
{
    QMessageBox box(parent);
    box.setWindowTitle(QApplication::applicationName());
    box.setText(text);
    box.addButton(QMessageBox::Ok);
    box.exec();
}

QString QtDialogService::chooseOpenFile(const FileDialogSpec& spec)
{
    QFileDialog dialog(spec.parent, spec.title, spec.directory, spec.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!spec.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, spec.prompt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString QtDialogService::chooseSaveFile(const FileDialogSpec& spec)
{
    QFileDialog dialog(spec.parent, spec.title, spec.directory, spec.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // With the suffix known to the dialog, it confirms an overwrite of the final name.
    if (!spec.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(spec.defaultSuffix);
    if (!spec.suggestedName.isEmpty())
        dialog.selectFile(spec.suggestedName);
    if (!spec.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::FileName, spec.prompt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

bool QtSystemOpener::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

void installQtServices()
{
    setDialogService(std::make_shared<QtDialogService>());
    setSystemOpener(std::make_shared<QtSystemOpener>());
}

GuardedApplication::GuardedApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    bool result = false;
    guard([&] { result = QApplication::notify(receiver, event); });
    return result;
}

} // namespace Platform
