/*
 * Pins the default locale to Australian English, sends the application data to a temporary folder
 * and picks the offscreen platform when none is set.
 */
#include "tests/support/TestEnvironment.h"

#include "core/Module_Preferences.h"

#include <QLocale>

namespace TestSupport {

TestEnvironment::TestEnvironment()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
    Module_Preferences::setApplicationDataFolder(mAppData.path());
}

void useOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace TestSupport
