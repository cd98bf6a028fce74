/*
 * Builds the card with the "Connexion" and "Inscription" tabs and turns a submitted form into a
 * call to context_.auth. The constructor builds the widgets first, because setCurrentTab and
 * setCompact work on pointers that buildCard and the form builders fill in. A submission passes
 * its checks, locks the fields through setBusy and waits for a callback: failure shows a toast and
 * unlocks the form, while success shows a toast and reloads "/" with the form still locked. The
 * answer about an existing administrator comes later, on its own, and closes registration. The
 * screen's height picks between two sets of sizes, regular and compact.
 */
#include "ui/screens/login/LoginScreen.h"

#include "domain/Cashier.h"
#include "ui/frame/AuthController.h"
#include "ui/frame/FormField.h"
#include "ui/frame/Icons.h"
#include "ui/frame/Palette.h"
#include "ui/frame/Spinner.h"
#include "ui/frame/Theme.h"
#include "ui/frame/ToastService.h"
#include "ui/screens/ScreenContext.h"
#include "ui/widgets/CardPainting.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tilva::ui {

namespace {

// Room left and right of the card for its shadow, in logical pixels. The widest layer reaches 22 *
// 1.3 = 28.6 px sideways, so this goes with kShadowSteps and kShadowGrowth.
constexpr int kShadowMargin = 28;

// The shadow's layers: each a little larger and rounder than the last, all faint.
constexpr int kShadowSteps = 22;
constexpr qreal kShadowGrowth = 1.3;
constexpr qreal kLoginCardRadius = 16;
// The whole shadow is moved down by this much, so more of it shows below the card than above.
constexpr int kShadowDrop = 10;

// Each layer is nearly transparent (alpha 2 of 255), and the softness comes from their overlap:
// near the card all 22 add up to roughly 16 % opacity, while at the outer edge a single one is
// left.
void drawShadowLayers(QPainter &painter, const QRectF &card)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(15, 23, 42, 2));
    for (int i = kShadowSteps; i >= 1; --i) {
        const qreal grow = i * kShadowGrowth;
        // The top edge grows by 0.6 of the other sides: the largest layer reaches 28.6 px left,
        // right and down but 17.16 px up. The radius grows with the layer, so the corners stay
        // concentric at the sides and bottom.
        painter.drawRoundedRect(card.adjusted(-grow, -grow * 0.6, grow, grow),
                                kLoginCardRadius + grow, kLoginCardRadius + grow);
    }
}

// The shadow of a card of any size, pieced from that of a small card.
const NineSlice &shadowSlice()
{
    // The margins (left, top, right, bottom) must hold the largest layer: 28.6 px rounds up to 30
    // and 17.16 px to 18. If the step count, the growth or the 0.6 changes, these have to follow,
    // or the tile cuts the shadow's edge.
    static const NineSlice slice(QMargins(30, 18, 30, 30), 32);
    return slice;
}

// Holds the card and paints its soft, deep shadow around it.
class ShadowHolder final : public QWidget
{
public:
    // The card arrives without a parent; adding it to this widget's layout makes the holder its
    // parent and so its owner.
    explicit ShadowHolder(QWidget *card, QWidget *parent = nullptr)
        : QWidget(parent)
        , card_(card)
    {
        layout_ = new QVBoxLayout(this);
        // Needs layout_, so it comes after the layout is created.
        setCompact(false);
        layout_->addWidget(card);
    }

    // On a short window the shadow below the card takes less room.
    void setCompact(bool compact)
    {
        // Regular leaves 28 + 14 = 42 px below, enough for the lowest layer at 10 + 28.6 = 38.6
        // px. Compact leaves 28 px, so the faintest outer layers are clipped at the bottom.
        const int below = compact ? kShadowMargin : kShadowMargin + kShadowMargin / 2;
        layout_->setContentsMargins(kShadowMargin, kShadowMargin / 2, kShadowMargin, below);
    }

protected:
    // A parent paints before its children, so the card then covers the middle of the shadow drawn
    // here.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect card = card_->geometry().translated(0, kShadowDrop);
        const qreal dpr = devicePixelRatioF();
        if (shadowSlice().fits(card.size())) {
            const QPixmap tile = shadowSlice().tile(
                QStringLiteral("tilva-login-shadow@%1").arg(dpr), dpr, drawShadowLayers);
            shadowSlice().paint(painter, tile, card, dpr);
        } else {
            drawShadowLayers(painter, card);
        }
    }

private:
    QVBoxLayout *layout_ = nullptr;
    QWidget *card_;
};

// The selectors match the object names given in the constructor's helpers, so renaming a widget
// there silently drops its style. Among the tab rules, order matters: checked and focus have equal
// weight, and the later focus rule wins the border colour.
QString loginStyleSheet()
{
    using namespace palette;
    // The first arg call fills %1 to %9 in one pass; %10 is then the lowest marker left, so the
    // second call fills it. A new colour needs the next number and its place in this order.
    return QStringLiteral(
               "#LoginCard { background: rgba(255, 255, 255, 238); border: 1px solid %1;"
               " border-radius: 16px; }"
               "#LoginTabs { background: %2; border-radius: 10px; }"
               "#LoginTabs QPushButton { min-height: 34px; border: 1px solid transparent;"
               " border-radius: 7px; background: transparent; color: %3; font-weight: 500;"
               " padding: 0 12px; }"
               "#LoginTabs QPushButton:hover:!checked:enabled { color: %4; }"
               "#LoginTabs QPushButton:checked { background: %5; color: %6; border-color: %1; }"
               "#LoginTabs QPushButton:disabled { color: %7; }"
               "#LoginTabs QPushButton:focus { border-color: %8; }"
               "#AdminPanel { background: %9; border: 1px solid %10; border-radius: 10px; }")
        .arg(slate200.name(), slate100.name(), slate500.name(), slate700.name(), white.name(),
             slate900.name(), slate300.name(), emerald500.name(), amber50.name())
        .arg(QColor(0xfd, 0xe6, 0x8a).name());
}

} // namespace

// buildCard takes the shield from the front of this list, so it has to stay first.
std::vector<IconRequest> LoginScreen::icons()
{
    return {{Icon::Shield, palette::amber700, QSize(18, 18)}};
}

LoginScreen::LoginScreen(ScreenContext &context, QWidget *parent)
    : Screen(parent)
    , context_(context)
{
    setObjectName(QStringLiteral("LoginScreen"));
    makeGradientBackground(this);
    setStyleSheet(loginStyleSheet());

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // The canvas follows the size of the viewport, which gives the stretches around the card space
    // to centre it; when the window is too short, the canvas scrolls instead.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    root->addWidget(scroll);

    auto *canvas = new QWidget;
    auto *canvasLayout = new QVBoxLayout(canvas);
    canvasLayout_ = canvasLayout;
    canvasLayout->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *holder = new ShadowHolder(buildCard(), canvas);
    holder_ = holder;
    // The limit includes the shadow margins on both sides, so the card itself can reach
    // kCardMaxWidth.
    holder->setMaximumWidth(kCardMaxWidth + 2 * kShadowMargin);
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // With 100 against 1 on each side, the holder takes nearly all the width of a narrow window.
    // Once it reaches its maximum, the two side stretches share the rest and centre it.
    row->addWidget(holder, 100);
    row->addStretch(1);
    canvasLayout->addLayout(row);
    canvasLayout->addStretch(1);
    scroll->setWidget(canvas);

    setCurrentTab(Tab::Login);
    setCompact(false);

    // Asked once; until it answers, both tabs work and the service itself still refuses a
    // second administrator.
    context_.auth.hasAnyAdmin(this, [this](bool exists) {
        setAdminExists(exists);
        markLoaded();
    });
}

// Returns the card without a parent, for ShadowHolder to adopt. It also fills in the logo, tab,
// panel, form and layout members that the other methods use.
QWidget *LoginScreen::buildCard()
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("LoginCard"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    auto *layout = new QVBoxLayout(card);
    cardLayout_ = layout;
    // With no spacing of its own, the layout's distances come from the explicit spacings and from
    // the gaps that setCompact can change.
    layout->setSpacing(0);

    logo_ = new QLabel(card);
    logo_->setObjectName(QStringLiteral("LoginLogo"));
    logo_->setAccessibleName(QStringLiteral("Tilva Logo"));
    logo_->setToolTip(QStringLiteral("Tilva Logo"));
    logo_->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo_, 0, Qt::AlignHCenter);
    addGap(layout, 14, 8);

    auto *title = makeLabel(QStringLiteral("Tilva"), 32, QFont::Bold, palette::emerald800, card);
    title->setObjectName(QStringLiteral("LoginTitle"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addSpacing(4);
    auto *line = makeLabel(QStringLiteral("Gestion de commerce simplifiée"), 15, QFont::Normal,
                           palette::slate500, card);
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(line);
    addGap(layout, 26, 16);

    auto *tabs = new QFrame(card);
    tabs->setObjectName(QStringLiteral("LoginTabs"));
    tabs->setAttribute(Qt::WA_StyledBackground, true);
    auto *tabsLayout = new QHBoxLayout(tabs);
    tabsLayout->setContentsMargins(4, 4, 4, 4);
    tabsLayout->setSpacing(4);
    auto *group = new QButtonGroup(tabs);
    loginTab_ = new QPushButton(QStringLiteral("Connexion"), tabs);
    registerTab_ = new QPushButton(QStringLiteral("Inscription"), tabs);
    for (QPushButton *tab : {loginTab_, registerTab_}) {
        tab->setCheckable(true);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(tab);
        tabsLayout->addWidget(tab, 1);
    }
    group->setExclusive(true);
    // Listens to clicked, not toggled: setCurrentTab calls setChecked, which emits toggled but not
    // clicked, so it does not call itself again.
    connect(loginTab_, &QPushButton::clicked, this, [this] { setCurrentTab(Tab::Login); });
    connect(registerTab_, &QPushButton::clicked, this, [this] { setCurrentTab(Tab::Register); });
    layout->addWidget(tabs);

    adminPanel_ = new QFrame(card);
    adminPanel_->setObjectName(QStringLiteral("AdminPanel"));
    adminPanel_->setAttribute(Qt::WA_StyledBackground, true);
    auto *panelLayout = new QHBoxLayout(adminPanel_);
    panelLayout->setContentsMargins(14, 12, 14, 12);
    panelLayout->setSpacing(10);
    auto *shield = new QLabel(adminPanel_);
    const IconRequest shieldIcon = icons().front();
    shield->setPixmap(
        iconPixmap(shieldIcon.icon, shieldIcon.color, shieldIcon.logicalSize, devicePixelRatioF()));
    panelLayout->addWidget(shield, 0, Qt::AlignTop);
    auto *panelText
        = makeLabel(QStringLiteral("La création de compte est désactivée car un "
                                   "administrateur est déjà configuré sur cet appareil."),
                    13, QFont::Normal, palette::amber900, adminPanel_);
    panelText->setObjectName(QStringLiteral("AdminPanelText"));
    panelText->setWordWrap(true);
    panelLayout->addWidget(panelText, 1);
    // Stays hidden until setAdminExists is told that there is an administrator.
    adminPanel_->hide();
    // This gap remains when the panel is hidden. The tabs then stand 16 + 16 = 32 px above the
    // login form's first field, counting the form's top margin, or 10 + 10 = 20 px when compact.
    addGap(layout, 16, 10);
    layout->addWidget(adminPanel_);

    forms_ = new QStackedWidget(card);
    // The order is fixed: currentTab and setCurrentTab take page 0 for login and page 1 for
    // registration.
    forms_->addWidget(buildLoginForm());
    forms_->addWidget(buildRegisterForm());
    layout->addWidget(forms_);
    return card;
}

// The top margin and the spacing are left to setCompact, which reaches them through
// loginFormLayout_.
QWidget *LoginScreen::buildLoginForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("LoginForm"));
    auto *layout = new QVBoxLayout(form);
    loginFormLayout_ = layout;

    loginUsername_
        = new FormField(QStringLiteral("Nom d'utilisateur"), FormField::Kind::Text, form);
    loginUsername_->setPlaceholder(QStringLiteral("Entrez votre nom d'utilisateur"));
    loginUsername_->setRequired(true);
    loginPassword_ = new FormField(QStringLiteral("Mot de passe"), FormField::Kind::Password, form);
    loginPassword_->setPlaceholder(QStringLiteral("Entrez votre mot de passe"));
    loginPassword_->setRequired(true);
    loginButton_ = new BusyButton(QStringLiteral("Se connecter"), form);
    loginButton_->setObjectName(QStringLiteral("LoginSubmit"));
    setButtonVariant(loginButton_, ButtonVariant::Primary);
    loginButton_->setMinimumHeight(42);
    loginButton_->setCursor(Qt::PointingHandCursor);

    layout->addWidget(loginUsername_);
    layout->addWidget(loginPassword_);
    layout->addSpacing(4);
    layout->addWidget(loginButton_);
    layout->addStretch(1);

    // Return in either field submits just as the button does. Disabling the button would not stop
    // this route, so submitLogin tests busy_ itself.
    for (FormField *field : {loginUsername_, loginPassword_})
        connect(field->edit(), &QLineEdit::returnPressed, this, &LoginScreen::submitLogin);
    connect(loginButton_, &QPushButton::clicked, this, &LoginScreen::submitLogin);
    return form;
}

QWidget *LoginScreen::buildRegisterForm()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("RegisterForm"));
    auto *layout = new QVBoxLayout(form);
    // These distances are the same in both modes; setCompact does not touch this form's layout.
    layout->setContentsMargins(0, 16, 0, 0);
    layout->setSpacing(14);

    registerUsername_
        = new FormField(QStringLiteral("Nom d'utilisateur"), FormField::Kind::Text, form);
    registerUsername_->setPlaceholder(QStringLiteral("Choisissez un nom d'utilisateur"));
    registerUsername_->setRequired(true);
    registerEmail_ = new FormField(QStringLiteral("Email"), FormField::Kind::Email, form);
    registerEmail_->setPlaceholder(QStringLiteral("vous@exemple.com"));
    registerEmail_->setRequired(true);
    registerPassword_
        = new FormField(QStringLiteral("Mot de passe"), FormField::Kind::Password, form);
    registerPassword_->setPlaceholder(QStringLiteral("Minimum 6 caractères"));
    registerPassword_->setRequired(true);
    // The same 6 stands in the placeholder above and in the length check and message of
    // submitRegistration; change them together.
    registerPassword_->setMinLength(6);
    registerConfirm_ = new FormField(QStringLiteral("Confirmer le mot de passe"),
                                     FormField::Kind::Password, form);
    registerConfirm_->setPlaceholder(QStringLiteral("Confirmez votre mot de passe"));
    registerConfirm_->setRequired(true);
    registerButton_ = new BusyButton(QStringLiteral("S'inscrire"), form);
    registerButton_->setObjectName(QStringLiteral("RegisterSubmit"));
    setButtonVariant(registerButton_, ButtonVariant::Primary);
    registerButton_->setMinimumHeight(42);
    registerButton_->setCursor(Qt::PointingHandCursor);

    for (FormField *field :
         {registerUsername_, registerEmail_, registerPassword_, registerConfirm_}) {
        layout->addWidget(field);
        connect(field->edit(), &QLineEdit::returnPressed, this, &LoginScreen::submitRegistration);
    }
    layout->addSpacing(4);
    layout->addWidget(registerButton_);
    layout->addStretch(1);
    connect(registerButton_, &QPushButton::clicked, this, &LoginScreen::submitRegistration);
    return form;
}

// The stack's page is the one record of the current tab, so there is no second value to keep in
// step.
LoginScreen::Tab LoginScreen::currentTab() const
{
    return forms_->currentIndex() == 0 ? Tab::Login : Tab::Register;
}

// The layout owns the spacer; gaps_ keeps a plain pointer to it with both heights, so that
// setCompact can resize it. The pointers stay good as long as the layout keeps its items.
void LoginScreen::addGap(QBoxLayout *layout, int regular, int compact)
{
    auto *gap = new QSpacerItem(0, regular, QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout->addSpacerItem(gap);
    gaps_.push_back({gap, regular, compact});
}

// Compact saves height in many small places: 32 px from the logo, 24 from the card's margins, 16
// from the outer margins and 22 from the three gaps, besides the shadow and the login form's
// spacing.
void LoginScreen::setCompact(bool compact)
{
    // resizeEvent calls this at every size change, so the logo is rescaled and the layouts are
    // touched just when the mode changes.
    if (compact_ == compact)
        return;
    compact_ = compact;
    // A window of 600 px or so holds the whole card, the amber panel and the login button
    // without scrolling: smaller logo, margins and gaps.
    const int logo = compact ? 64 : 96;
    logo_->setFixedSize(logo, logo);
    const qreal dpr = devicePixelRatioF();
    QPixmap picture = QPixmap::fromImage(bundledPng(QStringLiteral(":/logo-icon.png")));
    if (!picture.isNull()) {
        // Scaled to device pixels, then marked with the ratio so that it is shown at logical size:
        // a 96 px logo at ratio 1.5 is made 144 pixels wide. Without the mark it would be drawn
        // too large for the label.
        picture = picture.scaled(QSize(logo, logo) * dpr, Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
        picture.setDevicePixelRatio(dpr);
        logo_->setPixmap(picture);
    } else {
        logo_->setText(QStringLiteral("Tilva Logo"));
    }
    const int margin = compact ? 20 : 32;
    cardLayout_->setContentsMargins(32, margin, 32, margin);
    const int outer = compact ? 8 : 16;
    canvasLayout_->setContentsMargins(16, outer, 16, outer);
    loginFormLayout_->setContentsMargins(0, compact ? 10 : 16, 0, 0);
    loginFormLayout_->setSpacing(compact ? 10 : 16);
    // The cast holds because the constructor stores a ShadowHolder in holder_; putting another
    // kind of widget there would break it.
    static_cast<ShadowHolder *>(holder_)->setCompact(compact);
    for (const Gap &gap : gaps_)
        gap.item->changeSize(0, compact ? gap.compact : gap.regular, QSizePolicy::Minimum,
                             QSizePolicy::Fixed);
    // A spacer already in a layout takes its new size from changeSize only once the layout is
    // invalidated.
    cardLayout_->invalidate();
}

void LoginScreen::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    // The choice rests on the screen's own height, not on the card's, so shrinking the card cannot
    // switch the mode back.
    setCompact(height() < kCompactHeight);
}

void LoginScreen::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    // A zero timer runs once control is back in the event loop, after the show has been handled.
    // With this screen as its context, it is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { focusUsername(); });
}

void LoginScreen::focusUsername()
{
    FormField *field = currentTab() == Tab::Login ? loginUsername_ : registerUsername_;
    // Does nothing while the screen is hidden or the fields are locked. The constructor's
    // setCurrentTab call therefore leaves the focus alone, and showEvent sets it later.
    if (field && field->edit()->isEnabled() && isVisible())
        field->edit()->setFocus(Qt::OtherFocusReason);
}

void LoginScreen::setCurrentTab(Tab tab)
{
    forms_->setCurrentIndex(tab == Tab::Login ? 0 : 1);
    (tab == Tab::Login ? loginTab_ : registerTab_)->setChecked(true);
    // The stack takes the height of the shown form only.
    for (int i = 0; i < forms_->count(); ++i) {
        // A stack normally asks for the height of its tallest page, so the four registration
        // fields would leave a blank under the two login fields. An Ignored vertical policy takes
        // the hidden page out of that count.
        forms_->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == forms_->currentIndex()
                                                                     ? QSizePolicy::Preferred
                                                                     : QSizePolicy::Ignored);
    }
    forms_->adjustSize();
    // The name of the shown tab takes the focus, so that typing starts at once.
    focusUsername();
}

// Does not change the page: someone already on the registration form stays there, and
// submitRegistration turns the attempt down.
void LoginScreen::setAdminExists(bool exists)
{
    adminExists_ = exists;
    registerTab_->setEnabled(!exists);
    adminPanel_->setVisible(exists);
}

// Locks the fields of both forms, whichever is shown. The call that ends the wait must pass the
// same button as the one that began it, since the other button is merely enabled or disabled and
// its busy state is left alone.
void LoginScreen::setBusy(bool busy, BusyButton *button, const QString &busyText)
{
    busy_ = busy;
    for (FormField *field : {loginUsername_, loginPassword_, registerUsername_, registerEmail_,
                             registerPassword_, registerConfirm_}) {
        field->edit()->setEnabled(!busy);
    }
    for (BusyButton *b : {loginButton_, registerButton_}) {
        if (b == button)
            b->setBusy(busy, busyText);
        else
            b->setEnabled(!busy);
    }
}

void LoginScreen::submitLogin()
{
    // busy_ is tested first, so a Return pressed during a running request does not validate the
    // fields again.
    if (busy_ || !validateFields({loginUsername_, loginPassword_}))
        return;
    setBusy(true, loginButton_, QStringLiteral("Connexion..."));
    context_.auth.login(
        loginUsername_->value(), loginPassword_->value(), this,
        [this](const domain::Cashier &) {
            Notifier(context_.toasts)
                .success(QStringLiteral("Connexion réussie"),
                         QStringLiteral("Bienvenue sur Tilva"));
            // Busy until the reload replaces the screen.
            reloadHomeSoon();
        },
        [this](const QString &message) {
            Notifier(context_.toasts)
                .error(QStringLiteral("Erreur de connexion"),
                       message.isEmpty() ? QStringLiteral("Identifiants invalides") : message);
            // Unlocking comes before the focus, because a disabled field cannot take it. The
            // password is then selected, so typing replaces it while the user name stays.
            setBusy(false, loginButton_, {});
            loginPassword_->edit()->setFocus(Qt::OtherFocusReason);
            loginPassword_->edit()->selectAll();
        });
}

// The checks run from the form's own rules to the known administrator, the matching passwords and
// the length; the first to fail ends the attempt, with nothing locked and no request sent.
void LoginScreen::submitRegistration()
{
    if (busy_
        || !validateFields(
            {registerUsername_, registerEmail_, registerPassword_, registerConfirm_}))
        return;
    Notifier notifier(context_.toasts);
    // While the question about an administrator is unanswered, this counts as no, and the request
    // goes on to the service.
    if (adminExists_.value_or(false)) {
        notifier.error(QStringLiteral("Action interdite"),
                       QStringLiteral("Un compte administrateur existe déjà sur cet appareil."));
        return;
    }
    const QString password = registerPassword_->value();
    if (password != registerConfirm_->value()) {
        notifier.error(QStringLiteral("Erreur"),
                       QStringLiteral("Les mots de passe ne correspondent pas"));
        return;
    }
    // Reached with two equal passwords: "abc" typed twice passes the comparison and stops here, 3
    // being less than 6.
    if (password.size() < 6) {
        notifier.error(QStringLiteral("Erreur"),
                       QStringLiteral("Le mot de passe doit contenir au moins 6 caractères"));
        return;
    }

    setBusy(true, registerButton_, QStringLiteral("Inscription..."));
    context_.auth.registerAdmin(
        registerUsername_->value(), registerEmail_->value(), password, this,
        [this](const domain::Cashier &created) {
            // The toast and the reload wait for storeSession to call back, so "/" is not reloaded
            // before that step has finished. The form stays locked throughout.
            context_.auth.storeSession(created, this, [this] {
                Notifier(context_.toasts)
                    .success(QStringLiteral("Inscription réussie"),
                             QStringLiteral("Votre compte a été créé."));
                reloadHomeSoon();
            });
        },
        [this](const QString &message) {
            Notifier(context_.toasts)
                .error(QStringLiteral("Erreur d'inscription"),
                       message.isEmpty() ? QStringLiteral("Une erreur est survenue") : message);
            setBusy(false, registerButton_, {});
        });
}

void LoginScreen::reloadHomeSoon()
{
    // The form is still locked during this delay, so it cannot be sent twice. If the screen is
    // destroyed before the time is up, the reload is dropped with it.
    QTimer::singleShot(kReloadDelayMs, this,
                       [this] { context_.navigator.reloadAt(QStringLiteral("/")); });
}

} // namespace tilva::ui
