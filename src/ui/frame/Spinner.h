#pragma once

#include <QColor>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QWidget>

class QVariantAnimation;

namespace tilva::ui {

// A ring with a turning arc, drawn at `angle` degrees: the same picture for the loading views,
// the busy buttons and anything else that waits on work.
QPixmap spinnerPixmap(const QColor &color, int logicalSize, qreal devicePixelRatio, qreal angle);

// The turning ring as a widget. It turns only while visible.
class Spinner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Spinner)

public:
    explicit Spinner(int diameter, const QColor &color, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    bool isSpinning() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int diameter_;
    QColor color_;
    qreal angle_ = 0;
    QVariantAnimation *turn_;
};

// A screen's loading view: the 44 px ring centred with its text under it.
QWidget *makeLoadingView(const QString &text, QWidget *parent);

// A push button that can stand busy: disabled, with a turning ring before a text of its own
// ("Connexion..."), until it is set idle again with its first text back.
class BusyButton final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusyButton)

public:
    explicit BusyButton(const QString &text, QWidget *parent = nullptr);

    void setBusy(bool busy, const QString &busyText = {});
    bool isBusy() const { return busy_; }
    // The text shown when idle.
    QString idleText() const { return idleText_; }
    void setIdleText(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void renderFrame();

    QString idleText_;
    bool busy_ = false;
    qreal angle_ = 0;
    QVariantAnimation *turn_;
};

} // namespace tilva::ui
