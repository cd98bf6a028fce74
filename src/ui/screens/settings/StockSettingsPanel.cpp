/*
 * Edits the purchase cost method and the discount cap on one settings card and keeps them through
 * storage::StockSettings. The constructor builds the fields with the save button off, then reads
 * the stored values through Background::run and fills the fields from them. save() gathers both
 * fields into one StockSettings, writes it, and reports the end by a toast and the saved signal.
 */
#include "ui/screens/settings/StockSettingsPanel.h"

#include "app/Shop.h"
#include "storage/StockSettings.h"
#include "ui/frame/Background.h"
#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/frame/Theme.h"
#include "ui/frame/ToastService.h"
#include "ui/screens/ScreenContext.h"
#include "ui/screens/settings/SettingsCard.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>

namespace tilva::ui {

StockSettingsPanel::StockSettingsPanel(ScreenContext &context, QWidget *parent)
    : QFrame(parent)
    , context_(context)
{
    setObjectName(QStringLiteral("StockSettingsPanel"));
    QVBoxLayout *card = makeSettingsCard(
        this, Icon::Package, QStringLiteral("Stock et remises"),
        QStringLiteral("Le coût des produits reçus et la remise qu'un caissier accorde seul"));
    auto *form = new QFormLayout;
    costMethod_ = new QComboBox(this);
    // The order of these entries carries meaning: index 0 is the weighted average and index 1 the
    // last price, both when the settings are read in and when save() writes them. Reordering the
    // texts alone would swap the two methods.
    costMethod_->addItems({QStringLiteral("Moyen pondéré"), QStringLiteral("Dernier prix")});
    costMethod_->setAccessibleName(QStringLiteral("Coût d'achat"));
    discountCap_ = new QSpinBox(this);
    discountCap_->setRange(0, 100);
    discountCap_->setSuffix(QStringLiteral(" %"));
    discountCap_->setAccessibleName(QStringLiteral("Remise maximale sans autorisation"));
    form->addRow(QStringLiteral("Coût d'achat"), costMethod_);
    form->addRow(QStringLiteral("Remise maximale sans autorisation"), discountCap_);
    card->addLayout(form);
    save_ = new QPushButton(themedIcon(Icon::Save, palette::white),
                            QStringLiteral("Enregistrer le stock et les remises"), this);
    setButtonVariant(save_, ButtonVariant::Primary);
    save_->setMinimumHeight(44);
    save_->setCursor(Qt::PointingHandCursor);
    save_->setAccessibleName(save_->text());
    // Stays off until the read below succeeds. Otherwise a click could replace the stored settings
    // with what the fresh widgets hold, index 0 and 0 %.
    save_->setEnabled(false);
    card->addWidget(save_);
    connect(save_, &QPushButton::clicked, this, &StockSettingsPanel::save);

    Background::run(
        this,
        [store = context_.services.localStorage()] { return storage::StockSettings::read(store); },
        [this](const storage::StockSettings &settings) {
            costMethod_->setCurrentIndex(settings.costMethod == domain::CostMethod::LastPrice ? 1
                                                                                              : 0);
            // The cap is stored as a double but edited in whole percents, so a stored 12.5 shows
            // as 13.
            discountCap_->setValue(static_cast<int>(std::lround(settings.discountCap)));
            save_->setEnabled(true);
            emit loaded();
        },
        [this](const QString &message) {
            Notifier(context_.toasts).error(QStringLiteral("Erreur"), message);
        });
}

void StockSettingsPanel::save()
{
    // The fields are read here, before the work is handed over, so the writing lambda needs only
    // its own copy and no widget.
    const storage::StockSettings settings{
        .costMethod = costMethod_->currentIndex() == 1 ? domain::CostMethod::LastPrice
                                                       : domain::CostMethod::WeightedAverage,
        .discountCap = static_cast<double>(discountCap_->value())};
    // Off while the write runs, so a second click cannot start another one; both endings turn it
    // on again.
    save_->setEnabled(false);
    Notifier notifier(context_.toasts);
    Background::run(
        this,
        [store = context_.services.localStorage(), settings] {
            settings.write(store);
            return true;
        },
        [this, notifier](bool) mutable {
            save_->setEnabled(true);
            notifier.success(QStringLiteral("Paramètres enregistrés"));
            emit saved();
        },
        [this, notifier](const QString &message) mutable {
            save_->setEnabled(true);
            notifier.error(QStringLiteral("Erreur"), message);
        });
}

} // namespace tilva::ui
