#pragma once

#include <QWidget>

class QTimer;

namespace tilva::ui {

// The spinning emerald ring of a loading view; it turns only while shown.
class LoadingRing final : public QWidget
{
    Q_OBJECT

public:
    explicit LoadingRing(int diameter = 44, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *timer_ = nullptr;
    int diameter_;
    int angle_ = 0;
};

} // namespace tilva::ui
