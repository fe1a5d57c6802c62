#pragma once

#include "core/AppClass.h"
#include "platform/Conventions.h"
#include "platform/Json.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QPainter;

// Small stateless helpers shared by every subsystem.
namespace Module_Global {

enum class DistinctColorEnum {
    Maroon = 0, Brown, Olive, Teal, Navy, Black, Red, Orange, Yellow, Lime, Green,
    Cyan, Blue, Purple, Magenta, Grey, Pink, Apricot, Beige, Mint, Lavender, White
};

enum class GenericButtonEnum { Border = 0, Fill = 1, Caption = 2, Hover = 3, Normal = 4 };

Platform::Color DIstinctColor(DistinctColorEnum index);
Platform::Color DIstinctColor(int index);
Platform::Color GenericButtonColor(GenericButtonEnum part, GenericButtonEnum state);

// Draws text centred in a width x height area on one line or two.
void CentreWrapText(QPainter& g, int width, int height, const QString& text, double textSize,
                    Platform::Color colour, bool bold, int margin);
// The two lines CentreWrapText draws, measured in the painter's current font.
QStringList CentreWrapLines(QPainter& g, int width, const QString& text, int margin);

void AppendArray(std::vector<std::int64_t>& target, const std::vector<std::int64_t>& source);

QDateTime& DateOnly(QDateTime& d);
QDate TodaysDate();
int DaysTo(const QDate& from, const QDate& to);
int DaysTo(const QDateTime& from, const QDateTime& to);
QString DayFromDayOfWeek(std::int64_t n);

QString EncodeCSV(const QString& field);
QString ParameterStringify(const QStringList& keys, const QStringList& values);
// The value under subKey of the object held under key; no defaults.
Platform::Json GetValue(const Platform::Json& d, const std::string& key, const std::string& subKey);
bool IsValidJSON(const QString& text);

} // namespace Module_Global
