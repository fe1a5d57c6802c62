#pragma once

#include <QString>

class QWidget;

// Modal questions and notes for the error reporter.
namespace modAlerts {

enum class AlertTypes { Stop = 0, Note = 1, Caution = 2, None = 3, Question = 4 };

// 1 action, 2 cancel, 3 alternate, 0 no button. Empty cancel and alternate
// captions hide those buttons; the action button is always shown.
int Alert(int type, const QString& message, const QString& explanation, const QString& actionCaption,
          const QString& cancelCaption, const QString& alternateCaption, QWidget* parent = nullptr);
inline int Alert(AlertTypes type, const QString& message, const QString& explanation,
                 const QString& actionCaption, const QString& cancelCaption,
                 const QString& alternateCaption, QWidget* parent = nullptr)
{
    return Alert(static_cast<int>(type), message, explanation, actionCaption, cancelCaption,
                 alternateCaption, parent);
}

void MessageBox(const QString& message, const QString& explanation, QWidget* parent = nullptr);

// Asks before a file is replaced that no save dialog confirmed (a name the
// program lengthened with an extension); true when the user agrees.
bool ConfirmReplace(const QString& path, QWidget* parent = nullptr);

} // namespace modAlerts
