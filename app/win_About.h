#pragma once

#include "app/SharedWindow.h"

#include <QWidget>

class QLabel;
class QPainter;
class QStackedWidget;
class QTextEdit;
class SegmentedButton;

// The About window: the version page (logo, name, build label) and the
// licence page, switched by a two-segment button.
class win_About final : public QWidget, public SharedWindow<win_About> {
    Q_OBJECT
public:
    // The open window, or a new one, shown on its version page.

    ~win_About() override;

    QStackedWidget* AboutPagePanel() const { return mAboutPagePanel; }
    QTextEdit* ta_EULA() const { return mEULA; }
    QWidget* LogoCanvas() const { return mLogoCanvas; }
    QLabel* lbl_Build() const { return mBuild; }
    SegmentedButton* AboutSegmentedButton() const { return mAboutSegmentedButton; }

    // Draws the logo and the product name on a canvas of width x height.
    static void LogoCanvas_Paint(QPainter& g, int width, int height);
    // Where the name starts: x = (W + h - text width) / 2.
    static double LogoTextLeft(int width, int height, double textWidth);
    // The build label's text, lines joined by the platform's line end.
    static QString BuildLabelText();
    static QString LicenceText();

    void lbl_Build_Open();
    void AboutSegmentedButton_Pressed(int index);

private:
    friend class SharedWindow<win_About>;
    win_About();

    QStackedWidget* mAboutPagePanel = nullptr;
    QTextEdit* mEULA = nullptr;
    QWidget* mLogoCanvas = nullptr;
    QLabel* mBuild = nullptr;
    SegmentedButton* mAboutSegmentedButton = nullptr;
};
