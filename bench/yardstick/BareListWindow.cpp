/*
 * Typing and scanning take separate paths: each change of the search text goes through the
 * lower-cased copies and replaces the whole found list, while Enter in the scan field turns the
 * code into a name through the callback and edits a single row of the line list. The names and
 * their lower-cased copies share one index, as do lineNames_, quantities_ and the rows of
 * linesModel_, so each group must change together.
 */
#include "yardstick/BareListWindow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace tilva::bench {

BareListWindow::BareListWindow(std::vector<QString> names, std::vector<QString> categories,
                               FindByCode find)
    : names_(std::move(names))
    , find_(std::move(find))
    , search_(new QLineEdit(this))
    , found_(new QListView(this))
    , scan_(new QLineEdit(this))
    , lines_(new QListView(this))
{
    lowerNames_.reserve(names_.size());
    for (const QString &name : names_)
        lowerNames_.push_back(name.toLower());
    lowerCategories_.reserve(categories.size());
    for (const QString &category : categories)
        lowerCategories_.push_back(category.toLower());
    // search() indexes both lower-cased lists by the name's position, so a shorter category list
    // is padded with empty strings and a longer one is cut.
    lowerCategories_.resize(names_.size());

    // Every row one height, as the screen's cards, so the layout does not measure each name.
    found_->setUniformItemSizes(true);
    found_->setModel(&foundModel_);
    lines_->setUniformItemSizes(true);
    lines_->setModel(&linesModel_);
    auto *left = new QVBoxLayout;
    left->addWidget(search_);
    left->addWidget(found_);
    auto *right = new QVBoxLayout;
    right->addWidget(scan_);
    right->addWidget(lines_);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 2);
    layout->addLayout(right, 1);
    resize(1200, 800);

    connect(search_, &QLineEdit::textChanged, this, &BareListWindow::search);
    connect(scan_, &QLineEdit::returnPressed, this, &BareListWindow::scanned);
    // Every string contains the empty one, so this first search fills the list with all the names
    // before anything is typed.
    search(QString());
}

void BareListWindow::search(const QString &text)
{
    const QString needle = text.toLower();
    QStringList found;
    found.reserve(qsizetype(names_.size()));
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (lowerNames_[i].contains(needle) || lowerCategories_[i].contains(needle))
            found.push_back(names_[i]);
    }
    foundModel_.setStringList(found);
}

void BareListWindow::scanned()
{
    const QString code = scan_->text();
    scan_->clear();
    const std::optional<QString> name = find_ ? find_(code) : std::nullopt;
    if (!name)
        return;
    const auto at = std::find(lineNames_.begin(), lineNames_.end(), *name);
    if (at != lineNames_.end()) {
        const int row = int(at - lineNames_.begin());
        // Lines are matched by name, so two codes that answer the same name share a line: a second
        // scan turns "x 1" into "x 2".
        ++quantities_[std::size_t(row)];
        linesModel_.setData(linesModel_.index(row), QStringLiteral("%1 x %2").arg(*name).arg(
                                                        quantities_[std::size_t(row)]));
        return;
    }
    lineNames_.push_back(*name);
    quantities_.push_back(1);
    const int row = linesModel_.rowCount();
    linesModel_.insertRows(row, 1);
    linesModel_.setData(linesModel_.index(row), QStringLiteral("%1 x 1").arg(*name));
}

} // namespace tilva::bench
