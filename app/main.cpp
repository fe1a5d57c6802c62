/*
 * Builds the App, installs the Qt services and returns Run's result as the exit code.
 */
#include "app/App.h"

int main(int argc, char** argv)
{
    App app(argc, argv);
    Platform::installQtServices();
    return app.Run();
}
