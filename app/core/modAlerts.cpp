/*
 * Translates plain arguments into message dialog requests and the pressed button back into a
 * number. Alert offers up to three buttons and reports the choice; MessageBox shows a note with OK
 * and ignores the answer.
 */
#include "app/core/modAlerts.h"

#include "platform/Services.h"

namespace modAlerts {

int Alert(int type, const QString& message, const QString& explanation, const QString& actionCaption,
          const QString& cancelCaption, const QString& alternateCaption, QWidget* parent)
{
    Platform::MessageDialogSpec spec;
    // Any number outside 0 to 4 gets the default icon rather than an error.
    switch (type) {
    case 0: spec.icon = Platform::DialogIcon::Stop; break;
    case 1: spec.icon = Platform::DialogIcon::Note; break;
    case 2: spec.icon = Platform::DialogIcon::Caution; break;
    case 3: spec.icon = Platform::DialogIcon::None; break;
    case 4: spec.icon = Platform::DialogIcon::Question; break;
    default: spec.icon = Platform::DialogIcon::Default; break;
    }
    spec.actionCaption = actionCaption;
    // An empty caption hides its button, so a caller leaves out Cancel or the alternate choice by
    // passing an empty string.
    spec.cancelVisible = !cancelCaption.isEmpty();
    spec.cancelCaption = cancelCaption;
    spec.alternateVisible = !alternateCaption.isEmpty();
    spec.alternateCaption = alternateCaption;
    spec.message = message;
    spec.explanation = explanation;
    spec.parent = parent;
    // The numbers are the caller's contract: 1 action, 2 cancel, 3 alternate, and 0 when the
    // dialog ended without a button.
    switch (Platform::dialogs().showMessageDialog(spec)) {
    case Platform::DialogButton::Action: return 1;
    case Platform::DialogButton::Alternate: return 3;
    case Platform::DialogButton::Cancel: return 2;
    case Platform::DialogButton::None: break;
    }
    return 0;
}

void MessageBox(const QString& message, const QString& explanation, QWidget* parent)
{
    Platform::MessageDialogSpec spec;
    spec.icon = Platform::DialogIcon::Note;
    spec.actionCaption = QStringLiteral("OK");
    spec.message = message;
    spec.explanation = explanation;
    spec.parent = parent;
    Platform::dialogs().showMessageDialog(spec);
}

} // namespace modAlerts
