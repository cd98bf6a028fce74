#pragma once

#include "ui/frame/Icons.h"

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QString>

#include <optional>
#include <vector>

class QLabel;

namespace tilva::ui {

// One of the home screen's large links to a screen: an icon on a tinted tile, a title and a
// subtitle. The whole card is the button; Tab reaches it, Enter or Space opens it. It draws
// all of it itself: six cards of child widgets would cost the home screen's first showing
// thirty widgets to style and lay out.
class MenuCard final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuCard)

public:
    MenuCard(Icon icon, const QColor &accent, const QColor &tint, const QString &title,
             const QString &subtitle, const QString &route, QWidget *parent = nullptr);

    QString title() const { return title_; }
    QString subtitle() const { return subtitle_; }
    QString route() const { return route_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The icons a card of `icon` in `accent` draws.
    static std::vector<IconRequest> iconsOf(Icon icon, const QColor &accent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont titleFont() const;
    QFont subtitleFont() const;

    // The two lines' measures, taken once per font: shaping them is most of a card's layout.
    struct TextMeasures
    {
        int titleAdvance = 0;
        int subtitleAdvance = 0;
        int titleHeight = 0;
        int subtitleHeight = 0;
    };
    const TextMeasures &measures() const;

    QString route_;
    Icon icon_;
    QColor accent_;
    QColor tint_;
    QString title_;
    QString subtitle_;
    bool hovered_ = false;
    bool keyboardFocus_ = false;
    mutable std::optional<TextMeasures> measures_;
};

// A figure of the day: a label in capitals over the value, with an icon beside.
class FigureCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FigureCard)

public:
    FigureCard(Icon icon, const QColor &accent, const QColor &tint, const QString &caption,
               QWidget *parent = nullptr);

    // The width that shows the caption and the whole amount on one line, as the card stands.
    int neededWidth() const;
    QString caption() const;
    QString value() const;
    void setValue(const QString &value);
    // The amount's size in pixels now: smaller than the style's when the card is narrow.
    int valuePixelSize() const;

    static IconRequest iconOf(Icon icon, const QColor &accent);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The width the caption and the amount need with the icon or without, the amount at `px`.
    int widthFor(bool tile, int px) const;
    int stylePixelSize() const;
    // Three cards stay in a row however large the amounts: in a narrow card the icon goes,
    // then the amount gets smaller until it shows whole.
    void fitWidth();

    QLabel *caption_;
    QLabel *value_;
    QLabel *tile_;
    // The amount's size set on the card; 0 while it keeps the style's.
    int valuePx_ = 0;
    mutable int stylePx_ = 0;
};

// The round badge of the home screen, a shop on emerald.
class HomeBadge final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeBadge)

public:
    explicit HomeBadge(int diameter, QWidget *parent = nullptr);

    static IconRequest iconOf(int diameter);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int diameter_;
};

} // namespace tilva::ui
