#pragma once

#include "ui/frame/Icons.h"

#include "ui/frame/Screen.h"

#include <optional>
#include <vector>

class QBoxLayout;
class QFrame;
class QLabel;
class QPushButton;
class QResizeEvent;
class QSpacerItem;
class QStackedWidget;
class QVBoxLayout;

namespace tilva::ui {

struct ScreenContext;
class BusyButton;
class FormField;

// "/login": one card with the logo, the tabs "Connexion" and "Inscription", and the chosen
// tab's form. Registration creates the workstation's first administrator and is offered only
// while none exists. A successful login or registration reloads the window at "/".
class LoginScreen final : public Screen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginScreen)

public:
    static constexpr int kReloadDelayMs = 100;
    static constexpr int kCardMaxWidth = 448;
    // Below this height the card is drawn tighter, so that it fits without scrolling.
    static constexpr int kCompactHeight = 720;

    explicit LoginScreen(ScreenContext &context, QWidget *parent = nullptr);

    // Every icon the screen draws.
    static std::vector<IconRequest> icons();

    enum class Tab { Login, Register };
    Tab currentTab() const;
    void setCurrentTab(Tab tab);

    bool isBusy() const { return busy_; }
    bool isCompact() const { return compact_.value_or(false); }
    // Unknown until the check made at opening answers.
    std::optional<bool> adminExists() const { return adminExists_; }

    QPushButton *loginTab() const { return loginTab_; }
    QPushButton *registerTab() const { return registerTab_; }
    QFrame *adminPanel() const { return adminPanel_; }
    FormField *loginUsername() const { return loginUsername_; }
    FormField *loginPassword() const { return loginPassword_; }
    BusyButton *loginButton() const { return loginButton_; }
    FormField *registerUsername() const { return registerUsername_; }
    FormField *registerEmail() const { return registerEmail_; }
    FormField *registerPassword() const { return registerPassword_; }
    FormField *registerConfirm() const { return registerConfirm_; }
    BusyButton *registerButton() const { return registerButton_; }

public slots:
    void submitLogin();
    void submitRegistration();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Gap
    {
        QSpacerItem *item;
        int regular;
        int compact;
    };

    QWidget *buildCard();
    void addGap(QBoxLayout *layout, int regular, int compact);
    void setCompact(bool compact);
    QWidget *buildLoginForm();
    QWidget *buildRegisterForm();
    void setBusy(bool busy, BusyButton *button, const QString &busyText);
    void setAdminExists(bool exists);
    void reloadHomeSoon();
    void focusUsername();

    ScreenContext &context_;
    QLabel *logo_ = nullptr;
    QVBoxLayout *cardLayout_ = nullptr;
    QVBoxLayout *canvasLayout_ = nullptr;
    QVBoxLayout *loginFormLayout_ = nullptr;
    QWidget *holder_ = nullptr;
    std::vector<Gap> gaps_;
    // Unset until the first layout is chosen.
    std::optional<bool> compact_;
    QPushButton *loginTab_ = nullptr;
    QPushButton *registerTab_ = nullptr;
    QFrame *adminPanel_ = nullptr;
    QStackedWidget *forms_ = nullptr;
    FormField *loginUsername_ = nullptr;
    FormField *loginPassword_ = nullptr;
    BusyButton *loginButton_ = nullptr;
    FormField *registerUsername_ = nullptr;
    FormField *registerEmail_ = nullptr;
    FormField *registerPassword_ = nullptr;
    FormField *registerConfirm_ = nullptr;
    BusyButton *registerButton_ = nullptr;
    bool busy_ = false;
    std::optional<bool> adminExists_;
};

} // namespace tilva::ui
