#include "update/engine/VaneException.h"
#include "update/engine/VaneLocale.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

TEST(VaneLocale, GivesTheEnglishTextsWhenNothingIsTranslated)
{
    struct Case {
        QString (*text)(const QString&);
        QString english;
    };
    const Case cases[] = {
        {VaneLocale::kQuitButton, QStringLiteral("Quit && Install")},
        {VaneLocale::kCancelButton, QStringLiteral("&Cancel")},
        {VaneLocale::kExplain64bitMessage,
         QStringLiteral("Your system may not be able to run the 64-bit version. If you\u2019re not sure, do not select it.")},
        {VaneLocale::kVersionMustBeInFormReason, QStringLiteral("Version must be in one of these forms")},
        {VaneLocale::kNoUpdateInfoMessage, QStringLiteral("NO UPDATE INFORMATION")},
        {VaneLocale::kSecondaryNoticeOne,
         QStringLiteral("You have version <<ThisVersion>>. Would you like to install version <<NewVersion>>?")},
        {VaneLocale::kCurrenlyUsing32bitMessage, QStringLiteral("You are currently using the 32-bit version.")},
        {Vane::VaneException::kErrorMissingUpdateURL, QStringLiteral("The update URL is missing.")},
        {Vane::VaneException::kErrorCantFindLibsFolder, QStringLiteral("Can\u2019t locate this applications Libs folder.")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text(QString()), c.english);
        EXPECT_EQ(c.text(QStringLiteral("fr")), c.english);
    }
}

// A translation filed under an exact key replaces the English text.
class KeyTranslator : public QTranslator {
public:
    QString translate(const char*, const char* sourceText, const char*, int) const override
    {
        return QLatin1String(sourceText) == QLatin1String("VaneLocale.kCurrenlyUsing32bitMessage")
            ? QStringLiteral("Sie verwenden die 32-Bit-Version.") : QString();
    }
    bool isEmpty() const override { return false; }
};

TEST(VaneLocale, FindsATranslationByItsKey)
{
    KeyTranslator translator;
    QCoreApplication::installTranslator(&translator);
    EXPECT_EQ(VaneLocale::kCurrenlyUsing32bitMessage(), QStringLiteral("Sie verwenden die 32-Bit-Version."));
    EXPECT_EQ(VaneLocale::kWindowTitle(), QStringLiteral("Update Available"));
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(VaneLocale::kCurrenlyUsing32bitMessage(), QStringLiteral("You are currently using the 32-bit version."));
}

} // namespace
