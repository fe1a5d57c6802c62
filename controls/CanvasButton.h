#pragma once

#include "platform/Conventions.h"

#include <QString>
#include <QWidget>

class QPainter;

// A push button that draws itself in three states and raises PostClick on a
// release over it. Subclasses change the look through the drawing hooks only.
class CanvasButton : public QWidget {
    Q_OBJECT
public:
    enum class ButtonStates { Normal = 0, Hover = 1, Pressed = 2 };

    explicit CanvasButton(QWidget* parent = nullptr);

    ButtonStates ButtonState() const { return mButtonState; }
    // Writing the caption does not repaint: the holder repaints the area.
    QString CaptionText() const { return mCaptionText; }
    void SetCaptionText(const QString& text) { mCaptionText = text; }
    QString ID() const { return mID; }
    void SetID(const QString& id) { mID = id; }

    // The number of controls in the button's window sharing its object name.
    virtual int SetCount() const;

    // The whole look, in the order background, border, caption, icon.
    virtual void PaintButton(QPainter& g);

signals:
    void PostClick();
    void PostMouseEnter();
    void PostMouseExit();

protected:
    virtual int CaptionFontSize() const;
    virtual void DrawBackground(QPainter& g);
    virtual void DrawBorder(QPainter& g);
    virtual void DrawCaption(QPainter& g);
    virtual void DrawIcon(QPainter& g);
    virtual Platform::Color GetActiveCaptionColor() const;
    virtual Platform::Color GetActiveColor() const;
    virtual bool GetActiveState() const;
    // Both far edges count as inside.
    virtual bool MouseOverControl(int x, int y) const;
    virtual Platform::Color SetCaptionColor(ButtonStates state) const;

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // Fills or outlines the button's whole area in one colour.
    void fillArea(QPainter& g, Platform::Color colour);
    void outlineArea(QPainter& g, Platform::Color colour);

private:
    void changeState(ButtonStates state);

    ButtonStates mButtonState = ButtonStates::Normal;
    QString mCaptionText;
    QString mID;
};
