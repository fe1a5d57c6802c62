// The yardstick of the start-up benchmark: an empty Qt main window, nothing
// else. `--size WxH` gives it the same size as the program's window, so both
// pay for the same backing store. `--text` adds a menu bar of three menus and
// one line of text: the floor of any window that shows text (font database,
// shaping, the desktop's menu services).
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStringList>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    const QStringList args = QCoreApplication::arguments();
    if (args.contains(QStringLiteral("--text"))) {
        for (const char* menu : {"&File", "&Edit", "Help"})
            window.menuBar()->addMenu(QString::fromLatin1(menu));
        window.setCentralWidget(new QLabel(QStringLiteral("Registrar List"), &window));
    }
    const qsizetype at = args.indexOf(QStringLiteral("--size"));
    if (at >= 0 && at + 1 < args.size()) {
        const QStringList size = args[at + 1].split(QLatin1Char('x'));
        if (size.size() == 2)
            window.resize(size[0].toInt(), size[1].toInt());
    }
    window.show();
    return app.exec();
}
