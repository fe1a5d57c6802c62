#pragma once

#include "app/SharedWindow.h"

#include <QWidget>

#include <cstdint>

class QTextEdit;

// A floating window that shows one longer text read-only.
class win_TextArea final : public QWidget, public SharedWindow<win_TextArea> {
    Q_OBJECT
public:
    // The open window, or a new one: visible at once, 600 x 400, "Untitled".

    ~win_TextArea() override;

    QTextEdit* ta_Info() const { return mInfo; }
    // Replaces title and text; a size of -1 keeps that dimension. Neither
    // shows, activates nor moves the window.
    void Initialize(const QString& title, const QString& text, std::int64_t width, std::int64_t height);

private:
    friend class SharedWindow<win_TextArea>;
    win_TextArea();

    QTextEdit* mInfo = nullptr;
};
