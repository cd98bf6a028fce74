#include <QtGlobal>

namespace tilva::ui {

// The resources live in this static library; the programs call this once at start.
void initResources()
{
    Q_INIT_RESOURCE(resources);
}

} // namespace tilva::ui
