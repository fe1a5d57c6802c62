/*
 * Builds the About window: a stack with a version page and a licence page, switched by a segmented
 * button below it. The constructor creates every widget, then lbl_Build_Open fills in the version
 * text. The logo is painted on demand by a small canvas widget that passes its painter and size to
 * LogoCanvas_Paint. Page order and segment order must match, since a segment's index is used
 * directly as the page index.
 */
#include "app/win_About.h"

#include "core/AppClass.h"
#include "core/AppVersion.h"
#include "core/BuildSettings.h"
#include "core/Pictures.h"
#include "app/App.h"
#include "controls/SegmentedButton.h"
#include "platform/Conventions.h"
#include "platform/Services.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTextEdit>

namespace {

QString productName()
{
    const auto& record = Module_Global::ActiveApp();
    return record ? record->Name : QStringLiteral("Kestrovane");
}

// The locale's medium date: its long form without the weekday, month abbreviated.
QString mediumDate(const QDate& date)
{
    // For example, "dddd, MMMM d, yyyy" loses "dddd, " and becomes "MMM d, yyyy".
    QString format = QLocale().dateFormat(QLocale::LongFormat);
    // Takes the weekday with the separators after it, but stops at a quote so that quoted literal
    // text in the format stays whole.
    static const QRegularExpression weekday(QStringLiteral("d{4}[^dMy']*"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    // The look-arounds match exactly two letters, so "yy" grows to "yyyy" while an existing "yyyy"
    // is not doubled.
    static const QRegularExpression shortYear(QStringLiteral("(?<!y)yy(?!y)"));
    format.replace(shortYear, QStringLiteral("yyyy"));
    // Trimmed because a weekday at the end of the format leaves the space before it behind.
    return QLocale().toString(date, format.trimmed());
}

class LogoCanvasWidget final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The drawing itself takes only a painter and a size, so it does not depend on this widget.
    void paintEvent(QPaintEvent*) override
    {
        QPainter g(this);
        Platform::guard([&] { win_About::LogoCanvas_Paint(g, width(), height()); });
    }
};

} // namespace

win_About::win_About()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("win_About"));
    // Closing deletes the window, so it must be created with new and pointers to it must not be
    // used after a close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(850, 550);

    mAboutPagePanel = new QStackedWidget(this);
    mAboutPagePanel->setObjectName(QStringLiteral("AboutPagePanel"));
    mAboutPagePanel->setGeometry(0, 0, 850, 500);
    auto* versionPage = new QWidget;
    auto* licencePage = new QWidget;
    // The stack takes ownership of both pages. Version is index 0 and the licence index 1, the
    // same order as the segments added below.
    mAboutPagePanel->addWidget(versionPage);
    mAboutPagePanel->addWidget(licencePage);

    mEULA = new QTextEdit(licencePage);
    mEULA->setObjectName(QStringLiteral("ta_EULA"));
    mEULA->setGeometry(0, 0, 850, 500);
    mEULA->setReadOnly(true);
    mEULA->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mEULA->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont small = mEULA->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    mEULA->setFont(small);
    QPalette textColours = mEULA->palette();
    // Text and background are set together: with only one fixed, a dark theme could leave the
    // licence unreadable.
    textColours.setColor(QPalette::Text, Qt::black);
    textColours.setColor(QPalette::Base, Qt::white);
    mEULA->setPalette(textColours);
    mEULA->setPlainText(LicenceText());

    mLogoCanvas = new LogoCanvasWidget(versionPage);
    mLogoCanvas->setObjectName(QStringLiteral("LogoCanvas"));
    mLogoCanvas->setGeometry(20, 87, 810, 128);
    mLogoCanvas->setAttribute(Qt::WA_TranslucentBackground);
    mLogoCanvas->setFocusPolicy(Qt::NoFocus);

    // This text is replaced by lbl_Build_Open at the end of the constructor.
    mBuild = new QLabel(QStringLiteral("Build Label"), versionPage);
    mBuild->setObjectName(QStringLiteral("lbl_Build"));
    mBuild->setGeometry(87, 271, 677, 152);
    mBuild->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mBuild->setWordWrap(true);
    // Plain text shows the product and company names literally, whatever characters they hold.
    mBuild->setTextFormat(Qt::PlainText);
    mBuild->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette labelColours = mBuild->palette();
    labelColours.setColor(QPalette::WindowText, Qt::black);
    mBuild->setPalette(labelColours);

    mAboutSegmentedButton = new SegmentedButton(this);
    mAboutSegmentedButton->setObjectName(QStringLiteral("AboutSegmentedButton"));
    mAboutSegmentedButton->setGeometry(225, 512, 400, 24);
    mAboutSegmentedButton->addSegment(QStringLiteral("Version"), 200, true);
    mAboutSegmentedButton->addSegment(QStringLiteral("EULA"), 200);
    mAboutSegmentedButton->ResizeSegmentsToFit();
    connect(mAboutSegmentedButton, &SegmentedButton::pressed, this,
            [this](int index) { Platform::guard([&] { AboutSegmentedButton_Pressed(index); }); });

    mAboutPagePanel->setCurrentIndex(0);
    lbl_Build_Open();
    setWindowTitle(QStringLiteral(" About ") + productName());
}

win_About::~win_About() = default;

double win_About::LogoTextLeft(int width, int height, double textWidth)
{
    // Centres a block made of a square picture, as wide as the canvas is high, and the text after
    // it. The text starts at (width - height - textWidth) / 2 + height, which shortens to this. At
    // 810 by 128 with text 400 wide, that is 269.
    return (width + height - textWidth) / 2.0;
}

void win_About::LogoCanvas_Paint(QPainter& g, int width, int height)
{
    const QString text = productName().trimmed();
    QFont font = g.font();
    font.setPixelSize(80);
    font.setBold(true);
    g.setFont(font);
    // Measured with the same font the painter uses, or the block would sit off centre.
    const double tw = QFontMetricsF(font).horizontalAdvance(text);
    const double x = LogoTextLeft(width, height, tw);
    // The y of 100 is the text's baseline, not its top.
    g.drawText(QPointF(x, 100), text);
    // Without its picture the canvas shows the name alone.
    if (const QImage* logo = Pictures::Kestrovanelogo()) {
        g.setRenderHint(QPainter::SmoothPixmapTransform);
        // The picture ends 10 pixels before the text: with the text at 269 it covers 131 to 259.
        // The target is square, so a picture of another shape is stretched to fit.
        g.drawImage(QRectF(x - 10 - height, 0, height, height), *logo, QRectF(logo->rect()));
    }
}

QString win_About::BuildLabelText()
{
    const QString year = QString::number(Platform::clock().today().year());
    // The empty entries become blank lines between the paragraphs. The build date is converted to
    // local time first, so the day shown can differ between time zones.
    const QStringList lines = {
        QStringLiteral("Version %1.%2.%3").arg(AppVersion::MajorVersion).arg(AppVersion::MinorVersion).arg(AppVersion::BugVersion),
        QStringLiteral("Build Date ") + mediumDate(App::BuildDateTime().toLocalTime().date()),
        QString(),
        QStringLiteral("Copyright \u00A9 ") + year + QLatin1Char(' ') + QString::fromUtf8(BuildSettings::kCompanyName)
            + QStringLiteral(". All rights reserved."),
        QString(),
        productName() + QStringLiteral(" is licensed to you under the terms shown on the EULA page."),
    };
    return lines.join(Platform::kLineEnd);
}

QString win_About::LicenceText()
{
    const QString company = QString::fromUtf8(BuildSettings::kCompanyName);
    // A single arg() call fills both %1 places with the company name. Any further %1 added to the
    // text would be filled as well.
    return QStringLiteral(
               "END-USER LICENCE AGREEMENT\n\n"
               "This software is provided by %1 \"as is\", without warranty of any kind, express or implied, "
               "including but not limited to the warranties of merchantability, fitness for a particular purpose "
               "and non-infringement.\n\n"
               "You may install and use the software to prepare duty rosters for your own organisation. "
               "You may not sell, rent or sublicense it, and you may not remove this notice.\n\n"
               "The rosters and other documents you make with the software are yours. The software does not send "
               "them anywhere; error reports leave your computer only when you choose to save or mail one.\n\n"
               "In no event shall %1 be liable for any claim, damages or other liability arising from the use of "
               "the software or from rosters made with it. Check every roster before you publish it.\n")
        .arg(company);
}

void win_About::lbl_Build_Open()
{
    mBuild->setText(BuildLabelText());
}

void win_About::AboutSegmentedButton_Pressed(int index)
{
    // An index without a page is ignored and the current page stays.
    if (index >= 0 && index < mAboutPagePanel->count())
        mAboutPagePanel->setCurrentIndex(index);
}
