// The yardstick of the start-up benchmark: an empty Qt main window, nothing
// else. `--size WxH` gives it the same size as the program's window, so both
// pay for the same backing store.
#include <QApplication>
#include <QMainWindow>
#include <QStringList>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--size"));
    if (at >= 0 && at + 1 < args.size()) {
        const QStringList size = args[at + 1].split(QLatin1Char('x'));
        if (size.size() == 2)
            window.resize(size[0].toInt(), size[1].toInt());
    }
    window.show();
    return app.exec();
}
