#pragma once

#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace tilva::bench {

// The least a Qt Widgets program of our own does for what the point of sale does on a key: a
// search field over a list of the names that hold the text typed (names and categories
// lower-cased once, as the screen does), and a second list that takes one line per scanned
// code, a code typed again adding to its line's quantity. The yardstick the screen is measured
// against, in a window of the screen's size.
class BareListWindow final : public QWidget
{
public:
    // Answers the name of the product of a scanned code, or none when no product has it.
    using FindByCode = std::function<std::optional<QString>(const QString &code)>;

    BareListWindow(std::vector<QString> names, std::vector<QString> categories,
                   FindByCode find = {});

    QLineEdit *searchField() const { return search_; }
    QListView *foundList() const { return found_; }
    // Where a scanner's keys go, ending with Enter.
    QLineEdit *scanField() const { return scan_; }
    QListView *lineList() const { return lines_; }
    int foundCount() const { return foundModel_.rowCount(); }
    int lineCount() const { return linesModel_.rowCount(); }

private:
    void search(const QString &text);
    void scanned();

    std::vector<QString> names_;
    std::vector<QString> lowerNames_;
    std::vector<QString> lowerCategories_;
    FindByCode find_;
    std::vector<QString> lineNames_;
    std::vector<int> quantities_;
    QStringListModel foundModel_;
    QStringListModel linesModel_;
    QLineEdit *search_ = nullptr;
    QListView *found_ = nullptr;
    QLineEdit *scan_ = nullptr;
    QListView *lines_ = nullptr;
};

} // namespace tilva::bench
