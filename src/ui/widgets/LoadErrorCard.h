#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

namespace tilva::ui {

// Stands where a screen's data would be when reading it failed: the screen's French load
// error and "Réessayer", which asks for the read again. Nothing read is shown as if empty.
class LoadErrorCard final : public QFrame
{
    Q_OBJECT

public:
    explicit LoadErrorCard(const QString &message, QWidget *parent = nullptr);

    QLabel *messageLabel() const { return message_; }
    QPushButton *retryButton() const { return retry_; }
    // While a read runs again, the button waits for it.
    void setRetrying(bool retrying);

signals:
    void retryRequested();

private:
    QLabel *message_ = nullptr;
    QPushButton *retry_ = nullptr;
};

} // namespace tilva::ui
