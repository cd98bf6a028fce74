#include <cstdio>

int main()
{
    std::puts("Tilva");
    return 0;
}
