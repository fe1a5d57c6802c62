#pragma once

#include <QAction>

#include <optional>

// One recently opened document in File > Open Recent: its caption is the
// document's native path, its tag the file made from that path (none when the
// path is not one the platform can use).
class OpenRecentMenuItem final : public QAction {
    Q_OBJECT
public:
    OpenRecentMenuItem(const QString& path, std::optional<QString> file, QObject* parent = nullptr);

    // The path as given; the menu shows it literally, "&" included.
    const QString& caption() const { return mPath; }
    const std::optional<QString>& tag() const { return mFile; }

    // Opens the file in this program, as File > Open does; always true.
    bool Action();

private:
    QString mPath;
    std::optional<QString> mFile;
};
