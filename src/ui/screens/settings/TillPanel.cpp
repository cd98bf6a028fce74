/*
 * Shows the till's name and code on a settings card and saves changes to them. The constructor
 * builds the two fields and reads the current till through updateTillUseCase(); show() then fills
 * the fields and unlocks saving. save() runs the same use case and brings its answer back as a
 * SaveOutcome. It ends in one of three ways: the stored till is shown again, a refusal appears on
 * the field it concerns, or an error goes to a toast.
 */
#include "ui/screens/settings/TillPanel.h"

#include "app/Shop.h"
#include "domain/DomainError.h"
#include "domain/UpdateTillUseCase.h"
#include "ui/frame/AuthController.h"
#include "ui/frame/Background.h"
#include "ui/frame/FormField.h"
#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/frame/Theme.h"
#include "ui/frame/ToastService.h"
#include "ui/screens/ScreenContext.h"
#include "ui/screens/settings/SettingsCard.h"

#include <QBoxLayout>
#include <QPushButton>

#include <optional>
#include <utility>

namespace tilva::ui {

namespace {

// What a save ended with: the till as stored, or the refusal and the field it concerns.
struct SaveOutcome
{
    // Holds a value only when the use case accepted the change; save() takes an empty one as a
    // refusal and reads the two members below.
    std::optional<domain::Till> till;
    std::string refusal;
    bool refusesLabel = false;
};

} // namespace

TillPanel::TillPanel(ScreenContext &context, QWidget *parent)
    : QFrame(parent)
    , context_(context)
{
    setObjectName(QStringLiteral("TillPanel"));
    QVBoxLayout *form = makeSettingsCard(
        this, Icon::Store, QStringLiteral("Caisse"),
        QStringLiteral("Le code de la caisse commence le numéro de chacune de ses ventes"));

    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    label_ = new FormField(QStringLiteral("Nom de la caisse"), FormField::Kind::Text, this);
    label_->setPlaceholder(QString::fromUtf8(domain::Till::kDefaultLabel));
    code_ = new FormField(QStringLiteral("Code de la caisse"), FormField::Kind::Text, this);
    code_->setPlaceholder(QString::fromUtf8(domain::Till::kDefaultCode));
    code_->edit()->setMaxLength(4);
    row->addWidget(label_, 3, Qt::AlignTop);
    row->addWidget(code_, 1, Qt::AlignTop);
    form->addLayout(row);

    save_ = new QPushButton(themedIcon(Icon::Save, palette::white),
                            QStringLiteral("Enregistrer la caisse"), this);
    setButtonVariant(save_, ButtonVariant::Primary);
    save_->setMinimumHeight(44);
    save_->setCursor(Qt::PointingHandCursor);
    save_->setAccessibleName(save_->text());
    // Off until show() runs, so a failed read leaves nothing to save and the blank fields cannot
    // replace the stored till.
    save_->setEnabled(false);
    form->addWidget(save_);
    connect(save_, &QPushButton::clicked, this, &TillPanel::save);

    Background::run(
        this, [tills = context_.services.updateTillUseCase()] { return tills->current(); },
        [this](const domain::Till &till) { show(till.label(), till.code()); },
        [this](const QString &message) {
            Notifier(context_.toasts)
                .error(QStringLiteral("Impossible de charger la caisse"), message);
        });
}

// Serves both the first read and a successful save, so the fields end up holding the till as
// stored rather than as typed. The loaded signal therefore also goes out after a save, just before
// saved.
void TillPanel::show(const std::string &label, const std::string &code)
{
    label_->edit()->setText(QString::fromStdString(label));
    code_->edit()->setText(QString::fromStdString(code));
    loaded_ = true;
    save_->setEnabled(true);
    emit loaded();
}

void TillPanel::save()
{
    label_->clearError();
    code_->clearError();
    // Stays empty when nobody is signed in or the user has no business; the work below then keeps
    // the business of the current till.
    std::string businessId;
    if (const auto &user = context_.auth.user()) {
        businessId = user->businessId.valueOr(std::string());
    }
    save_->setEnabled(false);
    Notifier notifier(context_.toasts);
    // The field values are turned into std::string in the capture list, before the work starts, so
    // the work itself touches no widget.
    Background::run(
        this,
        [tills = context_.services.updateTillUseCase(), label = label_->value().toStdString(),
         code = code_->value().toStdString(), businessId] {
            SaveOutcome outcome;
            // A ValidationError is caught here and returned as a normal result, so that the
            // message can be put on a field. Other exceptions are not turned into an outcome.
            try {
                const domain::Till current = tills->current();
                outcome.till = tills->execute(
                    label, code, businessId.empty() ? current.businessId() : businessId);
            } catch (const domain::ValidationError &refusal) {
                // With a label of two spaces the search below finds nothing and the message goes
                // to the name; with "Bar" it finds position 0 and the message goes to the code.
                outcome.refusal = refusal.what();
                // A blank name is the only refusal that concerns the name.
                outcome.refusesLabel = label.find_first_not_of(" \t\r\n") == std::string::npos;
            }
            return outcome;
        },
        [this, notifier](const SaveOutcome &outcome) mutable {
            save_->setEnabled(true);
            if (!outcome.till) {
                FormField *field = outcome.refusesLabel ? label_ : code_;
                field->showError(QString::fromStdString(outcome.refusal));
                field->edit()->setFocus();
                emit refused();
                return;
            }
            show(outcome.till->label(), outcome.till->code());
            notifier.success(QStringLiteral("Caisse enregistrée"),
                             QStringLiteral("Les prochaines ventes seront numérotées %1-…")
                                 .arg(QString::fromStdString(outcome.till->code())));
            emit saved();
        },
        [this, notifier](const QString &message) mutable {
            save_->setEnabled(true);
            notifier.error(QStringLiteral("Erreur"), message);
        });
}

} // namespace tilva::ui
