#pragma once

#include <QTemporaryDir>

namespace TestSupport {

// What every test binary sets up once its application object exists: the
// locale pinned and the per-user folder pointed at a temporary one.
class TestEnvironment {
public:
    TestEnvironment();

private:
    QTemporaryDir mAppData;
};

// Offscreen unless the caller chose a platform; call before the application object.
void useOffscreenPlatform();

} // namespace TestSupport
