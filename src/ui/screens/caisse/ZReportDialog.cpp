#include "ui/screens/caisse/ZReportDialog.h"

#include "app/Shop.h"
#include "documents/PrinterTarget.h"
#include "ui/frame/Background.h"
#include "ui/frame/Theme.h"
#include "ui/frame/ToastService.h"
#include "ui/printing/PrintJob.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tilva::ui {

namespace {

QString titleOf(const documents::CashReportInput &report)
{
    return report.provisional ? QStringLiteral("Rapport X (provisoire)")
                              : QStringLiteral("Rapport Z n° %1").arg(report.summary.zNumber);
}

} // namespace

ZReportDialog::ZReportDialog(documents::CashReportInput report, app::Shop &services,
                             ToastService &toasts, std::function<void()> reprinted, QWidget *parent)
    : QDialog(parent)
    , report_(std::move(report))
    , services_(services)
    , toasts_(toasts)
    , reprinted_(std::move(reprinted))
{
    setWindowTitle(titleOf(report_));
    setObjectName(QStringLiteral("ZReportDialog"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    text_->setAccessibleName(titleOf(report_));
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setPlainText(QString::fromStdString(documents::cashReportText(report_)));
    text_->setMinimumWidth(420);
    layout->addWidget(text_, 1);
    auto *buttons = new QHBoxLayout;
    print_ = new QPushButton(QStringLiteral("Imprimer"), this);
    pdf_ = new QPushButton(QStringLiteral("PDF"), this);
    share_ = new QPushButton(QStringLiteral("Partager"), this);
    auto *close = new QPushButton(QStringLiteral("Fermer"), this);
    for (QPushButton *button : {print_, pdf_, share_})
        setButtonVariant(button, ButtonVariant::Outline);
    close->setDefault(true);
    buttons->addWidget(print_);
    buttons->addWidget(pdf_);
    buttons->addWidget(share_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(print_, &QPushButton::clicked, this, &ZReportDialog::print);
    connect(pdf_, &QPushButton::clicked, this, &ZReportDialog::writePdf);
    connect(share_, &QPushButton::clicked, this, &ZReportDialog::share);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(520, 560);
}

void ZReportDialog::print()
{
    const storage::LocalStorage store = services_.localStorage();
    print_->setEnabled(false);
    printing::PrintJob::start(
        this, toasts_, store,
        [report = report_, store, reprinted = reprinted_] {
            // The lines are laid out for the roll the settings chose.
            const documents::PrinterChoice choice = documents::PrinterChoice::fromStoredText(
                store.get(storage::LocalStorage::Key::Printer));
            if (reprinted)
                reprinted();
            return documents::textLines(
                documents::cashReportText(report, documents::rollColumns(choice.width)));
        },
        report_.provisional ? QStringLiteral("Rapport X imprimé")
                            : QStringLiteral("Rapport Z imprimé"),
        std::nullopt, [this](const std::optional<std::string> &) { print_->setEnabled(true); });
}

void ZReportDialog::writePdf()
{
    pdf_->setEnabled(false);
    Background::run(
        this,
        [report = report_, folder = services_.workspace().downloadDir, reprinted = reprinted_] {
            if (reprinted)
                reprinted();
            return QString::fromStdString(documents::drawCashReport(report)
                                              .save(folder, documents::cashReportFileName(report))
                                              .string());
        },
        [this](const QString &path) {
            pdf_->setEnabled(true);
            toasts_.toast(ToastProps{.title = std::string("PDF enregistré"),
                                     .description = path.toStdString()});
        },
        [this](const QString &message) {
            pdf_->setEnabled(true);
            toasts_.toast(ToastProps{.title = std::string("Erreur lors de l'export"),
                                     .description = message.toStdString(),
                                     .variant = ToastVariant::Destructive});
        });
}

void ZReportDialog::share()
{
    // No share facility on the desktop: the text goes to the clipboard.
    QApplication::clipboard()->setText(text_->toPlainText());
    toasts_.toast(ToastProps{.title = std::string("Rapport copié")});
}

} // namespace tilva::ui
