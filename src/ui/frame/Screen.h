#pragma once

#include <QWidget>

namespace tilva::ui {

// A screen shown by the router. A screen that reads its data after construction stays
// "loading" until it calls markLoaded(); the screenshot mode and the tests wait for that.
// Widgets that do not derive from Screen count as loaded as soon as they exist.
class Screen : public QWidget
{
    Q_OBJECT

public:
    explicit Screen(QWidget *parent = nullptr);

    bool isLoaded() const { return loaded_; }

signals:
    // Emitted once, when the screen first has something meaningful to show.
    void loaded();

protected:
    void markLoaded();

private:
    bool loaded_ = false;
};

} // namespace tilva::ui
