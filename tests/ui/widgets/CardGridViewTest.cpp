#include "ui/widgets/CardGridView.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

using tilva::ui::CardGridView;

namespace {

// A list of numbered rows whose length can change by a reset or by appending.
class CountModel : public QAbstractListModel
{
public:
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : count_;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(index.row()) : QVariant();
    }
    void reset(int count)
    {
        beginResetModel();
        count_ = count;
        endResetModel();
    }
    void append(int count)
    {
        beginInsertRows({}, count_, count_ + count - 1);
        count_ += count;
        endInsertRows();
    }

private:
    int count_ = 0;
};

// Counts the passes over the geometry, the costly part of a layout over a long list.
class CountingGrid : public CardGridView
{
public:
    using CardGridView::CardGridView;
    int passes = 0;

protected:
    void updateGeometries() override
    {
        ++passes;
        CardGridView::updateGeometries();
    }
};

void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

class CardGridViewTest : public QObject
{
    Q_OBJECT

private:
    static constexpr int kRows = 50'000;
    static constexpr int kCardHeight = 100;

    QWidget *window = nullptr;
    CountingGrid *grid = nullptr;
    CountModel *model = nullptr;
    QLabel *heading = nullptr;
    int measured = 0;

    // The height of the whole grid, header and cards, as the view should scroll over it.
    int expectedContent() const
    {
        const int rows = (model->rowCount() + grid->columns() - 1) / grid->columns();
        const int top = grid->header()->height() + grid->gap();
        return top + rows * (kCardHeight + grid->gap()) - grid->gap();
    }

    void checkGeometry()
    {
        const int width = grid->viewport()->width();
        QCOMPARE(grid->header()->geometry().width(), width);
        QCOMPARE(grid->header()->height(), grid->header()->heightForWidth(width));
        QCOMPARE(grid->verticalScrollBar()->maximum(),
                 expectedContent() - grid->viewport()->height());
        // At the end of the scroll, the last card ends on the bottom of the viewport.
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        const QRect last = grid->visualRect(model->index(model->rowCount() - 1));
        QCOMPARE(last.bottom(), grid->viewport()->height() - 1);
        grid->verticalScrollBar()->setValue(0);
        // The first row starts under the header and ends on the right edge.
        const QRect end = grid->visualRect(model->index(grid->columns() - 1));
        QCOMPARE(end.top(), grid->header()->height() + grid->gap());
        QCOMPARE(end.right(), width - 1);
    }

private slots:
    void init()
    {
        window = new QWidget;
        window->resize(1400, 1000);
        grid = new CountingGrid(window);
        model = new CountModel;
        model->setParent(grid);
        model->reset(kRows);
        grid->setModel(model);
        grid->setColumns(3);
        grid->setCardHeight(kCardHeight);
        measured = 0;
        grid->setCardHeightFunction([this](int) {
            ++measured;
            return kCardHeight;
        });
        auto *header = new QWidget;
        auto *layout = new QVBoxLayout(header);
        heading = new QLabel(QStringLiteral("Une ligne de titre assez longue pour passer à la "
                                            "ligne suivante quand la grille devient étroite"));
        heading->setWordWrap(true);
        layout->addWidget(heading);
        grid->setHeader(header);
        grid->setGeometry(0, 0, 1200, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        settle();
        grid->passes = 0;
        measured = 0;
    }

    void cleanup()
    {
        delete window;
        window = nullptr;
    }

    void resizeLaysOutOnce_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("headerGrows");
        QTest::newRow("narrower") << QSize(1000, 700) << false;
        QTest::newRow("wider") << QSize(1300, 700) << false;
        // A taller view scrolls less far: the end of the scroll comes back.
        QTest::newRow("taller") << QSize(1200, 900) << false;
        // Narrow enough for the heading to take more lines.
        QTest::newRow("heading wraps") << QSize(300, 700) << true;
    }

    void resizeLaysOutOnce()
    {
        QFETCH(QSize, size);
        QFETCH(bool, headerGrows);
        const int headerBefore = grid->header()->height();
        QScrollBar *bar = grid->verticalScrollBar();
        const int end = bar->maximum();
        bar->setValue(end);
        // The header scrolls with the cards.
        QCOMPARE(grid->header()->y(), -end);
        grid->resize(size);
        settle();
        QCOMPARE(grid->header()->height() > headerBefore, headerGrows);
        QCOMPARE(grid->header()->y(), -bar->value());
        QCOMPARE(bar->value(), std::min(end, bar->maximum()));
        QCOMPARE(grid->passes, 1);
        // The cards keep their heights: nothing to measure again.
        QCOMPARE(measured, 0);
        checkGeometry();
    }

    void modelChangeLaysOutOnce()
    {
        model->reset(kRows - 1);
        settle();
        QCOMPARE(grid->passes, 1);
        QCOMPARE(measured, kRows - 1);
        checkGeometry();

        grid->passes = 0;
        measured = 0;
        model->append(7);
        settle();
        QCOMPARE(grid->passes, 1);
        QCOMPARE(measured, kRows + 6);
        checkGeometry();

        // A short list after a long one scrolled to its end: back at the top, header and all.
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        model->reset(5);
        settle();
        QCOMPARE(grid->verticalScrollBar()->value(), 0);
        QCOMPARE(grid->header()->y(), 0);
        QCOMPARE(grid->visualRect(model->index(0)).top(), grid->header()->height() + grid->gap());
    }

    void headerGrowthLaysOutOnce()
    {
        const int before = grid->header()->height();
        heading->setText(heading->text() + QStringLiteral("\nUne autre ligne"));
        settle();
        QVERIFY(grid->header()->height() > before);
        QCOMPARE(grid->passes, 1);
        checkGeometry();
    }
};

QTEST_MAIN(CardGridViewTest)
#include "CardGridViewTest.moc"
