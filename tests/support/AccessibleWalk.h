#pragma once

#include <QAccessible>
#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <functional>
#include <set>
#include <string>

// What a screen reader meets of a window or a page, through Qt's accessible
// interfaces, as the platform's bridge walks them.
namespace TestSupport {

inline bool hasIsolateMark(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x2066 && c.unicode() <= 0x2069)
            return true;
    return false;
}

// Invisible characters as <U+XXXX>, so a failure shows them.
inline QString visible(const QString& text)
{
    QString out;
    for (const QChar c : text)
        out += c.unicode() >= 0x20 && c.unicode() < 0x7F
            ? QString(c)
            : QStringLiteral("<U+%1>").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return out;
}

inline QString describe(QAccessibleInterface* i)
{
    QString what = QStringLiteral("role %1 \"%2\"").arg(int(i->role())).arg(visible(i->text(QAccessible::Name)));
    if (QObject* o = i->object())
        what += QStringLiteral(" (") + QLatin1String(o->metaObject()->className()) + QLatin1Char(' ')
            + o->objectName() + QLatin1Char(')');
    return what;
}

// Cells, rows and list items may go unnamed (an empty cell reads as empty);
// every other control that takes the focus needs a name.
inline bool mayGoUnnamed(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Cell:
    case QAccessible::ListItem:
    case QAccessible::Row:
    case QAccessible::TreeItem:
    case QAccessible::ColumnHeader:
    case QAccessible::RowHeader:
        return true;
    default:
        return false;
    }
}

// Walks every showing interface below `root` (hidden ones and what they hold
// are passed over, as a screen reader passes them) and answers one line per
// fault: a name or description carrying an isolate mark; a focusable control
// other than a cell or list row without a name; a combo box not linked to a
// label.
inline QStringList accessibleFaults(QWidget* root)
{
    QStringList faults;
    std::set<QAccessibleInterface*> seen;
    const std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* i, int depth) {
        if (!i || !i->isValid() || depth > 40 || !seen.insert(i).second)
            return;
        const QAccessible::State state = i->state();
        if (state.invisible)
            return;
        const QString name = i->text(QAccessible::Name);
        if (hasIsolateMark(name))
            faults << QStringLiteral("isolate marks in the name of ") + describe(i);
        if (hasIsolateMark(i->text(QAccessible::Description)))
            faults << QStringLiteral("isolate marks in the description of ") + describe(i) + QStringLiteral(": ")
                    + visible(i->text(QAccessible::Description));
        if (state.focusable && !mayGoUnnamed(i->role()) && name.trimmed().isEmpty())
            faults << QStringLiteral("no name: ") + describe(i);
        if (i->role() == QAccessible::ComboBox) {
            const auto labels = i->relations(QAccessible::Label);
            if (labels.isEmpty() || labels.front().first->text(QAccessible::Name).trimmed().isEmpty())
                faults << QStringLiteral("no label: ") + describe(i);
        }
        for (int c = 0; c < i->childCount(); ++c)
            walk(i->child(c), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(root), 0);
    return faults;
}

// The same, one fault a line, for a readable failure ("" when there is none).
inline std::string faultsOf(QWidget* root)
{
    return accessibleFaults(root).join(QLatin1Char('\n')).toStdString();
}

// The object names the focus passes through on real Tab presses from
// `start`, until it comes back to it (or `limit` presses).
inline QStringList tabChain(QWidget* start, int limit = 60)
{
    QStringList met;
    start->window()->activateWindow();
    if (!QTest::qWaitForWindowActive(start->window()))
        return {QStringLiteral("<the window never became active>")};
    start->setFocus(Qt::TabFocusReason);
    for (int n = 0; n < limit; ++n) {
        QWidget* now = QApplication::focusWidget();
        if (!now)
            break;
        QTest::keyClick(now, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        if (!next || next == start)
            break;
        met << next->objectName();
    }
    return met;
}

} // namespace TestSupport
