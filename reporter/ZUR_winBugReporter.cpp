/*
 * Runs a modal window that asks what the user was doing, and turns the answer and the error's
 * details into a mail or a text file. The caller sets the names, address and time first, then
 * calls askToSend, which stores the texts and runs the event loop. The button handlers do no
 * sending themselves: they set at most one of two flags and close the window, and askToSend acts
 * on the flags afterwards. Mail and file share one report text, and a mail that cannot be handed
 * over may still end as a file.
 */
#include "reporter/ZUR_winBugReporter.h"

#include "core/AppVersion.h"
#include "core/modAlerts.h"
#include "platform/Conventions.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/SystemInfo.h"
#include "platform/WholeFile.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

#include <utility>

namespace ZUR_winBugReporter {
namespace {

// The names between "$" signs are filled in by askToSend; until then the label holds the template
// as it stands.
const QString kMessageTemplate = QStringLiteral(
    "$ProductName$ has encountered a serious error.  Please e-mail $CompanyName$ with details of how "
    "and where this problem occurred, so that it can be fixed in a future release.");
const QString kNoDescription = QStringLiteral("No Description.");
const QString kNoDescriptionExplanation = QStringLiteral(
    "To help improve our products, please help us out by telling us what you were doing leading up to the error.");

// The opening size. The message label is fixed and ends at 96 + 364 = 460, which leaves a margin
// of 20 at this width.
constexpr int kWidth = 480;
constexpr int kHeight = 288;
// Pixels, like the window's geometry, so the captions fit their 20-pixel buttons.
constexpr int kControlTextSize = 12;

class CautionCanvas final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this);
        // Passing the device pixel ratio yields an icon with enough pixels to stay sharp on a
        // high-density screen.
        painter.drawPixmap(0, 0, icon.pixmap(QSize(size, size), devicePixelRatioF()));
    }
};

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text)
{
    // The parent owns the button and deletes it with the window.
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    QFont font = button->font();
    font.setPixelSize(kControlTextSize);
    button->setFont(font);
    return button;
}

} // namespace

ZUR_winBugReporter::ZUR_winBugReporter(QWidget* parent) : QDialog(parent)
{
    // Layout comes first because CreateControls copies the window's palette for its labels.
    Layout();
    CreateControls();
}

void ZUR_winBugReporter::Layout()
{
    setObjectName(QStringLiteral("ZUR_winBugReporter"));
    setWindowTitle(QStringLiteral("Report This Error"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setModal(true);
    resize(kWidth, kHeight);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    // The background is white whatever the desktop's theme, which is why the labels and the
    // description box set black text themselves: a dark theme's light text could not be read on
    // it.
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
}

void ZUR_winBugReporter::CreateControls()
{
    mIconCanvas = new CautionCanvas(this);
    mIconCanvas->setObjectName(QStringLiteral("iconCanvas"));
    mIconCanvas->setFocusPolicy(Qt::NoFocus);
    mIconCanvas->setAttribute(Qt::WA_TranslucentBackground);

    QPalette black = palette();
    black.setColor(QPalette::WindowText, Qt::black);

    mMessage = new QLabel(kMessageTemplate, this);
    mMessage->setObjectName(QStringLiteral("stMessage"));
    // Names put into the message are shown as typed, even if they look like markup.
    mMessage->setTextFormat(Qt::PlainText);
    mMessage->setWordWrap(true);
    mMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mMessage->setPalette(black);

    mNote = new QLabel(
        QStringLiteral("What you were doing when the problem occurred?  Please be as detailed as possible:"), this);
    mNote->setObjectName(QStringLiteral("stNote"));
    mNote->setTextFormat(Qt::PlainText);
    mNote->setWordWrap(true);
    mNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mNote->setPalette(black);
    QFont small = mNote->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    mNote->setFont(small);

    mDescription = new QPlainTextEdit(this);
    mDescription->setObjectName(QStringLiteral("userDescription"));
    QFont descriptionFont = mDescription->font();
    descriptionFont.setPixelSize(kControlTextSize);
    mDescription->setFont(descriptionFont);
    // Tab moves on to the next control instead of entering a tab character, so the box can be left
    // by keyboard.
    mDescription->setTabChangesFocus(true);
    mDescription->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Wrapping is needed with the horizontal bar switched off, or long lines would run out of
    // sight. The wrapped breaks are not part of the text the report takes.
    mDescription->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette white = mDescription->palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Text, Qt::black);
    mDescription->setPalette(white);

    mCancel = makeButton(this, QStringLiteral("btnCancel"), QStringLiteral("Cancel"));
    mEmail = makeButton(this, QStringLiteral("btnEmail"), QStringLiteral("E-mail Bug Report"));
    mSave = makeButton(this, QStringLiteral("btnSave"), QStringLiteral("Save Text File"));
    // Enter presses this button unless another button or the description box has the focus; in the
    // box it starts a new line.
    mEmail->setDefault(true);
    // A screen reader reads the description box by the question above it.
    mNote->setBuddy(mDescription);

    // Each button goes through runAction, so that an exception from its handler is caught before
    // it reaches Qt's event loop.
    connect(mCancel, &QPushButton::clicked, this, [this] { runAction(&ZUR_winBugReporter::btnCancel_Action); });
    connect(mEmail, &QPushButton::clicked, this, [this] { runAction(&ZUR_winBugReporter::btnEmail_Action); });
    connect(mSave, &QPushButton::clicked, this, [this] { runAction(&ZUR_winBugReporter::btnSave_Action); });

    placeControls();
}

// At the opening size of 480 by 288 the description is 440 wide and 114 high and ends at 236, 12
// above the buttons. The window may shrink to 64 by 64, where 64 - 122 - 52 would be negative, so
// the height is held at 0.
void ZUR_winBugReporter::placeControls()
{
    const int w = width();
    const int h = height();
    mIconCanvas->setGeometry(20, 20, 64, 64);
    mMessage->setGeometry(96, 20, 364, 64);
    mNote->setGeometry(20, 90, 303, 32);
    // The description grows with the window; the buttons keep their distance to
    // the corners they sit in.
    mDescription->setGeometry(20, 122, std::max(w - 40, 0), std::max(h - 122 - 52, 0));
    // Cancel and E-mail are placed from the right edge: at width 480 they span 239 to 308 and 320
    // to 460, a gap of 12 and a margin of 20.
    mCancel->setGeometry(w - 241, h - 40, 69, 20);
    mEmail->setGeometry(w - 160, h - 40, 140, 20);
    mSave->setGeometry(20, h - 40, 112, 20);
}

void ZUR_winBugReporter::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A resize event that arrives before the controls are made has nothing to place.
    if (mDescription)
        placeControls();
}

QWidget* ZUR_winBugReporter::iconCanvas() const { return mIconCanvas; }
QLabel* ZUR_winBugReporter::stMessage() const { return mMessage; }
QLabel* ZUR_winBugReporter::stNote() const { return mNote; }
QPlainTextEdit* ZUR_winBugReporter::userDescription() const { return mDescription; }
QPushButton* ZUR_winBugReporter::btnCancel() const { return mCancel; }
QPushButton* ZUR_winBugReporter::btnEmail() const { return mEmail; }
QPushButton* ZUR_winBugReporter::btnSave() const { return mSave; }

void ZUR_winBugReporter::askToSend(const QString& title)
{
    askToSend(title, QString(), QString());
}

// With three arguments the last one is the stack; the other messages stay empty and their section
// is left out of the report.
void ZUR_winBugReporter::askToSend(const QString& title, const QString& location, const QString& stack)
{
    askToSend(title, location, QString(), stack);
}

// The other forms end here. Returns after the window has closed and the chosen sending or saving
// is over.
void ZUR_winBugReporter::askToSend(const QString& title, const QString& location, const QString& otherMessages,
                                   const QString& stack)
{
    mTitle = title;
    mLocation = location;
    mOtherMessages = otherMessages;
    mStack = stack;
    mSystem = GetSystemInformation();

    QString message = kMessageTemplate;
    message.replace(QStringLiteral("$ProductName$"), sProductName);
    message.replace(QStringLiteral("$CompanyName$"), sCompanyName);
    mMessage->setText(message);

    // Closing the window by its title bar or with Escape runs none of the button handlers. Both
    // flags are then still false and nothing is sent or saved.
    bokayToSend = false;
    bSaveToFile = false;
    mFailure = nullptr;
    exec();
    // A failure kept by runAction is thrown again here, outside the event loop, so it reaches the
    // caller of askToSend. The exchange clears the member before the throw.
    if (mFailure) {
        close();
        std::rethrow_exception(std::exchange(mFailure, nullptr));
    }

    // Reached after exec() has returned, so an exception from here on goes straight to the caller
    // and not through runAction.
    if (bokayToSend)
        SendReport();
    else if (bSaveToFile)
        SaveReport();
    close();
}

QString ZUR_winBugReporter::MailSubject() const
{
    return sProductName + QStringLiteral(":v") + QString::number(AppVersion::MajorVersion) + QLatin1Char('.')
        + QString::number(AppVersion::MinorVersion) + QLatin1Char('.') + QString::number(AppVersion::BugVersion)
        + QStringLiteral("Bug_Report");
}

// The description is read from the box at this moment. That works after the window has closed,
// because closing hides it and the control lives as long as the window object.
QString ZUR_winBugReporter::ReportText(bool forFile) const
{
    QStringList lines;
    // A saved file has no recipient, so its first line tells the user where to send it; the mail
    // already carries the address.
    if (forFile)
        lines << QStringLiteral("Please email this file to ") + sEmailAddress + QStringLiteral(".  Thanks!") << QString();
    // Without a time the "DateTime: " line stays, with nothing after it.
    const QString occurred = dtOccured ? dtOccured->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
    lines << mTitle
          << QStringLiteral("DateTime: ") + occurred
          << QStringLiteral("Location: ") + mLocation
          << QString()
          << mSystem
          << QString()
          << QStringLiteral("User description: ") + mDescription->toPlainText()
          << QString()
          << QStringLiteral("Stack: ")
          << mStack
          << QString();
    if (!mOtherMessages.isEmpty())
        lines << QString() << QStringLiteral("Other Messages: ") + mOtherMessages;
    return lines.join(Platform::kLineEnd);
}

QString ZUR_winBugReporter::MailLink() const
{
    // Each part is encoded on its own, since a bare "&" in the report would end the body there;
    // encoded it is "%26".
    return QStringLiteral("mailto:") + EncodeURL(sEmailAddress) + QStringLiteral("?subject=") + EncodeURL(MailSubject())
        + QStringLiteral("&body=") + EncodeURL(ReportText(false));
}

// For example "a b@c" becomes "a%20b@c", and "é", two bytes in UTF-8, becomes "%C3%A9".
QString ZUR_winBugReporter::EncodeURL(const QString& text)
{
    // "@" stays readable so mail programs see a plain address; everything else
    // outside the unreserved set, UTF-8 bytes included, becomes %XX.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("@")));
    return encoded.isEmpty() ? text : encoded;
}

QString ZUR_winBugReporter::GetSystemInformation()
{
    return Platform::systemInformation();
}

QString ZUR_winBugReporter::getProcessorType()
{
    return Platform::processorType();
}

// Answers whether to go on. A description of nothing but spaces counts as none, and the user is
// asked once more, with goOnCaption on the button that continues.
bool ZUR_winBugReporter::confirmDescription(const QString& goOnCaption)
{
    if (!mDescription->toPlainText().trimmed().isEmpty())
        return true;
    const int answer = modAlerts::Alert(modAlerts::AlertTypes::Caution, kNoDescription, kNoDescriptionExplanation,
                                        QStringLiteral("Cancel"), goOnCaption, QString());
    // "Cancel" is the first caption and so answer 1; every other answer goes on without a
    // description.
    return answer != 1;
}

void ZUR_winBugReporter::runAction(void (ZUR_winBugReporter::*action)())
{
    // A failure inside the window must not cross the event loop, nor be
    // reported from inside the report: it ends the window and leaves askToSend.
    try {
        (this->*action)();
    } catch (...) {
        // Holds the exception, whatever its type, beyond this handler until askToSend throws it
        // again.
        mFailure = std::current_exception();
        bokayToSend = false;
        bSaveToFile = false;
        done(QDialog::Rejected);
    }
}

void ZUR_winBugReporter::btnCancel_Action()
{
    bokayToSend = false;
    bSaveToFile = false;
    done(QDialog::Rejected);
}

void ZUR_winBugReporter::btnEmail_Action()
{
    // Returning without done() leaves the window open with its text, so the user can add a
    // description.
    if (!confirmDescription(QStringLiteral("Submit EMail")))
        return;
    bokayToSend = true;
    bSaveToFile = false;
    done(QDialog::Accepted);
}

void ZUR_winBugReporter::btnSave_Action()
{
    if (!confirmDescription(QStringLiteral("Save Error Report")))
        return;
    bokayToSend = false;
    bSaveToFile = true;
    done(QDialog::Accepted);
}

void ZUR_winBugReporter::SendReport()
{
    // After encoding the link is plain ASCII, so toLatin1 loses nothing. Strict mode makes a
    // malformed link invalid instead of repairing it, and an invalid link leads to the offer to
    // save below.
    const QUrl link = QUrl::fromEncoded(MailLink().toLatin1(), QUrl::StrictMode);
    // Stays false when the link is invalid, is refused or throws a standard exception, so these
    // cases all end in the same question.
    bool handed = false;
    try {
        handed = link.isValid() && Platform::opener().openUrl(link);
    } catch (const std::exception& e) {
        qCWarning(lcReporter) << "the mail link could not be opened:" << e.what();
    }
    if (handed)
        return;
    // Without a mail program the report would vanish while looking sent.
    const int answer = modAlerts::Alert(
        modAlerts::AlertTypes::Caution, QStringLiteral("The report could not be handed to a mail program."),
        QStringLiteral("Save it as a text file instead, so that you can send it later?"),
        QStringLiteral("Save Text File"), QStringLiteral("Cancel"), QString());
    // "Save Text File" is the first caption here, so 1 means save; any other answer drops the
    // report.
    if (answer == 1)
        SaveReport();
}

void ZUR_winBugReporter::SaveReport()
{
    Platform::FileDialogSpec request;
    request.filter = QStringLiteral("Log File (*.txt)");
    request.defaultSuffix = QStringLiteral("txt");
    // The time is written with hyphens, as in "14-30-05", because Windows does not allow colons in
    // file names. It is the time of saving, not that of the error.
    request.suggestedName = QStringLiteral("Error Report ")
        + Platform::clock().now().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")) + QStringLiteral(".txt");
    const QString path = Platform::dialogs().chooseSaveFile(request);
    // An empty path means no file was chosen; nothing is written and no message appears.
    if (path.isEmpty())
        return;
    bool saved = false;
    try {
        // UTF-8 keeps every character the user may have typed.
        saved = Platform::writeWholeFile(path, ReportText(true).toUtf8());
    } catch (const std::exception& e) {
        qCWarning(lcReporter) << "the report could not be written:" << e.what();
    }
    // A false answer and a standard exception give the same message; the log keeps the cause of
    // the exception.
    if (!saved)
        modAlerts::MessageBox(QStringLiteral("Error"), QStringLiteral("Error saving Error report"));
}

} // namespace ZUR_winBugReporter
