/*
 * Builds the overlay and its fixed buttons once, then refills the scrolling body for each sale.
 * showSale() copies the sale, rebuilds the body, centres the panel and takes the focus;
 * showCorrections() comes after it, adds the refunds to the same body and chooses between the two
 * correction buttons. The buttons do no work themselves: they emit signals, and sale() and
 * refunds() tell a listener what they are about. modal_ governs the focus handling, so it is set
 * before the overlay shows and dropped before it hides. The close control, Escape and a press
 * outside the panel all end in dismiss(), which forgets the sale and gives the focus back.
 */
#include "ui/screens/history/SaleDetailsDialog.h"

#include "common/Format.h"
#include "documents/PdfExports.h"
#include "domain/RefundableSale.h"
#include "ui/frame/DisplayText.h"
#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/frame/Theme.h"
#include "ui/frame/Toaster.h"
#include "ui/screens/history/SaleAmounts.h"
#include "ui/widgets/PaymentIcon.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tilva::ui {

namespace {

// The widest the panel gets; place() makes it narrower when the parent is small.
constexpr int kPanelWidth = 440;

// Wraps by default, so that a long product name grows downwards; amounts switch the wrapping off
// again to stay on one line.
QLabel *label(const QString &text, TextRole role, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    setTextRole(l, role);
    l->setWordWrap(true);
    return l;
}

// The pixmap is asked for at the parent's pixel ratio, while the label keeps a fixed 16 by 16 in
// logical pixels.
QLabel *iconLabel(Icon icon, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setPixmap(iconPixmap(icon, color, QSize(16, 16), parent->devicePixelRatioF()));
    l->setFixedSize(16, 16);
    return l;
}

} // namespace

// The parent must not be null: its size is the overlay's size, and its resizes are watched from
// here on.
SaleDetailsDialog::SaleDetailsDialog(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SaleDetailsDialog"));
    setAccessibleName(QStringLiteral("Détails de la vente"));
    // paintEvent() draws the whole backdrop, so no style sheet background is wanted under it.
    setAttribute(Qt::WA_StyledBackground, false);
    setFocusPolicy(Qt::StrongFocus);
    // An explicit hide keeps the overlay from appearing along with its parent; showSale() is what
    // shows it.
    hide();

    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("SaleDetailsPanel"));
    makeCard(panel_);
    auto *layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(label(QStringLiteral("Détails de la vente"), TextRole::Heading, panel_), 1);
    close_ = new QToolButton(panel_);
    close_->setIcon(themedIcon(Icon::X, palette::slate500));
    close_->setAutoRaise(true);
    close_->setAccessibleName(QStringLiteral("Fermer"));
    close_->setToolTip(QStringLiteral("Fermer"));
    close_->setCursor(Qt::PointingHandCursor);
    titleRow->addWidget(close_, 0, Qt::AlignTop);
    layout->addLayout(titleRow);

    scroll_ = new QScrollArea(panel_);
    // The body follows the width of the viewport, so its labels wrap to fit; with the horizontal
    // bar off, anything wider could not be reached.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    body_ = new QWidget(scroll_);
    body_->setObjectName(QStringLiteral("SaleDetailsBody"));
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 0, 4, 0);
    bodyLayout_->setSpacing(10);
    scroll_->setWidget(body_);
    // The scroll area takes the height left over, which keeps the title and the buttons in view
    // while a long sale scrolls between them.
    layout->addWidget(scroll_, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    share_ = new QPushButton(themedIcon(Icon::Share2, palette::white), QStringLiteral("Partager"),
                             panel_);
    setButtonVariant(share_, ButtonVariant::Primary);
    pdf_ = new QPushButton(themedIcon(Icon::FileText, palette::slate700), QStringLiteral("PDF"),
                           panel_);
    setButtonVariant(pdf_, ButtonVariant::Outline);
    print_ = new QPushButton(themedIcon(Icon::Printer, palette::slate700),
                             QStringLiteral("Imprimer"), panel_);
    setButtonVariant(print_, ButtonVariant::Outline);
    buttons->addWidget(share_, 1);
    buttons->addWidget(pdf_, 1);
    buttons->addWidget(print_, 1);
    layout->addLayout(buttons);
    excel_ = new QPushButton(themedIcon(Icon::Download, palette::slate700),
                             QStringLiteral("Exporter en Excel"), panel_);
    setButtonVariant(excel_, ButtonVariant::Outline);
    layout->addWidget(excel_);
    auto *corrections = new QHBoxLayout;
    corrections->setSpacing(8);
    void_ = new QPushButton(QStringLiteral("Annuler la vente"), panel_);
    setButtonVariant(void_, ButtonVariant::Destructive);
    refund_ = new QPushButton(QStringLiteral("Rembourser"), panel_);
    setButtonVariant(refund_, ButtonVariant::Outline);
    corrections->addWidget(void_, 1);
    corrections->addWidget(refund_, 1);
    layout->addLayout(corrections);
    // Which of these two applies depends on the refunds, so both stay hidden until
    // showCorrections() has them.
    void_->hide();
    refund_->hide();
    for (QPushButton *b : {share_, pdf_, print_, excel_, void_, refund_}) {
        b->setAccessibleName(b->text());
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(38);
    }

    connect(close_, &QToolButton::clicked, this, &SaleDetailsDialog::dismiss);
    connect(share_, &QPushButton::clicked, this, &SaleDetailsDialog::shareRequested);
    connect(pdf_, &QPushButton::clicked, this, &SaleDetailsDialog::pdfRequested);
    connect(print_, &QPushButton::clicked, this, &SaleDetailsDialog::printRequested);
    connect(excel_, &QPushButton::clicked, this, &SaleDetailsDialog::excelRequested);
    connect(void_, &QPushButton::clicked, this, &SaleDetailsDialog::voidRequested);
    connect(refund_, &QPushButton::clicked, this, &SaleDetailsDialog::refundRequested);
    parent->installEventFilter(this);
    panel_->installEventFilter(this);

    // Escape is the dialog's while it shows, whatever has the focus (a toast included): a
    // shortcut of a hidden widget does not act.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &SaleDetailsDialog::dismiss);
    // Passing this as the context ends the connection with the dialog; qApp outlives it and would
    // otherwise call into a destroyed object.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { keepFocus(now); });
}

// May be called again while the overlay is open: the new sale replaces the old one, and what
// belonged to the old one's refunds goes first, so that no stale correction button can be pressed
// before showCorrections() runs.
void SaleDetailsDialog::showSale(const domain::Sale &sale)
{
    sale_ = sale;
    refunds_.clear();
    void_->hide();
    refund_->hide();
    fill(sale);
    place();
    // Noted on opening only. When one sale replaces another the focus is already inside the
    // dialog, and the widget remembered from the first opening is still the one to return to.
    if (!modal_) {
        QWidget *focus = QApplication::focusWidget();
        focusBefore_ = focus && !isAncestorOf(focus) ? focus : nullptr;
    }
    modal_ = true;
    show();
    raise();
    share_->setFocus(Qt::OtherFocusReason);
}

// Does nothing when already closed, so a second call does not emit dismissed() again. The sale is
// dropped before the signal, so a listener finds sale() empty; a reference taken from sale()
// earlier no longer holds.
void SaleDetailsDialog::dismiss()
{
    if (!isVisible() && !sale_)
        return;
    // Before hide(): hiding a widget that contains the focus makes Qt move the focus on, and with
    // modal_ still set the dialog would pull it back to itself.
    modal_ = false;
    hide();
    sale_.reset();
    // The QPointer is null if the widget was destroyed meanwhile; one that was hidden or disabled
    // is left alone too.
    if (focusBefore_ && focusBefore_->isVisible() && focusBefore_->isEnabled())
        focusBefore_->setFocus(Qt::OtherFocusReason);
    focusBefore_ = nullptr;
    emit dismissed();
}

// QWidget passes a child's Tab up through its parents, which is how the key reaches this override
// from any control in the panel. While modal, it answers true even when nothing else can take the
// focus, so the search does not go on into the window behind.
bool SaleDetailsDialog::focusNextPrevChild(bool next)
{
    if (!modal_)
        return QWidget::focusNextPrevChild(next);
    // Tab, and a focused button that turns busy, move on among the dialog's own controls.
    QWidget *from = QApplication::focusWidget();
    if (!from || !isAncestorOf(from))
        from = this;
    // The focus chain is a ring through the whole window, so the walk ends at the latest when it
    // is back at its start. Tab on excel_ with void_ and refund_ hidden steps over both, and over
    // the widgets of the screen behind, until it meets a visible, enabled control of the dialog.
    for (QWidget *w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (isAncestorOf(w) && w->isVisible() && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    setFocus(Qt::OtherFocusReason);
    return true;
}

// Runs on each focus change in the application, with a null widget when nothing has the focus any
// more. The setFocus() at the end triggers it once more, this time with the dialog itself, and the
// first test stops it there.
void SaleDetailsDialog::keepFocus(QWidget *now)
{
    if (!modal_ || !isVisible() || (now && (now == this || isAncestorOf(now))))
        return;
    // Another window (a message, a file chooser) and the toasts above may take it; a window
    // left for another application gets it back as it was.
    if (now ? now->window() != window() : !window()->isActiveWindow())
        return;
    // The focus usually sits on a control inside the toast, hence the climb through its parents.
    for (QWidget *w = now; w; w = w->parentWidget()) {
        if (qobject_cast<Toaster *>(w))
            return;
    }
    setFocus(Qt::OtherFocusReason);
}

// Empties the body and builds it again from the sale. The stretch added last must remain the final
// item, because showCorrections() inserts its block just before it.
void SaleDetailsDialog::fill(const domain::Sale &sale)
{
    // The corrections block sits in the layout and is deleted with the other rows below; a pointer
    // left behind would be deleted a second time by the next showCorrections().
    corrections_ = nullptr;
    // takeAt() hands over the layout item but leaves its widget a child of the body, so both are
    // deleted.
    while (QLayoutItem *item = bodyLayout_->takeAt(0)) {
        if (QWidget *w = item->widget())
            delete w;
        else if (QLayout *l = item->layout()) {
            // Deleting a nested row frees the layout but not the labels in it. One level is
            // emptied here, enough for the total and payment rows; a row nested deeper would leave
            // its widgets behind in the body.
            while (QLayoutItem *inner = l->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item;
    }
    // A sale without a date gets an empty label, which texts() passes over.
    auto *date = label(sale.createdAt().hasValue()
                           ? QString::fromStdString(common::formatDate(*sale.createdAt()))
                           : QString(),
                       TextRole::Muted, body_);
    date->setAlignment(Qt::AlignHCenter);
    bodyLayout_->addWidget(date);
    auto *reference = label(QStringLiteral("Transaction #")
                                + QString::fromStdString(common::formatReference(sale.id())),
                            TextRole::Body, body_);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    reference->setFont(mono);
    reference->setAlignment(Qt::AlignHCenter);
    bodyLayout_->addWidget(reference);

    bodyLayout_->addWidget(label(QStringLiteral("Articles"), TextRole::Subheading, body_));
    for (const domain::SaleLine &line : sale.items()) {
        auto *row = new QWidget(body_);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(label(QString::fromStdString(line.productName), TextRole::Body, row));
        // A price that is not a number reads as zero in the text; the amount on the right comes
        // separately from lineAmount().
        const double unit = std::isnan(line.unitPrice) ? 0.0 : line.unitPrice;
        texts->addWidget(label(numberText(line.quantity) + QStringLiteral(" x ") + moneyText(unit),
                               TextRole::Muted, row));
        rowLayout->addLayout(texts, 1);
        auto *amount = label(moneyText(lineAmount(line)), TextRole::Body, row);
        amount->setWordWrap(false);
        rowLayout->addWidget(amount, 0, Qt::AlignRight | Qt::AlignVCenter);
        bodyLayout_->addWidget(row);
    }

    auto *rule = new QFrame(body_);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: %1;").arg(palette::border.name()));
    bodyLayout_->addWidget(rule);
    auto *totalRow = new QHBoxLayout;
    totalRow->addWidget(label(QStringLiteral("Total"), TextRole::Subheading, body_), 1);
    // Taken from shownAmount() rather than added up from the lines above.
    auto *total = label(moneyText(shownAmount(sale)), TextRole::Subheading, body_);
    total->setWordWrap(false);
    totalRow->addWidget(total, 0, Qt::AlignRight);
    bodyLayout_->addLayout(totalRow);

    auto *paymentRow = new QHBoxLayout;
    paymentRow->setSpacing(8);
    // With no payment method the empty string goes to both lookups; the icon is left out when none
    // is found.
    const std::string method = sale.paymentMethod().valueOr(std::string());
    if (const auto icon = paymentIcon(method))
        paymentRow->addWidget(iconLabel(*icon, palette::mutedForeground, body_));
    QString payment = paymentText(method);
    // A mobile money number, when the sale has one, follows the payment's label after a dash.
    if (const std::string number = documents::mobileMoneyNumberOf(sale); !number.empty())
        payment += QStringLiteral(" - ") + QString::fromStdString(number);
    paymentRow->addWidget(label(payment, TextRole::Muted, body_), 1);
    bodyLayout_->addLayout(paymentRow);
    bodyLayout_->addStretch(1);
}

// Can be called repeatedly for the same sale: each call replaces the previous block. Refunds that
// arrive once the dialog is closed are dropped, as there is no sale to set them against.
void SaleDetailsDialog::showCorrections(const std::vector<domain::Refund> &refunds, bool mayVoid)
{
    if (!sale_)
        return;
    // Kept in the order received: the slip signals carry a position in this list.
    refunds_ = refunds;
    delete corrections_;
    corrections_ = new QWidget(body_);
    auto *layout = new QVBoxLayout(corrections_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    const domain::RefundableSale state(*sale_, refunds);
    // An empty label means the sale has no badge, and no line is made for it.
    if (const std::string_view badge = domain::badgeLabel(state.badge()); !badge.empty()) {
        auto *shown = label(QString::fromUtf8(badge.data(), static_cast<int>(badge.size())),
                            TextRole::Subheading, corrections_);
        shown->setStyleSheet(QStringLiteral("color: %1;").arg(palette::red500.name()));
        layout->addWidget(shown);
    }
    if (!refunds.empty())
        layout->addWidget(
            label(QStringLiteral("Remboursements"), TextRole::Subheading, corrections_));
    for (int i = 0; i < static_cast<int>(refunds.size()); ++i) {
        const domain::Refund &refund = refunds[static_cast<std::size_t>(i)];
        const QString number = QString::fromStdString(refund.number());
        auto *row = new QHBoxLayout;
        // A void and a refund share this layout and differ by their prefix. The minus sign is part
        // of the text, put in front of the formatted total.
        row->addWidget(
            label((refund.isVoid() ? QStringLiteral("Annulation N° ") : QStringLiteral("Avoir N° "))
                      + number + QStringLiteral(" · ")
                      + QString::fromStdString(common::formatDate(refund.createdAt()))
                      + QStringLiteral(" · -") + moneyText(refund.total()),
                  TextRole::Muted, corrections_),
            1);
        auto *print = new QPushButton(QStringLiteral("Imprimer"), corrections_);
        // The buttons look the same on each row, so the slip's number in the accessible name is
        // what tells them apart for a screen reader.
        print->setAccessibleName(QStringLiteral("Imprimer l'avoir N° ") + number);
        auto *pdf = new QPushButton(QStringLiteral("PDF"), corrections_);
        pdf->setAccessibleName(QStringLiteral("PDF de l'avoir N° ") + number);
        for (QPushButton *b : {print, pdf}) {
            setButtonVariant(b, ButtonVariant::Ghost);
            b->setCursor(Qt::PointingHandCursor);
            row->addWidget(b);
        }
        // The index is captured by value, since the loop variable is gone by the time of the
        // click.
        connect(print, &QPushButton::clicked, this, [this, i] { emit slipPrintRequested(i); });
        connect(pdf, &QPushButton::clicked, this, [this, i] { emit slipPdfRequested(i); });
        layout->addLayout(row);
    }
    // Above the stretch that ends the body.
    bodyLayout_->insertWidget(std::max(0, bodyLayout_->count() - 1), corrections_);
    // True as soon as one line still has units to refund.
    bool left = false;
    for (const domain::RefundableLine &line : state.lines())
        left = left || line.refundable() > 0;
    // At most one of the two is offered. With no refunds and mayVoid set, void_ shows alone; after
    // a partial refund, refund_ shows; once voided, or with no units left after refunds, neither
    // does. The order matters, as the second line reads the visibility the first has just set.
    void_->setVisible(mayVoid && !state.hasRefunds());
    refund_->setVisible(!state.voided() && left && !void_->isVisible());
    // The body has grown, so the panel's height and centring are worked out again.
    place();
}

// Collects labels alone, not the captions of buttons; icon labels have no text and drop out.
QStringList SaleDetailsDialog::texts() const
{
    QStringList out;
    for (const QLabel *l : panel_->findChildren<QLabel *>()) {
        if (!l->text().isEmpty())
            out << l->text();
    }
    return out;
}

// Covers the parent and centres the panel in it. A parent 1000 wide gives a panel of 440 at x 280;
// at 400 wide it is 368, and at 300 the floor of 280 applies. A body 500 high asks for 700; in a
// parent 600 high it gets 552, and the scroll area absorbs the difference.
void SaleDetailsDialog::place()
{
    if (!parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    // The locals hide the methods of the same name, hence this-> for the overlay's own size.
    const int width = std::min(kPanelWidth, std::max(280, this->width() - 32));
    const int contentHeight = body_->sizeHint().height() + 200;
    const int height = std::min(contentHeight, std::max(240, this->height() - 48));
    panel_->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

// Black at about half opacity, through which the screen behind stays visible.
void SaleDetailsDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 128));
}

void SaleDetailsDialog::mousePressEvent(QMouseEvent *event)
{
    // A press on the backdrop, beside the panel, dismisses.
    if (!panel_->geometry().contains(event->position().toPoint()))
        dismiss();
    // Accepted in both cases, so that the press does not travel on to the parent and act on the
    // screen behind.
    event->accept();
}

// The shortcut normally takes Escape first; this answers one that arrives as a plain key event.
void SaleDetailsDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Follows the parent's size while open; when hidden there is no need, as showSale() places the
// panel again. The event is observed and passed on, not consumed.
bool SaleDetailsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

} // namespace tilva::ui
