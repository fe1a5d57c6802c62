#pragma once

#include <QString>

class QLabel;

namespace Platform {

// A text put on screen in the two forms it takes there: as drawn, with each
// name from outside shortened and isolated (isolatedName), and as a screen
// reader reads it, with the names as stored (shortened alike). The isolate
// marks are there for drawing only; an accessible name never carries them.
class ShownText {
public:
    ShownText() = default;
    // The program's own text: drawn and read alike.
    ShownText(const QString& text) : mDrawn(text), mRead(text) {}
    // A text made of names elsewhere, in both its forms.
    ShownText(const QString& drawn, const QString& read) : mDrawn(drawn), mRead(read) {}

    // A name from the document or the web.
    static ShownText name(const QString& stored);

    const QString& drawn() const { return mDrawn; }
    const QString& read() const { return mRead; }
    // True when a screen reader needs its own form of the text.
    bool readsDifferently() const { return mRead != mDrawn; }

    ShownText& operator+=(const ShownText& other);
    friend ShownText operator+(ShownText a, const ShownText& b) { return a += b; }

private:
    QString mDrawn;
    QString mRead;
};

// Shows the text on a label, as plain text; its accessible name is the text as read.
void showOn(QLabel* label, const ShownText& text);

// `text` in the form a tool tip shows as typed. Qt reads a tip as rich text
// whenever it looks like markup, so such a text gets invisible word joiners
// where its markup would start, which Qt then shows as plain text.
QString toolTipText(const QString& text);
// A tip made by toolTipText, as a screen reader should read it.
QString toolTipRead(QString shown);

} // namespace Platform
