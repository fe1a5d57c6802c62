/*
 * Supplies the updater's texts, each as a key with its English wording. Every text function hands
 * both to LocalizedText, which asks Qt's installed translators for the key and falls back to the
 * English. Translations are filed under the key in the context "Vane", so the English can be
 * reworded freely, while a changed key loses its translations. The language argument is passed
 * along, but the installed translators decide the result.
 */
#include "update/engine/VaneLocale.h"

#include <QCoreApplication>

namespace Vane {

QString LocalizedText(const char* key, const QString& english, const QString& language)
{
    // Translators installed on the application resolve the current language; a
    // lookup that finds nothing hands the key back.
    Q_UNUSED(language);
    const QString found = QCoreApplication::translate("Vane", key);
    // With no translator, "VaneLocale.kStopButton" comes back unchanged and the caller gets
    // "Stop". Keys must stay plain ASCII: translate reads them as UTF-8 and this comparison as
    // Latin-1, so another character could let the key itself reach the user.
    return found == QLatin1String(key) ? english : found;
}

} // namespace Vane

namespace VaneLocale {

QString kBadDownloadMessage(const QString& language)
{
    return Vane::LocalizedText("VaneLocale.kBadDownloadMessage", QStringLiteral("The downloaded file appears to be corrupted."), language);
}

QString kBinaryInfoInvalidReason(const QString& language)
{
    return Vane::LocalizedText("VaneLocale.kBinaryInfoInvalidReason", QStringLiteral("Binary information is not valid"), language);
}

QString kCancelButton(const QString& language)
{
    // On a Qt button the ampersand makes the next letter the shortcut, here C. A translation needs
    // its own ampersand to keep one.
    return Vane::LocalizedText("VaneLocale.kCancelButton", QStringLiteral("&Cancel"), language);
}

QString kCannotSkipVersionsMessage(const QString& language)
{
    // A translation must keep the Version placeholder letter for letter, or there is nothing to
    // replace.
    return Vane::LocalizedText("VaneLocale.kCannotSkipVersionsMessage", QStringLiteral("You cannot skip versions until you have updated to version <<Version>> or beyond."), language);
}

QString kChoose64bitMessage(const QString& language)
{
    // Ends in the question "Proceed?", which kProceedButton answers with the same word; translate
    // the two alike.
    return Vane::LocalizedText("VaneLocale.kChoose64bitMessage", QStringLiteral("The update is only available as 64-bit. Proceed?"), language);
}

QString kChooseBetweenBitsMessage(const QString& language)
{
    return Vane::LocalizedText("VaneLocale.kChooseBetweenBitsMessage", QStringLiteral("This update is also available as 64-bit. Which would you prefer?"), language);
}

QString kCurrenlyUsing32bitMessage(const QString& language)
{
    // The key is spelled like the function name, and translations are found only under that exact
    // spelling.
    return Vane::LocalizedText("VaneLocale.kCurrenlyUsing32bitMessage", QStringLiteral("You are currently using the 32-bit version."), language);
}

QString kDownloadingMessage(const QString& language)
{
    return Vane::LocalizedText("VaneLocale.kDownloadingMessage", QStringLiteral("Downloading..."), language);
}

QString kDryRunMessage(const QString& language)
{
    return Vane::LocalizedText("VaneLocale.kDryRunMessage", QStringLiteral("(Dry run, not really installing)"), language);
}

QString kErrorBadUpdateData(const QString& language)
{
    // failure in UpdateSelection.cpp adds " - " and the cause, so the full stop ends up before the
    // dash.
    return Vane::LocalizedText("VaneLocale.kErrorBadUpdateData", QStringLiteral("The update data cannot be read."), language);
}

QString kErrorIncorrectPacketMarker(const QString& language)
{
    // Kept apart from the signature text that follows, so that the two causes can be told apart.
    return Vane::LocalizedText("VaneLocale.kErrorIncorrectPacketMarker", QStringLiteral("The update packet signature marker was incorrect."), language);
}

QString kErrorIncorrectPacketSignature(const QString& language)
{
    return Vane::LocalizedText("VaneLocale.kErrorIncorrectPacketSignature", QStringLiteral("The RSA signature of the update packet cannot be verified."), language);
}

QString kErrorNoUpdateData(const QString& language)
{
    return Vane::LocalizedText("VaneLocale.kErrorNoUpdateData", QStringLiteral("No update data was available."), language);
}

QString kErrorOccurredMessage(const QString& language)
{
    // Asks for a choice between now and later, which matches the wording of kTryAgainButton and
    // kTryLaterButton; reword them together.
    return Vane::LocalizedText("VaneLocale.kErrorOccurredMessage", QStringLiteral("An error has occurred. Would you like to try again now or later?"), language);
}

QString kExplain64bitMessage(const QString& language)
{
    // The escape gives a typographic apostrophe while the source stays plain ASCII.
    return Vane::LocalizedText("VaneLocale.kExplain64bitMessage", QStringLiteral("Your system may not be able to run the 64-bit version. If you\u2019re not sure, do not select it."), language);
}

QString kGenericErrorMessage(const QString& language)
{
    // States the error without a question, unlike kErrorOccurredMessage, so it suits places that
    // offer no choice.
    return Vane::LocalizedText("VaneLocale.kGenericErrorMessage", QStringLiteral("An error has occurred."), language);
}

QString kInstallButton(const QString& language)
{
    // Translators get the key as source text, and it speaks of installing where the wording shown
    // is "Download Update".
    return Vane::LocalizedText("VaneLocale.kInstallButton", QStringLiteral("Download Update"), language);
}

QString kLaterButton(const QString& language)
{
    return Vane::LocalizedText("VaneLocale.kLaterButton", QStringLiteral("Later"), language);
}

QString kMainNotice(const QString& language)
{
    return Vane::LocalizedText("VaneLocale.kMainNotice", QStringLiteral("A new version of <<AppName>> is available!"), language);
}

QString kMissingAppNameReason(const QString& language)
{
    // A complete reason, whereas kMissingReason needs a noun after it.
    return Vane::LocalizedText("VaneLocale.kMissingAppNameReason", QStringLiteral("Missing app name"), language);
}

QString kMissingReason(const QString& language)
{
    // select adds " security token" to this in plain English, so only the first word of that
    // message is translated.
    return Vane::LocalizedText("VaneLocale.kMissingReason", QStringLiteral("Missing"), language);
}

QString kNoUpdateInfoMessage(const QString& language)
{
    return Vane::LocalizedText("VaneLocale.kNoUpdateInfoMessage", QStringLiteral("NO UPDATE INFORMATION"), language);
}

QString kNotesNotShownAsSentMessage(const QString& language)
{
    return Vane::LocalizedText("VaneLocale.kNotesNotShownAsSentMessage", QStringLiteral("The release notes could not be shown as sent."), language);
}

QString kNotesRestNotShownMessage(const QString& language)
{
    // For notes that break off, where kNotesNotShownAsSentMessage is for notes shown in another
    // form.
    return Vane::LocalizedText("VaneLocale.kNotesRestNotShownMessage", QStringLiteral("The rest of the release notes is not shown."), language);
}

QString kPaymentRequiredMessage(const QString& language)
{
    return Vane::LocalizedText("VaneLocale.kPaymentRequiredMessage", QStringLiteral("This update is not free and will require payment. Proceed anyway?"), language);
}

QString kProceedButton(const QString& language)
{
    return Vane::LocalizedText("VaneLocale.kProceedButton", QStringLiteral("Proceed"), language);
}

QString kProcessingFileMessage(const QString& language)
{
    return Vane::LocalizedText("VaneLocale.kProcessingFileMessage", QStringLiteral("Processing file..."), language);
}

QString kQuitButton(const QString& language)
{
    // Qt shows a doubled ampersand on a button as one: "Quit & Install". A single one would be
    // taken as a shortcut mark and disappear.
    return Vane::LocalizedText("VaneLocale.kQuitButton", QStringLiteral("Quit && Install"), language);
}

QString kReadyMessage(const QString& language)
{
    return Vane::LocalizedText("VaneLocale.kReadyMessage", QStringLiteral("Ready to install"), language);
}

QString kReleaseNotesLabel(const QString& language)
{
    // The colon belongs to the text, as in kVersionsLabel, so code showing it adds none.
    return Vane::LocalizedText("VaneLocale.kReleaseNotesLabel", QStringLiteral("Release Notes:"), language);
}

QString kRemindMeLaterButton(const QString& language)
{
    return Vane::LocalizedText("VaneLocale.kRemindMeLaterButton", QStringLiteral("Remind Me Later"), language);
}

QString kSecondaryNoticeMultiple(const QString& language)
{
    // Several updates have no single new version to name, so ThisVersion is the one placeholder;
    // kSecondaryNoticeOne has NewVersion as well.
    return Vane::LocalizedText("VaneLocale.kSecondaryNoticeMultiple", QStringLiteral("You have version <<ThisVersion>> and there are multiple updates available. Install one?"), language);
}

QString kSecondaryNoticeOne(const QString& language)
{
    return Vane::LocalizedText("VaneLocale.kSecondaryNoticeOne", QStringLiteral("You have version <<ThisVersion>>. Would you like to install version <<NewVersion>>?"), language);
}

QString kSkipVersionButton(const QString& language)
{
    return Vane::LocalizedText("VaneLocale.kSkipVersionButton", QStringLiteral("Skip Version"), language);
}

QString kStopButton(const QString& language)
{
    return Vane::LocalizedText("VaneLocale.kStopButton", QStringLiteral("Stop"), language);
}

QString kThisApplication(const QString& language)
{
    // In lower case to fit inside a sentence: put in place of AppName in kMainNotice, it gives "A
    // new version of this application is available!"
    return Vane::LocalizedText("VaneLocale.kThisApplication", QStringLiteral("this application"), language);
}

QString kTimedOutMessage(const QString& language)
{
    return Vane::LocalizedText("VaneLocale.kTimedOutMessage", QStringLiteral("The operation has timed out."), language);
}

QString kTryAgainButton(const QString& language)
{
    return Vane::LocalizedText("VaneLocale.kTryAgainButton", QStringLiteral("Try Again"), language);
}

QString kTryLaterButton(const QString& language)
{
    return Vane::LocalizedText("VaneLocale.kTryLaterButton", QStringLiteral("Try Later"), language);
}

QString kUse32bitLabel(const QString& language)
{
    // Worded as staying, and kUse64bitLabel as switching, so the pair fits a running 32-bit
    // program.
    return Vane::LocalizedText("VaneLocale.kUse32bitLabel", QStringLiteral("Stay With 32-bit"), language);
}

QString kUse64bitLabel(const QString& language)
{
    return Vane::LocalizedText("VaneLocale.kUse64bitLabel", QStringLiteral("Switch To 64-bit"), language);
}

QString kVersionMustBeInFormReason(const QString& language)
{
    // The accepted forms are not part of the text; they have to be added after it.
    return Vane::LocalizedText("VaneLocale.kVersionMustBeInFormReason", QStringLiteral("Version must be in one of these forms"), language);
}

QString kVersionsLabel(const QString& language)
{
    return Vane::LocalizedText("VaneLocale.kVersionsLabel", QStringLiteral("Available Versions:"), language);
}

QString kWindowTitle(const QString& language)
{
    return Vane::LocalizedText("VaneLocale.kWindowTitle", QStringLiteral("Update Available"), language);
}

} // namespace VaneLocale
