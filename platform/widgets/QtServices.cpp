/*
 * Implements the dialog and opener services with Qt's own classes and provides an application
 * object that guards event delivery. installQtServices puts the two services in place. Message
 * boxes built here have their labels switched to plain text by showTexts before they run. Boxes
 * that Qt creates on its own get the same treatment in GuardedApplication::notify, when their show
 * event passes through.
 */
#include "platform/widgets/QtServices.h"

#include "platform/widgets/Accessibility.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace Platform {

namespace {

// A message may quote names, paths and answers from outside: both of its
// texts are plain, never read as markup. The names are drawn isolated; a
// screen reader reads the texts without the marks.
void showTexts(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    // The labels are found by the object names Qt gives them, and one that is absent is skipped.
    // Because the current label text is copied into the accessible name, callers must set both
    // texts first.
    for (const char* label : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        if (auto* text = box.findChild<QLabel*>(QLatin1String(label))) {
            text->setTextFormat(Qt::PlainText);
            text->setAccessibleName(withoutIsolates(text->text()));
        }
    }
}

} // namespace

DialogButton QtDialogService::showMessageDialog(const MessageDialogSpec& request)
{
    QMessageBox box(request.parent);
    box.setWindowTitle(request.title.isEmpty() ? QApplication::applicationName() : request.title);
    switch (request.icon) {
    case DialogIcon::Stop: box.setIcon(QMessageBox::Critical); break;
    case DialogIcon::Note: box.setIcon(QMessageBox::Information); break;
    case DialogIcon::Caution: box.setIcon(QMessageBox::Warning); break;
    case DialogIcon::Question: box.setIcon(QMessageBox::Question); break;
    case DialogIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case DialogIcon::Default: box.setIcon(QMessageBox::Information); break;
    }
    box.setText(request.message);
    box.setInformativeText(request.explanation);
    showTexts(box);
    QPushButton* action = box.addButton(request.actionCaption, QMessageBox::AcceptRole);
    // A button that is not wanted stays null, which the comparisons after exec rely on.
    QPushButton* alternate = request.alternateVisible
        ? box.addButton(request.alternateCaption, QMessageBox::DestructiveRole) : nullptr;
    QPushButton* cancel = request.cancelVisible
        ? box.addButton(request.cancelCaption, QMessageBox::RejectRole) : nullptr;
    box.setDefaultButton(action);
    // Escape and the window's close button then count as a click on cancel.
    if (cancel)
        box.setEscapeButton(cancel);
    // Window modality needs a parent window to block; without one the whole application is
    // blocked.
    box.setWindowModality(request.parent ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (clicked == action)
        return DialogButton::Action;
    // clickedButton can return null. Without the pointer test, a null result would match a hidden
    // alternate button and be reported as Alternate.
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
    showTexts(box);
    box.addButton(QMessageBox::Ok);
    box.exec();
}

// Returns an empty string when the user cancels, so callers have to test for it. The prompt
// becomes the caption of the accept button, whereas in chooseSaveFile it labels the file name
// field.
QString QtDialogService::chooseOpenFile(const FileDialogSpec& request)
{
    QFileDialog dialog(request.parent, request.title, request.directory, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!request.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.prompt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString QtDialogService::chooseSaveFile(const FileDialogSpec& request)
{
    QFileDialog dialog(request.parent, request.title, request.directory, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile allows a name that doesn't exist yet, which ExistingFile would refuse.
    dialog.setFileMode(QFileDialog::AnyFile);
    // With the suffix known to the dialog, it confirms an overwrite of the final name.
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.suggestedName.isEmpty())
        dialog.selectFile(request.suggestedName);
    if (!request.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::FileName, request.prompt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// The result tells whether the request could be passed on, not whether the other program managed
// to open the target.
bool QtSystemOpener::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

void installQtServices()
{
    setDialogService(std::make_shared<QtDialogService>());
    setSystemOpener(std::make_shared<QtSystemOpener>());
}

// QApplication keeps the reference to argc and the argv pointer, so both must outlive this object.
GuardedApplication::GuardedApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    // The message boxes that Qt makes itself, such as the file dialog's
    // question before it replaces a file, quote names too.
    if (event->type() == QEvent::Show)
        if (auto* box = qobject_cast<QMessageBox*>(receiver))
            showTexts(*box);
    // This stays false when guard stops an exception, so the event is then reported as not
    // handled.
    bool result = false;
    guard([&] { result = QApplication::notify(receiver, event); });
    return result;
}

} // namespace Platform
