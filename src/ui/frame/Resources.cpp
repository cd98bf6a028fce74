#include <QtGlobal>

// Q_INIT_RESOURCE declares the generated initialiser in the enclosing namespace, so it has
// to be expanded at global scope.
static void initTilvaResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace tilva::ui {

// The resources live in this static library; the programs call this once at start.
void initResources()
{
    initTilvaResources();
}

} // namespace tilva::ui
