#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Platform {

enum class ListBoxColumnType : std::uint8_t { Default, CheckBox, TextField, TextArea };

// The cells of a ListBox in flat row-major arrays: a grid of a few thousand
// cells is painted many times a second, so reads are a bounds check and an
// index, never a lookup. Tags, tooltips, accessible texts, checks and cell
// alignments are allocated only once a cell of that kind is set.
//
// A cell may hold a text of any length; what is laid out of it (drawn, shown
// as a tooltip, read by a screen reader) is shortened (shortenedName). Only
// the edit role hands out the whole text.
class ListBoxModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ListBoxModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Column captions given by the list's header: the accessible names of
    // its sections. Sections without one read as Qt's default number.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;

    int rows() const { return mRows; }
    int columns() const { return mColumns; }
    bool isCell(int row, int column) const
    {
        return row >= 0 && row < mRows && column >= 0 && column < mColumns;
    }

    void setColumns(int count);
    void insertRowAt(int row, const QStringList& texts);
    void removeRowAt(int row);
    void setRows(int count);
    void clearRows();

    // Unchecked: callers test isCell first.
    const QString& text(int row, int column) const { return mText[at(row, column)]; }
    // A new text drops the cell's accessible text: it belonged to the old one.
    void setText(int row, int column, const QString& text);
    // What a screen reader reads for the cell; a null text reads the cell's own.
    QString accessibleText(int row, int column) const;
    void setAccessibleText(int row, int column, const QString& text);
    QVariant cellTag(int row, int column) const;
    void setCellTag(int row, int column, const QVariant& tag);
    QString toolTip(int row, int column) const;
    // A new tooltip drops the read form the cell's old one had.
    void setToolTip(int row, int column, const QString& text);
    // The tooltip as a screen reader reads it; a null text reads as shown.
    QString toolTipRead(int row, int column) const;
    void setToolTipRead(int row, int column, const QString& text);
    // Asked first for what a screen reader reads of a cell (its name or its
    // description, by role); no answer leaves the cell's own.
    using Reading = std::function<std::optional<QString>(int row, int column, int role)>;
    void setReading(Reading reading) { mReading = std::move(reading); }
    Qt::CheckState check(int row, int column) const;
    void setCheck(int row, int column, Qt::CheckState state);
    // 0 when the cell follows its column.
    Qt::Alignment cellAlignment(int row, int column) const;
    void setCellAlignment(int row, int column, Qt::Alignment alignment);

    const QVariant& rowTag(int row) const { return mRowTags[static_cast<std::size_t>(row)]; }
    void setRowTag(int row, const QVariant& tag) { mRowTags[static_cast<std::size_t>(row)] = tag; }

    ListBoxColumnType columnType(int column) const { return mColumnTypes[static_cast<std::size_t>(column)]; }
    void setColumnType(int column, ListBoxColumnType type);
    Qt::Alignment columnAlignment(int column) const { return mColumnAlign[static_cast<std::size_t>(column)]; }
    void setColumnAlignment(int column, Qt::Alignment alignment);

private:
    std::size_t at(int row, int column) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(mColumns)
            + static_cast<std::size_t>(column);
    }
    template <typename T> void insertSlice(std::vector<T>& v, int row, bool lazy);
    template <typename T> void removeSlice(std::vector<T>& v, int row, bool lazy);
    template <typename T> void relayout(std::vector<T>& v, int newColumns, bool lazy);

    int mRows = 0;
    int mColumns = 1;
    std::vector<QString> mText;
    std::vector<QVariant> mCellTags;
    std::vector<QString> mToolTips;
    std::vector<QString> mAccessibleTexts;
    std::vector<QString> mToolTipReads;
    std::vector<std::int8_t> mChecks;
    std::vector<std::uint16_t> mCellAlign;
    std::vector<QVariant> mRowTags;
    std::vector<ListBoxColumnType> mColumnTypes{ListBoxColumnType::Default};
    std::vector<Qt::Alignment> mColumnAlign{Qt::AlignLeft};
    std::vector<QVariant> mColumnCaptions;
    Reading mReading;
};

} // namespace Platform
