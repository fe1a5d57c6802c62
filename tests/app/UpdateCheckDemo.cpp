// The real program, started against a loopback HTTPS server that serves a
// manifest signed with a key made now, so its start-up check can be watched
// end to end. The result is written to the debug log.
#include "app/App.h"
#include "tests/support/TlsTestServer.h"
#include "tests/update/engine/ManifestSigner.h"

#include <QLoggingCategory>

int main(int argc, char** argv)
{
    App app(argc, argv);
    Platform::installQtServices();
    QLoggingCategory::setFilterRules(QStringLiteral("kestrovane.update.info=true\nkestrovane.update.debug=true"));

    TestSupport::TrustTestCa trust;
    TestSupport::UseTestPublisherKey key;
    TestSupport::TlsTestServer server;
    TestSupport::HttpResponse answer;
    answer.body = TestSupport::ManifestSigner::instance().packet(
        "[" + TestSupport::manifestEntry("1.2.0") + ",\n" + TestSupport::manifestEntry("1.1.0") + "]");
    server.route(QStringLiteral("/kestrovane/KestrovaneVaneVersions.html"), answer);
    QObject::connect(&server, &TestSupport::TlsTestServer::requestReceived, &server,
                     [](const TestSupport::HttpRequestRecord& request) {
                         qInfo().noquote() << "manifest server:" << request.method << request.target;
                     });
    app.setUpdateManifestUrl(server.url(QStringLiteral("/kestrovane/KestrovaneVaneVersions.html")).toString());
    return app.Run();
}
