#include "app/NavigationPage.h"

#include <QLabel>
#include <QVBoxLayout>

NavigationPage::NavigationPage(QWidget* parent)
    : QWidget(parent)
{
    resize(1100, 550);
}

PlaceholderPage::PlaceholderPage(const QString& caption, QWidget* parent)
    : NavigationPage(parent)
{
    setObjectName(QStringLiteral("PlaceholderPage"));
    mCaption = new QLabel(caption, this);
    mCaption->setObjectName(QStringLiteral("lbl_Caption"));
    // Plain text keeps a caption with markup characters literal.
    mCaption->setTextFormat(Qt::PlainText);
    mCaption->setAlignment(Qt::AlignCenter);
    QFont f = mCaption->font();
    f.setPointSizeF(f.pointSizeF() * 2);
    mCaption->setFont(f);
    // Constructed with the page as parent, the layout installs itself and keeps the label filling
    // the page.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mCaption);
}

QString PlaceholderPage::caption() const
{
    return mCaption->text();
}
