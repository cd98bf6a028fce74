#pragma once

#include "ui/frame/Icons.h"
#include "ui/frame/Screen.h"

#include <QList>

#include <memory>
#include <string>
#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace tilva::domain {
struct Cashier;
struct PeriodStats;
class SalesStatistics;
} // namespace tilva::domain

namespace tilva::ui {

struct ScreenContext;
class FigureCard;
class FiguresReadAhead;
class MenuCard;

// The hub at "/": the badge and the tagline, who is logged in with "Déconnexion", the figures
// of the day, and one card per screen the user may open (four for a cashier, six for an
// administrator). It shows "Chargement..." until the user is known and the figures are read.
class HomeScreen final : public Screen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeScreen)

public:
    static constexpr int kNarrowWidth = 640;

    explicit HomeScreen(ScreenContext &context, QWidget *parent = nullptr);

    // Every icon the screen draws, for an administrator (a cashier's are among them).
    static std::vector<IconRequest> icons();

    // The role as the pill shows it: "Administrateur", "Caissier", else the stored word.
    static QString roleLabel(const std::string &role);

    bool isShowingLoadingView() const;
    QList<MenuCard *> menuCards() const { return menuCards_; }
    QList<FigureCard *> figureCards() const { return figures_; }
    // The number of columns the menu cards and the figures are laid out in now.
    int menuColumns() const { return menuColumns_; }
    int figureColumns() const { return figureColumns_; }
    QPushButton *logoutButton() const { return logout_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The two pages, then the parts of the hub, top to bottom, into its column.
    void buildLoadingView();
    QVBoxLayout *buildHub();
    void buildTitle(QVBoxLayout *column);
    void buildUserRow(QVBoxLayout *column);
    void buildFigures(QVBoxLayout *column);
    void buildMenuGrid(QVBoxLayout *column);
    void onUser();
    void showUser(const domain::Cashier &user);
    // Today's figures, read on a worker; they come to figuresRead or figuresFailed.
    void loadFigures(const std::string &businessId, std::shared_ptr<FiguresReadAhead> ahead);
    void figuresRead(const domain::PeriodStats &today);
    void figuresFailed(const QString &error);
    void showFigures(double sales, double profit, long long transactions);
    void buildMenu(bool admin, bool managesProducts);
    void relayout();
    void focusFirstCard();
    void logout();

    ScreenContext &context_;
    QStackedWidget *pages_;
    QWidget *content_;
    QLabel *userName_;
    QLabel *userRole_;
    QPushButton *logout_;
    QGridLayout *figureGrid_;
    QGridLayout *menuGrid_;
    QList<FigureCard *> figures_;
    QList<MenuCard *> menuCards_;
    // The figures of the user the first auth check finds, read while the screen is built.
    std::shared_ptr<FiguresReadAhead> readAhead_;
    int menuColumns_ = 0;
    int figureColumns_ = 0;
    bool menuForAdmin_ = false;
    bool menuForProducts_ = false;
    bool menuBuilt_ = false;
};

} // namespace tilva::ui
