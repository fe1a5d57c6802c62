#pragma once

#include <QHeaderView>
#include <QStringList>

// The header row of an editor page's list: one caption per column, drawn at
// the list's own column widths. The list box hides Qt's header and has no
// header texts of its own, so the captions live here.
class CaptionHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit CaptionHeaderView(QWidget* parent = nullptr);

    // Also given to the model as header data: assistive tools read a
    // section's name there, and would otherwise hear its number.
    void setCaptions(const QStringList& captions);
    QString caption(int column) const { return mCaptions.value(column); }

    void setModel(QAbstractItemModel* model) override;

    static constexpr int kHeight = 20;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sizeHint() const override;

private:
    void publishCaptions();

    QStringList mCaptions;
    // Sections given a caption so far; those past the new captions are emptied.
    int mPublished = 0;
};
