#pragma once

#include <QFrame>

class QComboBox;
class QPushButton;
class QSpinBox;

namespace tilva::ui {

struct ScreenContext;

// The settings' section "Stock et remises": "Coût d'achat" ("Moyen pondéré" or "Dernier
// prix") and "Remise maximale sans autorisation" (in percent), kept on this workstation.
class StockSettingsPanel final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockSettingsPanel)

public:
    StockSettingsPanel(ScreenContext &context, QWidget *parent = nullptr);

    QComboBox *costMethod() const { return costMethod_; }
    QSpinBox *discountCap() const { return discountCap_; }
    QPushButton *saveButton() const { return save_; }

signals:
    void loaded();
    void saved();

private:
    void save();

    ScreenContext &context_;
    QComboBox *costMethod_ = nullptr;
    QSpinBox *discountCap_ = nullptr;
    QPushButton *save_ = nullptr;
};

} // namespace tilva::ui
