/*
 * Turns a mouse release, the Return or Enter key and an assistive tool's press into one PostClick
 * signal, and paints the button. Mouse events store the new state through changeState, which
 * schedules a repaint; paintEvent then runs PaintButton, whose hooks read that state. Handlers do
 * their work inside Platform::guard. The first button built also installs the accessibility
 * factory that serves the later ones.
 */
#include "controls/CanvasButton.h"

#include "core/GlobalWidgets.h"
#include "core/Module_Global.h"
#include "platform/Services.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Read out as the button it draws: named by its accessible name or caption,
// pressed as a click presses it.
class CanvasButtonAccessible final : public QAccessibleWidget {
public:
    explicit CanvasButtonAccessible(CanvasButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        // A name set on the widget wins; the caption steps in only for the Name text and only when
        // that is empty.
        const QString own = QAccessibleWidget::text(t);
        return t == QAccessible::Name && own.isEmpty() ? button()->CaptionText() : own;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        // This call does not come through Qt's input events, which are withheld from a disabled
        // widget, so the enabled flag has to be tested here.
        if (action == pressAction() && button()->isEnabled())
            Platform::guard([&] { emit button()->PostClick(); });
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The cast holds because the constructor accepts nothing but a CanvasButton.
    CanvasButton* button() const { return static_cast<CanvasButton*>(widget()); }
};

QAccessibleInterface* canvasButtonFactory(const QString&, QObject* object)
{
    if (auto* button = qobject_cast<CanvasButton*>(object))
        return new CanvasButtonAccessible(button);
    // Null tells Qt that this factory does not serve the object, so it can try others.
    return nullptr;
}

} // namespace

CanvasButton::CanvasButton(QWidget* parent) : QWidget(parent)
{
    // A function-local static runs its initialiser once, so the factory is not installed again for
    // each button.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&canvasButtonFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::NoFocus);
}

int CanvasButton::SetCount() const
{
    return Module_Global::ControlSetCount(this);
}

void CanvasButton::PaintButton(QPainter& g)
{
    // The background covers the area, so it has to come first or it would hide the rest.
    DrawBackground(g);
    DrawBorder(g);
    DrawCaption(g);
    DrawIcon(g);
}

int CanvasButton::CaptionFontSize() const
{
    return 12;
}

void CanvasButton::DrawBackground(QPainter& g)
{
    Platform::Color colour = 0x000000;
    // The active state overrides the mouse state: an active button keeps its colour under hover
    // and press.
    if (GetActiveState()) {
        colour = GetActiveColor();
    } else {
        switch (mButtonState) {
        case ButtonStates::Normal: colour = 0xFFFFFF; break;
        case ButtonStates::Hover: colour = 0xDDDDDD; break;
        case ButtonStates::Pressed: colour = 0xCCCCCC; break;
        }
    }
    fillArea(g, colour);
}

void CanvasButton::DrawBorder(QPainter& g)
{
    outlineArea(g, 0xA0A0A0);
}

void CanvasButton::DrawCaption(QPainter& g)
{
    if (mCaptionText.isEmpty())
        return;
    const Platform::Color colour = GetActiveState() ? GetActiveCaptionColor() : SetCaptionColor(mButtonState);
    Module_Global::CentreWrapText(g, width(), height(), mCaptionText, CaptionFontSize(), colour, false, 2);
}

void CanvasButton::DrawIcon(QPainter&) {}

Platform::Color CanvasButton::GetActiveCaptionColor() const
{
    return 0x0000FF;
}

Platform::Color CanvasButton::GetActiveColor() const
{
    return 0x0000FF;
}

bool CanvasButton::GetActiveState() const
{
    return false;
}

bool CanvasButton::MouseOverControl(int x, int y) const
{
    return x >= 0 && x <= width() && y >= 0 && y <= height();
}

Platform::Color CanvasButton::SetCaptionColor(ButtonStates state) const
{
    return state == ButtonStates::Hover ? 0x0000FF : 0x000000;
}

void CanvasButton::fillArea(QPainter& g, Platform::Color colour)
{
    g.fillRect(QRect(0, 0, width(), height()), Platform::toQColor(colour));
}

void CanvasButton::outlineArea(QPainter& g, Platform::Color colour)
{
    g.save();
    g.setRenderHint(QPainter::Antialiasing, false);
    g.setPen(QPen(Platform::toQColor(colour), 0));
    g.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past the size given, so a 24 by 22 button draws 23 by
    // 21 to keep its right and bottom lines inside.
    g.drawRect(QRect(0, 0, width() - 1, height() - 1));
    g.restore();
}

void CanvasButton::changeState(ButtonStates state)
{
    mButtonState = state;
    update();
}

void CanvasButton::enterEvent(QEnterEvent*)
{
    Platform::guard([&] {
        changeState(ButtonStates::Hover);
        emit PostMouseEnter();
    });
}

void CanvasButton::leaveEvent(QEvent*)
{
    Platform::guard([&] {
        changeState(ButtonStates::Normal);
        emit PostMouseExit();
    });
}

void CanvasButton::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press makes the release come here too.
    event->accept();
    Platform::guard([&] { changeState(ButtonStates::Pressed); });
}

void CanvasButton::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    Platform::guard([&] {
        // A release outside raises no click and leaves the state alone; leaveEvent is what returns
        // it to Normal.
        if (!MouseOverControl(at.x(), at.y()))
            return;
        // The state changes before the signal, because a slot may destroy the button and nothing
        // may touch it afterwards.
        changeState(ButtonStates::Hover);
        emit PostClick();
    });
}

void CanvasButton::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // The text test also accepts a key with another code that types a carriage return or line
    // feed.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || (!text.isEmpty() && (text.at(0) == QLatin1Char('\r') || text.at(0) == QLatin1Char('\n')));
    if (!enter) {
        // An ignored key event goes on to the parent widget.
        event->ignore();
        return;
    }
    event->accept();
    Platform::guard([&] { emit PostClick(); });
}

void CanvasButton::paintEvent(QPaintEvent*)
{
    Platform::guard([&] {
        QPainter g(this);
        PaintButton(g);
    });
}
