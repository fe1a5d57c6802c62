/*
 * Turns plain questions and notes into a dialog spec, hands it to the platform's dialog service
 * and translates the button that comes back. The three functions share no state; each fills a
 * fresh spec, and fields it doesn't set keep the spec's own defaults.
 */
#include "core/modAlerts.h"

#include "platform/Services.h"

#include <QFileInfo>

namespace modAlerts {

int Alert(int type, const QString& message, const QString& explanation, const QString& actionCaption,
          const QString& cancelCaption, const QString& alternateCaption, QWidget* parent)
{
    Platform::MessageDialogSpec request;
    // The numbers match AlertTypes; another one, such as 7, still shows the dialog, with the
    // default icon.
    switch (type) {
    case 0: request.icon = Platform::DialogIcon::Stop; break;
    case 1: request.icon = Platform::DialogIcon::Note; break;
    case 2: request.icon = Platform::DialogIcon::Caution; break;
    case 3: request.icon = Platform::DialogIcon::None; break;
    case 4: request.icon = Platform::DialogIcon::Question; break;
    default: request.icon = Platform::DialogIcon::Default; break;
    }
    request.actionCaption = actionCaption;
    request.cancelVisible = !cancelCaption.isEmpty();
    request.cancelCaption = cancelCaption;
    request.alternateVisible = !alternateCaption.isEmpty();
    request.alternateCaption = alternateCaption;
    request.message = message;
    request.explanation = explanation;
    request.parent = parent;
    // The codes don't follow the button order: with captions "Save", "Cancel" and "Don't Save",
    // the third is the alternate and gives 3, while Cancel gives 2.
    switch (Platform::dialogs().showMessageDialog(request)) {
    case Platform::DialogButton::Action: return 1;
    case Platform::DialogButton::Alternate: return 3;
    case Platform::DialogButton::Cancel: return 2;
    case Platform::DialogButton::None: break;
    }
    return 0;
}

void MessageBox(const QString& message, const QString& explanation, QWidget* parent)
{
    Platform::MessageDialogSpec request;
    request.icon = Platform::DialogIcon::Note;
    request.actionCaption = QStringLiteral("OK");
    request.message = message;
    request.explanation = explanation;
    request.parent = parent;
    Platform::dialogs().showMessageDialog(request);
}

bool ConfirmReplace(const QString& path, QWidget* parent)
{
    Platform::MessageDialogSpec ask;
    ask.icon = Platform::DialogIcon::Caution;
    // The question names the file without its folder: "/tmp/plan.html" is asked about as
    // "plan.html".
    ask.message = QStringLiteral("\u201C") + QFileInfo(path).fileName()
        + QStringLiteral("\u201D already exists. Do you want to replace it?");
    ask.actionCaption = QStringLiteral("&Replace");
    ask.cancelVisible = true;
    ask.parent = parent;
    // Cancel and a dialog that ends without a button both count as no, so the file is kept.
    return Platform::dialogs().showMessageDialog(ask) == Platform::DialogButton::Action;
}

} // namespace modAlerts
