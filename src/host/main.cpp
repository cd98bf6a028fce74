/*
 * Hands the arguments to tilva::host::run and exits with its result.
 */
#include "host/Host.h"

int main(int argc, char **argv)
{
    return tilva::host::run(argc, argv);
}
