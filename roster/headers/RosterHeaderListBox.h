#pragma once

#include "platform/widgets/ListBox.h"
#include "roster/grid/GridTextPainter.h"
#include "roster/model/Roster.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Roster {

// The fill of a registrar-header column by the level text of its third row:
// translucent green for "1", blue for "2" to "4", red for "PF", else white.
Platform::Color RegistrarLevelColor(const QString& levelText);

} // namespace Roster

// The grid every header around the roster grid is made of: plain cells split
// by one light-grey line, black text through the roster grid's text painter,
// its background event raised to the holder, its height fitted to its rows.
// It also fills the registrar header, the statistics rows and the shift-name
// rows from the current term.
class RosterHeaderListBox : public Platform::ListBox {
    Q_OBJECT
public:
    static constexpr Platform::Color kLineColor = 0x00CCCCCC;
    static constexpr int kColumnWidth = 50;

    explicit RosterHeaderListBox(QWidget* parent = nullptr);
    ~RosterHeaderListBox() override;

    // One empty row per term shift, tagged with it; one centred 50-pixel
    // column per term registrar. Fits the height.
    virtual void InitializeHeader();
    // One row per given shift with its name, right-aligned in column 0,
    // tagged with the shift. Fits the height. The page passes
    // Roster::CurrentTermShifts().
    virtual void InitializeHeaderFields(const std::vector<std::shared_ptr<const Roster::ShiftRecord>>& shifts);
    // One centred 50-pixel column per term registrar, three rows: surname
    // (with "*" and the notes as tooltip when there are notes), first name,
    // level ("PF" for 5). Fits the height.
    virtual void InitializeRegistrars();
    // Height = rows x row height + the frame above and below (2 pixels with
    // a one-pixel frame); position and width stay.
    virtual void ResizeToFit();
    int fittedHeight() const;

    // The shift a row was tagged with by InitializeHeader or
    // InitializeHeaderFields; nullopt for any other row.
    std::optional<Roster::Shift> rowShift(int row) const;

    // --- holder hooks with an answer
    // True: the handler drew the text itself (see PaintGridCellText).
    void setCellTextPaintHandler(Roster::CellTextPaintHandler handler) { mCellTextPaintHandler = std::move(handler); }
    // x, y, horizontal and vertical delta; true stops the grid's own scrolling.
    using MouseWheelHandler = std::function<bool(int x, int y, int deltaX, int deltaY)>;
    void setMouseWheelHandler(MouseWheelHandler handler) { mMouseWheelHandler = std::move(handler); }

signals:
    // Once for every cell background painted, rows past the last included.
    // A plain header raises it before anything is drawn, so a handler may
    // fill the cell; the grey lines are drawn over it.
    void CellBackgroundPaint(QPainter* g, int row, int column);
    // The grid was opened (first show or Open()).
    void Opened();

protected:
    bool Event_CellBackgroundPaint(QPainter& g, int row, int column, const QRect& cell) final;
    bool Event_CellTextPaint(QPainter& g, int row, int column, const QRect& cell, int x, int y) override;
    bool Event_MouseWheel(const Platform::ListBoxPoint& p, int deltaX, int deltaY) override;
    void Event_Open() override;

    // The cell's background under the grey lines; the default raises
    // CellBackgroundPaint. A subclass fills the cell its own way and raises
    // the event where its contract says. A throw is logged once; the lines
    // are drawn anyway.
    virtual void paintHeaderBackground(QPainter& g, int row, int column, const QRect& cell);

    void reportPaintFailureOnce(const QString& what);

    // Column count, one centred 50-pixel column each.
    void layOutRegistrarColumns(int columns);
    // Replaces every row with one per shift, texts from `name` when asked.
    void layOutShiftRows(const std::vector<std::shared_ptr<const Roster::ShiftRecord>>& shifts, bool withNames);

private:
    void PopulateHeader();
    void PopulateHeaderFields(const std::vector<std::shared_ptr<const Roster::ShiftRecord>>& shifts);
    void PopulateRegistrars();

    std::vector<Roster::Shift> mRowShifts;
    Roster::CellTextPaintHandler mCellTextPaintHandler;
    MouseWheelHandler mMouseWheelHandler;
    bool mPaintFailureReported = false;
};
