/*
 * Declares the lookup behind the updater's texts and one function for each text. They are
 * functions and not constants because a constant would be fixed before the application can install
 * a translator. Each call looks its text up again, so a new translator takes effect at the next
 * call, while a string fetched earlier keeps its old wording.
 */
#pragma once

#include <QString>

namespace Vane {

// The text filed under `key` for `language` (empty: the user interface's language),
// or `english` when no translation is installed.
QString LocalizedText(const char* key, const QString& english, const QString& language);

} // namespace Vane

// The updater's user-visible texts; placeholders such as "<<AppName>>" come back
// unreplaced for the reader to fill in.
namespace VaneLocale {

QString kBadDownloadMessage(const QString& language = QString());
QString kBinaryInfoInvalidReason(const QString& language = QString());
// Carries a shortcut ampersand, which shows up as a character wherever the text is not drawn as a
// button or menu label.
QString kCancelButton(const QString& language = QString());
QString kCannotSkipVersionsMessage(const QString& language = QString());
QString kChoose64bitMessage(const QString& language = QString());
QString kChooseBetweenBitsMessage(const QString& language = QString());
QString kCurrenlyUsing32bitMessage(const QString& language = QString());
QString kDownloadingMessage(const QString& language = QString());
QString kDryRunMessage(const QString& language = QString());
// SelectUpdates begins its errorText with this, followed by the cause when there is one.
QString kErrorBadUpdateData(const QString& language = QString());
QString kErrorIncorrectPacketMarker(const QString& language = QString());
QString kErrorIncorrectPacketSignature(const QString& language = QString());
QString kErrorNoUpdateData(const QString& language = QString());
QString kErrorOccurredMessage(const QString& language = QString());
QString kExplain64bitMessage(const QString& language = QString());
QString kGenericErrorMessage(const QString& language = QString());
QString kInstallButton(const QString& language = QString());
QString kLaterButton(const QString& language = QString());
// Needs AppName replaced before it is shown.
QString kMainNotice(const QString& language = QString());
QString kMissingAppNameReason(const QString& language = QString());
// An opening word, not a whole message: the caller adds what is missing.
QString kMissingReason(const QString& language = QString());
QString kNoUpdateInfoMessage(const QString& language = QString());
QString kNotesNotShownAsSentMessage(const QString& language = QString());
QString kNotesRestNotShownMessage(const QString& language = QString());
QString kPaymentRequiredMessage(const QString& language = QString());
QString kProceedButton(const QString& language = QString());
QString kProcessingFileMessage(const QString& language = QString());
// Written with a doubled ampersand for a button; as plain text both would show.
QString kQuitButton(const QString& language = QString());
QString kReadyMessage(const QString& language = QString());
QString kReleaseNotesLabel(const QString& language = QString());
QString kRemindMeLaterButton(const QString& language = QString());
QString kSecondaryNoticeMultiple(const QString& language = QString());
// Needs two replacements, ThisVersion and NewVersion.
QString kSecondaryNoticeOne(const QString& language = QString());
QString kSkipVersionButton(const QString& language = QString());
QString kStopButton(const QString& language = QString());
QString kThisApplication(const QString& language = QString());
QString kTimedOutMessage(const QString& language = QString());
QString kTryAgainButton(const QString& language = QString());
QString kTryLaterButton(const QString& language = QString());
QString kUse32bitLabel(const QString& language = QString());
QString kUse64bitLabel(const QString& language = QString());
QString kVersionMustBeInFormReason(const QString& language = QString());
QString kVersionsLabel(const QString& language = QString());
// Has no placeholder, so it can be shown as returned.
QString kWindowTitle(const QString& language = QString());

} // namespace VaneLocale
