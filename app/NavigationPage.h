#pragma once

#include <QWidget>

class QLabel;

// A page of the main window: built afresh each time its segment is chosen,
// shown below the navigation bar and stretched with the window.
class NavigationPage : public QWidget {
    Q_OBJECT
public:
    explicit NavigationPage(QWidget* parent = nullptr);

    // Raised once the page is embedded at its place; pages read their table here.
    virtual void Opened() {}
    // Raised before the page is removed and the next one is built; pages drop
    // the caches they feed here.
    virtual void Closing() {}
};

// What a segment shows until its page class exists: its caption, nothing else.
class PlaceholderPage final : public NavigationPage {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& caption, QWidget* parent = nullptr);
    QString caption() const;

private:
    QLabel* mCaption = nullptr;
};
