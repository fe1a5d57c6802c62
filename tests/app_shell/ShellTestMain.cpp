/*
 * Runs the GoogleTest tests inside one App, on Qt's offscreen platform unless the environment
 * names another, with an Australian English locale and a temporary data folder.
 */
#include "app/core/Module_Preferences.h"
#include "app/shell/App.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
    QTemporaryDir appData;
    Module_Preferences::setApplicationDataFolder(appData.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
